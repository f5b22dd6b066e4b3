// The Windows Installer port over msi.dll (see windows_installer.h): the library is loaded from
// the system folder by its full path and its functions bound by name once per process; a missing
// library or function makes every installer call throw a runtime error with that text, which the
// worker reports as the apply's error. The installer runs with no user
// interface of its own besides source resolution, and with the handler set for the call only.
// The hand-off file is created with CREATE_NEW and a protected DACL that grants the current user
// and SYSTEM full access and nobody else anything.
#pragma once

#include "engine/platform/windows_installer.h"

namespace kel {

class Win32WindowsInstaller final : public WindowsInstaller {
  public:
    int ProductState(const std::string& productCode) override;
    void ClearTemporaryPackages(const std::string& productCode) override;
    std::optional<std::string> ShortPath(const std::string& path) override;
    void EnableLog(const std::string& path) override;
    unsigned InstallProduct(const std::string& packagePath, const std::string& commandLine,
                            InstallerMessageSink& sink) override;
    std::string ErrorText(unsigned code) override;
    bool WritePrivateFile(const std::string& path, std::string_view data) override;
    bool RemovePrivateFile(const std::string& path) override;
    void Sleep(unsigned milliseconds) override;
};

// The DACL text of the hand-off file for the current user; empty when the user is unknown.
std::string PrivateFileSecurity();

}  // namespace kel
