// The installer database made from a script: what each definition statement puts into the WiX
// source and the msibuild statements (its folder, rows, condition, feature and the properties it
// saves for a later removal), the statements it refuses with their place in the source, and
// kelpack writing NAME.msi with wixl and msibuild when no database is given.
#include "tools/kelpack/database_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/script/compiled_script.h"
#include "tests/unit/tools/tools_test_support.h"
#include "tools/common/file_io.h"
#include "tools/kelpack/child_process.h"
#include "tools/kelpack/kelpack_cli.h"

namespace kel::tools {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHead =
    "@title Made Product\n@version 3.2.1\n@publisher Made Makers\n"
    "@product-code {5a0c1d2e-3f40-4b51-8c62-7d8e9fa0b1c2}\n"
    "@revision-code {5A0C1D2E-3F40-4B51-8C62-7D8E9FA0B1C3}\n";

// Each test gets payload/readme.txt and tool.exe at the top, and notes.txt and picture.bmp under
// docs, so masks can be tested against both levels.
class DatabaseSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Write("payload/readme.txt", "read me");
        Write("payload/tool.exe", "tool");
        Write("payload/docs/notes.txt", "notes");
        Write("payload/docs/picture.bmp", "BM");
    }
    void Write(const std::string& relative, const std::string& bytes) {
        // Parent folders are made first. A failing ASSERT returns only from this helper, not from
        // the test.
        fs::create_directories(fs::path(folder_ / relative).parent_path());
        ASSERT_TRUE(WriteWholeFile(folder_ / relative, bytes).ok);
    }

    // The source of a script made of kHead and `statements`; diagnostics in `text_`.
    std::optional<DatabaseSource> Make(const std::string& statements) {
        // Compiles kHead plus the statements, loads the model and builds the source from payload.
        // The diagnostics are kept even on success so warnings can be checked. A compile failure
        // is reported and gives nullopt.
        auto outcome = test::CompileFiles({{"main.kel", std::string(kHead) + statements}});
        EXPECT_TRUE(outcome.compiled) << outcome.diagnostics.Text();
        if (!outcome.compiled) return std::nullopt;
        ScriptModel script;
        LoadScript(outcome.compiled->bytes, script);
        Diagnostics diagnostics;
        auto source = MakeDatabaseSource(script, folder_ / "payload", diagnostics);
        text_ = diagnostics.Text();
        return source;
    }

    test::ScratchFolder folder_{"database-source"};
    std::string text_;
};

std::string SavedKey() {
    // The saved-properties key ends with the product code in upper case, although kHead writes it
    // in lower case.
    return std::string(kSavedPropertiesKey) + "{5A0C1D2E-3F40-4B51-8C62-7D8E9FA0B1C2}";
}

bool HasQuery(const DatabaseSource& source, const std::string& query) {
    // Exact text match against one whole msibuild statement.
    return std::find(source.queries.begin(), source.queries.end(), query) != source.queries.end();
}

// Each family: the statement, what the WiX source must hold, the msibuild statements it adds,
// and the properties its component saves (and restores when a later run does not give them).
struct FamilyCase {
    // Label for SCOPED_TRACE.
    const char* name;
    std::string statement;
    // Substrings the WiX source must contain.
    std::vector<std::string> wix;
    // Whole statements that must appear among the queries.
    std::vector<std::string> queries;
    // Properties that must each be saved under SavedKey, restored by a Restore action, and
    // restored only when the run does not give them.
    std::vector<std::string> saved;
};

