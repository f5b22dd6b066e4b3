// The predefined variables: every initialization row with its value, reason and place, the
// pre-initialization rows, the system values behind them (registered owner and organisation by
// system family, the ALLUSERS rule), the folder and name parts of the command-line paths, and the
// definition that keeps an OVERRIDECACHE given before it.
#include "engine/vars/predefined_variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vars/variables.h"
#include "support/fake_system.h"

namespace kel::testing {
namespace {

// Registry key read for the registered owner and organisation when system.facts.ntFamily is set;
// k9xKey is read otherwise. SetUp gives the two keys different values, so the case table below can
// tell which key the code read.
constexpr const char* kNtKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* k9xKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// A clock with fixed answers, so the DATE and TIME rows are the same on every run. ShortDate joins
// day, month and year, and LongTime joins hour, minute and second, with no zero padding, so a
// one-digit field stays one digit in the expected DATE and TIME rows.
class StillClock : public Clock {
  public:
    std::uint32_t TickCount() override { return 77; }
    LocalTime Now() override { return {2024, 5, 17, 9, 30, 15}; }
    std::string ShortDate(const LocalTime& t) override {
        return std::to_string(t.day) + "/" + std::to_string(t.month) + "/" + std::to_string(t.year);
    }
    std::string LongTime(const LocalTime& t) override {
        return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
               std::to_string(t.second);
    }
};

// Each test starts from an empty process-wide store and two seeded registry keys. Facts are chosen
// so that every row's source can be told apart: EXEDIR and ROOTDIR both come from exeDir, EXEFILE
// comes from exePath, and CMDLINE is commandLineTail unchanged.
class PredefinedVariablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Variables() is one store shared by the whole process, so values, silent mode or
        // overrides left by an earlier test would change what this one sees.
        Variables().Clear();
        Variables().SetSilentMode(false);
        Variables().SetCommandLineOverrides({});
        system.registry.SetText(RegistryRoot::kLocalMachine, kNtKey, "RegisteredOwner",
                                "Ann Owner");
        system.registry.SetText(RegistryRoot::kLocalMachine, kNtKey, "RegisteredOrganization",
                                "Owner Ltd");
        system.registry.SetText(RegistryRoot::kLocalMachine, k9xKey, "RegisteredOwner",
                                "Old Owner");
        system.registry.SetText(RegistryRoot::kLocalMachine, k9xKey, "RegisteredOrganization",
                                "Old Ltd");
        facts.exePath = "D:\\media\\setup.exe";
        facts.exeDir = "D:\\media\\";
        facts.tempDir = "C:\\Temp\\";
        facts.supportDir = "C:\\Temp\\kel1\\";
        facts.databasePath = "C:\\Temp\\kel1\\setup.msi";
        facts.commandLineTail = "/s /m=c:\\pkg\\product.exe";
        facts.logFilePath = "c:\\logs\\setup.txt";
        // The split test below changes only facts.sfxPath and facts.gpoPath, and the SFX and GPO
        // rows follow them, so these rows come from these two fields.
        facts.sfxPath = "c:\\pkg\\product.exe";
        facts.gpoPath = "\\\\srv\\gpo\\product.msi";
        facts.silent = true;
        facts.productVersion = "5.2.1";
        facts.company = "Example Corp";
        facts.title = "Example Product";
    }
    // Clearing again afterwards keeps rows defined by a test out of later suites that use the same
    // store.
    void TearDown() override { Variables().Clear(); }

    // A fresh PredefinedVariables is built on every call, so changes made to system.facts or
    // system.registry inside a case loop are seen by the next call.
    std::vector<PredefinedVariable> Initialization() { return Values().Initialization(facts); }
    PredefinedVariables Values() { return {system.registry, system.facts, clock}; }
    // Returns the first row whose name matches exactly, or nullptr when there is none.
    static const PredefinedVariable* Row(const std::vector<PredefinedVariable>& rows,
                                         std::string_view name) {
        for (const PredefinedVariable& row : rows)
            if (row.name == name) return &row;
        return nullptr;
    }

    FakeSystem system;
    StillClock clock;
    InitializationFacts facts;
};

