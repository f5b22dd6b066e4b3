// The immediate system-change commands (see system_actions_commands.h).
#include "engine/script/system_actions_commands.h"

#include <algorithm>
#include <memory>

#include "engine/base/ansi_text.h"
#include "engine/base/path_text.h"
#include "engine/base/text_rules.h"
#include "engine/run/progress_protocol.h"
#include "engine/run/worker_wait.h"
#include "engine/script/cancel_outcome.h"
#include "engine/script/command_table.h"
#include "engine/script/find_all_files.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// A true value of this variable puts the resume entry under the local machine; any other value
// puts it under the current user.
constexpr std::string_view kAllUsersVariable = "ALLUSERS";
// Bounds the level-by-level removal of "Delete Files Recursive" against a tree that another
// process keeps changing.
constexpr int kDeletePassLimit = 1000;

// Unlike raw flags, this flag is expanded first, so its value may come from a variable.
bool Flag(const CommandContext& context, std::size_t n) { return IsTrueText(context.Expanded(n)); }

// Quotes already inside `path` are left as they are.
std::string Quoted(std::string_view path) {
    std::string quoted = "\"";
    quoted += path;
    quoted += '"';
    return quoted;
}

// Brings the process's current folder back when the statement ends, however it ends.
class CurrentFolderRestore {
  public:
    // The current folder is remembered before it is changed, so the destructor can restore it. An
    // empty folder changes nothing, and the destructor then does nothing.
    CurrentFolderRestore(SystemActions& actions, const std::string& folder) : actions_(actions) {
        if (folder.empty()) return;
        remembered_ = actions_.CurrentFolder();
        changed_ = true;
        actions_.SetCurrentFolder(folder);
    }
    ~CurrentFolderRestore() {
        if (changed_) actions_.SetCurrentFolder(remembered_);
    }
    CurrentFolderRestore(const CurrentFolderRestore&) = delete;
    CurrentFolderRestore& operator=(const CurrentFolderRestore&) = delete;

  private:
    SystemActions& actions_;
    std::string remembered_;
    bool changed_ = false;
};

// Runs a program worker in the wait loop; -314 after a cancel. Returns true when the run ends.
// The worker is shared with its thread: a thread left behind after a cancel keeps it alive.
template <typename Worker>
bool WaitForProgram(CommandContext& context, const std::shared_ptr<Worker>& program,
                    WorkerKind kind, const char* cancelReason, std::int32_t& exitCode) {
    RunState& run = context.Run();
    WorkerThread worker(*run.ports.waker, run.seams.dialogs.CurrentWindowHandle());
    WorkerWaitSettings wait{run.ports.messages, run.ports.clock, run.seams.watchdogs};
    wait.silent = run.globals.silentMode;
    wait.publishScriptProgress = true;
    const WorkerWaitResult waited = RunAndWait(
        worker, kind, [program](WorkerSignals& thread) { program->Execute(thread); }, wait);
    // A cancelled run, or a worker left running, reports kCancelledExitCode instead of asking the
    // program.
    exitCode = waited.cancelled || waited.leftBehind ? kCancelledExitCode : program->ExitCode();
    // This is true only when a cancel was requested and ApplyCancelOutcome ends the run. Callers
    // then return without writing the result variable.
    return CancelRequested() && ApplyCancelOutcome(context, cancelReason);
}
// Parameters: 1 program, 2 hidden flag, 3 arguments, 4 wait flag, 5 result variable (raw). The
// program's own folder, with a trailing backslash, is its start folder.
void RunProgram(CommandContext& context, const SystemActionPorts& ports) {
    FileRedirectionGuard redirection(context);
    TRunApp::Inputs inputs;
    inputs.program = context.Path(1);
    inputs.hidden = Flag(context, 2);
    inputs.arguments = context.Path(3);
    inputs.wait = Flag(context, 4);
    inputs.directory = WithTrailingBackslash(FolderOf(inputs.program));
    inputs.platformMode = context.Run().platformMode;
    const std::string result = context.Raw(5);

    std::int32_t exitCode = -1;
    {
        // This block closes before the result is written, so the current folder is back by then,
        // even on the early cancel return.
        CurrentFolderRestore folder(ports.actions, FolderOf(inputs.program));
        auto app =
            std::make_shared<TRunApp>(ports.actions, context.Run().seams.views, std::move(inputs));
        if (WaitForProgram(context, app, WorkerKind::kRunApp, kRunProgramCancelReason, exitCode))
            return;
    }
    // With no result variable named, the exit code is dropped.
    if (!result.empty()) context.SetResult(result, std::to_string(exitCode));
}

