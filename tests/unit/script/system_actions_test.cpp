// The immediate system-change commands run by the interpreter against recorded system actions
// and a memory file system: program starts and their exit codes, waits, cancels and handles;
// the starts of "Run Program As"; the windows "Terminate Program" closes; the folders "Delete Files
// Recursive" refuses and the trees it removes; the restart requests and the resume entry.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "engine/run/progress_protocol.h"
#include "engine/script/cancel_outcome.h"
#include "engine/script/system_actions_commands.h"
#include "script/interpreter_fixture.h"
#include "support/fake_machine.h"
#include "support/fake_system.h"

namespace kel::testing {
namespace {

// Shared by the test and each RecordedProcess, so it outlives the process object. waits counts the
// Wait calls, closed turns true when the process object is destroyed, and exitCode is reported
// once the process has ended.
struct ProcessLife {
    std::atomic<int> waits{0};
    std::atomic<bool> closed{false};
    std::int32_t exitCode = 0;
    int endsAfterWaits = 1;  // -1: never ends
};

// Ends after endsAfterWaits calls to Wait. With 3, the first two waits return false and the third
// true; from then on ExitCode gives exitCode instead of kStillActive.
class RecordedProcess : public StartedProcess {
  public:
    explicit RecordedProcess(std::shared_ptr<ProcessLife> life) : life_(std::move(life)) {}
    // Destruction stands for releasing the process, so a test checks closed to see that the
    // command let go of it.
    ~RecordedProcess() override { life_->closed = true; }
    // The timeout is ignored; only the count of calls decides when the process ends.
    bool Wait(std::uint32_t) override {
        ++life_->waits;
        return Ended();
    }
    std::optional<std::int32_t> ExitCode() override {
        return Ended() ? life_->exitCode : kStillActive;
    }

  private:
    bool Ended() const {
        return life_->endsAfterWaits >= 0 && life_->waits >= life_->endsAfterWaits;
    }
    std::shared_ptr<ProcessLife> life_;
};

// Records every request and the order of the start kinds in calls. All starts go through Start, so
// one set of flags decides success and handle.
class RecordedActions : public SystemActions {
  public:
    std::vector<std::string> calls;
    ShellStartRequest shellRequest;
    ProcessStartRequest processRequest;
    std::string user, domain, password;
    bool startSucceeds = true;
    bool giveHandle = true;
    // Returned by the logon, plain and de-elevated starts; ShellStart always reports -1.
    std::int32_t failureCode = -11;
    std::shared_ptr<ProcessLife> life = std::make_shared<ProcessLife>();
    std::string currentFolder = "C:\\start";
    std::vector<std::string> folderDuringStart;
    std::vector<TopLevelWindow> windows;
    std::vector<WindowHandle> closed;
    std::vector<std::tuple<RegistryRoot, std::string, std::string>> runOnce;
    std::vector<std::pair<RegistryRoot, std::string>> deleted;

    StartOutcome ShellStart(const ShellStartRequest& request) override {
        shellRequest = request;
        return Start("shell", -1);
    }
    StartOutcome StartWithLogon(const ProcessStartRequest& request, const std::string& u,
                                const std::string& d, const std::string& p) override {
        processRequest = request;
        user = u;
        domain = d;
        password = p;
        return Start("logon", failureCode);
    }
    StartOutcome StartPlain(const ProcessStartRequest& request) override {
        processRequest = request;
        return Start("plain", failureCode);
    }
    StartOutcome StartDeElevated(const ProcessStartRequest& request) override {
        processRequest = request;
        return Start("de-elevated", failureCode);
    }
    std::string CurrentFolder() override { return currentFolder; }
    bool SetCurrentFolder(const std::string& folder) override {
        currentFolder = folder;
        return true;
    }
    std::vector<TopLevelWindow> TopLevelWindows() override { return windows; }
    void PostCancelAndClose(WindowHandle window) override { closed.push_back(window); }
    bool WriteRunOnce(RegistryRoot root, const std::string& name,
                      const std::string& data) override {
        runOnce.emplace_back(root, name, data);
        return true;
    }
    void DeleteRunOnce(RegistryRoot root, const std::string& name) override {
        deleted.emplace_back(root, name);
    }
    void RequestRestart() override { calls.push_back("restart"); }

