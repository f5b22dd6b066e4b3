// The file-maintenance port over SetFileAttributesA, FSCTL_SET_COMPRESSION and MoveFileExA.
#pragma once

#include "engine/platform/file_maintenance.h"

namespace kel {

class Win32FileMaintenance final : public FileMaintenance {
  public:
    bool SetHidden(const std::string& path) override;
    bool SetCompression(const std::string& folder, bool compressed) override;
    bool RenameFolder(const std::string& from, const std::string& to) override;
    bool DeleteAtRestart(const std::string& path) override;
};

}  // namespace kel
