// The current-directory port over Win32 (see win32_current_directory.h).
#include "engine/dialogs/win32_current_directory.h"

#include <windows.h>

namespace kel {

std::string Win32CurrentDirectory::Get() {
    // With a zero-sized buffer the call returns the size needed, terminator included. Zero means
    // failure.
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    if (size == 0) return {};
    // The buffer has room for the terminator, which the resize then drops.
    std::string folder(size, '\0');
    const DWORD length = GetCurrentDirectoryA(size, folder.data());
    // If the second call does not return fewer characters than the buffer size, the result is
    // emptied. This happens when it failed or the directory grew between the two calls.
    folder.resize(length < size ? length : 0);
    return folder;
}

bool Win32CurrentDirectory::Set(const std::string& folder) {
    // An empty folder is refused without calling Win32.
    return !folder.empty() && SetCurrentDirectoryA(folder.c_str()) != FALSE;
}

bool Win32CurrentDirectory::Exists(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    // A missing path or a plain file gives false. Only a directory counts.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace kel
