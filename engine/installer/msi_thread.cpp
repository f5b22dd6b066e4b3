// The installer worker (see msi_thread.h).
#include "engine/installer/msi_thread.h"

#include "engine/base/ansi_text.h"
#include "engine/base/path_text.h"
#include "engine/base/text_rules.h"
#include "engine/run/progress_protocol.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Runs one Windows Installer session on a worker thread: it writes a hand-off file of name and
// value records, runs the database edits, builds the command line, then calls the installer
// through a message handler whose progress reports also carry the cancel check. Calls that find
// another installation running are retried. Every exit, whether by return or exception, ends in
// Execute, which settles the error text, marks the run finished in the progress variables and
// wakes the waiting side. The outcome is meant to be read only after that.
constexpr const char* kSourceDirRecord = "SourceDir";
constexpr const char* kMediaPackagePathRecord = "MEDIAPACKAGEPATH";

// What the handler needs of the run: boxes shown from the installer's thread with the installer
// caption, and progress published through the reserved variables.
class WorkerMessageUi final : public InstallerMessageUi {
  public:
    WorkerMessageUi(MessageBoxes& boxes, Clock& clock, std::string caption, WindowHandle owner,
                    std::function<bool()> cancelled)
        : boxes_(boxes),
          clock_(clock),
          caption_(std::move(caption)),
          owner_(owner),
          cancelled_(std::move(cancelled)) {}

    // The taskbar mode is ignored; every box uses the run's caption and owner window.
    int ShowBox(const std::string& text, unsigned style, Mode) override {
        return boxes_.Show(text, caption_, style, owner_);
    }
    // Returning false makes the message handler answer the installer with a cancel.
    bool ReportProgress(const InstallerProgress& progress) override {
        PublishProgress(clock_, progress.actionText, progress.minimum, progress.maximum,
                        progress.position);
        return !cancelled_();
    }

  private:
    MessageBoxes& boxes_;
    Clock& clock_;
    const std::string caption_;
    const WindowHandle owner_;
    std::function<bool()> cancelled_;
};

// Deletes the hand-off file when the run leaves its scope, whichever way.
class HandOffRemoval {
  public:
    HandOffRemoval(WindowsInstaller& installer, std::string path)
        : installer_(installer), path_(std::move(path)) {}
    // Runs on every exit from Run, including an exception thrown by the database edits.
    ~HandOffRemoval() { installer_.RemovePrivateFile(path_); }
    HandOffRemoval(const HandOffRemoval&) = delete;
    HandOffRemoval& operator=(const HandOffRemoval&) = delete;

  private:
    WindowsInstaller& installer_;
    std::string path_;
};

bool NamesSomethingOnDisk(FileSystem& files, const std::string& value) {
    return files.FileExists(value) || files.FolderExists(value);
}

}  // namespace

std::string MediaFolderOf(const std::string& dataFolder) {
    const std::string parent = ParentFolder(dataFolder);
    return parent.substr(DrivePart(parent).size());
}

std::string TrimErrorText(std::string text) {
    while (!text.empty()) {
        const unsigned char last = static_cast<unsigned char>(text.back());
        // Bytes up to the space (control characters and blanks) and periods are dropped from the
        // end: "Failed.\r\n" gives "Failed".
        if (last > ' ' && last != '.') break;
        text.pop_back();
    }
    return text;
}

bool TMSIThread::Cancelled(const WorkerSignals& signals) const {
    return signals.TerminateRequested() || IsTrueText(GetVariable(progress_var::kCancelled));
}

void TMSIThread::Publish(const std::string& text, std::int64_t position) {
    PublishProgress(ports_.clock, text, 0, 100, position);
}

std::string TMSIThread::ShortForm(const std::string& folder) {
    std::optional<std::string> shortForm = ports_.installer.ShortPath(folder);
    // Falls back to the folder as given when no short form exists or it comes back empty; only the
    // short form gets the trailing backslash added here.
    return shortForm && !shortForm->empty() ? WithTrailingBackslash(*shortForm) : folder;
}

void TMSIThread::Execute(WorkerSignals& signals) {
    try {
        Run(signals);
    } catch (const std::exception& error) {
        outcome_.failed = true;
        outcome_.errorText = TrimErrorText(error.what());
    } catch (...) {
        // An unknown exception leaves the error text empty, so the general failure text fills it
        // below.
        outcome_.failed = true;
    }
    if (outcome_.failed && outcome_.errorText.empty())
        outcome_.errorText = inputs_.generalFailureText;
    // Drops a final period only when it is the text's first one: "Setup failed." loses it, "Failed
    // at a.b." keeps it.
    const std::size_t dot = outcome_.errorText.find('.');
    if (dot != std::string::npos && dot + 1 == outcome_.errorText.size()) {
        outcome_.errorText.pop_back();
    }
    // Set only after the outcome is complete, so a reader woken by this sees the final values.
    SetVariable(progress_var::kFinished, "TRUE", kPublishProgressReason);
    signals.Wake();
}