// Parameters: 1 program, 2 working folder, 3 arguments, 4 show mode, 5 user or the de-elevated
// marker, 6 password, 7 domain, 8 result variable, 9 wait flag, 10 environment lines.
void RunProgramAs(CommandContext& context, const SystemActionPorts& ports) {
    FileRedirectionGuard redirection(context);
    std::string program = context.Path(1);
    // A quote inside the name would end the quoted program early and pass the rest as arguments.
    program.erase(std::remove(program.begin(), program.end(), '"'), program.end());
    const std::string workingFolder = context.Path(2);
    TRunAs::Inputs inputs;
    inputs.request.commandLine = Quoted(program) + " " + context.Path(3);
    // A mode that is not an integer becomes -1, which ShowCommandOfMode maps to its default.
    inputs.request.showCommand = ShowCommandOfMode(ParseInt32(context.Expanded(4)).value_or(-1));
    const std::string environment = context.Path(10);
    if (!environment.empty()) inputs.request.environmentBlock = EnvironmentBlockOf(environment);
    // The marker is compared before expansion. When it matches, the user name is left empty.
    const bool deElevated = context.Raw(5) == kDeElevatedUser;
    inputs.user = deElevated ? std::string() : context.Path(5);
    inputs.password = context.Path(6);
    inputs.domain = context.Path(7);
    const std::string result = context.Raw(8);
    inputs.wait = Flag(context, 9);
    inputs.platformMode = context.Run().platformMode;
    // De-elevation takes precedence. A logon start needs both a user name and the NT family.
    // Otherwise `start` keeps the value Inputs gives it.
    if (deElevated) {
        inputs.start = TRunAs::Start::kDeElevated;
    } else if (!inputs.user.empty() && ports.machine.Version().ntFamily) {
        inputs.start = TRunAs::Start::kLogon;
    }

    std::int32_t exitCode = -1;
    {
        CurrentFolderRestore folder(ports.actions, workingFolder);
        auto runAs =
            std::make_shared<TRunAs>(ports.actions, context.Run().seams.views, std::move(inputs));
        if (WaitForProgram(context, runAs, WorkerKind::kRunAs, kRunAsCancelReason, exitCode))
            return;
    }
    if (!result.empty()) context.SetResult(result, std::to_string(exitCode));
}

void TerminateProgram(CommandContext& context, const SystemActionPorts& ports) {
    const std::string title = context.Path(1);
    const std::string className = context.Path(2);
    // An empty text is found in every title and class name, so with both empty every visible
    // window would match. With only one empty, that field matches anything.
    if (title.empty() && className.empty()) return;
    // Each pass re-reads the window list and posts a close to at most the first matching window,
    // so at most kTerminatePasses windows are closed.
    for (int pass = 0; pass < kTerminatePasses; ++pass) {
        for (const TopLevelWindow& window : ports.actions.TopLevelWindows()) {
            if (!window.visible || window.ownProcess) continue;
            if (window.className.find(className) == std::string::npos) continue;
            if (window.title.find(title) == std::string::npos) continue;
            ports.actions.PostCancelAndClose(window.handle);
            break;
        }
    }
}

void DeleteFilesRecursive(CommandContext& context, const SystemActionPorts& ports) {
    FileRedirectionGuard redirection(context);
    const std::string path = context.Path(1);
    FindAllFilesInputs inputs;
    inputs.folder = FolderOf(path);
    inputs.pattern = FileNameOf(path);
    inputs.searchSubfolders = true;
    inputs.includeFolders = true;
    // The folder is checked before any listing, so a refused folder is never searched or touched.
    if (!MayDeleteIn(inputs.folder, ports.machine, ports.shell)) return;

    FileSystem& files = context.Ports().files;
    RunState& run = context.Run();
    struct Listing {
        std::vector<std::string> items;
        std::vector<bool> folders;
    };
    // Found and FoundFolders are read as parallel lists, so index i must describe the same item in
    // both.
    auto list = [&] {
        TFindAllFilesThread search(files, run.ports.clock, run.seams.views, inputs);
        search.SearchQuietly();
        return Listing{search.Found(), search.FoundFolders()};
    };
    Listing current = list();
    for (int pass = 0; pass < kDeletePassLimit; ++pass) {
        // Files go first, from the end of the listing to its start, and folders follow in the same
        // order. A folder that is not yet empty fails and is tried again on the next pass.
        for (std::size_t i = current.items.size(); i-- > 0;) {
            if (current.folders[i]) continue;  // a folder's attributes stay: it may be a link
            // Normal attributes are set first so that read-only files can be removed.
            files.SetNormalAttributes(current.items[i]);
            files.RemoveFile(current.items[i]);
        }
        for (std::size_t i = current.items.size(); i-- > 0;) {
            if (current.folders[i]) files.RemoveFolder(current.items[i]);
        }
        Listing next = list();
        // The loop stops when a fresh listing is as long as the last one. Five items all removed
        // give a listing of 0, so it continues; the next pass lists 0 again and stops.
        if (next.items.size() == current.items.size()) break;
        current = std::move(next);
    }
}

