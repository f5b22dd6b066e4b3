// The predefined variables in a whole run of the real interpreter with the engine's own phases:
// what the first statement sees, the command-line assignments injected after them (in a silent
// run they survive every later write, the rewrites before each statement included; otherwise a
// later write wins), OVERRIDECACHE given on the command line, and an instance file beside the
// engine that names the run's product.
#include <gtest/gtest.h>

#include "engine/startup/engine_run_phases.h"
#include "script/interpreter_fixture.h"
#include "support/fake_setup_ports.h"

namespace kel::testing {
namespace {

constexpr const char* kRevision = "{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}";
constexpr const char* kCache = "C:\\ProgramData\\{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}\\";
constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

class FixedDrives : public DriveTypes {
  public:
    unsigned DriveType(const std::string&) override { return kDriveFixed; }
};

class PredefinedRunTest : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        globals.exePath = "D:\\media\\setup.exe";
        globals.exeDir = "D:\\media\\";
        globals.exeBaseName = "setup";
        globals.tempDir = "C:\\temp\\";
        globals.supportDir = "C:\\temp\\kel1\\";
        files.ForceFolders("D:\\media");
        system.shellFolders.folders = {{kFolderCommonAppData, "C:\\ProgramData"}};
        system.registry.SetText(RegistryRoot::kLocalMachine, kCurrentVersion, "ProgramFilesDir",
                                "C:\\Program Files (x86)");
    }

    RunResult RunEngine(const std::vector<Statement>& statements) {
        ScriptModel script = BuildScript(statements);
        script.productCode = "{6E5B3F0A-8C1D-4B7E-9A2F-3D4C5B6A7E81}";
        script.revisionCode = kRevision;
        script.projectTitle = "Example Product";
        script.compilerVariables.Add("SINGLEINSTANCE");
        script.compilerVariables.Add("TRUE");
        RunEnvironment environment{globals, trace, {files, clock, pump, boxes}};
        environment.commands = &commands;
        environment.phases = &enginePhases;
        environment.dialogs = &dialogs;
        return RunScript(script, databasePath, environment);
    }

    FakeSystem system;
    FixedDrives drives;
    EngineRunPhases enginePhases{
        {SetupPortsOf(system, files), boxes, drives, clock}, trace, globals};
};

TEST_F(PredefinedRunTest, FirstStatementSeesTheBootstrapValues) {
    RunEngine({Write("$TARGETDIR$|$STARTMENU$|$ALLUSERS$|$MAINTENANCE$|$NEWINSTANCE$"),
               Write("$ENGINECACHE$|$UNINSTALLLINK$|$DATADIR$"),
               Write("$EXEFILE$|$MSIFILE$|$TITLE$|$OVERRIDECACHE$")});
    EXPECT_EQ(Output(),
              (std::vector<std::string>{
                  "C:\\Program Files (x86)\\Example Product\\|Example Product|TRUE|FALSE|FALSE",
                  std::string(kCache) + "|" + kCache + "setup.exe|",
                  std::string("D:\\media\\setup.exe|") + kDatabase + "|Example Product|"}));
}

// One table for both kinds of run: the values the script writes after each step.
TEST_F(PredefinedRunTest, CommandLineAssignmentsAgainstLaterWrites) {
    struct Case {
        const char* label;
        bool silent;
        std::vector<std::string> lines;
    } cases[] = {
        {"silent: the assigned values stay",
         true,
         {"C:\\X\\|E:\\mine\\|today", "C:\\X\\|E:\\mine\\|today"}},
        // ENGINECACHE and DATE are rewritten before the first statement already.
        {"not silent: later writes win",
         false,
         {std::string("C:\\X\\|") + kCache + "|17.5.2024",
          std::string("changed|") + kCache + "|17.5.2024"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        files.RemoveFile(kOutput);
        globals.commandLineAssignments.clear();
        globals.silentMode = c.silent;
        Inject("TARGETDIR", "C:\\X\\");
        Inject("EngineCache", "E:\\mine\\");
        Inject("date", "today");
        RunEngine({Write("$TARGETDIR$|$ENGINECACHE$|$DATE$"), Assign("TARGETDIR", "changed"),
                   Write("$TARGETDIR$|$ENGINECACHE$|$DATE$")});
        EXPECT_EQ(Output(), c.lines);
    }
}

TEST_F(PredefinedRunTest, OverrideCacheFromTheCommandLineMovesTheCacheBeforeTheFirstStatement) {
    globals.silentMode = true;
    Inject("OVERRIDECACHE", "E:\\setup cache");
    RunEngine({Write("$OVERRIDECACHE$|$ENGINECACHE$")});
    EXPECT_EQ(Output(),
              (std::vector<std::string>{std::string("E:\\setup cache\\|E:\\setup cache\\") +
                                        kRevision + "\\"}));
    EXPECT_FALSE(files.FolderExists("E:\\setup cache"));
}

// The cached engine runs for the product its instance file names: its title, codes and lock.
TEST_F(PredefinedRunTest, InstanceFileNamesTheProductOfTheRun) {
    const std::string stored = "{AAAAAAAA-0000-4000-8000-000000000001}";
    files.AddFile("D:\\media\\instance.dat",
                  "{AAAAAAAA-0000-4000-8000-000000000000}\r\n" + stored + "\r\nStored Title\r\n");
    bool lockHeld = false;
    commands.Add("Probe", [&](CommandContext&) {
        lockHeld = files.FileExists("C:\\temp\\" + stored + ".kel");
    });
    RunEngine({Write("$TITLE$|$STARTMENU$|$REVISIONCODE$"), {"Probe", {}}});
    EXPECT_EQ(Output(), (std::vector<std::string>{"Stored Title|Stored Title|" + stored}));
    EXPECT_TRUE(lockHeld);
    EXPECT_FALSE(files.FileExists("C:\\temp\\" + stored + ".kel"));
    EXPECT_EQ(globals.captionTitle, "Stored Title");
}

}  // namespace
}  // namespace kel::testing
