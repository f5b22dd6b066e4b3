// The commands that act on the machine at once: "Run Program" (TRunApp), "Run Program As"
// (TRunAs), "Terminate Program", "Delete Files Recursive", "Reboot Computer" and "Reboot and
// Resume". Program starts run on workers while the interpreter waits in the worker wait loop, so
// dialogs and cancel stay live; a cancel gives the exit code -314 and the cancel outcome. No
// command here raises: failures become exit codes or are ignored.
//
// What differs from a naive reading of the commands, on purpose:
// - "Run Program" quotes a program path that holds a space, closes every handle it gets, and
//   reports 0 for a start that gave no process handle; "Run Program As" drops double quotes from
//   the program name and empty lines from the environment (an empty entry would end the block).
// - "Terminate Program" closes only visible top-level windows of other processes.
// - "Delete Files Recursive" refuses a pattern without a folder, a drive or share root, the
//   Windows and system folders and the profile folders, and never follows a link.
// - The restart of "Reboot Computer" and "Reboot and Resume" is only requested here
//   (EngineGlobals::restartRequested); start-up asks Windows for it last, once the exit procedure
//   has run and the setup cache is written. The resume entry quotes the engine's path.
//
// Portable core over the system-actions and machine-information ports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run/worker_thread.h"
#include "engine/platform/file_system.h"
#include "engine/platform/machine_info.h"
#include "engine/platform/shell_folders.h"
#include "engine/platform/system_actions.h"
#include "engine/script/run_seams.h"
#include "engine/run/engine_globals.h"

namespace kel {

class CommandTable;

inline constexpr const char* kRunProgram = "Run Program";
inline constexpr const char* kRunProgramAs = "Run Program As";
inline constexpr const char* kTerminateProgram = "Terminate Program";
inline constexpr const char* kDeleteFilesRecursive = "Delete Files Recursive";
inline constexpr const char* kRebootComputer = "Reboot Computer";
inline constexpr const char* kRebootAndResume = "Reboot and Resume";

inline constexpr const char* kRunProgramCancelReason = "Cancel at Run-Program Time";
inline constexpr const char* kRunAsCancelReason = "Cancel at Run-As Time";
inline constexpr std::string_view kDeElevatedUser = "$QORV_UAC$";
inline constexpr std::int32_t kCancelledExitCode = -314;
inline constexpr std::uint32_t kProcessWaitStep = 1000;
inline constexpr int kTerminatePasses = 10;
inline constexpr const char* kRunOnceKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\";

struct SystemActionPorts {
    SystemActions& actions;
    MachineInfo& machine;
    ShellFolders& shell;
};

// Waits for a started process in steps until it ends or the worker is asked to stop, then takes
// its exit code; the process's handles are closed on return. 0 for a start without a handle.
std::int32_t WaitForExitCode(StartOutcome& outcome, bool wait, const WorkerSignals* thread);

class TRunApp {
  public:
    struct Inputs {
        std::string program, arguments, directory, platformMode;
        bool hidden = false, wait = false;
    };
    TRunApp(SystemActions& actions, PlatformViews& views, Inputs inputs)
        : actions_(actions), views_(views), inputs_(std::move(inputs)) {}
    void Execute(WorkerSignals& thread);
    std::int32_t ExitCode() const { return exitCode_; }

  private:
    SystemActions& actions_;
    PlatformViews& views_;
    const Inputs inputs_;
    std::int32_t exitCode_ = -1;
};

class TRunAs {
  public:
    enum class Start { kPlain, kLogon, kDeElevated };
    struct Inputs {
        ProcessStartRequest request;
        Start start = Start::kPlain;
        std::string user, password, domain, platformMode;
        bool wait = false;
    };
    TRunAs(SystemActions& actions, PlatformViews& views, Inputs inputs)
        : actions_(actions), views_(views), inputs_(std::move(inputs)) {}
    void Execute(WorkerSignals& thread);
    std::int32_t ExitCode() const { return exitCode_; }

  private:
    SystemActions& actions_;
    PlatformViews& views_;
    const Inputs inputs_;
    std::int32_t exitCode_ = -1;
};

// The show command of a window mode of "Run Program As".
int ShowCommandOfMode(int mode);
// Environment lines (CR LF separated) as an ANSI environment block; empty lines are left out.
std::string EnvironmentBlockOf(std::string_view lines);
// Whether "Delete Files Recursive" may work in this folder.
bool MayDeleteIn(const std::string& folder, MachineInfo& machine, ShellFolders& shell);
// The folder with "." and ".." resolved, lower-cased, without trailing backslashes.
std::string CanonicalFolder(std::string_view folder);

// The resume entry of a product: its value name (the first eight hexadecimal digits of the product
// code) and its data (the quoted engine path, then the command-line tail).
std::string ResumeEntryName(std::string_view productCode);
std::string ResumeEntryData(const EngineGlobals& globals);
// Removes the product's resume value from both RunOnce keys.
void RemoveResumeEntry(SystemActions& actions, std::string_view productCode);

// `ports` must outlive the table.
void RegisterSystemActionCommands(CommandTable& table, const SystemActionPorts& ports);
// The commands that function registers, for the listing of what this build handles.
std::vector<std::string> SystemActionCommandNames();

}  // namespace kel
