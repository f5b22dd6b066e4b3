// The bootstrap and the per-statement refresh of the cache variables (see setup_bootstrap.h).
#include "engine/startup/setup_bootstrap.h"

#include <algorithm>

#include "engine/base/ansi_text.h"
#include "engine/base/path_text.h"
#include "engine/base/text_rules.h"
#include "engine/startup/uninstall_entry.h"
#include "engine/vars/predefined_variables.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Value name under kWindowsCurrentVersionKey that holds the program files folder.
constexpr const char* kProgramFilesValue = "ProgramFilesDir";
// Script build layouts as the bootstrap uses them: 2 moves DATADIR into the cache folder, 3 takes
// the cache variables from the uninstall entry.
constexpr std::int32_t kBuildLayoutCacheData = 2;
constexpr std::int32_t kBuildLayoutInstalledCache = 3;

// Length of the part of a path that is never created: "C:\", "\\server\share\" or nothing.
std::size_t RootLength(const std::string& path) {
    // A backslash right after a drive part counts as part of the root. Without a drive part the
    // result is 0 and creation starts at the first character.
    const std::size_t drive = DrivePart(path).size();
    return drive != 0 && drive < path.size() && path[drive] == '\\' ? drive + 1 : drive;
}

void RemoveFolders(FileSystem& files, const std::vector<std::string>& created) {
    // Walks backwards because the list is outermost first, so inner folders go before their
    // parents. A folder that cannot be removed is left in place.
    for (auto folder = created.rbegin(); folder != created.rend(); ++folder) {
        files.RemoveFolder(*folder);
    }
}

}  // namespace

std::optional<std::vector<std::string>> CreateFolderTree(FileSystem& files,
                                                         const std::string& folder) {
    // Example "C:\A\B\" becomes "C:\A\B"; after the root the steps are "C:\A" and then "C:\A\B".
    const std::string path = WithoutTrailingBackslash(folder);
    std::vector<std::string> created;
    std::size_t next = RootLength(path);
    while (next < path.size()) {
        std::size_t end = path.find('\\', next);
        if (end == std::string::npos) end = path.size();
        const std::string step = path.substr(0, end);
        next = end + 1;
        // An empty name between two separators is no folder of its own.
        if (end == 0 || path[end - 1] == '\\' || files.FolderExists(step)) continue;
        if (files.CreateFolder(step)) {
            created.push_back(step);
        } else if (!files.FolderExists(step)) {
            RemoveFolders(files, created);
            return std::nullopt;
        }
    }
    // The whole path must exist at the end; an empty path, or one that lay entirely inside the
    // root, fails here.
    if (path.empty() || !files.FolderExists(path)) {
        RemoveFolders(files, created);
        return std::nullopt;
    }
    return created;
}

OlderBuildData FindOlderBuildData(FileSystem& files, const std::string& cacheFolder) {
    const std::string folder = WithTrailingBackslash(cacheFolder);
    // A missing cache folder yields empty data, with neither file set.
    if (!files.FolderExists(WithoutTrailingBackslash(folder))) return {};
    std::vector<std::string> baseNames;
    for (const DirectoryEntry& entry : files.ListFolder(folder)) {
        if (entry.isDirectory || EqualsIgnoreCase(entry.name, kInstanceFileName)) continue;
        // dot is where a four-character extension starts: for "setup.dat" (9 characters) it is 5.
        // Names shorter than four characters give 0 and are compared whole.
        const std::size_t dot = entry.name.size() - std::min(entry.name.size(), std::size_t{4});
        if (!EqualsIgnoreCase(std::string_view(entry.name).substr(dot), kSelectionFileExtension)) {
            continue;
        }
        // Keeps the full path without the extension, so the sibling files can be tested by
        // appending to it.
        baseNames.push_back(folder + entry.name.substr(0, dot));
    }
    // A single candidate is taken without checking for sibling files and without a pin list.
    if (baseNames.size() == 1)
        return {baseNames.front() + std::string(kSelectionFileExtension), {}};
    // Several: the first whose build lies complete beside it.
    for (const std::string& base : baseNames) {
        const bool complete = files.FileExists(base + ".exe") && files.FileExists(base + ".res") &&
                              files.FileExists(base + ".msi") && files.FileExists(base + ".par");
        if (!complete) continue;
        OlderBuildData data{base + std::string(kSelectionFileExtension), {}};
        const std::string pinList = base + std::string(kPinListExtension);
        if (files.FileExists(pinList)) data.pinListFile = pinList;
        return data;
    }
    // No candidate, or none complete: both fields empty.
    return {};
}

std::string SetupBootstrap::EngineFileName() const { return FileNameOf(globals_.exePath); }

bool SetupBootstrap::InstanceFileBeside() const {
    return ports_.files.FileExists(globals_.exeDir + std::string(kInstanceFileName));
}

std::string SetupBootstrap::OverrideFolder() const {
    std::string folder = GetVariable(predefined::kOverrideCache);
    // A value the silent-run protection kept after a refused emptying counts as no override, so
    // the cache never rests on a folder that could not be made.
    if (!refusedOverride_.empty() && folder == refusedOverride_) return {};
    return folder;
}

