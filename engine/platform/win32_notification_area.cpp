// The tray icon and window visibility adapters (see win32_notification_area.h).
#include "engine/platform/win32_notification_area.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cwchar>

#include "winsupport/text_conversion.h"

namespace kel {
namespace {

// Each NOTIFYICONDATAW built here pairs this one id with window_, so add, modify and delete all
// act on the same single icon of that window.
constexpr UINT kIconId = 1;

// Starting from a zeroed structure leaves every field that a caller does not set empty for the
// shell.
NOTIFYICONDATAW IconData(WindowHandle window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = reinterpret_cast<HWND>(window);
    data.uID = kIconId;
    return data;
}

// Copies at most the buffer's size minus its terminator, cut at a character boundary.
template <std::size_t N>
void CopyInto(wchar_t (&buffer)[N], const std::string& text, std::size_t limit) {
    static_assert(N > 0);
    // For a 64-element buffer and a limit of 128, the cut length becomes 63. The wmemcpy of size +
    // 1 elements then puts the terminator inside the buffer.
    const std::wstring wide = CutWide(AnsiToWide(text), limit < N ? limit : N - 1);
    std::wmemcpy(buffer, wide.c_str(), wide.size() + 1);
}

// Any value other than warning or error, kInformation included, yields NIIF_INFO.
DWORD BalloonFlag(BalloonIcon icon) {
    switch (icon) {
        case BalloonIcon::kWarning:
            return NIIF_WARNING;
        case BalloonIcon::kError:
            return NIIF_ERROR;
        case BalloonIcon::kInformation:
            break;
    }
    return NIIF_INFO;
}

}  // namespace

bool Win32NotificationArea::ShowIcon(const std::string& hint) {
    NOTIFYICONDATAW data = IconData(window_);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = callbackMessage_;
    data.hIcon = static_cast<HICON>(icon_);
    CopyInto(data.szTip, hint, kTrayHintLimit);
    // When the icon is believed shown, a modify updates tip and icon in place. If that modify
    // fails, the add below recreates the icon, and visible_ follows the add's result.
    if (visible_ && Shell_NotifyIconW(NIM_MODIFY, &data)) return true;
    visible_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    return visible_;
}

void Win32NotificationArea::HideIcon() {
    if (!visible_) return;
    NOTIFYICONDATAW data = IconData(window_);
    Shell_NotifyIconW(NIM_DELETE, &data);
    visible_ = false;
}

bool Win32NotificationArea::ShowBalloon(const std::string& title, const std::string& text,
                                        BalloonIcon icon, std::uint32_t timeoutMs) {
    // A balloon needs an existing icon. NIF_INFO alone changes only the balloon fields, leaving
    // tip, icon and callback as ShowIcon set them.
    if (!visible_) return false;
    NOTIFYICONDATAW data = IconData(window_);
    data.uFlags = NIF_INFO;
    CopyInto(data.szInfoTitle, title, kBalloonTitleLimit);
    CopyInto(data.szInfo, text, kBalloonTextLimit);
    data.dwInfoFlags = BalloonFlag(icon);
    data.uTimeout = timeoutMs;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void Win32DesktopWindows::Hide(WindowHandle window) {
    ShowWindow(reinterpret_cast<HWND>(window), SW_HIDE);
}

void Win32DesktopWindows::Bring(WindowHandle window, bool restore) {
    HWND handle = reinterpret_cast<HWND>(window);
    ShowWindow(handle, SW_SHOW);
    // The window is shown and raised, then restored, before SetForegroundWindow. SendMessageA
    // waits until the window procedure has handled SC_RESTORE.
    BringWindowToTop(handle);
    if (restore) SendMessageA(handle, WM_SYSCOMMAND, SC_RESTORE, 0);
    SetForegroundWindow(handle);
}

}  // namespace kel