// Checks all fifty rows, in order. Each row has a name, a value and the reason "Initialization".
// OVERRIDECACHE is the only row whose fourth field is true. A path such as
// "\\\\srv\\gpo\\product.msi" gives only its folder, with the trailing backslash, to GPOPATH.
TEST_F(PredefinedVariablesTest, InitializationRowsInTheirOrder) {
    const char* init = "Initialization";
    // clang-format off
    const std::vector<PredefinedVariable> expected = {
        {"QORV_COMPRESS_INSTALLER_CACHE", "TRUE", init},
        {"QORV_DISABLE_ROLLBACK", "FALSE", init},
        {"QORV_DISABLE_VISTA_RESTART_MANAGER", "FALSE", init},
        {"IISHOST", "localhost", init},
        {"OVERRIDECACHE", "", init, true},
        {"QORVLOGO", "", init},
        {"SELECTED", "0", init},
        {"WINDOWHANDLE", "0", init},
        {"EXEFILE", "D:\\media\\setup.exe", init},
        {"EXEDIR", "D:\\media\\", init},
        {"PROGRESSTEXT", "", init},
        {"PROGRESSMODE", "", init},
        {"ABORT", "FALSE", init},
        {"PROGRESS", "0", init},
        {"LASTERROR", "", init},
        {"LICENSE", "FALSE", init},
        {"USERNAME", "Ann Owner", init},
        {"USERCOMPANY", "Owner Ltd", init},
        {"COPYWEBLOCK", "", init},
        {"REBOOTCOMPUTER", "FALSE", init},
        {"RUNAPP", "TRUE", init},
        {"WIZARD", "NEXT", init},
        {"VERSION", "5.2.1", init},
        {"SILENT", "TRUE", init},
        {"LOGGED", "c:\\logs\\setup.txt", init},
        {"CMDLINE", "/s /m=c:\\pkg\\product.exe", init},
        {"REBOOTNOW", "OK", init},
        {"SFXPATH", "c:\\pkg\\", init},
        {"SFXFILE", "product.exe", init},
        {"GPOPATH", "\\\\srv\\gpo\\", init},
        {"COMPLETE", "TRUE", init},
        {"NEWLINE", "\r\n", init},
        {"MINIMUM", "FALSE", init},
        {"PERSONALIZED", "FALSE", init},
        {"MODIFY", "TRUE", init},
        {"REPAIR", "FALSE", init},
        {"REMOVE", "FALSE", init},
        {"ROOTDIR", "D:\\media\\", init},
        {"TITLE", "Example Product", init},
        {"COMPANY", "Example Corp", init},
        {"ADVERTISE", "FALSE", init},
        {"DATE", "17/5/2024", init},
        {"TIME", "9:30:15", init},
        {"TEMPDIR", "C:\\Temp\\", init},
        {"ABORTONERROR", "TRUE", init},
        {"ABORTEDONERROR", "FALSE", init},
        {"SAVEDATA", "FALSE", init},
        {"SUPPORTDIR", "C:\\Temp\\kel1\\", init},
        {"MSIFILE", "C:\\Temp\\kel1\\setup.msi", init},
        {"LANGUAGE", "", init},
    };
    // clang-format on
    const std::vector<PredefinedVariable> rows = Initialization();
    // ASSERT ends the test when the count differs, so the loop below never reads rows past the
    // end.
    ASSERT_EQ(rows.size(), 50u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Names the row in any failure from the comparison below, so a failing row can be found
        // without counting indexes.
        SCOPED_TRACE(std::string(expected[i].name));
        EXPECT_EQ(rows[i], expected[i]);
    }
}

// PreInitialization takes the target folder and the title. An empty target leaves TARGETDIR empty,
// and STARTMENU takes the title. With the fixture's system facts left as they are, ALLUSERS is
// "TRUE".
TEST_F(PredefinedVariablesTest, PreInitializationRows) {
    const char* pre = "Pre-Initialization";
    EXPECT_EQ(Values().PreInitialization("", "Script Title"),
              (std::vector<PredefinedVariable>{{"TARGETDIR", "", pre},
                                               {"STARTMENU", "Script Title", pre},
                                               {"ALLUSERS", "TRUE", pre}}));
}

