// "Apply Changes" (see apply_changes.h).
#include "engine/installer/apply_changes.h"

#include <algorithm>
#include <memory>

#include "engine/base/ansi_text.h"
#include "engine/base/comma_text.h"
#include "engine/base/path_text.h"
#include "engine/base/text_rules.h"
#include "engine/installer/msi_thread.h"
#include "engine/run/progress_protocol.h"
#include "engine/run/worker_wait.h"
#include "engine/script/engine_messages.h"
#include "engine/vars/predefined_variables.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

namespace name = predefined;

constexpr std::string_view kLastError = "LASTERROR";
constexpr std::string_view kRebootComputer = "REBOOTCOMPUTER";
constexpr std::string_view kEngineCache = "ENGINECACHE";
constexpr std::string_view kDatabaseVariable = "MSIFILE";
constexpr std::string_view kAbortedOnError = "ABORTEDONERROR";
constexpr std::string_view kDisableRollback = "QORV_DISABLE_ROLLBACK";
constexpr std::string_view kDisableRestartManager = "QORV_DISABLE_VISTA_RESTART_MANAGER";
constexpr const char* kUninstallKey = "\\Uninstall\\";
constexpr const char* kUninstallString = "UninstallString";
constexpr const char* kDataSubfolder = "data\\";
constexpr const char* kInstallerLogSuffix = ".installer.log";
// These are values of the script's buildLayout. The cached layout lets LocateMedia try the cached
// setup folder first. The web layout never prompts for media and copies offline media before the
// install.
constexpr std::int32_t kWebMediaLayout = 2;
constexpr std::int32_t kCachedMediaLayout = 3;

// These are indices of engine messages fetched through Messages().Get.
enum Message {
    kLocateSources = 17,
    kSourcesNotFound = 18,
    kGeneralFailure = 19,
    kFatalError = 43,
    kError = 44,
    kWarning = 45,
    kFilesInUse = 47,
    kOutOfDiskSpace = 48,
};

// Built from the command's arguments 3 (install) and 4 (remove). Both true at once is refused
// before anything runs.
struct ApplyRequest {
    bool install = false;
    bool remove = false;
    ApplyMode mode = ApplyMode::kInstall;
};

// A package folder override wins. Otherwise the product's UninstallString is read under the
// Uninstall key named by Title, from the local machine for all users and from the current user
// otherwise, and its folder is used. A missing value gives an empty folder, which LocateMedia
// skips.
std::string CachedSetupFolder(const CommandContext& context, RegistryReader& registry,
                              bool allUsers) {
    const std::string& override = context.Globals().packageFolderOverride;
    if (!override.empty()) return WithTrailingBackslash(override);
    const RegistryText entry = registry.ReadText(
        allUsers ? RegistryRoot::kLocalMachine : RegistryRoot::kCurrentUser,
        std::string(kWindowsCurrentVersionKey) + kUninstallKey + GetVariable(name::kTitle),
        kUninstallString, 0);
    return entry.Found() ? UninstallStringFolder(entry.text) : std::string();
}

// The folder that holds the media marker, or nothing when the media are missing (and the user
// gave up looking for them).
std::optional<std::string> LocateMedia(const CommandContext& context, const ApplyRequest& request,
                                       const std::string& cachedFolder, ApplySeam& seam,
                                       const std::string& marker) {
    FileSystem& files = context.Ports().files;
    const std::string& dataFolder = context.Globals().sourceDataDir;
    const std::int32_t layout = context.Script().buildLayout;
    // The cached folder is tried only for the cached layout and only when the marker file exists
    // there.
    if (layout == kCachedMediaLayout && !cachedFolder.empty() &&
        files.FileExists(cachedFolder + marker)) {
        return cachedFolder;
    }
    if (files.FileExists(dataFolder + marker)) return dataFolder;
    // Outside maintenance, when not installing, or for the web layout, the data folder is returned
    // even without the marker and nobody is asked.
    if (!IsTrueText(GetVariable(name::kMaintenance)) || !request.install ||
        layout == kWebMediaLayout) {
        return dataFolder;
    }
    // A silent run cannot ask the user, so missing media end the command as cancelled.
    if (context.Globals().silentMode) return std::nullopt;
    // The prompt repeats until the marker is found or the user cancels. For a chosen "D:\Setup",
    // "D:\Setup\" plus the marker is checked first, then "D:\Setup\data\" plus the marker.
    for (;;) {
        std::optional<std::string> chosen = seam.AskForMediaFolder(Messages().Get(kLocateSources));
        if (!chosen) return std::nullopt;
        const std::string folder = WithTrailingBackslash(*chosen);
        if (files.FileExists(folder + marker)) return folder;
        if (files.FileExists(folder + kDataSubfolder + marker)) return folder + kDataSubfolder;
    }
}

