// The feature menu as a popup menu (see win32_feature_menu.h).
#include "engine/dialogs/win32_feature_menu.h"

#include <windows.h>

#include "winsupport/unique_handle.h"

namespace kel {
namespace {

// The command ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
// dismissed without a choice. That 0 falls to the default case below and yields no mark.
enum : UINT { kWithChildren = 1, kAlone, kUnavailable };

}  // namespace

std::optional<FeatureMark> Win32FeatureMenu::Choose(WindowHandle owner, int x, int y) {
    UniqueMenu menu(CreatePopupMenu());
    if (!menu) return std::nullopt;
    AppendMenuA(menu.Get(), MF_STRING, kWithChildren, withChildren_.c_str());
    AppendMenuA(menu.Get(), MF_STRING, kAlone, alone_.c_str());
    AppendMenuA(menu.Get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu.Get(), MF_STRING, kUnavailable, unavailable_.c_str());
    HWND window = reinterpret_cast<HWND>(owner);
    // The owner is brought to the foreground first so that a click outside the popup closes it
    // instead of leaving it open.
    SetForegroundWindow(window);
    // TPM_RETURNCMD makes the call return the chosen id rather than post WM_COMMAND, and
    // TPM_NONOTIFY keeps menu messages away from the owner. The menu's top-left corner sits at (x,
    // y).
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, x,
                       y, 0, window, nullptr));
    switch (chosen) {
        case kWithChildren:
            return FeatureMark::kInstallWithChildren;
        case kAlone:
            return FeatureMark::kInstallOnly;
        case kUnavailable:
            return FeatureMark::kRemoveWithChildren;
        default:
            return std::nullopt;
    }
}

}  // namespace kel
