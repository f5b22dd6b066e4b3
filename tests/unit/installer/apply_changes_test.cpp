// "Apply Changes" run by the interpreter over a scripted installer: the result word with LASTERROR
// and REBOOTCOMPUTER for each outcome, the cache write after an install but never after a
// removal, install and remove at once refused, ALLUSERS read with the truth rule (uninstall entry
// and command line), missing media in a silent maintenance run, MSINTEMP, and the apply header of
// the trace log without the values of password variables.
#include "engine/installer/apply_changes.h"

#include <gtest/gtest.h>

#include "engine/installer/installer_messages.h"
#include "installer/fake_windows_installer.h"
#include "script/interpreter_fixture.h"
#include "support/fake_system.h"

namespace kel::testing {
namespace {

// Every edit is accepted and no rows are returned. The summary queries give fixed answers, and
// each commit adds one to the counter it was given.
class AcceptingDatabase : public InstallerDatabase {
  public:
    explicit AcceptingDatabase(int& commits) : commits_(commits) {}
    void Execute(const std::string&, const DatabaseRow&) override {}
    std::vector<DatabaseRow> Select(const std::string&, const DatabaseRow&) override { return {}; }
    void UpdateRows(const std::string&, const std::function<void(DatabaseRow&)>&) override {}
    void AssignRows(const std::string&, const std::vector<DatabaseRow>&) override {}
    std::optional<std::string> SummaryText(unsigned) override { return "Intel;1033"; }
    std::optional<std::int32_t> SummaryInteger(unsigned) override { return 2; }
    void SetSummaryText(unsigned, const std::string&) override {}
    void SetSummaryInteger(unsigned, std::int32_t) override {}
    void Commit() override { ++commits_; }

  private:
    // The counter is a reference to ScriptedDatabases::commits, so a database must not outlive the
    // object that made it.
    int& commits_;
};

class ScriptedDatabases : public InstallerDatabases {
  public:
    int commits = 0;
    bool missing = false;
    std::unique_ptr<InstallerDatabase> OpenForEdit(const std::string& path) override {
        // The message carries the path, and the test below expects it word for word as LASTERROR.
        if (missing) throw InstallerDatabaseError("Unable to open the database " + path);
        return std::make_unique<AcceptingDatabase>(commits);
    }
};

class RecordingApplySeam : public ApplySeam {
  public:
    std::vector<std::string> calls;
    // Each cache write is recorded as its result word with " i" for install and " r" for remove.
    // An empty list means no cache write happened.
    void WriteCacheAfterApply(ApplyResult result, bool install, bool remove) override {
        calls.push_back(std::string("cache ") + ApplyResultWord(result) + (install ? " i" : "") +
                        (remove ? " r" : ""));
    }
};

// The data folder holds a file named by this code, and the missing-media test deletes it.
constexpr const char* kProduct = "{7B1C2D3E-0000-0000-0000-000000000001}";
constexpr const char* kUninstallEntry =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kel";

class ApplyChangesTest : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The tests run silently, so missing media or errors cannot stop for a box.
        RegisterApplyCommands(commands, {installer, databases, registry, lists, instance, seam});
        globals.sourceDataDir = "C:\\Setup\\data\\";
        globals.tempDir = "C:\\temp\\";
        globals.silentMode = true;
        files.AddFile(std::string("C:\\Setup\\data\\") + kProduct, "");
    }
    RunResult Apply(const std::string& install, const std::string& remove,
                    std::vector<Statement> before = {}) {
        // RESULT, LASTERROR and REBOOTCOMPUTER are reset before each apply. The closing Write puts
        // them into one line joined by "|", which is what Output returns.
        std::vector<Statement> statements{Assign("TITLE", "Kel"), Assign("MSIFILE", kDatabase),
                                          Assign("RESULT", ""), Assign("LASTERROR", ""),
                                          Assign("REBOOTCOMPUTER", "FALSE")};
        statements.insert(statements.end(), before.begin(), before.end());
        statements.push_back({"Apply Changes", {"", "$RESULT$", install, remove}});
        statements.push_back(Write("$RESULT$|$LASTERROR$|$REBOOTCOMPUTER$"));
        ScriptModel script = BuildScript(statements);
        script.productCode = kProduct;
        return Run(script);
    }

    FakeWindowsInstaller installer;
    ScriptedDatabases databases;
    MemoryRegistry registry;
    InstallerLists lists;
    InstanceCodes instance;
    RecordingApplySeam seam;
};