// Which system, which user: the registered owner's key and the ALLUSERS rule.
TEST_F(PredefinedVariablesTest, ValuesThatDependOnTheSystemAndTheUser) {
    // Each case sets the system family and the administrator flag. It then reads the owner and
    // company from Initialization and ALLUSERS from PreInitialization. Of the three cases, only NT
    // with administrator gives ALLUSERS "TRUE"; the 9x case is an administrator and still gives
    // "FALSE".
    struct Case {
        const char* label;
        bool ntFamily;
        bool administrator;
        const char* owner;
        const char* company;
        const char* allUsers;
    } cases[] = {
        {"administrator on NT", true, true, "Ann Owner", "Owner Ltd", "TRUE"},
        {"user on NT", true, false, "Ann Owner", "Owner Ltd", "FALSE"},
        // The 9x family keeps the owner under "Windows" and has no administrators.
        {"9x family", false, true, "Old Owner", "Old Ltd", "FALSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // These flags go into system.facts, which the new PredefinedVariables built for each call
        // reads, so no state from the previous case is left over.
        system.facts.ntFamily = c.ntFamily;
        system.facts.administrator = c.administrator;
        const std::vector<PredefinedVariable> rows = Initialization();
        EXPECT_EQ(Row(rows, "USERNAME")->value, c.owner);
        EXPECT_EQ(Row(rows, "USERCOMPANY")->value, c.company);
        EXPECT_EQ(Row(Values().PreInitialization("", ""), "ALLUSERS")->value, c.allUsers);
    }
}

// An empty MemoryRegistry removes both keys. USERNAME and USERCOMPANY are still produced, with
// empty values; they are not dropped, and no other key is read in their place.
TEST_F(PredefinedVariablesTest, MissingRegisteredOwnerGivesEmptyValues) {
    system.registry = MemoryRegistry();
    const std::vector<PredefinedVariable> rows = Initialization();
    EXPECT_EQ(Row(rows, "USERNAME")->value, "");
    EXPECT_EQ(Row(rows, "USERCOMPANY")->value, "");
}

// Each path is split after its last backslash, or after a drive colon when there is no backslash.
// Examples: "c:\\a\\b\\p.exe" gives "c:\\a\\b\\" and "p.exe"; "c:product.exe" gives "c:" and
// "product.exe"; a bare name gives an empty folder. GPO paths have only a folder row.
TEST_F(PredefinedVariablesTest, PackagePathsSplitIntoFolderAndName) {
    struct Case {
        const char* label;
        const char* sfx;
        const char* gpo;
        const char* sfxPath;
        const char* sfxFile;
        const char* gpoPath;
    } cases[] = {
        {"none given", "", "", "", "", ""},
        {"bare names", "product.exe", "policy.msi", "", "product.exe", ""},
        {"drive-relative", "c:product.exe", "c:policy.msi", "c:", "product.exe", "c:"},
        {"folders", "c:\\a\\b\\p.exe", "\\\\srv\\share\\p.msi", "c:\\a\\b\\", "p.exe",
         "\\\\srv\\share\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        facts.sfxPath = c.sfx;
        facts.gpoPath = c.gpo;
        const std::vector<PredefinedVariable> rows = Initialization();
        EXPECT_EQ(Row(rows, "SFXPATH")->value, c.sfxPath);
        EXPECT_EQ(Row(rows, "SFXFILE")->value, c.sfxFile);
        EXPECT_EQ(Row(rows, "GPOPATH")->value, c.gpoPath);
    }
}

// A value set before DefineVariables with the injection reason survives, while WIZARD is put back
// to its initial "NEXT". This matches the true flag on the OVERRIDECACHE row.
TEST_F(PredefinedVariablesTest, DefiningKeepsAnOverrideCacheGivenBefore) {
    SetVariable("OVERRIDECACHE", "E:\\cache\\", "Inject Override Command Line");
    SetVariable("WIZARD", "BACK", "Test");
    DefineVariables(Initialization());
    EXPECT_EQ(GetVariable("OVERRIDECACHE"), "E:\\cache\\");
    EXPECT_EQ(GetVariable("WIZARD"), "NEXT");

    // On an empty store OVERRIDECACHE is still created, with its empty initial value, so the
    // kept-value rule applies only when the variable already exists.
    Variables().Clear();
    DefineVariables(Initialization());
    EXPECT_TRUE(VariableExists("OVERRIDECACHE"));
    EXPECT_EQ(GetVariable("NEWLINE"), "\r\n");
}

}  // namespace
}  // namespace kel::testing
