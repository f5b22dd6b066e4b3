// System-actions port: what the immediate commands do to the machine. Program starts (through the
// shell, with a logon, plain, or with the desktop shell's de-elevated token), the process's
// current folder, the top-level windows and the messages that close them, the RunOnce entry and
// the restart of Windows. A started process is an object that owns its handles and closes them
// when destroyed. Decisions (what to start, what to close, the order of a restart) are the
// core's; the Win32 adapter (win32_system_actions.cpp) translates.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/message_boxes.h"
#include "engine/platform/registry_reader.h"

namespace kel {

// The exit code a process reports while it still runs.
inline constexpr std::int32_t kStillActive = 259;

class StartedProcess {
  public:
    // Closes the process's handles; the process itself runs on.
    virtual ~StartedProcess() = default;
    // Waits at most `milliseconds`; true once the process has ended.
    virtual bool Wait(std::uint32_t milliseconds) = 0;
    // The exit code, kStillActive while it runs; nothing when it cannot be read.
    virtual std::optional<std::int32_t> ExitCode() = 0;
};

struct StartOutcome {
    bool started = false;
    // Null also after a start that gave no process handle.
    std::unique_ptr<StartedProcess> process;
    // The engine's code for a failed start (-1, -7, -8, -9, -11, 0).
    std::int32_t failureCode = -1;
};

struct ShellStartRequest {
    std::string file;  // as the shell receives it (quoted when it holds a space)
    std::string arguments;
    std::string directory;
    bool hidden = false;
};

struct ProcessStartRequest {
    std::string commandLine;
    // Window show command (SW_...) for the start-up information.
    int showCommand = 1;
    // The environment block (entries each ended by a zero, a final zero); nothing: inherit.
    std::optional<std::string> environmentBlock;
};

struct TopLevelWindow {
    WindowHandle handle = 0;
    std::string className;
    std::string title;
    bool visible = false;
    bool ownProcess = false;  // belongs to the engine's own process
};

class SystemActions {
  public:
    virtual ~SystemActions() = default;

    // The shell's "open" verb, then its default verb; failure code -1.
    virtual StartOutcome ShellStart(const ShellStartRequest& request) = 0;
    // With the user's logon and profile: -1 when the system lacks the call, -11 when it fails.
    virtual StartOutcome StartWithLogon(const ProcessStartRequest& request, const std::string& user,
                                        const std::string& domain, const std::string& password) = 0;
    // A plain start with the engine's token: -11 when it fails.
    virtual StartOutcome StartPlain(const ProcessStartRequest& request) = 0;
    // With the rights of the logged-on user when the engine runs elevated (the desktop shell's
    // token without its powerful privileges); a plain start when that does not apply.
    virtual StartOutcome StartDeElevated(const ProcessStartRequest& request) = 0;

    virtual std::string CurrentFolder() = 0;
    virtual bool SetCurrentFolder(const std::string& folder) = 0;

    // The desktop's top-level windows in Z order.
    virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
    // Posts WM_CANCELMODE, then WM_CLOSE.
    virtual void PostCancelAndClose(WindowHandle window) = 0;

    // RunOnce values of the current user or the machine, in the default registry view.
    virtual bool WriteRunOnce(RegistryRoot root, const std::string& name,
                              const std::string& data) = 0;
    virtual void DeleteRunOnce(RegistryRoot root, const std::string& name) = 0;

    // Enables the shutdown privilege (NT family) and asks Windows to restart.
    virtual void RequestRestart() = 0;
};

}  // namespace kel