void RequestRestart(CommandContext& context) {
    // The restart flag is set before the run ends. "Reboot Computer" uses this alone, with no
    // resume entry.
    context.Globals().restartRequested = true;
    context.EndRun();
}

void RebootAndResume(CommandContext& context, const SystemActionPorts& ports) {
    const RegistryRoot root = IsTrueText(GetVariable(kAllUsersVariable))
                                  ? RegistryRoot::kLocalMachine
                                  : RegistryRoot::kCurrentUser;
    // The entry relaunches the installer with its own command line.
    ports.actions.WriteRunOnce(root, ResumeEntryName(context.Script().productCode),
                               ResumeEntryData(context.Globals()));
    RequestRestart(context);
}

}  // namespace

// A failed start returns its failure code, and a start with no process object returns 0. Otherwise
// the process is polled in kProcessWaitStep steps until it ends or the thread is told to stop. An
// exit code that cannot be read gives -1.
std::int32_t WaitForExitCode(StartOutcome& outcome, bool wait, const WorkerSignals* thread) {
    if (!outcome.started) return outcome.failureCode;
    std::unique_ptr<StartedProcess> process = std::move(outcome.process);
    if (!process) return 0;
    if (wait) {
        while (!process->Wait(kProcessWaitStep)) {
            if (thread && thread->TerminateRequested()) break;
        }
    }
    return process->ExitCode().value_or(-1);
}

void TRunApp::Execute(WorkerSignals& thread) {
    // Redirection is disabled on the worker thread itself and reverted after the wait. Wake then
    // lets the waiting loop see the end.
    views_.DisableRedirection(inputs_.platformMode, true);
    ShellStartRequest request;
    // front() is reached only after a space was found, so an empty name is never indexed. A name
    // that already opens with a quote is left as it is.
    const bool quote =
        inputs_.program.find(' ') != std::string::npos && inputs_.program.front() != '"';
    request.file = quote ? Quoted(inputs_.program) : inputs_.program;
    request.arguments = inputs_.arguments;
    request.directory = inputs_.directory;
    request.hidden = inputs_.hidden;
    StartOutcome outcome = actions_.ShellStart(request);
    exitCode_ = WaitForExitCode(outcome, inputs_.wait, &thread);
    views_.RevertRedirection(inputs_.platformMode, true);
    thread.Wake();
}

void TRunAs::Execute(WorkerSignals& thread) {
    views_.DisableRedirection(inputs_.platformMode, true);
    StartOutcome outcome;
    switch (inputs_.start) {
        case Start::kDeElevated:
            outcome = actions_.StartDeElevated(inputs_.request);
            break;
        case Start::kLogon:
            outcome = actions_.StartWithLogon(inputs_.request, inputs_.user, inputs_.domain,
                                              inputs_.password);
            break;
        case Start::kPlain:
            outcome = actions_.StartPlain(inputs_.request);
            break;
    }
    exitCode_ = WaitForExitCode(outcome, inputs_.wait, &thread);
    views_.RevertRedirection(inputs_.platformMode, true);
    thread.Wake();
}

int ShowCommandOfMode(int mode) {
    // SW_SHOW, SW_HIDE, SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED, SW_SHOWMINNOACTIVE; else SW_SHOWNORMAL.
    static constexpr int kShow[] = {5, 0, 3, 2, 7};
    // For example, mode 1 gives 0, mode 2 gives 3, and -1 or 9 gives 1.
    return mode >= 0 && mode <= 4 ? kShow[mode] : 1;
}

// The lines are separated by CRLF, and empty lines are dropped. "A=1\r\n\r\nB=2" gives "A=1",
// zero, "B=2", zero, zero; an empty input gives two zeros.
std::string EnvironmentBlockOf(std::string_view lines) {
    std::string block;
    while (!lines.empty()) {
        const std::size_t end = lines.find("\r\n");
        const std::string_view line = lines.substr(0, end);
        if (!line.empty()) {
            block += line;
            block += '\0';
        }
        if (end == std::string_view::npos) break;
        lines.remove_prefix(end + 2);
    }
    block += '\0';
    if (block.size() == 1) block += '\0';  // an empty block still ends with two zeros
    return block;
}

