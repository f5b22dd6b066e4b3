// The bootstrap of a run: before the first statement it decides from the installed state of the
// product and from the setup cache whether this run is a first install, a maintenance run or an
// upgrade, and sets the variables that say so. Before every statement it applies a changed
// OVERRIDECACHE and sets ENGINECACHE and UNINSTALLLINK, asking the registry and the shell folders
// again only when something they follow may have changed.
//
// Bootstrap, in this order:
//  1. An instance file beside the engine replaces the script's product code, revision code and
//     title (instance_data.h; a short or damaged file is ignored).
//  2. PRODUCTCODE, REVISIONCODE.
//  3. The default target folder: the program files folder of the registry (value ProgramFilesDir,
//     in the current registry view) for an administrator or on the Windows 9x family, otherwise
//     the folder above the user's documents; + the title + "\".
//  4. ENGINECACHE (the cache folder by the administrator rule), UNINSTALLLINK (it + the engine's
//     file name).
//  5. DATADIR: the setup's data folder, which build layout 2 moves into the cache folder.
//  6. NEEDSUPGRADE: the product is installed from another package (installer state 5, package
//     code not the revision code, ignoring case).
//  7. MAINTENANCE: the product is installed from this package.
//  8. The maintenance size starts at 0.
//  9. Maintenance: the installed build's saved data; otherwise the selections reset, TARGETDIR,
//     STARTMENU, ALLUSERS and the selections an earlier run of this build saved.
// 10. The data an older build left in the product's registered cache folder (Ident.Cache): of
//     its ".dat" files other than "instance.dat", the only one, or else the first (in listing
//     order) whose folder also holds the same name with ".exe", ".res", ".msi" and ".par"; for
//     that first one, a ".lnk" of the same name too. Its selections are merged only for an
//     upgrade whose script switch LOADOLDDATA is "TRUE"; the ".lnk" is loaded as the previous pin
//     list in every run.
// 11. NEWINSTANCE: "TRUE" for a maintenance run or an upgrade started without an instance file
//     beside the engine (from the installation media).
// Steps 9 and 10 restore saved lists through the SelectionRestore seam. Installer and registry
// failures count as "not installed" and "not found"; none stops the run. Portable core over the
// ports of engine/platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/file_system.h"
#include "engine/platform/installer_query.h"
#include "engine/platform/registry_reader.h"
#include "engine/platform/shell_folders.h"
#include "engine/platform/system_facts.h"
#include "engine/platform/wow64_views.h"
#include "engine/script/script_model.h"
#include "engine/startup/cache_location.h"
#include "engine/run/engine_globals.h"
#include "engine/startup/instance_data.h"
#include "engine/run/selection_restore.h"

namespace kel {

inline constexpr std::string_view kFailedCacheOverrideReason = "Failed Cache Override";
inline constexpr std::string_view kLoadOldDataSwitch = "#LOADOLDDATA#";
// The folder beside the engine that holds the setup's data.
inline constexpr std::string_view kDataFolderName = "data\\";

// What an older build left in its cache folder for a later one (step 10 of the bootstrap).
struct OlderBuildData {
    std::string selectionFile;  // empty when no file qualified
    std::string pinListFile;    // empty when none was found beside a chosen one
};
OlderBuildData FindOlderBuildData(FileSystem& files, const std::string& cacheFolder);

// The system as the setup cache reaches it.
struct SetupPorts {
    FileSystem& files;
    RegistryReader& registry;
    ShellFolders& shellFolders;
    SystemFacts& system;
    InstallerQuery& installer;
    // The current registry view, for the program files folder.
    Wow64Views& views;
};

class SetupBootstrap {
  public:
    SetupBootstrap(SetupPorts ports, EngineGlobals& globals, SelectionRestore& restore)
        : ports_(ports),
          globals_(globals),
          restore_(restore),
          location_(ports.registry, ports.shellFolders, ports.system) {}