void WriteApplyHeader(const CommandContext& context, const MsiThreadInputs& inputs,
                      const std::vector<std::string>& recorded) {
    TraceLog& trace = context.Run().trace;
    // Nothing is written without a trace log path.
    if (trace.Path().empty()) return;
    Clock& clock = context.Ports().clock;
    const LocalTime now = clock.Now();
    const std::vector<std::string> hidden = PropertiesHoldingSecrets(inputs.variables, recorded);
    auto pairs = [&hidden](const std::vector<std::string>& items) {
        std::vector<std::string> shown;
        // Items are flat name/value pairs, and i + 1 < size drops a trailing unpaired name. A
        // value is hidden when its name looks secret or appears in the list from
        // PropertiesHoldingSecrets.
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
            const bool secret = IsSecretName(items[i]) ||
                                std::find(hidden.begin(), hidden.end(), items[i]) != hidden.end();
            shown.push_back(items[i]);
            shown.push_back(secret ? kHiddenValue : items[i + 1]);
        }
        return WriteCommaText(shown);
    };
    trace.Write("=== " + GetVariable(name::kTitle) + ": Applying Changes @" + clock.ShortDate(now) +
                " " + clock.LongTime(now) + " ===");
    trace.Write("");
    const std::pair<const char*, std::string> sections[] = {
        {"*** Variables ***", pairs(inputs.variables)},
        {"*** Properties ***", pairs(recorded)},
        {"*** MSI Database ***", inputs.databasePath},
        {"*** GUID ***", inputs.productCode},
        {"*** Data Directory ***", inputs.dataFolder},
        {"*** Media Directory ***", MediaFolderOf(inputs.dataFolder)},
        {"*** MSI Directory ***", FolderOf(inputs.databasePath)},
    };
    for (const auto& [title, value] : sections) {
        trace.Write(title);
        trace.Write(value);
        trace.Write("");
    }
    trace.Write("");
}

// The result word goes into the variable named by argument 2 when one is given. LASTERROR is set
// only for non-empty text, and REBOOTCOMPUTER only for a reboot.
void Finish(const CommandContext& context, ApplyResult result, const std::string& errorText) {
    const std::string reason = context.ActionReason();
    const std::string variable = context.VariableName(2);
    if (!variable.empty()) context.SetResult(variable, ApplyResultWord(result));
    if (!errorText.empty()) SetResultVariable(kLastError, errorText, reason);
    if (result == ApplyResult::kReboot) SetResultVariable(kRebootComputer, "TRUE", reason);
}

