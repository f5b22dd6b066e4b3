// The installer database that kelpack makes from a script, installed and removed under Wine by
// msiexec alone, with the "A" and "P" properties on its command line as the engine records them:
// the switched-on statements' files, registry values, INI entry, shortcut and environment
// variable land with the given values, a statement whose "A" is FALSE installs nothing, a modify
// takes one statement's rows away by its feature's name, and a plain `msiexec /x` leaves nothing
// behind (the database reads the folders and values back from what the install saved, and takes
// the emptied folders above a statement's folder away too).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/script/compiled_script.h"
#include "setup_run.h"
#include "tools/kelc/script_compiler.h"
#include "tools/kelpack/database_build.h"
#include "tools/kelpack/database_source.h"

namespace kel::e2e {
namespace {

constexpr const char* kProductCode = "{5A0C1D2E-3F40-4B51-8C62-7D8E9FA0B1D2}";
constexpr const char* kProductKey = "HKLM\\Software\\Kel Made Database";
constexpr const char* kEnvironmentKey =
    "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment";

constexpr const char* kScript = R"(@title Kel Made Database
@version 1.4.0
@publisher Kel Test
@product-code {5A0C1D2E-3F40-4B51-8C62-7D8E9FA0B1D2}
@revision-code {5A0C1D2E-3F40-4B51-8C62-7D8E9FA0B1D3}

Install Files [header=0000B001]
  | *.*
  | $SUPPORTDIR$\
  | $TARGETDIR$
Install Files [header=0000B002]
  | *.txt
  | docs
  | $TARGETDIR$\docs
Write Registry [header=0000B003]
  | HKLM
  | REG_SZ
  | Software\Kel Made Database
  | InstallDir
  | $TARGETDIR$
Write Registry [header=0000B004]
  | HKLM
  | REG_DWORD
  | Software\Kel Made Database
  | Answer
  | 42
Create Shortcut [header=0000B005]
  | $TARGETDIR$\readme.txt
  | Read me
  | $PROGRAMS$\Kel Made Database
  | The readme
  |
  | $TARGETDIR$
Create Folder [header=0000B006]
  | $TARGETDIR$\data
Edit INI File [header=0000B007]
  | $TARGETDIR$
  | settings.ini
  | add
  | Main
  | User
  | $USERNAME$
Set Environment [header=0000B008]
  | KELMADEDB
  | $TARGETDIR$
)";

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

// `wine reg query` of the 32-bit view (the view of a 32-bit installer package).
std::string Registry(const std::string& key, const std::string& value = "") {
    return Output("wine reg query " + Quote(key) + (value.empty() ? "" : " /v " + Quote(value)) +
                  " /reg:32 </dev/null");
}

// reg prints its "Unable to find" to standard output too.
bool KeyExists(const std::string& key) {
    return Registry(key).find("HKEY_LOCAL_MACHINE") != std::string::npos;
}

fs::path DriveC() { return fs::path(std::getenv("WINEPREFIX")) / "drive_c"; }

int Msiexec(const std::string& arguments) {
    return std::system(("wine msiexec " + arguments + " /qn </dev/null >/dev/null 2>&1").c_str());
}

// The properties the engine records for the statements that ran: "A" TRUE or FALSE, "P" values.
std::string Properties(bool folderStatementRuns) {
    const std::pair<const char*, const char*> properties[] = {
        {"A0000B001", "TRUE"},
        {"P0000B001_1", "C:\\Kel Made Database\\"},
        {"A0000B002", "TRUE"},
        {"P0000B002_1", "C:\\Kel Made Database\\docs"},
        {"A0000B003", "TRUE"},
        {"P0000B003_3", "C:\\Kel Made Database"},
        {"A0000B004", "TRUE"},
        {"A0000B005", "TRUE"},
        {"P0000B005_1", "C:\\Kel Made Menu\\Vendor"},
        {"P0000B005_2", "C:\\Kel Made Database\\readme.txt"},
        {"P0000B005_3", ""},
        {"P0000B005_4", "C:\\Kel Made Database"},
        {"A0000B006", folderStatementRuns ? "TRUE" : "FALSE"},
        {"P0000B006_1", "C:\\Kel Made Database\\data"},
        {"A0000B007", "TRUE"},
        {"P0000B007_1", "C:\\Kel Made Database"},
        {"P0000B007_2", "Main"},
        {"P0000B007_3", "User"},
        {"P0000B007_4", "alice"},
        {"A0000B008", "TRUE"},
        {"P0000B008_1", "C:\\Kel Made Database"},
    };
    std::string line;
    for (const auto& [name, value] : properties)
        line += " " + Quote(std::string(name) + "=" + value);
    return line;
}

class MadeDatabaseTest : public WineTestBed<> {
  protected:
    void SetUp() override {
        WineTestBed<>::SetUp();
        if (HasFatalFailure()) return;
        work_ = fs::path(KEL_E2E_WORK_DIR) / "made-database";
        fs::remove_all(work_);
        fs::create_directories(work_ / "payload/docs");
        std::ofstream(work_ / "payload/readme.txt") << "read me\r\n";
        std::ofstream(work_ / "payload/tool.exe") << "not really a program";
        std::ofstream(work_ / "payload/docs/notes.txt") << "notes\r\n";
        std::ofstream(work_ / "setup.kel") << kScript;

        tools::DiskSourceFiles files;
        tools::Diagnostics diagnostics;
        auto compiled =
            tools::CompileScriptSource((work_ / "setup.kel").string(), files, diagnostics);
        ASSERT_TRUE(compiled) << diagnostics.Text();
        ScriptModel script;
        LoadScript(compiled->bytes, script);
        auto source = tools::MakeDatabaseSource(script, (work_ / "payload").string(), diagnostics);
        ASSERT_TRUE(source) << diagnostics.Text();
        std::string errors;
        ASSERT_TRUE(tools::BuildDatabase(*source, (work_ / "payload").string(),
                                         (work_ / "made.msi").string(), {}, errors))
            << errors;
        Clean();
    }
    void TearDown() override {
        if (!std::getenv("WINEPREFIX")) return;
        Clean();
    }
    // Whatever an earlier failed run left.
    void Clean() {
        Msiexec(std::string("/x ") + kProductCode);
        fs::remove_all(DriveC() / "Kel Made Database");
        fs::remove_all(DriveC() / "Kel Made Menu");
    }