// "C:/Win/./x/../System32/" becomes "c:\win\system32". Forward slashes turn into backslashes, "."
// and empty parts drop out, ".." removes the part before it but never the root, and the result is
// lower-cased.
std::string CanonicalFolder(std::string_view folder) {
    std::string text(folder);
    std::replace(text.begin(), text.end(), '/', '\\');
    std::string root;  // "c:", "\\" for a share, or empty
    if (text.size() >= 2 && text[1] == ':') {
        root = text.substr(0, 2);
    } else if (text.rfind("\\\\", 0) == 0) {
        root = "\\\\";
    }
    const bool rooted = !root.empty() || text.rfind('\\', 0) == 0;
    std::vector<std::string> parts;
    std::size_t at = root.size();
    // The `<=` lets a trailing backslash yield one last empty part, which is skipped.
    while (at <= text.size()) {
        const std::size_t slash = text.find('\\', at);
        const std::string part =
            text.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::string canonical = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A share root already ends in two backslashes, so its first part gets no separator. A
        // drive or leading backslash puts one before every part.
        const bool separator = root == "\\\\" ? i > 0 : (i > 0 || rooted);
        if (separator) canonical += '\\';
        canonical += parts[i];
    }
    return LowerCase(canonical);
}

bool MayDeleteIn(const std::string& folder, MachineInfo& machine, ShellFolders& shell) {
    if (folder.empty()) return false;
    const std::string canonical = CanonicalFolder(folder);
    // A drive ("c:"), the root of the current drive ("") or a share ("\\server\share").
    if (canonical.size() <= 2) return false;
    // "\\srv\share" has 3 backslashes and is refused. "\\srv\share\dir" has 4 and is allowed.
    if (canonical.rfind("\\\\", 0) == 0 &&
        std::count(canonical.begin(), canonical.end(), '\\') <= 3) {
        return false;
    }
    const SystemFolders system = machine.Folders();
    std::vector<std::string> protectedFolders = {system.windows, system.system, system.systemWow64};
    // The shell folder for 40 and the folder above it are guarded, along with the one for 62, when
    // the shell gives them.
    if (const auto profile = shell.FolderPath(40)) {
        protectedFolders.push_back(*profile);
        protectedFolders.push_back(ParentFolder(*profile));
    }
    if (const auto profiles = shell.FolderPath(62)) protectedFolders.push_back(*profiles);
    // "\windows" names the Windows folder when the current drive is its drive.
    const bool onCurrentDrive = canonical[0] == '\\' && canonical[1] != '\\';
    for (const std::string& guarded : protectedFolders) {
        if (guarded.empty()) continue;
        const std::string other = CanonicalFolder(guarded);
        // Both sides are canonical, so only the guarded folders themselves are refused, whatever
        // their case or slashes. Folders inside them pass.
        if (other == canonical) return false;
        // "\windows" matches "c:\windows" after its drive "c:" is cut off.
        if (onCurrentDrive && other.size() > 2 && other[1] == ':' && other.substr(2) == canonical) {
            return false;
        }
    }
    return true;
}

std::string ResumeEntryName(std::string_view productCode) {
    // "{ABCDEFGH-…}" gives "ABCDEFGH". An empty code gives "", which RemoveResumeEntry treats as
    // having no entry.
    return std::string(productCode.substr(std::min<std::size_t>(1, productCode.size()), 8));
}

std::string ResumeEntryData(const EngineGlobals& globals) {
    // A self-extracting package path is preferred over the executable, so the relaunch starts from
    // the package.
    std::string data = Quoted(globals.sfxPath.empty() ? globals.exePath : globals.sfxPath);
    if (!globals.commandLineTail.empty()) data += " " + globals.commandLineTail;
    return data;
}

void RemoveResumeEntry(SystemActions& actions, std::string_view productCode) {
    const std::string name = ResumeEntryName(productCode);
    if (name.empty()) return;
    // Both roots are cleared because the entry was written under whichever one ALLUSERS chose at
    // the time.
    actions.DeleteRunOnce(RegistryRoot::kLocalMachine, name);
    actions.DeleteRunOnce(RegistryRoot::kCurrentUser, name);
}

void RegisterSystemActionCommands(CommandTable& table, const SystemActionPorts& ports) {
    // The handlers keep a pointer to `ports`, so `ports` must outlive the table.
    const SystemActionPorts* p = &ports;
    table.Add(kRunProgram, [p](CommandContext& c) { RunProgram(c, *p); });
    table.Add(kRunProgramAs, [p](CommandContext& c) { RunProgramAs(c, *p); });
    table.Add(kTerminateProgram, [p](CommandContext& c) { TerminateProgram(c, *p); });
    table.Add(kDeleteFilesRecursive, [p](CommandContext& c) { DeleteFilesRecursive(c, *p); });
    table.Add(kRebootComputer, RequestRestart);
    table.Add(kRebootAndResume, [p](CommandContext& c) { RebootAndResume(c, *p); });
}

std::vector<std::string> SystemActionCommandNames() {
    // These are the six names registered above.
    return {kRunProgram,           kRunProgramAs,   kTerminateProgram,
            kDeleteFilesRecursive, kRebootComputer, kRebootAndResume};
}

}  // namespace kel
