// Win32 adapter of the shell folders: the folder's item identifier list, then its path.
#include "engine/platform/win32_shell_folders.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

namespace kel {

std::optional<std::string> Win32ShellFolders::FolderPath(int csidl) {
    LPITEMIDLIST items = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) || items == nullptr) {
        return std::nullopt;
    }
    char path[MAX_PATH + 1] = {};
    const BOOL found = SHGetPathFromIDListA(items, path);
    CoTaskMemFree(items);
    if (!found || path[0] == '\0') return std::nullopt;
    return std::string(path);
}

}  // namespace kel