    // Steps 1-11. `showIntermediate` sees the intermediate texts of the script-switch expansion.
    void Run(const ScriptModel& script, const ScriptModel::IntermediateSink& showIntermediate = {});

    // Before every statement. An OVERRIDECACHE that is not empty and differs from the one applied
    // last: its folder is created (with every missing parent); when that works, OVERRIDECACHE gets
    // its trailing backslash, the bootstrap runs again and the folders created for the test are
    // removed again (only empty ones go). When it fails, OVERRIDECACHE is emptied with the reason
    // kFailedCacheOverrideReason; a value whose emptying the silent-run protection refused is not
    // tried again and not used as the cache base.
    void ApplyOverrideCache(const ScriptModel& script,
                            const ScriptModel::IntermediateSink& showIntermediate = {});
    // Before every statement: ENGINECACHE := the cache folder by the variable ALLUSERS and
    // UNINSTALLLINK := ENGINECACHE + the engine's file name. Build layout 3 takes both from the
    // product's uninstall entry instead (HKEY_LOCAL_MACHINE when ALLUSERS is true or on the
    // Windows 9x family, else HKEY_CURRENT_USER): the engine path of its command and that path's
    // folder; both empty when there is none.
    // Both variables are written every time; their values are computed again only when ALLUSERS,
    // the override folder (layout 3: TITLE) or the build layout differ from the last computation,
    // or after the bootstrap ran again (an applied OVERRIDECACHE, "Transform Instance"), a patch
    // run's initialization, or CacheLocationChanged.
    void RecomputeCacheVariables(const ScriptModel& script);
    // The engine wrote the product's registered cache folder or its uninstall entry: the next
    // refresh reads them again.
    void CacheLocationChanged() { cacheVariables_.reset(); }
    // Initialization of a patch run (a patch file beside the installer database): the installed
    // build's cache folder from the uninstall entry of TITLE (HKEY_CURRENT_USER, then
    // HKEY_LOCAL_MACHINE); its last name is kept as the installed revision folder and its saved
    // data is loaded.
    void LoadPatchedBuild(const std::string& databasePath);

    // The product code, revision code and title of this run; empty before the first Run.
    const SetupIdentity& Identity() const { return identity_; }
    const std::string& DefaultTargetDir() const { return defaultTargetDir_; }
    std::int64_t MaintenanceSize() const { return maintenanceSize_; }
    // The data folder before build layout 2 moved it into the cache; nothing for other layouts.
    const std::optional<std::string>& OriginalDataDir() const { return originalDataDir_; }
    const std::string& InstalledRevisionFolder() const { return installedRevisionFolder_; }

    std::string CacheDir(bool allUsers);
    std::string CacheBase(bool allUsers);

  private:
    bool InstanceFileBeside() const;
    void ComputeDefaultTargetDir(bool administrator);
    std::string OverrideFolder() const;
    std::string EngineFileName() const;

    SetupPorts ports_;
    EngineGlobals& globals_;
    SelectionRestore& restore_;
    CacheLocation location_;

    bool identityTaken_ = false;
    SetupIdentity identity_;
    std::string defaultTargetDir_;
    std::int64_t maintenanceSize_ = 0;
    std::optional<std::string> originalDataDir_;
    std::string installedRevisionFolder_;
    std::string appliedOverride_;
    std::string refusedOverride_;

    // The last values of ENGINECACHE and UNINSTALLLINK and what they were computed from.
    struct CacheVariables {
        bool allUsers = false;
        std::int32_t buildLayout = 0;
        std::string overrideOrTitle;  // the override folder; for build layout 3, TITLE
        std::string engineCache;
        std::string uninstallLink;
    };
    std::optional<CacheVariables> cacheVariables_;
};

// Creates a folder and its missing parents, returning the folders it created, outermost first;
// nothing when one cannot be made (those made before are removed again).
std::optional<std::vector<std::string>> CreateFolderTree(FileSystem& files,
                                                         const std::string& folder);

}  // namespace kel
