// Splash and preparation form of the start-up (see win32_preparation_ui.h).
#include "engine/startup/win32_preparation_ui.h"

#include <commctrl.h>

namespace kel {
namespace {

// The window class names: the splash window is made from the first and the preparation form from
// the second. ShowSplash and ShowForm register both classes before they create any window.
constexpr const char* kSplashClass = "TSetupSplash";
constexpr const char* kFormClass = "TSetupInit";

// The splash window's procedure. On WM_PAINT it copies the bitmap whose handle ShowSplash stored
// in the window's user data to the top-left corner, at the bitmap's own size. Every other message
// goes to the default procedure. Until ShowSplash stores the handle, the user data is zero, so a
// paint then only begins and ends.
LRESULT CALLBACK SplashProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        auto bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // No memory DC is made when no bitmap is stored, so the block below is skipped and the
        // paint only validates the window.
        UniqueMemoryDc source(bitmap ? CreateCompatibleDC(dc) : nullptr);
        if (source) {
            // `selected` is declared after `source`, so it goes out of scope first, at the end of
            // this block and before EndPaint runs.
            SelectedObject selected(source.Get(), bitmap);
            BITMAP info;
            GetObjectA(bitmap, sizeof info, &info);
            BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source.Get(), 0, 0, SRCCOPY);
        }
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registers both classes once per process. The flag is set before the calls, so a registration
// that fails is not tried again. A later CreateWindowExA then gives null, and both Show methods
// check for that.
void RegisterClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    WNDCLASSA splash{};
    splash.lpfnWndProc = SplashProc;
    splash.hInstance = GetModuleHandleA(nullptr);
    splash.hCursor = LoadCursor(nullptr, IDC_ARROW);
    splash.lpszClassName = kSplashClass;
    RegisterClassA(&splash);
    WNDCLASSA form{};
    // The form has no procedure of its own: its static and progress children draw themselves.
    form.lpfnWndProc = DefWindowProcA;
    form.hInstance = GetModuleHandleA(nullptr);
    form.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The Win32 convention for a class background: the system colour index plus one stands for
    // that colour's brush.
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kFormClass;
    RegisterClassA(&form);
}

}  // namespace

// Loads the bitmap from the file and centres it on the primary screen. For example, 640x480 on a
// 1024x768 screen gives left 192 and top 144. The window's rectangle is reported in `placed`. The
// result is false when the image cannot be loaded or the window cannot be made. In the second case
// the bitmap stays held until Close.
bool PreparationUi::ShowSplash(const std::string& bitmapPath, Rect& placed) {
    RegisterClasses();
    splashBitmap_.Reset(static_cast<HBITMAP>(
        LoadImageA(nullptr, bitmapPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
    if (!splashBitmap_) return false;
    BITMAP info;
    GetObjectA(splashBitmap_.Get(), sizeof info, &info);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // A bitmap larger than the screen gives a negative left or top, because the integer division
    // truncates toward zero.
    placed = {(screenWidth - info.bmWidth) / 2, (screenHeight - info.bmHeight) / 2, info.bmWidth,
              info.bmHeight};
    // WS_POPUP gives no frame, so the whole window is the bitmap. WS_EX_TOOLWINDOW keeps it off
    // the taskbar.
    splash_ = CreateWindowExA(WS_EX_TOOLWINDOW, kSplashClass, "", WS_POPUP, placed.left, placed.top,
                              placed.width, placed.height, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (!splash_) return false;
    // SplashProc reads the handle from here. splashBitmap_ keeps ownership and must outlive the
    // window, which is why Close destroys the window first.
    SetWindowLongPtrA(splash_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(splashBitmap_.Get()));
    ShowWindow(splash_, SW_SHOWNOACTIVATE);
    // Paints now instead of waiting for a message loop to deliver WM_PAINT.
    UpdateWindow(splash_);
    return true;
}

// The form's client area is kFormWidth x kFormHeight; the children's coordinates are client
// coordinates within it. If the form cannot be created, no children are made and progress_ stays
// as it was, so the progress calls do nothing.
void PreparationUi::ShowForm(int left, int top, bool centred, const std::string& caption,
                             const std::string& text, bool newerIcon) {
    RegisterClasses();
    RECT frame{0, 0, kFormWidth, kFormHeight};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER;
    // Grows the rectangle by the caption and border, so the client area keeps the 369x89 size the
    // children are laid out for.
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    if (centred) {
        left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    form_ = CreateWindowExA(WS_EX_DLGMODALFRAME, kFormClass, caption.c_str(), style, left, top,
                            width, height, nullptr, nullptr, instance, nullptr);
    if (!form_) return;
    // The negative height asks for a character height of 11 logical units. Only the label gets
    // this font.
    font_.Reset(CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, "Tahoma"));
    // Image1 (Windows XP and later) and Image2 share a place; only one of them is created.
    HWND image = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, 12, 10, 32, 32,
                                 form_, nullptr, instance, nullptr);
    SendMessageA(
        image, STM_SETICON,
        reinterpret_cast<WPARAM>(LoadIcon(nullptr, newerIcon ? IDI_INFORMATION : IDI_ASTERISK)), 0);
    // The label, 56 + 297 = 353, and the progress bar, 16 + 337 = 353, end 16 units before the
    // 369-wide right edge.
    HWND label = CreateWindowExA(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 56, 10,
                                 297, 33, form_, reinterpret_cast<HMENU>(1), instance, nullptr);
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
    progress_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 16, 56, 337, 17,
                                form_, reinterpret_cast<HMENU>(2), instance, nullptr);
    ShowWindow(form_, SW_SHOW);
    Repaint();
}

// Sets the range first and then the position. Both calls return at once when the form was never
// made or has been closed.
void PreparationUi::SetProgress(int minimum, int maximum, int position) {
    if (!progress_) return;
    SendMessageA(progress_, PBM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
    SendMessageA(progress_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    Repaint();
}

void PreparationUi::StepProgress() {
    if (!progress_) return;
    SendMessageA(progress_, PBM_DELTAPOS, 1, 0);
    Repaint();
}

// UpdateWindow paints only a window that has something to repaint, so calling this after each
// change costs little otherwise.
void PreparationUi::Repaint() {
    if (form_) UpdateWindow(form_);
    if (splash_) UpdateWindow(splash_);
}

void PreparationUi::Close() {
    // The windows go before the bitmap and the font they still use.
    if (form_) DestroyWindow(form_);
    // Destroying the form also destroys its label, icon and progress children.
    if (splash_) DestroyWindow(splash_);
    // Clearing the handles makes a second Close, including the one from the destructor, and any
    // later progress call, do nothing.
    form_ = splash_ = progress_ = nullptr;
    splashBitmap_.Reset();
    font_.Reset();
}

}  // namespace kel