    // Everything the product can put on the machine, each named for the failure message.
    std::vector<std::string> LeftOnTheMachine() {
        std::vector<std::string> left;
        for (const char* folder : {"Kel Made Database", "Kel Made Menu"}) {
            if (fs::exists(DriveC() / folder)) left.push_back(std::string("C:\\") + folder);
        }
        if (KeyExists(kProductKey)) left.push_back(kProductKey);
        if (KeyExists(std::string("HKLM\\") + tools::kSavedPropertiesKey + kProductCode)) {
            left.push_back("the saved properties");
        }
        if (Registry(kEnvironmentKey, "KELMADEDB").find("KELMADEDB") != std::string::npos) {
            left.push_back("KELMADEDB");
        }
        return left;
    }

    std::string Package() const { return Quote(WindowsPath(work_ / "made.msi")); }

    fs::path work_;
};

TEST_F(MadeDatabaseTest, InstallsWhatTheStatementsSwitchOnAndRemovesItAll) {
    ASSERT_EQ(Msiexec("/i " + Package() + Properties(false)), 0);

    const fs::path product = DriveC() / "Kel Made Database";
    EXPECT_TRUE(fs::exists(product / "readme.txt"));
    EXPECT_TRUE(fs::exists(product / "tool.exe"));
    EXPECT_TRUE(fs::exists(product / "docs/notes.txt"));
    // The link holds its target and working folder (from P0000B005_2 and _4) as text.
    const std::string link = ReadBytes(DriveC() / "Kel Made Menu/Vendor/Read me.lnk");
    EXPECT_NE(link.find("Kel Made Database\\readme.txt"), std::string::npos);
    EXPECT_NE(link.find(std::string("T\0h\0e\0 \0r\0e\0a\0d\0m\0e", 19)), std::string::npos)
        << "the description, in UTF-16";
    EXPECT_FALSE(fs::exists(product / "data")) << "A0000B006 is FALSE: its folder is not made";
    EXPECT_EQ(ReadBytes(product / "settings.ini"), "[Main]\r\nUser=alice\r\n");
    const std::string values = Registry(kProductKey);
    EXPECT_NE(values.find("InstallDir    REG_SZ    C:\\Kel Made Database"), std::string::npos)
        << values;
    EXPECT_NE(values.find("Answer    REG_DWORD    0x2a"), std::string::npos) << values;
    EXPECT_NE(Registry(kEnvironmentKey, "KELMADEDB").find("REG_SZ    C:\\Kel Made Database"),
              std::string::npos);

    // A modify that no longer reaches the INI statement takes its feature away by name.
    ASSERT_EQ(Msiexec(std::string("/i ") + kProductCode + " REMOVE=F0000B007"), 0);
    EXPECT_EQ(ReadBytes(product / "settings.ini"), "");
    EXPECT_TRUE(fs::exists(product / "readme.txt"));

    // A plain remove, without any of the properties.
    ASSERT_EQ(Msiexec(std::string("/x ") + kProductCode), 0);
    EXPECT_EQ(LeftOnTheMachine(), std::vector<std::string>{});
}

TEST_F(MadeDatabaseTest, AStatementSwitchedOnInstallsItsFolderAndTheRemoveTakesItBack) {
    ASSERT_EQ(Msiexec("/i " + Package() + Properties(true)), 0);
    EXPECT_TRUE(fs::is_directory(DriveC() / "Kel Made Database/data"));
    ASSERT_EQ(Msiexec(std::string("/x ") + kProductCode), 0);
    EXPECT_EQ(LeftOnTheMachine(), std::vector<std::string>{});
}

TEST_F(MadeDatabaseTest, WithoutTheEnablePropertiesNothingIsInstalled) {
    ASSERT_EQ(Msiexec("/i " + Package()), 0);
    EXPECT_EQ(LeftOnTheMachine(), std::vector<std::string>{});
    ASSERT_EQ(Msiexec(std::string("/x ") + kProductCode), 0);
}

}  // namespace
}  // namespace kel::e2e