TEST_F(DatabaseSourceTest, EachFamilyGetsItsRowsGuardedByItsEnableProperty) {
    // The mask matches "notes.txt" and "picture.bmp" in docs, not readme.txt, and ".BMP" matches a
    // lower-case file. Roots come out as HKCU 1, HKLM 2 and hkmu -1. A DWORD 42 becomes '#42', a
    // leading # doubles to '##1', and an empty name becomes NULL.
    const FamilyCase cases[] = {
        {"files from a payload folder, by mask",
         "Install Files [header=0000A001]\n | *.txt;*.BMP\n | $SUPPORTDIR$\\docs\\\n | "
         "$TARGETDIR$\\docs\n",
         {"<Directory Id=\"P0000A001_1\" Name=\"P0000A001_1\">",
          "<File Id=\"File0000A001_1\" Name=\"notes.txt\" Source=\"docs/notes.txt\" "
          "KeyPath=\"yes\"/>",
          "<File Id=\"File0000A001_2\" Name=\"picture.bmp\" Source=\"docs/picture.bmp\"/>",
          "<RemoveFolder Id=\"Remove0000A001\" On=\"uninstall\"/>",
          // The two folders above it, placed from its property, go too when emptied.
          "<Directory Id=\"UP2P0000A001_1\" Name=\"UP2P0000A001_1\">\n"
          "<Directory Id=\"UP1P0000A001_1\" Name=\"UP1P0000A001_1\">\n"
          "<Directory Id=\"P0000A001_1\"",
          "<CustomAction Id=\"PlaceUP2P0000A001_1\" Property=\"UP2P0000A001_1\" "
          "Value=\"[P0000A001_1]\\..\\..\\\"/>",
          ">P0000A001_1</Custom>"},
         {"INSERT INTO `CreateFolder` (`Directory_`, `Component_`) VALUES ('UP1P0000A001_1', "
          "'C0000A001')"},
         {"A0000A001", "P0000A001_1"}},
        {"registry value from a variable",
         "Write Registry [header=0000A002]\n | HKLM\n | REG_SZ\n | Software\\Made\n | Folder\n"
         " | $TARGETDIR$\n",
         {},
         {"INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`) "
          "VALUES ('Reg0000A002', 2, 'Software\\Made', 'Folder', '[P0000A002_3]', 'C0000A002')"},
         {"A0000A002", "P0000A002_3"}},
        {"fixed registry values: a number, a default value, brackets and a leading #",
         "Write Registry [header=0000A003]\n | HKCU\n | REG_DWORD\n | Software\\Made\n | Count\n"
         " | 42\nWrite Registry [header=0000A004]\n | hkmu\n |\n | Software\\[x]\n |\n | #1\n",
         {},
         {"INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`) "
          "VALUES ('Reg0000A003', 1, 'Software\\Made', 'Count', '#42', 'C0000A003')",
          "INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`) "
          "VALUES ('Reg0000A004', -1, 'Software\\[\\[]x[\\]]', NULL, '##1', 'C0000A004')"},
         {"A0000A003"}},
        {"shortcut in the folder its first property places",
         "Create Shortcut [header=0000A005]\n | $TARGETDIR$\\tool.exe\n | Run the tool\n"
         " | $PROGRAMS$\\Made\n | Starts it\n | /quiet\n | $TARGETDIR$\n",
         {"<Directory Id=\"P0000A005_1\" Name=\"P0000A005_1\">",
          "<Shortcut Id=\"Shortcut0000A005\" Name=\"Run th~1|Run the tool\" "
          "Target=\"[P0000A005_2]\" Description=\"Starts it\" Arguments=\"[P0000A005_3]\" "
          "WorkingDirectory=\"P0000A005_4\"/>"},
         {},
         {"A0000A005", "P0000A005_1", "P0000A005_2", "P0000A005_3", "P0000A005_4"}},
        {"folder",
         "Create Folder [header=0000A006]\n | $TARGETDIR$\\data\n",
         {"<Directory Id=\"P0000A006_1\" Name=\"P0000A006_1\">", "<CreateFolder/>"},
         {},
         {"A0000A006", "P0000A006_1"}},
        {"INI entry in a shared folder: only the entry goes at removal",
         "Edit INI File [header=0000A007]\n | $WINDIR$\n | made.ini\n | create\n | Main\n"
         " | User\n | $USERNAME$\n",
         {},
         {"INSERT INTO `IniFile` (`IniFile`, `FileName`, `DirProperty`, `Section`, `Key`, "
          "`Value`, `Action`, `Component_`) VALUES ('Ini0000A007', 'made.ini', 'P0000A007_1', "
          "'[P0000A007_2]', '[P0000A007_3]', '[P0000A007_4]', 1, 'C0000A007')",
          "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES "
          "('WriteIniValues', 5100)"},
         {"A0000A007", "P0000A007_1", "P0000A007_2", "P0000A007_3", "P0000A007_4"}},
        {"INI file in the product's own folder goes with it",
         "Create Folder [header=0000A008]\n | $TARGETDIR$\\conf\\\nEdit INI File "
         "[header=0000A009]\n"
         " | $TARGETDIR$\\Conf\n | made.ini\n |\n | Main\n | User\n | $USERNAME$\n",
         {},
         {"INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, "
          "`InstallMode`) VALUES ('RemoveIni0000A009', 'C0000A009', 'made.ini', 'P0000A009_1', 2)"},
         {"A0000A009", "P0000A009_1"}},
        {"environment: appended to the user's, set in the machine's",
         "Set Environment [header=0000A00A]\n | PATH\n | $TARGETDIR$\\bin\n | append\n | TRUE\n"
         "Set Environment [header=0000A00B]\n | MADE_HOME\n | $TARGETDIR$\n",
         {},
         {"INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES "
          "('Env0000A00A', '=-PATH', '[~];[P0000A00A_1]', 'C0000A00A')",
          "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES "
          "('Env0000A00B', '=-*MADE_HOME', '[P0000A00B_1]', 'C0000A00B')"},
         {"A0000A00A", "P0000A00A_1", "A0000A00B", "P0000A00B_1"}},
    };
    // Every case is compiled from scratch, and SCOPED_TRACE tags failures with the case's name.
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Make(c.statement);
        ASSERT_TRUE(source) << text_;
        EXPECT_EQ(text_, "");
        for (const std::string& text : c.wix) {
            EXPECT_NE(source->wix.find(text), std::string::npos) << text << "\n" << source->wix;
        }
        for (const std::string& query : c.queries) {
            EXPECT_TRUE(HasQuery(*source, query)) << query;
        }
        // Each saved property needs three pieces: the registry value that records it, a Restore
        // custom action, and its condition, which applies only when the property is unset and a
        // saved one exists.
        for (const std::string& property : c.saved) {
            EXPECT_NE(source->wix.find("<RegistryValue Root=\"HKLM\" Key=\"" + SavedKey() +
                                       "\" Name=\"" + property + "\" Value=\"[" + property + "]\""),
                      std::string::npos)
                << property;
            EXPECT_NE(source->wix.find("Action=\"Restore" + property + "\""), std::string::npos);
            EXPECT_NE(source->wix.find("NOT " + property + " AND SAVED" + property + "</Custom>"),
                      std::string::npos);
        }
        // Every statement: its own component, condition and feature.
        for (std::size_t at = source->wix.find("<Component Id=\"C"); at != std::string::npos;
             at = source->wix.find("<Component Id=\"C", at + 1)) {
            // Sixteen characters skip `<Component Id="C`, leaving the header, e.g. `<Component
            // Id="C0000A001"` gives "0000A001". Each header must have its condition on A<header>
            // and its own feature.
            const std::string header = source->wix.substr(at + 16, 8);
            EXPECT_TRUE(HasQuery(*source, "UPDATE `Component` SET `Condition` = 'A" + header +
                                              " = \"TRUE\"' WHERE `Component` = 'C" + header + "'"))
                << header;
            EXPECT_NE(source->wix.find("<Feature Id=\"F" + header + "\" Level=\"1\" Title=\"" +
                                       header + "\"><ComponentRef Id=\"C" + header + "\"/>"),
                      std::string::npos)
                << header;
        }
    }
}

