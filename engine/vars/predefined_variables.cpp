// The predefined variables and their values (see predefined_variables.h).
#include "engine/vars/predefined_variables.h"

#include "engine/base/path_text.h"
#include "engine/base/text_rules.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// The texts of boolean values; NEWLINE gets the two-character break CR LF.
constexpr const char* kTrue = "TRUE";
constexpr const char* kFalse = "FALSE";
constexpr const char* kLineBreak = "\r\n";
// Where the system keeps its registered owner and organisation.
constexpr const char* kCurrentVersionKeyNt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
// Read under kCurrentVersionKeyNt on the NT family, and under kWindowsCurrentVersionKey otherwise.
constexpr const char* kRegisteredOwner = "RegisteredOwner";
constexpr const char* kRegisteredOrganization = "RegisteredOrganization";

}  // namespace

// True only on the NT family and for an administrator; any other system gives false whatever the
// rights.
bool AllUsersByRights(SystemFacts& system) {
    return system.IsNtFamily() && system.IsAdministrator();
}

// Three rows defined before initialization, all with the pre-initialization reason. The start menu
// folder defaults to the project title, and the all-users flag is written as BoolText of the
// rights check.
std::vector<PredefinedVariable> PredefinedVariables::PreInitialization(
    std::string_view defaultTargetDir, std::string_view projectTitle) {
    const std::string_view reason = kPreInitializationReason;
    return {
        {predefined::kTargetDir, std::string(defaultTargetDir), reason},
        {predefined::kStartMenu, std::string(projectTitle), reason},
        {predefined::kAllUsers, BoolText(AllUsersByRights(system_)), reason},
    };
}

// Reads from the local machine root and keeps only the text of the result.
std::string PredefinedVariables::RegisteredValue(const char* valueName) {
    const char* key = system_.IsNtFamily() ? kCurrentVersionKeyNt : kWindowsCurrentVersionKey;
    return registry_.ReadText(RegistryRoot::kLocalMachine, key, valueName, 0).text;
}

// Builds the rows only; DefineVariables applies them. The registry is read twice while the list is
// built, once for the owner and once for the organisation.
std::vector<PredefinedVariable> PredefinedVariables::Initialization(
    const InitializationFacts& facts) {
    const std::string_view reason = kInitializationReason;
    // One reading serves both DATE and TIME, so both describe the same moment even across
    // midnight.
    const LocalTime now = clock_.Now();
    // SFXPATH and SFXFILE split the same path into its folder and file name. GPOPATH keeps only
    // the folder, and ROOTDIR starts equal to EXEDIR. The override row is the only one marked to
    // be kept when its variable is already defined.
    std::vector<PredefinedVariable> rows = {
        {"QORV_COMPRESS_INSTALLER_CACHE", kTrue, reason},
        {"QORV_DISABLE_ROLLBACK", kFalse, reason},
        {"QORV_DISABLE_VISTA_RESTART_MANAGER", kFalse, reason},
        {"IISHOST", "localhost", reason},
        // A value that exists already (given for the cache before this point) survives.
        {predefined::kOverrideCache, "", reason, /*onlyWhenUndefined=*/true},
        {predefined::kNoBranding, "", reason},
        {"SELECTED", "0", reason},
        {"WINDOWHANDLE", "0", reason},
        {"EXEFILE", facts.exePath, reason},
        {"EXEDIR", facts.exeDir, reason},
        {predefined::kProgressText, "", reason},
        {"PROGRESSMODE", "", reason},
        {predefined::kAbort, kFalse, reason},
        {predefined::kProgress, "0", reason},
        {"LASTERROR", "", reason},
        {"LICENSE", kFalse, reason},
        {"USERNAME", RegisteredValue(kRegisteredOwner), reason},
        {"USERCOMPANY", RegisteredValue(kRegisteredOrganization), reason},
        {"COPYWEBLOCK", "", reason},
        {"REBOOTCOMPUTER", kFalse, reason},
        {"RUNAPP", kTrue, reason},
        {"WIZARD", "NEXT", reason},
        {"VERSION", facts.productVersion, reason},
        {predefined::kSilent, BoolText(facts.silent), reason},
        {predefined::kLogged, facts.logFilePath, reason},
        {"CMDLINE", facts.commandLineTail, reason},
        {"REBOOTNOW", "OK", reason},
        {"SFXPATH", FolderOf(facts.sfxPath), reason},
        {"SFXFILE", FileNameOf(facts.sfxPath), reason},
        {"GPOPATH", FolderOf(facts.gpoPath), reason},
        {"COMPLETE", kTrue, reason},
        {"NEWLINE", kLineBreak, reason},
        {"MINIMUM", kFalse, reason},
        {"PERSONALIZED", kFalse, reason},
        {"MODIFY", kTrue, reason},
        {"REPAIR", kFalse, reason},
        {"REMOVE", kFalse, reason},
        {"ROOTDIR", facts.exeDir, reason},
        {predefined::kTitle, facts.title, reason},
        {"COMPANY", facts.company, reason},
        {"ADVERTISE", kFalse, reason},
        {predefined::kDate, clock_.ShortDate(now), reason},
        {predefined::kTime, clock_.LongTime(now), reason},
        {"TEMPDIR", facts.tempDir, reason},
        {"ABORTONERROR", kTrue, reason},
        {"ABORTEDONERROR", kFalse, reason},
        {"SAVEDATA", kFalse, reason},
        {"SUPPORTDIR", facts.supportDir, reason},
        {"MSIFILE", facts.databasePath, reason},
        {predefined::kLanguage, "", reason},
    };
    return rows;
}

// Applies the rows in order. A row marked onlyWhenUndefined is skipped when its variable exists.
// Every other row overwrites any value already set, so a name given twice ends with its last row's
// value.
void DefineVariables(const std::vector<PredefinedVariable>& rows) {
    for (const PredefinedVariable& row : rows) {
        if (row.onlyWhenUndefined && VariableExists(row.name)) continue;
        SetVariable(row.name, row.value, row.reason);
    }
}

}  // namespace kel