void ApplyChanges(CommandContext& context, const ApplyPorts& ports) {
    RunState& run = context.Run();
    ApplyRequest request;
    request.install = IsTrueText(context.Expanded(3));
    request.remove = IsTrueText(context.Expanded(4));
    if (request.install && request.remove) {
        Finish(context, ApplyResult::kError, kInstallAndRemoveRefused);
        return;
    }
    // Remove wins over install, and neither of them means advertise.
    request.mode = request.remove    ? ApplyMode::kRemove
                   : request.install ? ApplyMode::kInstall
                                     : ApplyMode::kAdvertise;
    const bool allUsers = IsTrueText(GetVariable(name::kAllUsers));
    // The product code is also the marker file name that LocateMedia searches for.
    const std::string productCode =
        ports.instance.newInstance ? ports.instance.productCode : run.script.productCode;

    const std::string cachedFolder = CachedSetupFolder(context, ports.registry, allUsers);
    const std::optional<std::string> media =
        LocateMedia(context, request, cachedFolder, ports.seam, productCode);
    if (!media) {
        Finish(context, ApplyResult::kCancel, Messages().Get(kSourcesNotFound));
        return;
    }
    // Web-layout media are copied unless ABORTEDONERROR is true.
    if (run.script.buildLayout == kWebMediaLayout && !IsTrueText(GetVariable(kAbortedOnError))) {
        ports.seam.CopyOfflineMedia();
    }
    // The temp folder is recorded before RecordedProperties is read into the inputs, so the
    // installer receives it.
    ports.lists.RecordProperty(kMsiTempProperty, context.Globals().tempDir);
    const std::string databasePath = GetVariable(kDatabaseVariable);

    MsiThreadInputs inputs;
    inputs.mode = request.mode;
    inputs.databasePath = databasePath;
    inputs.productCode = productCode;
    inputs.installLocation = ExpandPath(GetVariable(name::kTargetDir));
    inputs.dataFolder = *media;
    inputs.tempFolder = context.Globals().tempDir;
    Variables().ListAll(inputs.variables);
    inputs.properties = ports.lists.RecordedProperties();
    if (!run.trace.Path().empty()) inputs.installerLogPath = InstallerLogPath(run.trace.Path());
    inputs.allUsers = allUsers;
    inputs.disableRollback = IsTrueText(GetVariable(kDisableRollback));
    inputs.disableRestartManager = IsTrueText(GetVariable(kDisableRestartManager));
    // An earlier advertise is detected by the marker folder under the engine cache.
    inputs.advertisedBefore = context.Ports().files.FolderExists(
        WithTrailingBackslash(GetVariable(kEngineCache)) + kAdvertisedMarkerFolder);
    inputs.silent = IsTrueText(GetVariable(name::kSilent));
    inputs.caption = GetVariable(name::kTitle);
    inputs.owner = run.seams.dialogs.CurrentWindowHandle();
    inputs.messageTexts = {Messages().Get(kFatalError), Messages().Get(kError),
                           Messages().Get(kWarning), Messages().Get(kFilesInUse),
                           Messages().Get(kOutOfDiskSpace)};
    inputs.generalFailureText = Messages().Get(kGeneralFailure);

    // The editor is captured by reference in the thread ports' callback. The worker, declared
    // later, is destroyed and joined first at the end of the scope, so the editor outlives the
    // callback.
    DatabaseEditor editor(ports.databases);
    try {
        // A failed text edit ends the command with an error before any installer thread starts.
        EditTextsBeforeApply(editor, ports.lists, databasePath, run.language);
    } catch (const std::exception& error) {
        Finish(context, ApplyResult::kError, error.what());
        return;
    }
    WriteApplyHeader(context, inputs, ports.lists.RecordedProperties());

    const std::string platformMode = run.platformMode;
    MsiThreadPorts threadPorts{
        ports.installer, context.Ports().files, context.Ports().clock, context.Ports().boxes,
        [&ports, &editor, databasePath, platformMode] {
            EditForInstall(editor, ports.lists, ports.instance, databasePath, false, platformMode);
        }};
    // The progress variables are reset before the thread starts, so a Cancelled left from an
    // earlier run is not read below.
    SetVariable(progress_var::kFinished, "FALSE", kPublishProgressReason);
    SetVariable(progress_var::kCancelled, "FALSE", kPublishProgressReason);
    WriteProgress("", 0, 0, 0);
    // The shared pointer keeps the installer thread object alive for the body and for reading its
    // outcome after the wait.
    auto msi = std::make_shared<TMSIThread>(std::move(threadPorts), std::move(inputs));
    WorkerThread worker(*run.ports.waker, run.seams.dialogs.CurrentWindowHandle());
    // No watchdog: a worker left behind in the middle of an installer run would leave a half
    // installed product; the installer returns after a cancel by rolling back.
    WorkerWaitSettings wait{run.ports.messages, run.ports.clock, NoWatchdogs()};
    wait.silent = run.globals.silentMode;
    const WorkerWaitResult waited = RunAndWait(
        worker, WorkerKind::kScriptThread, [msi](WorkerSignals& signals) { msi->Execute(signals); },
        wait);

    const MsiThreadOutcome& outcome = msi->Outcome();
    // A cancel counts whether it came through the wait or through the Cancelled variable.
    const bool cancelled = waited.cancelled || IsTrueText(GetVariable(progress_var::kCancelled));
    ApplyResult result = ApplyResult::kComplete;
    // Only a failure becomes Cancel or Error. A cancel that still let the installer succeed stays
    // Complete, or Reboot when a restart is needed.
    if (outcome.failed) {
        result = cancelled ? ApplyResult::kCancel : ApplyResult::kError;
    } else if (outcome.rebootNeeded) {
        result = ApplyResult::kReboot;
    }
    std::string errorText = outcome.errorText;
    // The installer's own error text is preferred, and the worker's text, from something the body
    // raised, is the fallback.
    if (errorText.empty() && !worker.ErrorText().empty()) errorText = worker.ErrorText();
    Finish(context, result, errorText);
    // The platform mode and the cache or removal bookkeeping are updated only on success.
    if (result == ApplyResult::kComplete || result == ApplyResult::kReboot) {
        ports.seam.NotePlatformMode(context.Run().platformMode);
        if (request.remove) {
            ports.seam.RemovedByApply(result, context.Run().platformMode);
        } else {
            ports.seam.WriteCacheAfterApply(result, request.install, request.remove);
        }
    }
}

}  // namespace

const char* ApplyResultWord(ApplyResult result) {
    switch (result) {
        case ApplyResult::kError:
            return "ERROR";
        case ApplyResult::kCancel:
            return "CANCEL";
        case ApplyResult::kReboot:
            return "REBOOT";
        case ApplyResult::kComplete:
            break;
    }
    return "COMPLETE";
}

// The first quote is removed and the text is cut at the next one. For "\"C:\App\setup.exe\" /x"
// this leaves C:\App\setup.exe, whose folder is returned with a trailing backslash. An unquoted
// string passes whole to FolderOf.
std::string UninstallStringFolder(const std::string& uninstallString) {
    std::string command = uninstallString;
    const std::size_t first = command.find('"');
    if (first != std::string::npos) command.erase(first, 1);
    const std::size_t next = command.find('"');
    if (next != std::string::npos) command.erase(next);
    const std::string folder = FolderOf(command);
    return folder.empty() ? folder : WithTrailingBackslash(folder);
}

// For a trace log "setup.log", the installer log is "setup.installer.log" in the same folder.
std::string InstallerLogPath(const std::string& traceLogPath) {
    return FolderOf(traceLogPath) + BaseNameWithoutExtension(traceLogPath) + kInstallerLogSuffix;
}

void RegisterApplyCommands(CommandTable& table, ApplyPorts ports) {
    // The ports are copied into the handler, so every run of the command uses that same set.
    table.Add(kApplyChanges, [ports](CommandContext& context) { ApplyChanges(context, ports); });
}

}  // namespace kel