  private:
    StartOutcome Start(const char* how, std::int32_t code) {
        calls.push_back(how);
        // Records the current folder at the moment of the start, so a test can tell that the
        // command switched folders before starting and switched back afterwards.
        folderDuringStart.push_back(currentFolder);
        StartOutcome outcome;
        outcome.started = startSucceeds;
        outcome.failureCode = code;
        // A process exists only for a start that succeeds with giveHandle set, so "started without
        // a process handle" gets a successful outcome with no process.
        if (startSucceeds && giveHandle) outcome.process = std::make_unique<RecordedProcess>(life);
        return outcome;
    }
};

// Cancels at its first blocking step.
class CancellingPump : public MessagePump {
  public:
    bool cancel = false;
    void ProcessPending() override {}
    // Only ProcessOne can cancel; it sets the cancel progress variable each time it runs while
    // cancel is true.
    void ProcessOne() override {
        if (cancel) SetVariable(progress_var::kIsCancelled, "TRUE", "test");
    }
};

class SystemActionCommands : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        RegisterSystemActionCommands(commands, ports_);
        // Two shell folders, listed by id, whose paths the refusal table below expects refused.
        shell_.folders = {{40, "C:\\users\\alice"}, {62, "C:\\users"}};
    }
    // Builds the environment with pump_ as its message pump, so a cancel set in ProcessOne reaches
    // the running script.
    RunResult RunWithPump(const std::vector<Statement>& statements) {
        RunEnvironment environment{globals, trace, {files, clock, pump_, boxes}};
        environment.commands = &commands;
        environment.phases = &phases;
        environment.dialogs = &dialogs;
        return RunScript(BuildScript(statements), databasePath, environment);
    }
    // Fields: program, "TRUE" (the request then reads hidden), arguments "/q $ARG$", wait flag and
    // result variable.
    static Statement RunProgram(std::string program, std::string wait = "TRUE",
                                std::string result = "CODE") {
        return {kRunProgram,
                {std::move(program), "TRUE", "/q $ARG$", std::move(wait), std::move(result)}};
    }
    // Fields: program, working folder C:\work, arguments "-x", mode, user, password, domain,
    // result CODE, a flag and the environment text.
    static Statement RunAs(std::string program, std::string user, std::string mode = "1",
                           std::string environment = "") {
        return {kRunProgramAs,
                {std::move(program), "C:\\work", "-x", std::move(mode), std::move(user), "s3cret",
                 "OFFICE", "CODE", "TRUE", std::move(environment)}};
    }

    RecordedActions actions_;
    FakeMachine machine_;
    TableShellFolders shell_;
    // Declared after the three members it refers to, so they are constructed before it.
    SystemActionPorts ports_{actions_, machine_, shell_};
    CancellingPump pump_;
};

// "waited for" ends on the third wait and reports 42. "not waited for" reads the exit code while
// the process still runs and gets 259. A failed shell start reports the -1 that ShellStart gives.
// A start without a process reports 0.
TEST_F(SystemActionCommands, RunProgramExitCodes) {
    struct Case {
        const char* label;
        bool starts, handle;
        const char* wait;
        int endsAfterWaits;
        const char* code;
    };
    const Case cases[] = {
        {"waited for", true, true, "TRUE", 3, "42"},
        {"not waited for, still running", true, true, "FALSE", 1, "259"},
        {"missing program", false, false, "TRUE", 1, "-1"},
        {"started without a process handle", true, false, "TRUE", 1, "0"},
    };
    for (const Case& c : cases) {
        actions_.startSucceeds = c.starts;
        actions_.giveHandle = c.handle;
        // A fresh life for each case, so waits and closed start from zero.
        actions_.life = std::make_shared<ProcessLife>();
        actions_.life->exitCode = 42;
        actions_.life->endsAfterWaits = c.endsAfterWaits;
        Run({Assign("ARG", "v"), RunProgram("C:\\Program Files\\App\\\\tool.exe", c.wait),
             Write("$CODE$")});
        EXPECT_EQ(Output().back(), c.code) << c.label;
        if (c.handle) {
            EXPECT_TRUE(actions_.life->closed) << c.label;
        }
    }
    // The path contains a space, so it is quoted, and the doubled backslash before tool.exe reads
    // as one. The directory is the program's own folder.
    EXPECT_EQ(actions_.shellRequest.file, "\"C:\\Program Files\\App\\tool.exe\"");
    EXPECT_EQ(actions_.shellRequest.arguments, "/q v");
    EXPECT_EQ(actions_.shellRequest.directory, "C:\\Program Files\\App\\");
    EXPECT_TRUE(actions_.shellRequest.hidden);
    // The program's folder is current while it starts, and the old one afterwards.
    EXPECT_EQ(actions_.folderDuringStart.back(), "C:\\Program Files\\App\\");
    EXPECT_EQ(actions_.currentFolder, "C:\\start");
}