std::string SetupBootstrap::CacheDir(bool allUsers) {
    return location_.CacheDir(allUsers, identity_, OverrideFolder());
}

std::string SetupBootstrap::CacheBase(bool allUsers) {
    return location_.CacheBase(allUsers, identity_, OverrideFolder());
}

void SetupBootstrap::ComputeDefaultTargetDir(bool administrator) {
    std::string programs;
    // Example: a ProgramFilesDir of "C:\Program Files" and the title "Tool" give "C:\Program
    // Files\Tool\".
    if (administrator || !ports_.system.IsNtFamily()) {
        programs = ports_.registry
                       .ReadText(RegistryRoot::kLocalMachine, kWindowsCurrentVersionKey,
                                 kProgramFilesValue, ports_.views.RegistryViewFlag())
                       .text;
    } else {
        programs = ParentFolder(ports_.shellFolders.FolderPath(kFolderPersonal).value_or(""));
    }
    defaultTargetDir_ = WithTrailingBackslash(programs) + identity_.title + "\\";
}

void SetupBootstrap::Run(const ScriptModel& script,
                         const ScriptModel::IntermediateSink& showIntermediate) {
    const std::string_view reason = kBootstrapReason;
    // Drops the computed cache variables, so the next refresh computes them again from this run's
    // state.
    cacheVariables_.reset();
    // The script's identity is taken only on the first Run. Later runs keep the current identity,
    // although an instance file is read again each time.
    if (!identityTaken_) {
        identity_ = {script.productCode, script.revisionCode, script.projectTitle};
        identityTaken_ = true;
    }
    // 1.
    const bool instanceFile = InstanceFileBeside();
    if (instanceFile) {
        const std::optional<std::string> text =
            ports_.files.ReadFile(globals_.exeDir + std::string(kInstanceFileName));
        if (text) {
            // An unreadable or damaged file leaves the identity as it was.
            if (std::optional<SetupIdentity> stored = ParseInstanceData(*text)) identity_ = *stored;
        }
    }
    // 2.
    SetVariable(predefined::kProductCode, identity_.productCode, reason);
    SetVariable(predefined::kRevisionCode, identity_.revisionCode, reason);
    // 3.
    const bool administrator = AllUsersByRights(ports_.system);
    ComputeDefaultTargetDir(administrator);
    // 4.
    const std::string engineCache = CacheDir(administrator);
    SetVariable(predefined::kEngineCache, engineCache, reason);
    SetVariable(predefined::kUninstallLink, engineCache + EngineFileName(), reason);
    // 5. The first data folder is kept aside, also when a later bootstrap moves it again.
    if (script.buildLayout == kBuildLayoutCacheData) {
        // Kept only the first time, so a second bootstrap does not record the cache folder as the
        // original.
        if (!originalDataDir_) originalDataDir_ = globals_.sourceDataDir;
        globals_.sourceDataDir = engineCache;
    }
    // DATADIR is written for every layout; outside layout 2 it keeps the current data folder.
    SetVariable(predefined::kDataDir, globals_.sourceDataDir, reason);
    // 6.-7.
    const std::optional<int> state = ports_.installer.ProductState(identity_.productCode);
    // A missing state counts as not installed.
    const bool installed = state && *state == kProductInstalled;
    bool needsUpgrade = false;
    if (installed) {
        const std::optional<std::string> package =
            ports_.installer.PackageCode(identity_.productCode);
        // An installed product whose package code cannot be read is not an upgrade, so it becomes
        // a maintenance run.
        needsUpgrade = package && !EqualsIgnoreCase(*package, identity_.revisionCode);
    }
    const bool maintenance = installed && !needsUpgrade;
    // The switch is expanded only for an upgrade, so its intermediate boxes appear only then.
    const bool loadOldSelections =
        needsUpgrade &&
        script.ExpandCompilerVariables(kLoadOldDataSwitch, showIntermediate) == kCompilerSwitchOn;
    SetVariable(predefined::kNeedsUpgrade, BoolText(needsUpgrade), reason);
    SetVariable(predefined::kMaintenance, BoolText(maintenance), reason);
    // 8.
    maintenanceSize_ = 0;
    // 9.
    if (maintenance) {
        // The size is reset just before this call, so the installed build's data is loaded against
        // a fresh 0.
        restore_.LoadInstalledBuild(engineCache, maintenanceSize_);
    } else {
        restore_.ResetSelections();
        SetVariable(predefined::kTargetDir, defaultTargetDir_, reason);
        SetVariable(predefined::kStartMenu, identity_.title, reason);
        SetVariable(predefined::kAllUsers, BoolText(administrator), reason);
        // Example: engine cache "C:\Cache\{R}\" and base name "setup" give
        // "C:\Cache\{R}\setup.dat".
        const std::string selections =
            engineCache + globals_.exeBaseName + std::string(kSelectionFileExtension);
        if (ports_.files.FileExists(selections)) restore_.LoadSelections(selections);
    }
    // 10.
    if (const std::optional<std::string> older =
            location_.RegisteredCacheFolder(identity_.productCode)) {
        const OlderBuildData data = FindOlderBuildData(ports_.files, *older);
        if (loadOldSelections && !data.selectionFile.empty()) {
            restore_.MergeOlderSelections(data.selectionFile);
        }
        // The pin list is loaded whether or not the old selections were merged.
        if (!data.pinListFile.empty()) restore_.LoadPreviousPinList(data.pinListFile);
    }
    // 11.
    const bool newInstance = !instanceFile && (maintenance || needsUpgrade);
    // Written with the initialization reason, unlike the bootstrap's other variables.
    SetVariable(predefined::kNewInstance, BoolText(newInstance), kInitializationReason);
}

