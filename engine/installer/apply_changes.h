// "Apply Changes": the statement that installs, advertises, modifies, repairs or removes the
// product. Parameters: 1 progress dialog name, 2 result variable, 3 install ("TRUE"), 4 remove
// ("TRUE"); neither asks for an advertisement, both at once is refused with "ERROR" and a
// LASTERROR that says so. Before the worker: the cached setup folder (the TITLE uninstall entry's
// "UninstallString", or the "/p=" folder), the media marker with the media prompt, the offline
// media block, "MSINTEMP", and with a language chosen "ProductLanguage" and the localized texts.
// Then TMSIThread runs the installer while the interpreter waits with the one wait loop, and the
// outcome becomes the result word ("COMPLETE", "REBOOT", "CANCEL", "ERROR"), LASTERROR and
// REBOOTCOMPUTER. A complete or reboot-needing install or advertisement is followed by the setup
// cache's write; a removal never writes one. ALLUSERS is read with the engine's truth rule
// everywhere (uninstall entry root, command line). Portable core over the Windows Installer and
// installer-database ports.
#pragma once

#include <optional>
#include <string>

#include "engine/installer/database_edits.h"
#include "engine/installer/installer_lists.h"
#include "engine/platform/installer_database.h"
#include "engine/platform/registry_reader.h"
#include "engine/platform/windows_installer.h"
#include "engine/script/command_table.h"

namespace kel {

inline constexpr const char* kApplyChanges = "Apply Changes";
inline constexpr const char* kMsiTempProperty = "MSINTEMP";
inline constexpr const char* kAdvertisedMarkerFolder = "__ad";
inline constexpr const char* kInstallAndRemoveRefused =
    "Apply Changes cannot install and remove at once";
inline constexpr const char* kHiddenValue = "********";

enum class ApplyResult { kError = -1, kCancel = 0, kComplete = 1, kReboot = 2 };

const char* ApplyResultWord(ApplyResult result);

// What other subsystems add to an apply; the defaults do nothing (no offline media, no prompt:
// the user gives up at once).
class ApplySeam {
  public:
    virtual ~ApplySeam() = default;
    // After a complete or reboot-needing install or advertisement (never after a removal).
    virtual void WriteCacheAfterApply(ApplyResult, bool /*install*/, bool /*remove*/) {}
    // After a complete or reboot-needing removal: the product's setup cache and its entries go.
    // `platformMode` is the run's, for both calls.
    virtual void RemovedByApply(ApplyResult, const std::string& /*platformMode*/) {}
    virtual void NotePlatformMode(const std::string& /*platformMode*/) {}
    // Media kind 2: the local media block "OFFLINE\" copied into place.
    virtual void CopyOfflineMedia() {}
    // Asks for the folder of the original setup sources; nothing when the user gives up.
    virtual std::optional<std::string> AskForMediaFolder(const std::string& /*prompt*/) {
        return std::nullopt;
    }
};

struct ApplyPorts {
    WindowsInstaller& installer;
    InstallerDatabases& databases;
    RegistryReader& registry;
    InstallerLists& lists;
    InstanceCodes& instance;
    ApplySeam& seam;
};

// Every reference in `ports` must outlive the table.
void RegisterApplyCommands(CommandTable& table, ApplyPorts ports);

// The folder of the command in an uninstall string: its first double quote removed and
// everything from the next one on cut, the folder of what remains.
std::string UninstallStringFolder(const std::string& uninstallString);
// The installer's log beside the trace log: "C:\logs\setup.log" gives
// "C:\logs\setup.installer.log".
std::string InstallerLogPath(const std::string& traceLogPath);

}  // namespace kel
