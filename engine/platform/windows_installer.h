// Windows Installer port, running side: what the installer worker asks of the installer and of
// the system around one installer run. The installer is started silently (no user interface of
// its own besides source resolution) with a message handler that sees every message kind the
// engine shows or counts; the handler's answers steer the installer (2 cancels it). The hand-off
// file that the database's custom actions read is written through this port because it holds
// every variable, passwords included: it is created new, readable by the user and the system only.
// The adapter (win32_windows_installer.cpp) binds msi.dll from the system folder at run time;
// tests use a scripted installer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kel {

// Return codes of the installer the engine tells apart.
inline constexpr unsigned kInstallSuccess = 0;
inline constexpr unsigned kInstallUserExit = 1602;
inline constexpr unsigned kInstallFailure = 1603;
inline constexpr unsigned kInstallAlreadyRunning = 1618;
inline constexpr unsigned kInstallRebootInitiated = 1641;
inline constexpr unsigned kInstallRebootRequired = 3010;

// Called on the installer's own thread for every message of the kinds asked for. `type` is the
// installer's message type (kind in the top byte, message-box style flags below); the return is
// the answer (0 none, 1 OK, 2 cancel, ...). Never throws.
class InstallerMessageSink {
  public:
    virtual ~InstallerMessageSink() = default;
    virtual int OnInstallerMessage(unsigned type, const std::string& text) noexcept = 0;
};

class WindowsInstaller {
  public:
    virtual ~WindowsInstaller() = default;

    // The product's state (5 installed, -1 unknown, ...).
    virtual int ProductState(const std::string& productCode) = 0;
    // Forgets the installer's temporary packages registered for the product (errors swallowed).
    virtual void ClearTemporaryPackages(const std::string& productCode) = 0;
    // The short (8.3) form of an existing path; nothing when the system has none.
    virtual std::optional<std::string> ShortPath(const std::string& path) = 0;
    // The installer's own log of the next runs goes to this file (appended, flushed per line).
    virtual void EnableLog(const std::string& path) = 0;
    // Runs the installer on the package with the command line; `sink` receives its messages for
    // the duration of the call. Returns the installer's code.
    virtual unsigned InstallProduct(const std::string& packagePath, const std::string& commandLine,
                                    InstallerMessageSink& sink) = 0;
    // The system's text for an installer return code; empty when it has none.
    virtual std::string ErrorText(unsigned code) = 0;

    // Creates the file new (fails when it exists) with access for the user and the system only,
    // and writes `data` into it.
    virtual bool WritePrivateFile(const std::string& path, std::string_view data) = 0;
    virtual bool RemovePrivateFile(const std::string& path) = 0;
    // Waits between two tries while another installation runs.
    virtual void Sleep(unsigned milliseconds) = 0;
};

}  // namespace kel
