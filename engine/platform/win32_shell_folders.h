// The shell-folder port over SHGetSpecialFolderLocation and SHGetPathFromIDListA.
#pragma once

#include "engine/platform/shell_folders.h"

namespace kel {

class Win32ShellFolders final : public ShellFolders {
  public:
    std::optional<std::string> FolderPath(int csidl) override;
};

}  // namespace kel
