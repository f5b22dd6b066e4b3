// The engine's own phases of a run: the compile check before the first statement, the predefined
// variables and the bootstrap of the setup cache (engine/vars/predefined_variables.h,
// engine/startup/setup_bootstrap.h) with its refresh before every statement, and the
// single-instance lock. It keeps the executed-statement list of the check, which the installation
// definitions read during the run. The lock is an empty file TempDir + revision code + ".kel",
// made and removed through the file-system port; the switch is the compiler variable
// SINGLEINSTANCE, whose expansion may show intermediate results through the message box port. A
// setup whose removable medium was ejected during the run ends without returning into code paged
// from it. The platform views hand the interpreter's redirection calls to the 64-bit view rules.
// Portable core.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/file_system.h"
#include "engine/platform/message_boxes.h"
#include "engine/platform/source_medium.h"
#include "engine/platform/wow64_views.h"
#include "engine/script/run_seams.h"
#include "engine/run/engine_globals.h"
#include "engine/run/selection_restore.h"
#include "engine/startup/setup_bootstrap.h"
#include "engine/startup/setup_cache_writer.h"
#include "engine/run/trace_log.h"
#include "engine/vars/predefined_variables.h"

namespace kel {

inline constexpr std::string_view kSingleInstanceSwitch = "#SINGLEINSTANCE#";
inline constexpr std::string_view kLockFileExtension = ".kel";
// Caption of the box that shows an intermediate result of a compiler-variable expansion.
inline constexpr std::string_view kIntermediateResultCaption = "result";
inline constexpr std::string_view kLockFileNotWritten = "Cannot create the file ";

// The ports of the engine's phases beyond those of the setup cache.
struct RunPhasePorts {
    SetupPorts setup;
    MessageBoxes& boxes;
    DriveTypes& drives;
    Clock& clock;
};

class EngineRunPhases : public RunPhases {
  public:
    // `restore` restores the saved selections of the setup cache; none: nothing is restored.
    EngineRunPhases(RunPhasePorts ports, TraceLog& trace, EngineGlobals& globals,
                    SelectionRestore* restore = nullptr);

    bool Validate(const ScriptModel& script) override;
    void DefinePreInitializationVariables(const ScriptModel& script) override;
    void Bootstrap(const ScriptModel& script) override;
    // False when the lock file exists already; a lock file that cannot be written raises.
    bool AcquireSingleInstanceLock(const ScriptModel& script) override;
    void DefineInitializationVariables(const ScriptModel& script,
                                       const std::string& databasePath) override;
    void ApplyOverrideCache(const ScriptModel& script) override;
    void RecomputeCacheVariables(const ScriptModel& script) override;
    void CacheLocationChanged() override { bootstrap_.CacheLocationChanged(); }
    // Removes the lock file this run made.
    void ReleaseSingleInstanceLock(const ScriptModel& script) override;
    // When the medium the setup started from has gone, writes the setup cache back, removes the
    // support folder, writes the premature-eject trace lines and asks for the process to end with
    // the exit code so far.
    bool EndOnEjectedMedium() override;
    void NoteRunPlatformMode(const std::string& platformMode) override {
        platformMode_ = platformMode;
    }
    // The setup cache's write-back, once the cache is joined.
    void WriteBackAfterRun() override;
    // Handed on to the installation definitions once they are joined.
    void ResetWorkingLists() override;
    void QueueCommandHeaderProperties(const ScriptModel& script) override;

    // The installation definitions' preparation (their working lists and the start-up pass of
    // their enable properties); until joined, those two phases do nothing.
    void JoinDefinitions(RunPhases& definitions) { definitions_ = &definitions; }

    // The run's notes reach the selection restore of the bootstrap too.
    void SetGapNotes(GapNotes* notes) override;

    // The setup cache's writing side, built over this run's bootstrap (Bootstrapper()); until
    // joined nothing is written back.
    void JoinSetupCache(SetupCacheWriter& cache) { cache_ = &cache; }
    SetupBootstrap& Bootstrapper() { return bootstrap_; }

    // One entry per statement after the check ("SKIP", "FALSE", ...).
    const std::vector<std::string>& ExecutedStatements() const { return executedStatements_; }
    // The same list for the definitions, which mark the statements they run ("TRUE").
    std::vector<std::string>& ExecutedStatements() { return executedStatements_; }

    // The lock file of this setup: by the revision code of the bootstrap once it ran.
    std::string LockFilePath(const ScriptModel& script) const;

  private:
    bool SingleInstanceSwitchOn(const ScriptModel& script);
    ScriptModel::IntermediateSink IntermediateBox();

    FileSystem& files_;
    MessageBoxes& boxes_;
    DriveTypes& drives_;
    TraceLog& trace_;
    EngineGlobals& globals_;
    SelectionRestore noRestore_;
    SelectionRestore& restore_;
    SetupBootstrap bootstrap_;
    PredefinedVariables predefined_;
    std::vector<std::string> executedStatements_;
    // The lock file made by this run; empty while it holds none.
    std::string heldLock_;
    RunPhases* definitions_ = nullptr;
    SetupCacheWriter* cache_ = nullptr;
    std::string platformMode_{"Win32"};
};

// The interpreter's file-system redirection around a command, by the 64-bit view rules.
class EnginePlatformViews : public PlatformViews {
  public:
    explicit EnginePlatformViews(Wow64Views& views) : views_(views) {}

    void DisableRedirection(const std::string& platformMode, bool force) override {
        views_.DisableRedirection(platformMode, force);
    }
    void RevertRedirection(const std::string& platformMode, bool force) override {
        views_.RevertRedirection(platformMode, force);
    }

  private:
    Wow64Views& views_;
};

}  // namespace kel