TEST_F(DatabaseSourceTest, ProductValuesComeFromTheScript) {
    // A single folder statement suffices: the product values come from kHead alone.
    auto source = Make("Create Folder [header=0000A001]\n | $TARGETDIR$\n");
    ASSERT_TRUE(source) << text_;
    // Language 1033 and Codepage 1252 are fixed. Id is the product code upper-cased, and
    // Manufacturer is @publisher.
    EXPECT_NE(source->wix.find("<Product Id=\"{5A0C1D2E-3F40-4B51-8C62-7D8E9FA0B1C2}\" "
                               "Name=\"Made Product\" Language=\"1033\" Codepage=\"1252\" "
                               "Version=\"3.2.1\" Manufacturer=\"Made Makers\""),
              std::string::npos)
        << source->wix;
    // The package code is the revision code as given.
    EXPECT_EQ(source->packageCode, "{5A0C1D2E-3F40-4B51-8C62-7D8E9FA0B1C3}");
    EXPECT_EQ(source->title, "Made Product");
    EXPECT_EQ(source->author, "Made Makers");
}

// The script's texts are in code page 1252; wixl reads UTF-8.
TEST_F(DatabaseSourceTest, ScriptTextsReachWixlAsUtf8) {
    // In code page 1252, \xE9 is é and \x80 is €. UTF-8 writes them as C3 A9 and E2 82 AC, so the
    // source must hold those bytes.
    auto source = Make(
        "Create Shortcut [header=0000A001]\n | $TARGETDIR$\\a.exe\n | Caf\xE9 \x80\n"
        " | $PROGRAMS$\n");
    ASSERT_TRUE(source) << text_;
    // The shortcut name appears as short~1|long, both halves converted.
    EXPECT_NE(source->wix.find("Name=\"Caf\xC3\xA9 \xE2\x82\xAC~1|Caf\xC3\xA9 \xE2\x82\xAC\""),
              std::string::npos)
        << source->wix;
}

