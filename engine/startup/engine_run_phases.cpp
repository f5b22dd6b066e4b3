// The engine's run phases (see engine_run_phases.h).
#include "engine/startup/engine_run_phases.h"

#include <stdexcept>

#include "engine/script/validation.h"
#include "engine/startup/startup_trace.h"
#include "engine/startup/support_folder.h"

namespace kel {

// restore_ binds either to the caller's restore or to the member noRestore_, and bootstrap_ is
// then built over restore_. This works because noRestore_ and restore_ are declared before
// bootstrap_, so both exist by the time the bootstrap is constructed.
EngineRunPhases::EngineRunPhases(RunPhasePorts ports, TraceLog& trace, EngineGlobals& globals,
                                 SelectionRestore* restore)
    : files_(ports.setup.files),
      boxes_(ports.boxes),
      drives_(ports.drives),
      trace_(trace),
      globals_(globals),
      restore_(restore ? *restore : noRestore_),
      bootstrap_(ports.setup, globals, restore_),
      predefined_(ports.setup.registry, ports.setup.system, ports.clock) {}

// The executed-statement list is moved into the member even when the script is rejected. The
// installation definitions later read and mark it through ExecutedStatements().
bool EngineRunPhases::Validate(const ScriptModel& script) {
    ValidationResult result = ValidateScript(script);
    executedStatements_ = std::move(result.executedStatements);
    return result.Accepted();
}

// Each call returns a new sink that captures this, so it must not outlive the phases object. It
// shows every intermediate text in a single-button box with the caption
// kIntermediateResultCaption.
ScriptModel::IntermediateSink EngineRunPhases::IntermediateBox() {
    return [this](const std::string& text) {
        boxes_.Show(text, std::string(kIntermediateResultCaption), kBoxOk, 0);
    };
}

// Takes the bootstrap's default target folder as it stands at this call; that folder stays empty
// until the bootstrap has run once.
void EngineRunPhases::DefinePreInitializationVariables(const ScriptModel& script) {
    DefineVariables(
        predefined_.PreInitialization(bootstrap_.DefaultTargetDir(), script.projectTitle));
}

void EngineRunPhases::Bootstrap(const ScriptModel& script) {
    // The cache writer receives the script before the bootstrap runs, and only when one is joined.
    if (cache_) cache_->SetScript(script);
    bootstrap_.Run(script, IntermediateBox());
}

void EngineRunPhases::WriteBackAfterRun() {
    // Does nothing until JoinSetupCache. The platform mode passed on is "Win32" unless
    // NoteRunPlatformMode set another.
    if (cache_) cache_->WriteBackAfterRun(platformMode_, IntermediateBox());
}

void EngineRunPhases::DefineInitializationVariables(const ScriptModel& script,
                                                    const std::string& databasePath) {
    InitializationFacts facts;
    facts.exePath = globals_.exePath;
    facts.exeDir = globals_.exeDir;
    facts.tempDir = globals_.tempDir;
    facts.supportDir = globals_.supportDir;
    facts.databasePath = databasePath;
    facts.commandLineTail = globals_.commandLineTail;
    facts.logFilePath = globals_.logFilePath;
    facts.sfxPath = globals_.sfxPath;
    facts.gpoPath = globals_.gpoPath;
    facts.silent = globals_.silentMode;
    facts.productVersion = script.ProductVersion();
    facts.company = script.Publisher();
    // The title comes from the bootstrap's identity, not the script, so a title read from an
    // instance file wins here.
    facts.title = bootstrap_.Identity().title;
    DefineVariables(predefined_.Initialization(facts));
    // Runs after the variables are defined, since it reads the TITLE variable as it stands after
    // these definitions.
    bootstrap_.LoadPatchedBuild(databasePath);
}

void EngineRunPhases::ApplyOverrideCache(const ScriptModel& script) {
    bootstrap_.ApplyOverrideCache(script, IntermediateBox());
}

void EngineRunPhases::RecomputeCacheVariables(const ScriptModel& script) {
    bootstrap_.RecomputeCacheVariables(script);
}

void EngineRunPhases::SetGapNotes(GapNotes* notes) {
    RunPhases::SetGapNotes(notes);
    // The restore may be noRestore_, which then receives the notes as well.
    restore_.SetGapNotes(notes);
}

std::string EngineRunPhases::LockFilePath(const ScriptModel& script) const {
    // Uses the bootstrap's revision code once Run has filled it, and the script's before that. The
    // temp folder is joined without a separator, so the path is only well formed when tempDir ends
    // in a backslash, e.g. "C:\Temp\" + "{...}" + ".kel".
    const std::string& revision = bootstrap_.Identity().revisionCode.empty()
                                      ? script.revisionCode
                                      : bootstrap_.Identity().revisionCode;
    return globals_.tempDir + revision + std::string(kLockFileExtension);
}

bool EngineRunPhases::SingleInstanceSwitchOn(const ScriptModel& script) {
    // Only an exact match with kCompilerSwitchOn turns the switch on; any other expansion, empty
    // included, leaves it off. Each call may show intermediate boxes.
    return script.ExpandCompilerVariables(kSingleInstanceSwitch, IntermediateBox()) ==
           kCompilerSwitchOn;
}

bool EngineRunPhases::AcquireSingleInstanceLock(const ScriptModel& script) {
    // With the switch off the run proceeds without a lock file, and heldLock_ stays empty.
    if (!SingleInstanceSwitchOn(script)) return true;
    const std::string path = LockFilePath(script);
    // One call that fails on an existing file: of two setups started at the same moment, exactly
    // one takes the lock.
    switch (files_.CreateNewFile(path)) {
        case NewFileResult::Created:
            // The exact path is kept so that release removes this file, whatever LockFilePath
            // would give later.
            heldLock_ = path;
            return true;
        case NewFileResult::AlreadyExists:
            return false;
        // A failed creation leaves the switch and falls through to the throw below.
        case NewFileResult::Failed:
            break;
    }
    throw std::runtime_error(std::string(kLockFileNotWritten) + path);
}

// The file made at the start goes, even when the run changed its revision code meanwhile; a file
// this run did not make belongs to another setup and stays.
void EngineRunPhases::ReleaseSingleInstanceLock(const ScriptModel& script) {
    // An empty heldLock_ covers a switch that was off at acquire time, a lock that was refused,
    // and a second release.
    if (!SingleInstanceSwitchOn(script) || heldLock_.empty()) return;
    files_.RemoveFile(heldLock_);
    // Cleared so that a repeated release removes nothing.
    heldLock_.clear();
}

bool EngineRunPhases::EndOnEjectedMedium() {
    // Only the folder the engine itself ran from is checked. A true result tells the caller to end
    // the process.
    if (!IsSourceMediumGone(drives_, files_, globals_.exeDir)) return false;
    // The process never returns to the normal end, so the setup cache is written back here.
    WriteBackAfterRun();
    RemoveSupportFolder(files_, globals_.supportDir);
    trace_.Write(startup_trace::kPrematureEject);
    trace_.Write(startup_trace::kPrematureEjectEnd);
    trace_.Write(startup_trace::kEngineEnd);
    return true;
}

void EngineRunPhases::ResetWorkingLists() {
    // Until JoinDefinitions, this and QueueCommandHeaderProperties do nothing.
    if (definitions_) definitions_->ResetWorkingLists();
}

void EngineRunPhases::QueueCommandHeaderProperties(const ScriptModel& script) {
    if (definitions_) definitions_->QueueCommandHeaderProperties(script);
}

}  // namespace kel