TEST_F(SystemActionCommands, RunProgramWithoutResultVariableAndUnquotedPaths) {
    // A path without a space stays unquoted. With no result variable, CODE is never set, so
    // "$CODE$" is written as it stands.
    Run({RunProgram("C:\\app\\tool.exe", "TRUE", ""), Write("$CODE$")});
    EXPECT_EQ(actions_.shellRequest.file, "C:\\app\\tool.exe");
    EXPECT_EQ(Output(), std::vector<std::string>{"$CODE$"});
}

// The process never ends, and the pump cancels while the command waits. CODE gets -314,
// ABORTEDONERROR turns TRUE, exactly one box with the cancel text is shown, the process is
// released, and the starting folder comes back.
TEST_F(SystemActionCommands, CancelWhileWaitingGivesMinus314AndTheCancelOutcome) {
    actions_.life->endsAfterWaits = -1;  // never ends
    pump_.cancel = true;
    RunWithPump({RunProgram("C:\\app\\tool.exe"), Write("$CODE$ $ABORTEDONERROR$")});
    EXPECT_EQ(Output(), std::vector<std::string>{"-314 TRUE"});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, kSetupCancelledText);
    EXPECT_TRUE(actions_.life->closed);
    EXPECT_EQ(actions_.currentFolder, "C:\\start");
}

// A user means a logon start, except on the 9x family, where it falls back to a plain start. No
// user means a plain start. The user text "$QORV_UAC$" selects the de-elevated start. Each case
// makes exactly one start.
TEST_F(SystemActionCommands, RunProgramAsChoosesItsStart) {
    struct Case {
        const char* label;
        const char* user;
        bool ntFamily;
        const char* start;
    };
    const Case cases[] = {
        {"a user", "bob", true, "logon"},
        {"no user", "", true, "plain"},
        {"the 9x family has no logon start", "bob", false, "plain"},
        {"de-elevated", "$QORV_UAC$", true, "de-elevated"},
    };
    for (const Case& c : cases) {
        machine_.version.ntFamily = c.ntFamily;
        actions_.calls.clear();
        actions_.life = std::make_shared<ProcessLife>();
        actions_.life->exitCode = 7;
        // The double quote inside the program path is dropped, and the whole path is quoted even
        // without a space, as the command line checked after the loop shows.
        Run({RunAs("C:\\app\\to\"ol.exe", c.user), Write("$CODE$")});
        ASSERT_EQ(actions_.calls.size(), 1u) << c.label;
        EXPECT_EQ(actions_.calls[0], c.start) << c.label;
        EXPECT_EQ(Output().back(), "7") << c.label;
    }
    EXPECT_EQ(actions_.processRequest.commandLine, "\"C:\\app\\tool.exe\" -x");
    EXPECT_EQ(actions_.folderDuringStart.back(), "C:\\work");
    EXPECT_EQ(actions_.currentFolder, "C:\\start");
}

// The password reaches StartWithLogon unchanged, yet no trace line contains it. The failed start's
// -11 goes to CODE.
TEST_F(SystemActionCommands, RunProgramAsFailuresAndThePasswordStaysOutOfTheTrace) {
    EnableTrace();
    actions_.startSucceeds = false;
    actions_.failureCode = -11;
    Run({RunAs("C:\\app\\tool.exe", "bob"), Write("$CODE$")});
    EXPECT_EQ(Output().back(), "-11");
    EXPECT_EQ(actions_.user, "bob");
    EXPECT_EQ(actions_.password, "s3cret");
    EXPECT_EQ(actions_.domain, "OFFICE");
    for (const std::string& line : TraceLines()) EXPECT_EQ(line.find("s3cret"), std::string::npos);
}

