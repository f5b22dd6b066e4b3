// "Apply Patch" run by the interpreter over a recording installer: the patch beside the database,
// its source registered for all users and the current user, the command line of patch mode with
// its quoting, and the result words and LASTERROR of each installer outcome.
#include "engine/installer/patch_command.h"

#include <gtest/gtest.h>

#include "script/interpreter_fixture.h"

namespace kel::testing {
namespace {

// Each call is logged as text. AddSource always returns 0, and ResultText knows only 1603, ending
// its text with a period and CRLF that the command strips.
class RecordingPatching : public InstallerPatching {
  public:
    std::vector<std::string> calls;
    unsigned result = kInstallerSuccess;

    unsigned AddSource(const std::string& product, const std::string& user,
                       const std::string& source) override {
        calls.push_back("add " + product + " [" + user + "] " + source);
        return 0;
    }
    unsigned ApplyPatch(const std::string& patch, const std::string& commandLine) override {
        calls.push_back("apply " + patch + " " + commandLine);
        return result;
    }
    std::string CurrentUserName() override { return "HOST\\ann"; }
    std::string ResultText(unsigned code) override {
        return code == 1603 ? "Fatal error during installation.\r\n" : "";
    }
};

class PatchCommand : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        RegisterPatchCommand(commands, patching);
        // The command looks for the patch at this temp path; the data folder is created so that it
        // exists.
        files.AddFile("C:\\temp\\kel1\\setup.msp", "patch");
        files.ForceFolders("D:\\media\\data");
    }
    void RunPatch(const std::string& allUsers = "TRUE") {
        // REBOOTCOMPUTER is cleared first, so TRUE in the output can only come from this run. The
        // output line is RESULT|LASTERROR|REBOOTCOMPUTER.
        Run({Assign("REBOOTCOMPUTER", ""),
             Assign("MSIFILE", kDatabase),
             Assign("DATADIR", "D:\\media\\data\\"),
             Assign("PRODUCTCODE", "{P}"),
             Assign("ALLUSERS", allUsers),
             {kApplyPatch, {"$RESULT$"}},
             Write("$RESULT$|$LASTERROR$|$REBOOTCOMPUTER$")});
    }
    RecordingPatching patching;
};

TEST_F(PatchCommand, ThePatchBesideTheDatabaseIsAppliedWithItsSourceRegistered) {
    RunPatch();
    // The source is added twice, first with an empty user and then for the current user. ALLUSERS
    // TRUE gives ALLUSERS=1, and the command line ends in a blank.
    EXPECT_EQ(patching.calls,
              (std::vector<std::string>{"add {P} [] D:\\media\\data\\",
                                        "add {P} [HOST\\ann] D:\\media\\data\\",
                                        "apply C:\\temp\\kel1\\setup.msp ADDLOCAL=ALL ALLUSERS=1 "
                                        "SRCDIR=D:\\media\\data\\ SRCDIREX=D:\\media\\data\\ "}));
    EXPECT_EQ(Output().back(), "COMPLETE||");
}

TEST_F(PatchCommand, ResultWordsFollowTheInstallersCode) {
    struct Case {
        unsigned code;
        const char* line;
    } const cases[] = {
        {0, "COMPLETE||"},
        {3010, "REBOOT||TRUE"},
        {1641, "REBOOT||TRUE"},
        {1602, "CANCEL|Windows Installer error 1602|"},
        {1603, "ERROR|Fatal error during installation|"},
    };
    for (const Case& c : cases) {
        patching.result = c.code;
        Run({Assign("REBOOTCOMPUTER", ""),
             Assign("MSIFILE", kDatabase),
             Assign("DATADIR", "D:\\media\\data\\"),
             {kApplyPatch, {"$RESULT$"}},
             Write("$RESULT$|$LASTERROR$|$REBOOTCOMPUTER$")});
        EXPECT_EQ(Output().back(), c.line) << c.code;
    }
}

TEST_F(PatchCommand, AMissingPatchIsAnErrorWithoutAnInstallerCall) {
    // Without the patch file, LASTERROR names the missing path and not even AddSource is called.
    files.RemoveFile("C:\\temp\\kel1\\setup.msp");
    RunPatch();
    EXPECT_TRUE(patching.calls.empty());
    EXPECT_EQ(Output().back(), "ERROR|The patch package is missing: C:\\temp\\kel1\\setup.msp|");
}

TEST_F(PatchCommand, CommandLinePiecesAndQuoting) {
    // ALLUSERS "FALSE" gives ALLUSERS="". The two flags add DISABLEROLLBACK and
    // MSIRESTARTMANAGERCONTROL, and the folder with a blank is quoted.
    PatchCommandLineInputs inputs{"FALSE", true, true, "C:\\Data Folder\\", true};
    EXPECT_EQ(PatchCommandLine(inputs),
              "ADDLOCAL=ALL ALLUSERS=\"\" DISABLEROLLBACK=1 MSIRESTARTMANAGERCONTROL=Disable "
              "SRCDIR=\"C:\\Data Folder\\\" SRCDIREX=\"C:\\Data Folder\\\" ");
    // Only the exact text "TRUE" installs per machine.
    inputs = {"true", false, false, "C:\\DATA~1\\", false};
    // With every flag false, neither extra property appears, and a folder without a blank stays
    // unquoted.
    EXPECT_EQ(PatchCommandLine(inputs),
              "ADDLOCAL=ALL ALLUSERS=\"\" SRCDIR=C:\\DATA~1\\ SRCDIREX=C:\\DATA~1\\ ");
}

// The data folder's short form is the source; a short form with a blank is quoted.
TEST_F(PatchCommand, TheShortFormOfTheDataFolderIsTheSource) {
    // The data folder's short form holds a blank, so the apply call's SRCDIR must be quoted.
    files.shortNames[MemoryFileSystem::Key("D:\\media\\data\\")] = "D:\\MEDIA~1\\DATA A\\";
    RunPatch();
    ASSERT_EQ(patching.calls.size(), 3u);
    EXPECT_NE(patching.calls[2].find("SRCDIR=\"D:\\MEDIA~1\\DATA A\\\" "), std::string::npos)
        << patching.calls[2];
}

}  // namespace
}  // namespace kel::testing
