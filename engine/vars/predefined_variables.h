// The predefined variables: what the store holds before a script's first statement. The
// interpreter defines them in three groups, each with its own write reason: the pre-initialization
// variables before the bootstrap, the bootstrap's own (engine/startup/setup_bootstrap.h) and the
// initialization variables, in a fixed order, after it. Many are script conventions with a fixed
// start value; the rest come from the run (its folders and command line), from the script header
// and from the system, asked through the registry, system-facts and clock ports.
//
// The functions here only compute the rows; DefineVariables writes them. Several variables are
// also read back before every statement (SILENT, LOGGED, TITLE, QORVLOGO, OVERRIDECACHE, LANGUAGE,
// ALLUSERS), so writing them from the script changes what the engine does. Portable core.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/registry_reader.h"
#include "engine/platform/system_facts.h"

namespace kel {

inline constexpr std::string_view kPreInitializationReason = "Pre-Initialization";
inline constexpr std::string_view kBootstrapReason = "Bootstrap";
inline constexpr std::string_view kInitializationReason = "Initialization";

// Names of the predefined variables that the engine itself reads or writes after their definition.
namespace predefined {
inline constexpr std::string_view kTargetDir = "TARGETDIR";
inline constexpr std::string_view kStartMenu = "STARTMENU";
inline constexpr std::string_view kAllUsers = "ALLUSERS";
inline constexpr std::string_view kProductCode = "PRODUCTCODE";
inline constexpr std::string_view kRevisionCode = "REVISIONCODE";
inline constexpr std::string_view kEngineCache = "ENGINECACHE";
inline constexpr std::string_view kUninstallLink = "UNINSTALLLINK";
inline constexpr std::string_view kDataDir = "DATADIR";
inline constexpr std::string_view kNeedsUpgrade = "NEEDSUPGRADE";
inline constexpr std::string_view kMaintenance = "MAINTENANCE";
inline constexpr std::string_view kNewInstance = "NEWINSTANCE";
inline constexpr std::string_view kOverrideCache = "OVERRIDECACHE";
inline constexpr std::string_view kNoBranding = "QORVLOGO";
inline constexpr std::string_view kAbort = "ABORT";
inline constexpr std::string_view kProgress = "PROGRESS";
inline constexpr std::string_view kProgressText = "PROGRESSTEXT";
inline constexpr std::string_view kSilent = "SILENT";
inline constexpr std::string_view kLogged = "LOGGED";
inline constexpr std::string_view kTitle = "TITLE";
inline constexpr std::string_view kDate = "DATE";
inline constexpr std::string_view kTime = "TIME";
inline constexpr std::string_view kLanguage = "LANGUAGE";
inline constexpr std::string_view kIsCancelled = "QORV_IsCancelled";
}  // namespace predefined

// One row: the variable, its start value and the reason of its write. A row marked
// `onlyWhenUndefined` leaves a variable that exists already as it is.
struct PredefinedVariable {
    std::string_view name;
    std::string value;
    std::string_view reason;
    bool onlyWhenUndefined = false;

    bool operator==(const PredefinedVariable&) const = default;
};

// What the run knows when it defines the initialization variables.
struct InitializationFacts {
    std::string exePath;          // full path of the engine executable
    std::string exeDir;           // its folder, ending with "\"
    std::string tempDir;          // the engine's temporary folder
    std::string supportDir;       // the support folder of this run
    std::string databasePath;     // the installer database in the support folder
    std::string commandLineTail;  // the command line without the program
    std::string logFilePath;      // "/l=" of the command line
    std::string sfxPath;          // "/m=" of the command line
    std::string gpoPath;          // "/g=" of the command line
    bool silent = false;
    std::string productVersion;  // from the script header
    std::string company;         // the script header's publisher
    std::string title;           // the product name of the instance data
};

// The ALLUSERS rule: "TRUE" for an administrator on the Windows NT family, else "FALSE".
bool AllUsersByRights(SystemFacts& system);

class PredefinedVariables {
  public:
    PredefinedVariables(RegistryReader& registry, SystemFacts& system, Clock& clock)
        : registry_(registry), system_(system), clock_(clock) {}

    // TARGETDIR (the default target folder, still empty before the bootstrap), STARTMENU (the
    // project title) and ALLUSERS.
    std::vector<PredefinedVariable> PreInitialization(std::string_view defaultTargetDir,
                                                      std::string_view projectTitle);
    // The fifty initialization variables in their order.
    std::vector<PredefinedVariable> Initialization(const InitializationFacts& facts);

  private:
    std::string RegisteredValue(const char* valueName);

    RegistryReader& registry_;
    SystemFacts& system_;
    Clock& clock_;
};

// Writes the rows in order with SetVariable.
void DefineVariables(const std::vector<PredefinedVariable>& rows);

}  // namespace kel