TEST(RunAsInputs, ShowModesAndEnvironmentBlocks) {
    EXPECT_EQ(ShowCommandOfMode(0), 5);
    EXPECT_EQ(ShowCommandOfMode(1), 0);
    EXPECT_EQ(ShowCommandOfMode(2), 3);
    EXPECT_EQ(ShowCommandOfMode(3), 2);
    EXPECT_EQ(ShowCommandOfMode(4), 7);
    EXPECT_EQ(ShowCommandOfMode(9), 1);
    EXPECT_EQ(ShowCommandOfMode(-1), 1);
    // Each CR LF line becomes a NUL-terminated string, and the block ends with one more NUL.
    EXPECT_EQ(EnvironmentBlockOf("A=1\r\nB=2"), std::string("A=1\0B=2\0\0", 9));
    // An empty line would end the block early.
    EXPECT_EQ(EnvironmentBlockOf("A=1\r\n\r\nB=2\r\n"), std::string("A=1\0B=2\0\0", 9));
    // Only a line break, and so no entry: the block is just the two NULs.
    EXPECT_EQ(EnvironmentBlockOf("\r\n"), std::string("\0\0", 2));
}

// Window 1 is hidden, and window 2's last field marks it as the running process's own, so 3 is the
// first window left that matches.
TEST_F(SystemActionCommands, TerminateProgramClosesOnlyVisibleWindowsOfOtherProcesses) {
    actions_.windows = {
        {1, "HiddenClass", "Helper Window", false, false},
        {2, "EngineClass", "Helper Window", true, true},
        {3, "HelperClass", "Helper Window", true, false},
        {4, "HelperClass", "Helper Window 2", true, false},
    };
    Run({{kTerminateProgram, {"Helper Window", "Helper"}}});
    // The first match in every one of the ten passes.
    EXPECT_EQ(actions_.closed, std::vector<WindowHandle>(kTerminatePasses, 3));

    actions_.closed.clear();
    // An empty title and an empty class close nothing.
    Run({{kTerminateProgram, {"", ""}}});
    EXPECT_TRUE(actions_.closed.empty());
    Run({{kTerminateProgram, {"helper window", ""}}});  // case-sensitive
    EXPECT_TRUE(actions_.closed.empty());
}

// Refused: empty text, roots and drives, the Windows folder and its system folders in any letter
// case, ".." paths that lead to them or upward, the two shell folders and a bare share. Allowed:
// folders below those, such as a temp folder, a share's subfolder or an ordinary folder.
TEST_F(SystemActionCommands, DeleteFilesRecursiveRefusesDangerousFolders) {
    struct Case {
        const char* folder;
        bool allowed;
    };
    const Case cases[] = {
        {"", false},
        {"\\", false},
        {"C:\\", false},
        {"c:", false},
        {"C:\\windows\\", false},
        {"C:\\WINDOWS", false},
        {"C:\\windows\\system32\\", false},
        {"C:\\windows\\syswow64\\", false},
        {"C:\\data\\..\\windows\\", false},
        {"C:\\data\\..\\", false},
        {"\\windows\\", false},
        {"C:\\users\\", false},
        {"C:\\users\\alice\\", false},
        {"\\\\server\\share\\", false},
        {"..\\", false},
        {"C:\\users\\alice\\temp\\", true},
        {"C:\\windows\\temp\\", true},
        {"\\\\server\\share\\dir\\", true},
        {"C:\\data\\", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MayDeleteIn(c.folder, machine_, shell_), c.allowed) << c.folder;
    }
}

// *.tmp removes matching files in every subfolder and the folders left empty, including one that
// never held a match. Folders that still hold files stay, and so does C:\d itself.
TEST_F(SystemActionCommands, DeleteFilesRecursiveRemovesTheTreeButNotItsFolder) {
    files.AddFile("C:\\d\\a.txt", "");
    files.AddFile("C:\\d\\sub\\b.tmp", "");
    files.AddFile("C:\\d\\sub\\deep\\c.tmp", "");
    files.AddFile("C:\\d\\keep\\k.txt", "");
    files.ForceFolders("C:\\d\\empty\\inner");
    Run({{kDeleteFilesRecursive, {"C:\\d\\*.tmp"}}});
    EXPECT_FALSE(files.FileExists("C:\\d\\sub\\b.tmp"));
    EXPECT_FALSE(files.FolderExists("C:\\d\\sub"));
    EXPECT_FALSE(files.FolderExists("C:\\d\\empty"));
    EXPECT_TRUE(files.FileExists("C:\\d\\a.txt"));
    EXPECT_TRUE(files.FileExists("C:\\d\\keep\\k.txt"));

    Run({{kDeleteFilesRecursive, {"C:\\d\\*.*"}}});
    EXPECT_TRUE(files.FolderExists("C:\\d"));
    EXPECT_TRUE(files.ListFolder("C:\\d").empty());
}