TEST_F(ApplyChangesTest, OutcomesGiveTheResultWordAndTheCacheWrite) {
    struct Case {
        const char* label;
        unsigned code;
        const char* install;
        const char* remove;
        std::string output;
        std::vector<std::string> cache;
    };
    const Case cases[] = {
        {"install", kInstallSuccess, "TRUE", "FALSE", "COMPLETE||FALSE", {"cache COMPLETE i"}},
        {"advertise", kInstallSuccess, "FALSE", "FALSE", "COMPLETE||FALSE", {"cache COMPLETE"}},
        {"reboot", kInstallRebootRequired, "TRUE", "FALSE", "REBOOT||TRUE", {"cache REBOOT i"}},
        {"failure",
         kInstallFailure,
         "TRUE",
         "FALSE",
         "ERROR|Fatal error during installation|FALSE",
         {}},
        {"remove", kInstallSuccess, "FALSE", "TRUE", "COMPLETE||FALSE", {}},
        {"both",
         kInstallSuccess,
         "TRUE",
         "TRUE",
         std::string("ERROR|") + kInstallAndRemoveRefused + "|FALSE",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh installer for each case returns just that case's code.
        installer = FakeWindowsInstaller();
        installer.codes = {c.code};
        seam.calls.clear();
        // The output file is removed, so Output holds only this case's line.
        files.RemoveFile(kOutput);
        Apply(c.install, c.remove);
        EXPECT_EQ(Output(), std::vector<std::string>{c.output});
        EXPECT_EQ(seam.calls, c.cache);
        // Installing and removing at once is refused before the installer starts, so no command
        // line is recorded.
        EXPECT_EQ(installer.commandLines.size(), std::string(c.label) == "both" ? 0u : 1u);
    }
}

TEST_F(ApplyChangesTest, ACancelDuringTheInstallerIsCancelWithTheInstallersText) {
    // The progress page's poll timer passes the user's cancel on through QORV_thCancelled; the
    // handler answers it and Windows' installer rolls back with 1602 (Wine's would go on).
    installer.codes = {kInstallUserExit};
    // A progress message is queued so the handler gets a message to answer while duringRun has set
    // the cancel. The one answer, 2, is what the installer sees.
    installer.messages = {{installer_message::kProgress << 24, "1: 2 2: 1 "}};
    installer.duringRun = [] { SetVariable("QORV_thCancelled", "TRUE", "Test"); };
    installer.errorTexts[kInstallUserExit] = "User cancelled installation.";
    Apply("TRUE", "FALSE");
    EXPECT_EQ(installer.answers, std::vector<int>{2});
    // The result uses the installer's error text without its closing full stop.
    EXPECT_EQ(Output(), std::vector<std::string>{"CANCEL|User cancelled installation|FALSE"});
    EXPECT_TRUE(seam.calls.empty());
}

TEST_F(ApplyChangesTest, AllUsersFollowsTheTruthRuleForTheEntryAndTheCommandLine) {
    registry.SetText(RegistryRoot::kLocalMachine, kUninstallEntry, "UninstallString",
                     "\"C:\\Cache\\{R}\\setup.exe\" REMOVE=TRUE");
    // ALLUSERS is set to lower-case "true", and the command line is expected to carry ALLUSERS=1.
    Apply("TRUE", "FALSE", {Assign("ALLUSERS", "true")});
    ASSERT_EQ(installer.commandLines.size(), 1u);
    EXPECT_TRUE(installer.commandLines[0].starts_with("ADDLOCAL=ALL ALLUSERS=1 "))
        << installer.commandLines[0];
    ASSERT_FALSE(registry.reads.empty());
    EXPECT_EQ(registry.reads[0].root, RegistryRoot::kLocalMachine);
    // The folder is taken from the quoted program path, keeping its trailing backslash.
    EXPECT_EQ(UninstallStringFolder("\"C:\\Cache\\{R}\\setup.exe\" REMOVE=TRUE"),
              "C:\\Cache\\{R}\\");
}

TEST_F(ApplyChangesTest, MissingMediaInASilentMaintenanceRunCancelsBeforeTheInstaller) {
    // Without the media file, the silent maintenance run ends with CANCEL before any command line
    // is built.
    files.RemoveFile(std::string("C:\\Setup\\data\\") + kProduct);
    Apply("TRUE", "FALSE", {Assign("MAINTENANCE", "TRUE")});
    EXPECT_EQ(Output(), std::vector<std::string>{
                            "CANCEL|Original setup sources required to complete operation, "
                            "sources not found|FALSE"});
    EXPECT_TRUE(installer.commandLines.empty());
}

TEST_F(ApplyChangesTest, AMissingDatabaseIsAnErrorWithItsName) {
    // The open throws. The command turns this into ERROR with the exception's text, and nothing
    // reaches the installer.
    databases.missing = true;
    Apply("TRUE", "FALSE");
    EXPECT_EQ(Output(), std::vector<std::string>{std::string("ERROR|Unable to open the database ") +
                                                 kDatabase + "|FALSE"});
    EXPECT_TRUE(installer.commandLines.empty());
    EXPECT_TRUE(installer.files.empty());
}

TEST_F(ApplyChangesTest, RecordsTheTemporaryFolderAndKeepsPasswordsOutOfTheTrace) {
    EnableTrace();
    // The first apply runs without the recorded property, and the second with it. That is why
    // handOffSeen and commandLines hold two entries.
    Apply("TRUE", "FALSE", {Assign("DBPASSWORD", "s3cret")});
    lists.RecordProperty("P00000001_1", "s3cret");
    Apply("TRUE", "FALSE", {Assign("DBPASSWORD", "s3cret")});
    const std::vector<std::string>& recorded = lists.RecordedProperties();
    // Recorded properties are kept as name/value pairs, so MSINTEMP is followed by its value, the
    // temp folder.
    const auto msintemp = std::find(recorded.begin(), recorded.end(), kMsiTempProperty);
    ASSERT_NE(msintemp, recorded.end());
    EXPECT_EQ(*(msintemp + 1), "C:\\temp\\");
    EXPECT_EQ(installer.logPath, "C:\\temp\\trace.installer.log");
    bool header = false;
    for (const std::string& line : TraceLines()) {
        // No trace line may contain the password value, even though the variable is set in both
        // runs.
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        if (line.starts_with("=== Kel: Applying Changes @17.5.2024 9:30:15 ===")) header = true;
    }
    EXPECT_TRUE(header);
    // The hand-off file carries it: the database's custom actions may need it.
    ASSERT_EQ(installer.handOffSeen.size(), 2u);
    // The first hand-off file holds the password variable and its value, separated by CR LF.
    EXPECT_NE(installer.handOffSeen[0].find("DBPASSWORD\r\ns3cret\r\n$ex"), std::string::npos);
    // The second command line lists the recorded property in MSIHIDDENPROPERTIES.
    EXPECT_NE(installer.commandLines[1].find("MSIHIDDENPROPERTIES=\"P00000001_1\""),
              std::string::npos);
}

}  // namespace
}  // namespace kel::testing
