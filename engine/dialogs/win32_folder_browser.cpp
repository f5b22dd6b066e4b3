// The shell's folder browser (see win32_folder_browser.h).
#include "engine/dialogs/win32_folder_browser.h"

#include <windows.h>
#include <shlobj.h>

namespace kel {
namespace {

// On BFFM_INITIALIZED the browser selects the start folder. The TRUE wParam says that lParam is a
// path string, and a zero lParam leaves the browser's default selection.
int CALLBACK SelectStart(HWND browser, UINT message, LPARAM, LPARAM start) {
    if (message == BFFM_INITIALIZED && start)
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, start);
    return 0;
}

}  // namespace

std::optional<std::string> Win32FolderBrowser::BrowseForFolder(WindowHandle owner,
                                                               const std::string& start) {
    char display[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = reinterpret_cast<HWND>(owner);
    info.pszDisplayName = display;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = SelectStart;
    // start outlives the modal SHBrowseForFolderA call, so its text stays valid for the callback.
    info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    if (!chosen) return std::nullopt;
    char path[MAX_PATH] = {};
    // Items outside the file system give no path. The ID list is freed on both paths before the
    // result is checked.
    const bool isFolder = SHGetPathFromIDListA(chosen, path) != FALSE;
    CoTaskMemFree(chosen);
    if (!isFolder || path[0] == '\0') return std::nullopt;
    return std::string(path);
}

}  // namespace kel