void SetupBootstrap::ApplyOverrideCache(const ScriptModel& script,
                                        const ScriptModel::IntermediateSink& showIntermediate) {
    const std::string requested = GetVariable(predefined::kOverrideCache);
    // Each new value is tried once. An empty value, the value last applied, or a refused value
    // returns at once.
    if (requested.empty() || requested == appliedOverride_ || requested == refusedOverride_) return;
    refusedOverride_.clear();
    const std::optional<std::vector<std::string>> created =
        CreateFolderTree(ports_.files, requested);
    if (!created) {
        SetVariable(predefined::kOverrideCache, "", kFailedCacheOverrideReason);
        appliedOverride_.clear();
        // A silent run keeps a command-line value against this write: do not try it again.
        if (GetVariable(predefined::kOverrideCache) == requested) refusedOverride_ = requested;
        return;
    }
    const std::string folder = WithTrailingBackslash(requested);
    // Stores the form with a trailing backslash, so the next call finds the variable equal to
    // appliedOverride_ and skips it.
    SetVariable(predefined::kOverrideCache, folder, kInjectOverrideReason);
    appliedOverride_ = folder;
    // Runs the bootstrap again while the new folder exists; CacheDir now bases itself on the
    // override.
    Run(script, showIntermediate);
    // Only the folders this call created are removed, and innermost first.
    RemoveFolders(ports_.files, *created);
}

void SetupBootstrap::RecomputeCacheVariables(const ScriptModel& script) {
    const bool allUsers = IsTrueText(GetVariable(predefined::kAllUsers));
    const bool fromUninstallEntry = script.buildLayout == kBuildLayoutInstalledCache;
    // This is the key that, together with ALLUSERS and the layout, decides whether the cached
    // values still hold.
    std::string overrideOrTitle =
        fromUninstallEntry ? GetVariable(predefined::kTitle) : OverrideFolder();
    if (!cacheVariables_ || cacheVariables_->allUsers != allUsers ||
        cacheVariables_->buildLayout != script.buildLayout ||
        cacheVariables_->overrideOrTitle != overrideOrTitle) {
        CacheVariables computed;
        if (fromUninstallEntry) {
            const RegistryRoot root = allUsers || !ports_.system.IsNtFamily()
                                          ? RegistryRoot::kLocalMachine
                                          : RegistryRoot::kCurrentUser;
            if (const std::optional<std::string> command =
                    ReadUninstallCommand(ports_.registry, overrideOrTitle, {root})) {
                computed.uninstallLink = EnginePathOfUninstallCommand(*command);
                // The engine cache is the folder of the engine path taken from the uninstall
                // command.
                computed.engineCache = FolderOf(computed.uninstallLink);
            }
        } else {
            computed.engineCache = CacheDir(allUsers);
            computed.uninstallLink = computed.engineCache + EngineFileName();
        }
        computed.allUsers = allUsers;
        computed.buildLayout = script.buildLayout;
        computed.overrideOrTitle = std::move(overrideOrTitle);
        cacheVariables_ = std::move(computed);
    }
    // A variable that holds its value already is left alone: the write would change nothing.
    if (!Variables().Holds(predefined::kEngineCache, cacheVariables_->engineCache)) {
        SetVariable(predefined::kEngineCache, cacheVariables_->engineCache, kInitializationReason);
    }
    if (!Variables().Holds(predefined::kUninstallLink, cacheVariables_->uninstallLink)) {
        SetVariable(predefined::kUninstallLink, cacheVariables_->uninstallLink,
                    kInitializationReason);
    }
}

void SetupBootstrap::LoadPatchedBuild(const std::string& databasePath) {
    const std::string patch =
        FolderOf(databasePath) + globals_.exeBaseName + std::string(kPatchExtension);
    if (!ports_.files.FileExists(patch)) return;
    // Dropped before the registry lookup, so the next refresh recomputes even when no entry is
    // found.
    cacheVariables_.reset();
    const std::optional<std::string> command =
        ReadUninstallCommand(ports_.registry, GetVariable(predefined::kTitle),
                             {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine});
    if (!command) return;
    const std::string cacheDir = FolderOf(EnginePathOfUninstallCommand(*command));
    // Without an uninstall command or a folder, nothing is loaded and the installed revision
    // folder keeps its old value.
    if (cacheDir.empty()) return;
    installedRevisionFolder_ = LastFolderName(cacheDir);
    // Loads with the maintenance size as the last bootstrap left it.
    restore_.LoadPatchedBuild(cacheDir, maintenanceSize_);
}

}  // namespace kel
