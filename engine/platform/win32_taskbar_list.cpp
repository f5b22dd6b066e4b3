// The taskbar list port over ITaskbarList3 (see win32_taskbar_list.h).
#include "engine/platform/win32_taskbar_list.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shobjidl.h>

#include "engine/platform/win32_system_facts.h"
#include "winsupport/text_conversion.h"

namespace kel {

// The interface and whether this object initialised COM (and so must uninitialise it).
struct Win32TaskbarList::Shell {
    // Copying is disabled so the interface is released and COM uninitialised only once.
    Shell() = default;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    // The interface is released before CoUninitialize so it never outlives the COM initialisation
    // it was created under.
    ~Shell() {
        if (list != nullptr) list->Release();
        if (comInitialised) CoUninitialize();
    }
    ITaskbarList3* list = nullptr;
    bool comInitialised = false;
};

namespace {

// Excludes only major 6 with minor 0: 6.0 gives false, while 6.1 or 10.0 give true.
bool Windows7OrLater() {
    const OSVERSIONINFOA version = SystemVersion();
    return version.dwMajorVersion > 6 ||
           (version.dwMajorVersion == 6 && version.dwMinorVersion != 0);
}

// kNoProgress, and any value not listed, map to TBPF_NOPROGRESS, which clears the progress
// display.
TBPFLAG FlagOf(TaskbarState state) {
    switch (state) {
        case TaskbarState::kIndeterminate:
            return TBPF_INDETERMINATE;
        case TaskbarState::kNormal:
            return TBPF_NORMAL;
        case TaskbarState::kError:
            return TBPF_ERROR;
        case TaskbarState::kPaused:
            return TBPF_PAUSED;
        case TaskbarState::kNoProgress:
            break;
    }
    return TBPF_NOPROGRESS;
}

HWND WindowOf(WindowHandle window) { return reinterpret_cast<HWND>(window); }

}  // namespace

Win32TaskbarList::Win32TaskbarList() = default;

Win32TaskbarList::~Win32TaskbarList() = default;

// Only the first call does the work; later calls return its cached result. Below the version
// threshold shell_ stays null, so the false is final. Once attempted, COM stays initialised until
// this object is destroyed, even when creating the interface fails.
bool Win32TaskbarList::Available() {
    if (!tried_) {
        tried_ = true;
        if (!Windows7OrLater()) return false;
        shell_ = std::make_unique<Shell>();
        // S_FALSE: COM was initialised already; the pair is balanced all the same.
        const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        shell_->comInitialised = SUCCEEDED(init);
        void* list = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ITaskbarList3, &list))) {
            shell_->list = static_cast<ITaskbarList3*>(list);
            // HrInit must succeed before any other method is used. On failure the interface is
            // dropped, and later calls find list null.
            if (FAILED(shell_->list->HrInit())) {
                shell_->list->Release();
                shell_->list = nullptr;
            }
        }
    }
    return shell_ != nullptr && shell_->list != nullptr;
}

void Win32TaskbarList::SetState(WindowHandle window, TaskbarState state) {
    if (!Available()) return;
    shell_->list->SetProgressState(WindowOf(window), FlagOf(state));
}

void Win32TaskbarList::SetValue(WindowHandle window, std::uint64_t completed, std::uint64_t total) {
    if (!Available()) return;
    // The two values form a ratio: 30 of 120 shows a quarter-full bar.
    shell_->list->SetProgressValue(WindowOf(window), completed, total);
}

void Win32TaskbarList::SetOverlay(WindowHandle window, bool on, const std::string& description) {
    if (!Available()) return;
    const std::wstring text = AnsiToWide(description);
    // Off clears both the icon and its description. On uses the icon given to SetOverlayIcon,
    // which may still be null.
    shell_->list->SetOverlayIcon(WindowOf(window), on ? static_cast<HICON>(overlayIcon_) : nullptr,
                                 on ? text.c_str() : nullptr);
}

}  // namespace kel
