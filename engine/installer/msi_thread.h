// TMSIThread: the worker of "Apply Changes" that runs Windows Installer on the edited database.
// One run: the installer's temporary packages of the product forgotten, the folders in their short
// form, the hand-off file written into the temporary folder under the product code, the database
// edits, the product's state, the installer's log, then the installer with the command line of the
// mode, retried while another installation runs (code 1618) until a cancel or the retry limit, and
// the outcome as reboot and error flags with an error text. The hand-off file is deleted on every
// way out, failures included. Portable core over the Windows Installer port.
//
// The worker never leaves an installer run half-way: a cancel reaches the installer through the
// message handler's answer, and the wait joins the thread when the installer returns.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/installer/apply_command_line.h"
#include "engine/installer/installer_messages.h"
#include "engine/platform/clock.h"
#include "engine/platform/file_system.h"
#include "engine/platform/windows_installer.h"
#include "engine/run/worker_thread.h"

namespace kel {

inline constexpr const char* kWindowsInstallerText = "Windows Installer";
inline constexpr unsigned kInstallerBusyWaitMs = 3141;
// About five minutes of another installation before the apply gives up.
inline constexpr unsigned kInstallerBusyRetryLimit = 100;
inline constexpr const char* kHandOffFileError = "Unable to create the installer hand-off file ";

struct MsiThreadInputs {
    ApplyMode mode = ApplyMode::kInstall;
    std::string databasePath;
    std::string productCode;
    std::string installLocation;
    std::string dataFolder;  // ends with "\"
    std::string tempFolder;  // ends with "\"
    // Name and value pairs: the script's variables and the recorded installer properties.
    std::vector<std::string> variables;
    std::vector<std::string> properties;
    std::string installerLogPath;  // empty: no installer log
    bool allUsers = false;
    bool disableRollback = false;
    bool disableRestartManager = false;
    bool advertisedBefore = false;
    bool silent = false;
    std::string caption;
    WindowHandle owner = 0;
    InstallerMessageTexts messageTexts;
    std::string generalFailureText = "General setup failure";
    unsigned busyRetryLimit = kInstallerBusyRetryLimit;
};

struct MsiThreadPorts {
    WindowsInstaller& installer;
    FileSystem& files;
    Clock& clock;
    MessageBoxes& boxes;
    // The database edits before the run (properties, platform, no elevation); throws on failure.
    std::function<void()> editDatabase;
};

struct MsiThreadOutcome {
    bool rebootNeeded = false;
    bool failed = false;
    std::string errorText;
    unsigned installerCode = 0;
    int productState = -1;
    std::string commandLine;
};

class TMSIThread {
  public:
    TMSIThread(MsiThreadPorts ports, MsiThreadInputs inputs)
        : ports_(std::move(ports)), inputs_(std::move(inputs)) {}

    void Execute(WorkerSignals& signals);

    // Read after the thread has finished.
    const MsiThreadOutcome& Outcome() const { return outcome_; }
    std::string HandOffPath() const { return inputs_.tempFolder + inputs_.productCode; }

  private:
    void Run(WorkerSignals& signals);
    std::vector<HandOffRecord> HandOffRecords(const std::string& dataFolder,
                                              const std::string& mediaFolder);
    unsigned RunInstaller(WorkerSignals& signals, const std::string& commandLine,
                          InstallerMessageSink& sink);
    bool Cancelled(const WorkerSignals& signals) const;
    void Publish(const std::string& text, std::int64_t position);
    std::string ShortForm(const std::string& folder);

    MsiThreadPorts ports_;
    MsiThreadInputs inputs_;
    MsiThreadOutcome outcome_;
};

// "D:\Setup\data\" gives "\Setup\": the parent folder without its drive.
std::string MediaFolderOf(const std::string& dataFolder);
// The system's text for a code as the script sees it: trailing blanks, control characters and
// periods removed.
std::string TrimErrorText(std::string text);

}  // namespace kel
