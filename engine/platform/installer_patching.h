// Installer-patching port: the calls with which the engine applies a patch package to an installed
// product. The patch's source folder is added to the product's source list (for all users and for
// the current user), then the patch is applied with a command line. The Win32 adapter
// (win32_installer_patching.cpp) binds msi.dll by name from the system folder; each call returns
// the installer's own result code (0 for success, 1641 and 3010 for success that needs a restart).
#pragma once

#include <string>

namespace kel {

// Installer result codes the engine tells apart.
inline constexpr unsigned kInstallerSuccess = 0;
inline constexpr unsigned kInstallerUserExit = 1602;
inline constexpr unsigned kInstallerRebootInitiated = 1641;
inline constexpr unsigned kInstallerRebootRequired = 3010;
// What a call returns when msi.dll or the function is missing.
inline constexpr unsigned kInstallerUnavailable = 1610;

class InstallerPatching {
  public:
    virtual ~InstallerPatching() = default;

    // MsiSourceListAddSource: `userName` empty for the product's registration for all users.
    virtual unsigned AddSource(const std::string& productCode, const std::string& userName,
                               const std::string& source) = 0;
    // MsiApplyPatch with no user interface of the installer's own.
    virtual unsigned ApplyPatch(const std::string& patchPath, const std::string& commandLine) = 0;
    // The user of the process token as "DOMAIN\name"; empty when it cannot be read.
    virtual std::string CurrentUserName() = 0;
    // The system's text for an installer result code; empty when it has none.
    virtual std::string ResultText(unsigned code) = 0;
};

}  // namespace kel
