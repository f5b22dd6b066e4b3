// Win32 adapter of the file-maintenance port. A restart-time deletion is MoveFileExA with no
// target and MOVEFILE_DELAY_UNTIL_REBOOT: the system records it under the session manager's
// pending file operations and performs it before anything else runs at the next start.
#include "engine/platform/win32_file_maintenance.h"

#include <windows.h>
#include <winioctl.h>

#include "winsupport/unique_handle.h"

namespace kel {
namespace {

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

}  // namespace

bool Win32FileMaintenance::SetHidden(const std::string& path) {
    const std::string target = WithoutTrailingSeparator(path);
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return SetFileAttributesA(target.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN) != 0;
}

bool Win32FileMaintenance::SetCompression(const std::string& folder, bool compressed) {
    UniqueFile handle(CreateFileA(WithoutTrailingSeparator(folder).c_str(),
                                  GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return false;
    USHORT format = compressed ? COMPRESSION_FORMAT_LZNT1 : COMPRESSION_FORMAT_NONE;
    DWORD returned = 0;
    return DeviceIoControl(handle.Get(), FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0,
                           &returned, nullptr) != 0;
}

bool Win32FileMaintenance::RenameFolder(const std::string& from, const std::string& to) {
    return MoveFileExA(WithoutTrailingSeparator(from).c_str(), WithoutTrailingSeparator(to).c_str(),
                       0) != 0;
}

bool Win32FileMaintenance::DeleteAtRestart(const std::string& path) {
    return MoveFileExA(WithoutTrailingSeparator(path).c_str(), nullptr,
                       MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

}  // namespace kel