std::vector<HandOffRecord> TMSIThread::HandOffRecords(const std::string& dataFolder,
                                                      const std::string& mediaFolder) {
    std::vector<HandOffRecord> records{{kSourceDirRecord, dataFolder},
                                       {kMediaPackagePathRecord, mediaFolder}};
    const std::vector<std::string>& properties = inputs_.properties;
    // Pairs are read two at a time; an odd last name without a value is skipped.
    for (std::size_t i = 0; i + 1 < properties.size(); i += 2) {
        std::string value = ExpandPath(MarkerToNewlines(properties[i + 1]));
        // A removal must not point a property at a folder that no longer exists: the data
        // folder stands in for it.
        if (inputs_.mode == ApplyMode::kRemove && !DrivePart(value).empty() &&
            !NamesSomethingOnDisk(ports_.files, value)) {
            value = dataFolder;
        }
        records.push_back({properties[i], std::move(value)});
    }
    const std::vector<std::string>& variables = inputs_.variables;
    for (std::size_t i = 0; i + 1 < variables.size(); i += 2) {
        // Variables whose names the installer reserves are left out.
        if (IsReservedInstallerProperty(variables[i])) continue;
        records.push_back({variables[i], variables[i + 1]});
    }
    return records;
}

unsigned TMSIThread::RunInstaller(WorkerSignals& signals, const std::string& commandLine,
                                  InstallerMessageSink& sink) {
    unsigned code = ports_.installer.InstallProduct(inputs_.databasePath, commandLine, sink);
    unsigned tries = 1;
    std::size_t dots = 0;
    while (code == kInstallAlreadyRunning && tries < inputs_.busyRetryLimit &&
           !Cancelled(signals)) {
        // The dots cycle 1, 2, 3, 1, … so the text visibly changes on each wait.
        dots = dots % 3 + 1;
        Publish(kWindowsInstallerText + std::string(dots, '.'), 100);
        signals.Wake();
        ports_.installer.Sleep(kInstallerBusyWaitMs);
        // A cancel during the wait stops before another call and returns the busy code.
        if (Cancelled(signals)) break;
        code = ports_.installer.InstallProduct(inputs_.databasePath, commandLine, sink);
        ++tries;
    }
    // With the default limit, at most 100 calls, about 99 waits of 3141 ms, roughly five minutes.
    return code;
}

void TMSIThread::Run(WorkerSignals& signals) {
    // The product code is upper-cased before the temporary packages are cleared.
    ports_.installer.ClearTemporaryPackages(UpperCase(inputs_.productCode));
    const std::string databaseFolder = ShortForm(FolderOf(inputs_.databasePath));
    const std::string dataFolder = ShortForm(inputs_.dataFolder);
    // Derived from the short data folder, so the media path matches the SourceDir record.
    const std::string mediaFolder = MediaFolderOf(dataFolder);
    Publish(kWindowsInstallerText, 0);
    signals.Wake();

    const std::string handOff = HandOffPath();
    // A file of that name left by an earlier run that ended abruptly goes first; one that
    // cannot be removed (or is made again at once) fails the creation below.
    ports_.installer.RemovePrivateFile(handOff);
    // Registered before the write, so a failed write also removes what may have been made.
    HandOffRemoval removal(ports_.installer, handOff);
    const std::string handOffText = WriteHandOffFile(HandOffRecords(dataFolder, mediaFolder));
    if (!ports_.installer.WritePrivateFile(handOff, handOffText)) {
        outcome_.failed = true;
        outcome_.errorText = kHandOffFileError + handOff;
        return;
    }

    Publish(kWindowsInstallerText, 50);
    // Throws on failure; Execute catches it and turns it into the error text.
    if (ports_.editDatabase) ports_.editDatabase();
    Publish(kWindowsInstallerText, 100);
    // Read after the edits and before the command line, which depends on it.
    outcome_.productState = ports_.installer.ProductState(inputs_.productCode);
    if (Cancelled(signals)) {
        // Nothing was installed: the apply ends as a cancelled one, never as a complete one.
        outcome_.failed = true;
        outcome_.errorText = TrimErrorText(ports_.installer.ErrorText(kInstallUserExit));
        return;
    }

    if (!inputs_.installerLogPath.empty()) {
        // The log's folder is created first so the installer can open the log there.
        ports_.files.ForceFolders(FolderOf(inputs_.installerLogPath));
        ports_.installer.EnableLog(inputs_.installerLogPath);
    }
    CommandLineInputs line;
    line.mode = inputs_.mode;
    line.allUsers = inputs_.allUsers;
    line.disableRollback = inputs_.disableRollback;
    line.disableRestartManager = inputs_.disableRestartManager;
    line.productState = outcome_.productState;
    line.advertisedBefore = inputs_.advertisedBefore;
    line.installLocation = inputs_.installLocation;
    line.dataFolder = dataFolder;
    line.mediaFolder = mediaFolder;
    // The data folder comes first, then the database's own folder.
    line.sourceList = dataFolder + ";" + databaseFolder;
    line.hiddenProperties = PropertiesHoldingSecrets(inputs_.variables, inputs_.properties);
    outcome_.commandLine = InstallerCommandLine(line);

    WorkerMessageUi ui(ports_.boxes, ports_.clock, inputs_.caption, inputs_.owner,
                       [this, &signals] { return Cancelled(signals); });
    InstallerMessageHandler handler(ui, inputs_.messageTexts, inputs_.silent);
    const unsigned code = RunInstaller(signals, outcome_.commandLine, handler);
    outcome_.installerCode = code;
    if (code == kInstallSuccess) return;
    // Both reboot codes count as success with a reboot flag, not as a failure.
    if (code == kInstallRebootInitiated || code == kInstallRebootRequired) {
        outcome_.rebootNeeded = true;
        return;
    }
    outcome_.failed = true;
    outcome_.errorText = TrimErrorText(ports_.installer.ErrorText(code));
    // When the system has no text for the code, the last error or fatal message the handler saw is
    // used.
    if (outcome_.errorText.empty()) outcome_.errorText = handler.LastErrorMessage();
}

}  // namespace kel
