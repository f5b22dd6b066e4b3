// Installer-query port: what the engine asks Windows Installer about an installed product before
// its run starts. Nothing is changed. The adapter (win32_installer_query.cpp) loads msi.dll from
// the system folder by its full path.
#pragma once

#include <optional>
#include <string>

namespace kel {

// Product states as Windows Installer numbers them.
inline constexpr int kProductUnknown = -1;
inline constexpr int kProductInstalled = 5;

class InstallerQuery {
  public:
    virtual ~InstallerQuery() = default;

    // The product's installation state (kProductInstalled, kProductUnknown, ...); nothing when
    // the installer cannot be asked.
    virtual std::optional<int> ProductState(const std::string& productCode) = 0;
    // The package code recorded for the installed product; nothing when it cannot be read.
    virtual std::optional<std::string> PackageCode(const std::string& productCode) = 0;
};

}  // namespace kel
