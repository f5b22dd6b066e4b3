// The engine's hidden main window (see win32_image_list_pool.h).
#include "engine/startup/win32_image_list_pool.h"

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <array>
#include <exception>

#include "winsupport/unique_handle.h"
#include "winsupport/text_conversion.h"
#include "engine/script/engine_messages.h"

namespace kel {
namespace {

constexpr const wchar_t* kWindowClass = L"TImageListPool";
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT_PTR kWin7TimerId = 1;
// Timer ids of the watchdogs follow the worker kinds.
constexpr UINT_PTR kWatchdogTimerBase = 100;
constexpr int kImageSize = 32;

// The timers by worker kind, in the order of WorkerKind.
constexpr std::array<const char*, 8> kWatchdogTimerNames = {"thyTimer",  "thxTimer",  "thzTimer",
                                                            "tdemTimer", "tfafTimer", "plugTimer",
                                                            "traTimer",  "traxTimer"};
static_assert(kWatchdogTimerNames.size() == static_cast<std::size_t>(WorkerKind::kRunAs) + 1);

// The feature tree's context menu: caption message (0: none), glyph, hidden.
struct MenuItem {
    UINT id;
    int message;
    bool separator;
    bool hidden;
};
constexpr MenuItem kPopupItems[] = {
    {1, 114, false, false},  // InstallComponentwithSubComponents1
    {2, 113, false, false},  // InstallComponentOnly1
    {0, 0, true, false},     // N1
    {3, 0, false, true},     // DoNotInstallComponentorSubComponents1
    {4, 0, false, true},     // DoNotInstallComponentOnly1
    {5, 115, false, false},  // Entirefeaturewillbeunavailable1
};

struct WindowTraits {
    using Handle = HWND;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { DestroyWindow(h); }
};
struct ImageListTraits {
    using Handle = HIMAGELIST;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { ImageList_Destroy(h); }
};

}  // namespace

class TImageListPool::Window {
  public:
    Window(TImageListPool& pool) : pool_(pool) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Window::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassW(&windowClass);  // fails harmlessly when registered by an earlier run
        handle_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), this));
        images_.Reset(ImageList_Create(kImageSize, kImageSize, ILC_COLOR32 | ILC_MASK, 6, 0));
        overlayImages_.Reset(
            ImageList_Create(kImageSize, kImageSize, ILC_COLOR32 | ILC_MASK, 1, 0));
        // Any glyphs with the right meanings do: the system's own icons stand in for them.
        overlayIcon_ = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_INFORMATION));
        trayIcon_ = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
        if (overlayImages_) ImageList_AddIcon(overlayImages_.Get(), overlayIcon_);
        BuildPopup();
    }

    HWND Handle() const { return handle_.Get(); }
    HICON TrayIcon() const { return trayIcon_; }
    HICON OverlayIcon() const { return overlayIcon_; }

  private:
    // FormCreate: the three visible captions from the engine messages.
    void BuildPopup() {
        popup_.Reset(CreatePopupMenu());
        if (!popup_) return;
        for (const MenuItem& item : kPopupItems) {
            if (item.separator) {
                AppendMenuW(popup_.Get(), MF_SEPARATOR, 0, nullptr);
            } else if (!item.hidden) {
                const std::wstring caption =
                    item.message ? AnsiToWide(Messages().Get(item.message)) : std::wstring();
                AppendMenuW(popup_.Get(), MF_STRING, item.id, caption.c_str());
            }
        }
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            try {
                if (self->Dispatch(message, wParam, lParam)) return 0;
            } catch (const std::exception&) {
                // A timer or a click has nobody to report to; the next one tries again.
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_TIMER) {
            if (wParam == kWin7TimerId) {
                pool_.Tray().OnBalloonTimer();
                return true;
            }
            const UINT_PTR index = wParam - kWatchdogTimerBase;
            if (wParam >= kWatchdogTimerBase && index < kWatchdogTimerNames.size()) {
                pool_.Watchdogs().OnTimer(static_cast<WorkerKind>(index));
                return true;
            }
            return false;
        }
        if (message == kTrayMessage) {
            // TrayClick and TrayDblClick.
            if (lParam == WM_LBUTTONUP || lParam == WM_LBUTTONDBLCLK)
                pool_.Tray().RestoreFromTray();
            return true;
        }
        (void)wParam;
        return false;
    }

    TImageListPool& pool_;
    UniqueHandle<WindowTraits> handle_;
    UniqueHandle<ImageListTraits> images_;
    UniqueHandle<ImageListTraits> overlayImages_;
    UniqueMenu popup_;
    HICON overlayIcon_ = nullptr;  // shared system icons: never destroyed
    HICON trayIcon_ = nullptr;
};

// The watchdog timers and Win7Timer as window timers of the main window.
class TImageListPool::Timers final : public WatchdogTimers, public OneShotTimer {
  public:
    explicit Timers(HWND window) : window_(window) {}
    void Start(WorkerKind kind, std::uint32_t periodMs) override {
        SetTimer(window_, kWatchdogTimerBase + static_cast<UINT_PTR>(kind), periodMs, nullptr);
    }
    void Stop(WorkerKind kind) override {
        KillTimer(window_, kWatchdogTimerBase + static_cast<UINT_PTR>(kind));
    }
    void Start(std::uint32_t intervalMs) override {
        SetTimer(window_, kWin7TimerId, intervalMs, nullptr);
    }
    void Stop() override { KillTimer(window_, kWin7TimerId); }

  private:
    HWND window_;
};

TImageListPool::TImageListPool(std::function<WindowHandle()> currentWindow)
    : currentWindow_(std::move(currentWindow)) {
    window_ = std::make_unique<Window>(*this);
    const WindowHandle handle = Handle();
    timers_ = std::make_unique<Timers>(window_->Handle());
    taskbar_.SetOverlayIcon(window_->OverlayIcon());
    trayIcon_ = std::make_unique<Win32NotificationArea>(handle, kTrayMessage, window_->TrayIcon());
    watchdogs_ = std::make_unique<WorkerWatchdogBank>(*timers_);
    attention_ = std::make_unique<TaskbarAttention>(taskbar_, currentWindow_, true);
    tray_ =
        std::make_unique<EngineTray>(*trayIcon_, desktop_, *timers_, *attention_, currentWindow_);
}

// The tray icon goes before its window; the window before the timers' owner stops mattering.
TImageListPool::~TImageListPool() {
    tray_.reset();
    trayIcon_.reset();
    window_.reset();
}

WindowHandle TImageListPool::Handle() const {
    return reinterpret_cast<WindowHandle>(window_->Handle());
}

}  // namespace kel
