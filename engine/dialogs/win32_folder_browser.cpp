// The shell's folder browser (see win32_folder_browser.h).
#include "engine/dialogs/win32_folder_browser.h"

#include <windows.h>
#include <shlobj.h>

namespace kel {

std::optional<std::string> Win32FolderBrowser::BrowseForFolder(WindowHandle owner) {
    char display[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = reinterpret_cast<HWND>(owner);
    info.pszDisplayName = display;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    if (!chosen) return std::nullopt;
    char path[MAX_PATH] = {};
    const bool isFolder = SHGetPathFromIDListA(chosen, path) != FALSE;
    CoTaskMemFree(chosen);
    if (!isFolder || path[0] == '\0') return std::nullopt;
    return std::string(path);
}

}  // namespace kel