// The link is listed in lower case. The link itself goes, but the files seen through it stay in
// C:\outside.
TEST_F(SystemActionCommands, DeleteFilesRecursiveLeavesALinkedFolderOutsideItsTreeIntact) {
    files.AddFile("C:\\outside\\keep.txt", "");
    files.AddFile("C:\\d\\link\\keep.txt", "");  // the link's view of C:\outside
    files.links.insert("c:\\d\\link");
    files.AddFile("C:\\d\\a.txt", "");
    Run({{kDeleteFilesRecursive, {"C:\\d\\*.*"}}});
    EXPECT_TRUE(files.FileExists("C:\\outside\\keep.txt"));
    EXPECT_FALSE(files.FolderExists("C:\\d\\link"));  // the link itself goes
    EXPECT_FALSE(files.FileExists("C:\\d\\a.txt"));

    files.AddFile("C:\\drive.txt", "");
    Run({{kDeleteFilesRecursive, {"$DIR$\\*.*"}}, {kDeleteFilesRecursive, {"C:\\*.*"}}});
    EXPECT_TRUE(files.FileExists("C:\\drive.txt"));
    EXPECT_TRUE(files.FileExists("C:\\outside\\keep.txt"));
}

// The restart is only flagged and the run ends before the Write. No restart request is made yet,
// and the last phase call is still WriteBack.
TEST_F(SystemActionCommands, RebootsOnlyRequestTheRestartAndEndTheRun) {
    Run({{kRebootComputer, {}}, Write("after")});
    EXPECT_TRUE(globals.restartRequested);
    EXPECT_TRUE(Output().empty());
    EXPECT_TRUE(actions_.calls.empty());  // start-up asks for it, last
    EXPECT_EQ(phases.calls.back(), "WriteBack");
}

// With ALLUSERS assigned TRUE first, the entry goes under the local-machine root. Its name is the
// product code's first group without the brace, and its data is the quoted engine path followed by
// the command-line tail.
TEST_F(SystemActionCommands, RebootAndResumeWritesTheQuotedEngineAndItsTail) {
    globals.exePath = "C:\\Program Files\\Setup\\setup.exe";
    globals.commandLineTail = "/s /l=C:\\log.txt";
    ScriptModel script = BuildScript({Assign("ALLUSERS", "TRUE"), {kRebootAndResume, {}}});
    script.productCode = "{1A2B3C4D-0000-0000-0000-000000000000}";
    Run(script);
    ASSERT_EQ(actions_.runOnce.size(), 1u);
    EXPECT_EQ(std::get<0>(actions_.runOnce[0]), RegistryRoot::kLocalMachine);
    EXPECT_EQ(std::get<1>(actions_.runOnce[0]), "1A2B3C4D");
    EXPECT_EQ(std::get<2>(actions_.runOnce[0]),
              "\"C:\\Program Files\\Setup\\setup.exe\" /s /l=C:\\log.txt");
    EXPECT_TRUE(globals.restartRequested);

    // Once sfxPath is set, it is quoted in place of exePath; an empty tail adds nothing after it.
    globals.sfxPath = "D:\\setup.exe";
    globals.commandLineTail.clear();
    EXPECT_EQ(ResumeEntryData(globals), "\"D:\\setup.exe\"");
    // Removal deletes the name under both roots, local machine first.
    RemoveResumeEntry(actions_, script.productCode);
    EXPECT_EQ(actions_.deleted, (std::vector<std::pair<RegistryRoot, std::string>>{
                                    {RegistryRoot::kLocalMachine, "1A2B3C4D"},
                                    {RegistryRoot::kCurrentUser, "1A2B3C4D"}}));
}

}  // namespace
}  // namespace kel::testing