TEST_F(DatabaseSourceTest, AVersionTheInstallerCannotHoldIsShortenedWithAWarning) {
    // A suffix after three numbers is dropped. The other cases, a 300 part, no number, or five
    // parts, all fall back to 1.0.0.
    const std::pair<std::string, std::string> cases[] = {
        {"2.15.7-beta", "2.15.7"}, {"1.300", "1.0.0"}, {"beta", "1.0.0"}, {"1.2.3.4.5", "1.0.0"}};
    for (const auto& [version, made] : cases) {
        // Compiled directly instead of through Make, since each case needs its own @version line
        // in place of kHead's.
        auto outcome = test::CompileFiles(
            {{"main.kel", "@title T\n@version " + version +
                              "\nCreate Folder [header=0000A001]\n | $TARGETDIR$\n"}});
        ASSERT_TRUE(outcome.compiled);
        ScriptModel script;
        LoadScript(outcome.compiled->bytes, script);
        Diagnostics diagnostics;
        auto source = MakeDatabaseSource(script, folder_ / "payload", diagnostics);
        ASSERT_TRUE(source);
        EXPECT_NE(source->wix.find("Version=\"" + made + "\""), std::string::npos) << version;
        // Every shortened version must come with a warning, even though the source is still made.
        EXPECT_NE(diagnostics.Text().find("warning:"), std::string::npos) << version;
    }
}

