// "Apply Changes" installing and removing a real product under Wine, silently. The database's
// components are guarded by the definition statements' enable properties and its registry value
// and INI entry take the statements' "P" values: an install leaves exactly the switched-on files
// with the recorded values and the product installed; a removal leaves the product absent and its
// files gone; a failing launch condition gives "ERROR" with a LASTERROR of its own (the installer
// under Wine sends no error message for it). The installer's log lies beside the trace log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "setup_run.h"

namespace kel::e2e {
namespace {

using Statement = std::pair<std::string, std::vector<std::string>>;
using ApplyChangesE2E = WineTestBed<>;

constexpr const char* kProductCode = "{4A7D2C10-5E3B-4C8A-9F61-2B0D7E3A1C01}";

fs::path InstallFolder() {
    return fs::path(std::getenv("WINEPREFIX")) / "drive_c" / "Program Files (x86)" / "Kel Apply";
}
fs::path IniFolder() { return fs::path(std::getenv("WINEPREFIX")) / "drive_c" / "KelApplyIni"; }

// The definitions, with the headers given in ApplyScript. The extra file's statement is jumped
// over unless `extra`, so its component stays off; `block` runs the statement that fails the
// launch condition.
std::vector<Statement> Definitions(bool block, bool extra) {
    std::vector<Statement> script{
        {"Set Variable", {"GREETING", "Hello \"quoted\" world"}},
        {"Install Files", {"main", "", "$TARGETDIR$"}},
        {"GoTo Label", {extra ? "extra" : "skip"}},
        {"Label", {"extra"}},
        {"Install Files", {"extra", "", "$TARGETDIR$"}},
        {"Label", {"skip"}},
        {"Write Registry", {"2", "Software\\Kel Apply", "$GREETING$", "", ""}},
        {"Edit INI File", {"C:\\KelApplyIni\\", "kel.ini", "", "Main", "Colour", "$COLOUR$"}},
    };
    // A definition whose value is a password: the logs never show it.
    script.push_back({"Set Variable", {"DBPASSWORD", "kel-s3cret-value"}});
    script.push_back({"Create Folder", {"$DBPASSWORD$"}});
    if (block) script.push_back({"Create Folder", {"C:\\KelApplyBlocked"}});
    return script;
}

ScriptModel ApplyScript(bool install, bool remove, bool block, const std::string& out,
                        bool extra = false) {
    std::vector<Statement> statements = Definitions(block, extra);
    statements.push_back(
        {"Apply Changes", {"", "$RESULT$", install ? "TRUE" : "FALSE", remove ? "TRUE" : "FALSE"}});
    statements.push_back({"Is MSI Setup Installed", {kProductCode, "STATE"}});
    statements.push_back({"Read Registry", {"REG", "2", "Software\\Kel Apply", "Greeting"}});
    statements.push_back(
        {"Get INI File Settings", {"INI", "C:\\KelApplyIni\\kel.ini", "Main", "Colour"}});
    statements.push_back(
        {"Write to Text File", {out, "$RESULT$|$LASTERROR$|$STATE$|$REG$|$INI$", "FALSE", ""}});
    ScriptModel model = MakeScript(statements);
    model.productCode = kProductCode;
    // Headers of the definition statements (statement index in the script, from 0).
    const std::pair<const char*, const char*> headers[] = {{"00000001", "1"}, {"00000002", "4"},
                                                           {"00000003", "6"}, {"00000004", "7"},
                                                           {"00000005", "9"}, {"00000009", "10"}};
    for (const auto& [header, index] : headers) {
        if (!block && std::string(index) == "10") continue;
        model.commandHeaderTable.Add(header);
        model.commandHeaderTable.Add(index);
    }
    return model;
}

void WriteApplySetup(SetupRun& run, const ScriptModel& model) {
    run.WriteCompleteSetup(model);
    fs::copy_file(fs::path(KEL_FIXTURE_DIR) / "apply.msi", run.dist / (run.baseName + ".msi"),
                  fs::copy_options::overwrite_existing);
}

TEST_F(ApplyChangesE2E, InstallLeavesTheSwitchedOnRowsAndRemoveTakesThemAway) {
    // The installer under Wine writes an INI entry only into a folder that exists.
    fs::create_directories(IniFolder());
    SetupRun install(TestName() + "Install");
    const std::string out = WindowsPath(install.work / "out.txt");
    WriteApplySetup(install, ApplyScript(true, false, false, out));
    EXPECT_EQ(install.Run({"/S", "COLOUR=dark blue"}), 0);
    EXPECT_TRUE(install.Boxes().empty());
    EXPECT_EQ(TextFileLines(install.work / "out.txt"),
              std::vector<std::string>{"COMPLETE||TRUE|Hello \"quoted\" world|dark blue"});
    EXPECT_TRUE(fs::exists(InstallFolder() / "main.txt"));
    EXPECT_FALSE(fs::exists(InstallFolder() / "extra.txt")) << "its statement never ran";
    EXPECT_TRUE(fs::exists(install.work / "trace.installer.log"));
    // The installer is told to hide the property that carries the password. Windows' installer
    // then logs its value as asterisks; the installer under Wine ignores the list in its
    // property dump (tests/wine-facts.md), so only the request can be checked here.
    EXPECT_NE(
        ReadBytes(install.work / "trace.installer.log").find("MSIHIDDENPROPERTIES = P00000005_1"),
        std::string::npos);
    const std::string trace = ReadBytes(install.work / "trace.log");
    EXPECT_EQ(trace.find(std::string("k\0e\0l\0-\0s\0003\0c", 13)), std::string::npos);
    // The hand-off file is gone once the installer has run.
    for (const std::string& entry : install.TempEntries()) {
        EXPECT_EQ(entry.find(kProductCode), std::string::npos) << entry;
    }

    SetupRun remove(TestName() + "Remove");
    const std::string removeOut = WindowsPath(remove.work / "out.txt");
    WriteApplySetup(remove, ApplyScript(false, true, false, removeOut));
    EXPECT_EQ(remove.Run({"/S", "COLOUR=dark blue"}), 0);
    EXPECT_EQ(TextFileLines(remove.work / "out.txt"),
              std::vector<std::string>{"COMPLETE||FALSE||"});
    EXPECT_FALSE(fs::exists(InstallFolder() / "main.txt"));
    // The entry goes; the installer under Wine leaves the emptied file behind.
    EXPECT_EQ(ReadBytes(IniFolder() / "kel.ini").find("dark blue"), std::string::npos);
    fs::remove_all(IniFolder());
}

TEST_F(ApplyChangesE2E, ARepairRestoresADeletedFileAndAModifyAddsAComponent) {
    fs::create_directories(IniFolder());
    SetupRun install(TestName() + "Install");
    WriteApplySetup(install,
                    ApplyScript(true, false, false, WindowsPath(install.work / "out.txt")));
    EXPECT_EQ(install.Run({"/S", "COLOUR=green"}), 0);
    ASSERT_TRUE(fs::exists(InstallFolder() / "main.txt"));
    fs::remove(InstallFolder() / "main.txt");

    SetupRun repair(TestName() + "Repair");
    WriteApplySetup(repair, ApplyScript(true, false, false, WindowsPath(repair.work / "out.txt")));
    EXPECT_EQ(repair.Run({"/S", "COLOUR=green"}), 0);
    EXPECT_EQ(TextFileLines(repair.work / "out.txt"),
              std::vector<std::string>{"COMPLETE||TRUE|Hello \"quoted\" world|green"});
    EXPECT_TRUE(fs::exists(InstallFolder() / "main.txt"));
    EXPECT_FALSE(fs::exists(InstallFolder() / "extra.txt"));

    SetupRun modify(TestName() + "Modify");
    WriteApplySetup(modify,
                    ApplyScript(true, false, false, WindowsPath(modify.work / "out.txt"), true));
    EXPECT_EQ(modify.Run({"/S", "COLOUR=green"}), 0);
    EXPECT_EQ(TextFileLines(modify.work / "out.txt"),
              std::vector<std::string>{"COMPLETE||TRUE|Hello \"quoted\" world|green"});
    EXPECT_TRUE(fs::exists(InstallFolder() / "extra.txt"));

    SetupRun remove(TestName() + "Remove");
    WriteApplySetup(remove,
                    ApplyScript(false, true, false, WindowsPath(remove.work / "out.txt"), true));
    EXPECT_EQ(remove.Run({"/S", "COLOUR=green"}), 0);
    EXPECT_EQ(TextFileLines(remove.work / "out.txt"),
              std::vector<std::string>{"COMPLETE||FALSE||"});
    EXPECT_FALSE(fs::exists(InstallFolder() / "main.txt"));
    EXPECT_FALSE(fs::exists(InstallFolder() / "extra.txt"));
    fs::remove_all(IniFolder());
}

TEST_F(ApplyChangesE2E, AFailingLaunchConditionIsAnErrorWithAText) {
    SetupRun run(TestName());
    const std::string out = WindowsPath(run.work / "out.txt");
    WriteApplySetup(run, ApplyScript(true, false, true, out));
    EXPECT_EQ(run.Run({"/S", "COLOUR=red"}), 0);
    const std::vector<std::string> lines = TextFileLines(run.work / "out.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("ERROR|")) << lines[0];
    EXPECT_FALSE(lines[0].starts_with("ERROR||")) << "LASTERROR is never empty on an error";
    EXPECT_TRUE(lines[0].ends_with("|FALSE||")) << lines[0];
    EXPECT_FALSE(fs::exists(InstallFolder() / "main.txt"));
    EXPECT_TRUE(fs::exists(run.work / "trace.installer.log"));
}

TEST_F(ApplyChangesE2E, RemovingWhatIsNotInstalledChangesNothingADamagedDatabaseIsAnError) {
    // The installer runs the removal of a product it does not have to its end, changing nothing:
    // the apply reports what the installer reported.
    SetupRun remove(TestName() + "Remove");
    WriteApplySetup(remove, ApplyScript(false, true, false, WindowsPath(remove.work / "out.txt")));
    EXPECT_EQ(remove.Run({"/S", "COLOUR=red"}), 0);
    EXPECT_EQ(TextFileLines(remove.work / "out.txt"),
              std::vector<std::string>{"COMPLETE||FALSE||"});
    std::vector<std::string> lines;

    SetupRun damaged(TestName() + "Damaged");
    WriteApplySetup(damaged,
                    ApplyScript(true, false, false, WindowsPath(damaged.work / "out.txt")));
    std::ofstream(damaged.dist / (damaged.baseName + ".msi"), std::ios::binary) << "not a database";
    EXPECT_EQ(damaged.Run({"/S", "COLOUR=red"}), 0);
    lines = TextFileLines(damaged.work / "out.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("ERROR|")) << lines[0];
    EXPECT_FALSE(lines[0].starts_with("ERROR||")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("|FALSE||")) << lines[0];
    EXPECT_FALSE(fs::exists(InstallFolder() / "main.txt"));
}

}  // namespace
}  // namespace kel::e2e