TEST_F(DatabaseSourceTest, RefusesStatementsItCannotMakeRowsFor) {
    const std::pair<std::string, std::string> cases[] = {
        {"Create Folder\n | $TARGETDIR$\n",
         "main.kel:6: Create Folder: the statement has no command header"},
        {"Create Folder [header=0000abcd]\n | $TARGETDIR$\n",
         "must be 8 hexadecimal digits in upper case"},
        {"Create Folder [header=0000A001]\n | x\nCreate Folder [header=0000A001]\n | y\n",
         "main.kel:8: Create Folder: the command header 0000A001 belongs to another statement too"},
        {"Install Files [header=0000A001]\n | *.dll\n |\n | $TARGETDIR$\n",
         "no file of the payload folder \"\" matches \"*.dll\""},
        {"Install Files [header=0000A001]\n | *.*\n | ..\\secret\n | $TARGETDIR$\n",
         "leaves the payload"},
        {"Install Files [header=0000A001]\n | *.*\n | missing\n | $TARGETDIR$\n",
         "the payload has no folder \"missing\""},
        {"Install Files [header=0000A001]\n | *.*\n | $LANGUAGE$\n | $TARGETDIR$\n",
         "names a variable, but the database holds it as written"},
        {"Write Registry [header=0000A001]\n | HKXX\n | REG_SZ\n | k\n | n\n | v\n",
         "unknown registry root \"HKXX\""},
        {"Write Registry [header=0000A001]\n | HKLM\n | REG_MULTI_SZ\n | k\n | n\n | v\n",
         "unknown value type"},
        {"Write Registry [header=0000A001]\n | HKLM\n | REG_SZ\n | k\n | n\n | it's\n",
         "cannot hold \"'\""},
        {"Create Shortcut [header=0000A001]\n | $TARGETDIR$\\a.exe\n | $TITLE$\n | $PROGRAMS$\n",
         "the shortcut name (parameter 2) \"$TITLE$\" names a variable"},
        {"Edit INI File [header=0000A001]\n | $WINDIR$\n | sub\\a.ini\n |\n | s\n | k\n | v\n",
         "must not hold a folder"},
        {"Edit INI File [header=0000A001]\n | $WINDIR$\n | a.ini\n | merge\n | s\n | k\n | v\n",
         "unknown INI action \"merge\""},
        {"Set Environment [header=0000A001]\n | -PATH\n | x\n",
         "is not an environment variable name"},
        {"Set Environment [header=0000A001]\n | PATH\n | x\n | replace\n",
         "unknown mode \"replace\""},
    };
    // Each case must fail and report its message.
    for (const auto& [statements, message] : cases) {
        SCOPED_TRACE(statements);
        EXPECT_FALSE(Make(statements));
        EXPECT_NE(text_.find(message), std::string::npos) << text_;
    }
}

TEST_F(DatabaseSourceTest, OtherDefinitionsAreLeftOutWithAWarning) {
    // The commented header 0000A003 is accepted but gets no component.
    auto source = Make(
        "Install Service [header=0000A001]\n | a\n | b\nCreate Folder [header=0000A002]\n"
        " | $TARGETDIR$\nCreate Folder [header=0000A003 commented]\n | $TARGETDIR$\n");
    ASSERT_TRUE(source) << text_;
    EXPECT_NE(
        text_.find("main.kel:6: warning: Install Service: the generated database has no rows"),
        std::string::npos)
        << text_;
    // The unsupported statement leaves no trace anywhere in the WiX source, while still giving a
    // warning.
    EXPECT_EQ(source->wix.find("0000A001"), std::string::npos);
    EXPECT_NE(source->wix.find("C0000A002"), std::string::npos);
    EXPECT_EQ(source->wix.find("C0000A003"), std::string::npos);  // the engine skips it too
}

TEST(FormattedLiteralTest, EscapesBrackets) {
    // Each bracket is wrapped as [\[] or [\]], so the installer reads it literally; text without
    // brackets is unchanged.
    EXPECT_EQ(FormattedLiteral("a[b]c"), "a[\\[]b[\\]]c");
    EXPECT_EQ(FormattedLiteral("plain"), "plain");
}

bool HaveDatabaseTools() {
    // Needs all three tools. started only means the program could be launched; its exit code is
    // not checked.
    return RunChildProcess({"wixl", "--version"}, "").started &&
           RunChildProcess({"msiinfo", "--version"}, "").started &&
           RunChildProcess({"7zz", "i"}, "").started;
}

std::string Export(const std::string& msi, const std::string& table) {
    // msiinfo prints the table's rows with tab-separated columns, which the finds below rely on.
    return RunChildProcess({"msiinfo", "export", msi, table}, "").output;
}

// kelpack without --msi: NAME.msi beside NAME.exe, with the script's codes and the rows above.
TEST_F(DatabaseSourceTest, KelpackWritesTheDatabaseBesideTheSetup) {
    // Needs the external tools; without them the test is skipped, not failed.
    if (!HaveDatabaseTools()) GTEST_SKIP() << "needs wixl, msitools and 7zip";
    Write("setup.kel", std::string(kHead) +
                           "Install Files [header=0000A001]\n | *.*\n | $SUPPORTDIR$\\\n"
                           " | $TARGETDIR$\nEdit INI File [header=0000A002]\n | $TARGETDIR$\n"
                           " | made.ini\n |\n | Main\n | User\n | $USERNAME$\n");
    // kelpack looks for these under out/win32, next to the out/host folder passed to RunKelpack.
    // The minimal PE images meet its needs.
    Write("out/win32/kelstub.exe", test::FakePeImage());
    Write("out/win32/kel.lib", test::FakePeImage());
    std::ostringstream out;
    std::ostringstream err;
    // Without --msi, kelpack builds the database itself. --name made yields made.exe and made.msi
    // in dist.
    ASSERT_EQ(RunKelpack({"--script", folder_ / "setup.kel", "--payload", folder_ / "payload",
                          "--name", "made", "-o", folder_ / "dist"},
                         folder_ / "out/host", out, err),
              0)
        << err.str();
    const std::string msi = folder_ / "dist/made.msi";
    EXPECT_NE(out.str().find("wrote " + msi), std::string::npos) << out.str();
    ASSERT_TRUE(fs::exists(folder_ / "dist/made.exe"));

    const std::string summary = RunChildProcess({"msiinfo", "suminfo", msi}, "").output;
    // The summary's revision number is the script's revision code.
    EXPECT_NE(summary.find("Revision number (UUID): {5A0C1D2E-3F40-4B51-8C62-7D8E9FA0B1C3}"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("Author: Made Makers"), std::string::npos) << summary;
    EXPECT_NE(Export(msi, "Property").find("ProductCode\t{5A0C1D2E-3F40-4B51-8C62-7D8E9FA0B1C2}"),
              std::string::npos);
    EXPECT_NE(Export(msi, "Property").find("ProductVersion\t3.2.1"), std::string::npos);
    const std::string components = Export(msi, "Component");
    EXPECT_NE(components.find("C0000A001\t"), std::string::npos) << components;
    // Tab-separated columns: the component's condition on A0000A001, then its key path, the first
    // installed file.
    EXPECT_NE(components.find("\tA0000A001 = \"TRUE\"\tFile0000A001_1"), std::string::npos)
        << components;
    EXPECT_NE(Export(msi, "IniFile").find("Ini0000A002\tmade.ini\tP0000A002_1\t[P0000A002_2]"),
              std::string::npos);
    EXPECT_NE(Export(msi, "FeatureComponents").find("F0000A002\tC0000A002"), std::string::npos);
    // Type 51 is the custom action that sets a property, here restoring P0000A001_1.
    EXPECT_NE(Export(msi, "CustomAction").find("RestoreP0000A001_1\t51\tP0000A001_1"),
              std::string::npos);
}

TEST_F(DatabaseSourceTest, KelpackWritesNothingWhenAStatementIsRefused) {
    // A statement without a command header makes kelpack refuse the script.
    Write("setup.kel", std::string(kHead) + "Create Folder\n | $TARGETDIR$\n");
    Write("out/win32/kelstub.exe", test::FakePeImage());
    Write("out/win32/kel.lib", test::FakePeImage());
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunKelpack({"--script", folder_ / "setup.kel", "--payload", folder_ / "payload", "-o",
                          folder_ / "dist"},
                         folder_ / "out/host", out, err),
              1);
    EXPECT_NE(err.str().find("setup.kel:6: Create Folder: the statement has no command header"),
              std::string::npos)
        << err.str();
    // Not even the output folder is created when a statement is refused.
    EXPECT_FALSE(fs::exists(folder_ / "dist"));
}

}  // namespace
}  // namespace kel::tools
