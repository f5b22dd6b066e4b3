// The predefined variables of a real setup under Wine: a script writes them to a text file with
// "Write to Text File", and the lines are compared with the values the engine defines and with
// what Wine's own registry reports (read with `wine reg query`): the registered owner, the program
// files folder, the common application data folder. Runs with and without /S and with NAME=VALUE
// assignments show that a silent run keeps assigned values against later writes while an ordinary
// run lets them change. A product installed for real (msiexec) turns a run into a maintenance run
// or an upgrade, and an instance file beside the engine into a run of the cached engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "setup_run.h"

namespace kel::e2e {
namespace {

using Statements = std::vector<std::pair<std::string, std::vector<std::string>>>;

constexpr const char* kCurrentVersionNt = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kCurrentVersion = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kShellFolders =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The product of tests/fixtures/msi/installed.wxs that these tests install (tests/fixtures).
constexpr const char* kInstalledProduct = "{7B1C2D3E-4F5A-4B6C-8D7E-9F0A1B2C3D41}";

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command and returns what it printed.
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

// A text value of the 32-bit registry view, the view a 32-bit engine reads, as Wine reports it.
std::string RegistryText(const std::string& key, const std::string& value) {
    const std::string text =
        Output("wine reg query " + Quote(key) + " /v " + Quote(value) + " /reg:32 </dev/null");
    std::istringstream lines(text);
    std::string line;
    const std::string marker = "    " + value + "    REG_SZ    ";
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(marker, 0) == 0) return line.substr(marker.size());
        if (line == "    " + value + "    REG_SZ") return "";
    }
    ADD_FAILURE() << "no value " << value << " in " << key << ":\n" << text;
    return "";
}

void SetRegistryText(const std::string& key, const std::string& value, const std::string& text) {
    Output("wine reg add " + Quote(key) + " /v " + Quote(value) + " /t REG_SZ /d " + Quote(text) +
           " /f /reg:32 </dev/null");
}

std::map<std::string, std::string> ValuesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    std::map<std::string, std::string> values;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 2;
    }
    return values;
}

// Uninstalls the product when the test ends, however it ends.
struct InstalledProduct {
    explicit InstalledProduct(const fs::path& package) {
        installed = std::system(("wine msiexec /i " + Quote(WindowsPath(package)) +
                                 " /qn </dev/null >/dev/null 2>&1")
                                    .c_str()) == 0;
    }
    ~InstalledProduct() {
        std::system((std::string("wine msiexec /x ") + kInstalledProduct +
                     " /qn </dev/null >/dev/null 2>&1")
                        .c_str());
    }
    bool installed = false;
};

// The package code of an installer database: its summary's revision number.
std::string PackageCodeOf(const fs::path& package) {
    std::istringstream lines(Output("msiinfo suminfo " + Quote(package.string())));
    std::string line;
    const std::string marker = "Revision number (UUID): ";
    while (std::getline(lines, line)) {
        if (line.rfind(marker, 0) == 0) return line.substr(marker.size(), 38);
    }
    return "";
}

class PredefinedE2E : public WineTestBed<> {
  protected:
    // A script that writes NAME=$NAME$ for every name; then, when `changed` is not empty, sets each
    // of those variables to "changed" and writes AFTER_NAME=$NAME$ for each.
    static ScriptModel Writer(const SetupRun& run, const std::vector<std::string>& names,
                              const std::vector<std::string>& changed = {}) {
        const std::string out = WindowsPath(run.work / "out.txt");
        Statements statements;
        auto write = [&](const std::string& key, const std::string& name) {
            statements.push_back(
                {"Write to Text File", {out, key + "=$" + name + "$", "FALSE", ""}});
        };
        for (const std::string& name : names) write(name, name);
        for (const std::string& name : changed)
            statements.push_back({"Set Variable", {name, "changed"}});
        for (const std::string& name : changed) write("AFTER_" + name, name);
        ScriptModel script = MakeScript(statements);
        script.uninstallInfo = {"Kel Test Publisher", "", "", "", "", "4.5.6"};
        return script;
    }
    static std::map<std::string, std::string> Written(const SetupRun& run) {
        return ValuesOf(run.work / "out.txt");
    }
    static void ExpectValues(const std::map<std::string, std::string>& values,
                             const std::map<std::string, std::string>& expected) {
        for (const auto& [name, value] : expected) {
            const auto found = values.find(name);
            EXPECT_EQ(found == values.end() ? "<missing>" : found->second, value) << name;
        }
    }
};

TEST_F(PredefinedE2E, SilentRunDefinesTheValuesAndKeepsTheAssignedOnes) {
    SetupRun run(TestName());
    // The registered owner is empty in a fresh prefix: give it values to find, then put it back.
    const std::string owner = RegistryText(kCurrentVersionNt, "RegisteredOwner");
    const std::string organization = RegistryText(kCurrentVersionNt, "RegisteredOrganization");
    SetRegistryText(kCurrentVersionNt, "RegisteredOwner", "Kel Owner");
    SetRegistryText(kCurrentVersionNt, "RegisteredOrganization", "Kel Organisation");

    const ScriptModel script = Writer(run,
                                      {"QORV_COMPRESS_INSTALLER_CACHE",
                                       "IISHOST",
                                       "WINDOWHANDLE",
                                       "WIZARD",
                                       "NEWLINE",
                                       "ABORTONERROR",
                                       "REBOOTNOW",
                                       "VERSION",
                                       "COMPANY",
                                       "TITLE",
                                       "PRODUCTCODE",
                                       "REVISIONCODE",
                                       "MAINTENANCE",
                                       "NEEDSUPGRADE",
                                       "NEWINSTANCE",
                                       "ALLUSERS",
                                       "STARTMENU",
                                       "EXEFILE",
                                       "EXEDIR",
                                       "ROOTDIR",
                                       "TEMPDIR",
                                       "SUPPORTDIR",
                                       "MSIFILE",
                                       "SILENT",
                                       "LOGGED",
                                       "CMDLINE",
                                       "SFXPATH",
                                       "SFXFILE",
                                       "GPOPATH",
                                       "USERNAME",
                                       "USERCOMPANY",
                                       "TARGETDIR",
                                       "ENGINECACHE",
                                       "UNINSTALLLINK",
                                       "DATADIR",
                                       "DATE",
                                       "ASSIGNED"},
                                      {"TARGETDIR", "DATE", "ASSIGNED"});
    run.WriteCompleteSetup(script);
    const int code = run.Run({"/S", "/m=C:\\Pkg\\Product.EXE", "/g=\\\\Srv\\Gpo\\Policy.msi",
                              "TargetDir=C:\\Assigned Target", "DATE=fixed", "assigned=given"});
    SetRegistryText(kCurrentVersionNt, "RegisteredOwner", owner);
    SetRegistryText(kCurrentVersionNt, "RegisteredOrganization", organization);
    ASSERT_EQ(code, 0);

    const std::string dist = WindowsPath(run.dist) + "\\";
    const std::string temp = WindowsPath(run.temp) + "\\";
    const std::string trace = WindowsPath(run.work / "trace.log");
    std::string loggedTrace = trace;
    for (char& c : loggedTrace) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string cache =
        RegistryText(kShellFolders, "Common AppData") + "\\" + script.revisionCode + "\\";
    ExpectValues(
        Written(run),
        {
            {"QORV_COMPRESS_INSTALLER_CACHE", "TRUE"},
            {"IISHOST", "localhost"},
            {"WINDOWHANDLE", "0"},
            {"WIZARD", "NEXT"},
            {"NEWLINE", ""},  // the line ends where the value's line break begins
            {"ABORTONERROR", "TRUE"},
            {"REBOOTNOW", "OK"},
            {"VERSION", "4.5.6"},
            {"COMPANY", "Kel Test Publisher"},
            {"TITLE", script.projectTitle},
            {"PRODUCTCODE", script.productCode},
            {"REVISIONCODE", script.revisionCode},
            {"MAINTENANCE", "FALSE"},
            {"NEEDSUPGRADE", "FALSE"},
            {"NEWINSTANCE", "FALSE"},
            {"ALLUSERS", "TRUE"},  // the Wine user is an elevated administrator
            {"STARTMENU", script.projectTitle},
            {"EXEFILE", WindowsPath(run.Exe())},
            {"EXEDIR", dist},
            {"ROOTDIR", dist},
            {"TEMPDIR", temp},
            {"SUPPORTDIR", temp + "kel1\\"},
            {"MSIFILE", temp + "kel1\\setup.msi"},
            {"SILENT", "TRUE"},
            {"LOGGED", loggedTrace},
            // Wine quotes the argument with a blank when it builds the command line.
            {"CMDLINE", "/l=" + trace +
                            " /S /m=C:\\Pkg\\Product.EXE /g=\\\\Srv\\Gpo\\Policy.msi"
                            " \"TargetDir=C:\\Assigned Target\" DATE=fixed assigned=given"},
            {"SFXPATH", "c:\\pkg\\"},
            {"SFXFILE", "product.exe"},
            {"GPOPATH", "\\\\srv\\gpo\\"},
            {"USERNAME", "Kel Owner"},
            {"USERCOMPANY", "Kel Organisation"},
            {"ENGINECACHE", cache},
            {"UNINSTALLLINK", cache + "setup.exe"},
            {"DATADIR", dist + "data\\"},
            {"TARGETDIR", "C:\\Assigned Target"},
            {"DATE", "fixed"},
            {"ASSIGNED", "given"},
            {"AFTER_TARGETDIR", "C:\\Assigned Target"},
            {"AFTER_DATE", "fixed"},
            {"AFTER_ASSIGNED", "given"},
        });
    EXPECT_TRUE(run.Boxes().empty());
}

TEST_F(PredefinedE2E, OrdinaryRunLetsLaterWritesChangeAssignedValues) {
    SetupRun run(TestName());
    const ScriptModel script =
        Writer(run, {"SILENT", "TARGETDIR", "DATE", "ASSIGNED"}, {"DATE", "ASSIGNED"});
    run.WriteCompleteSetup(script);
    ASSERT_EQ(run.Run({"DATE=fixed", "ASSIGNED=given"}), 0);
    const std::map<std::string, std::string> values = Written(run);
    const std::string programFiles = RegistryText(kCurrentVersion, "ProgramFilesDir");
    ExpectValues(values, {
                             {"SILENT", "FALSE"},
                             {"TARGETDIR", programFiles + "\\" + script.projectTitle + "\\"},
                             {"ASSIGNED", "given"},
                             {"AFTER_ASSIGNED", "changed"},
                         });
    // DATE is written again before every statement: neither the assigned nor the script's value
    // is left.
    ASSERT_TRUE(values.count("DATE") && values.count("AFTER_DATE"));
    EXPECT_NE(values.at("DATE"), "fixed");
    EXPECT_NE(values.at("AFTER_DATE"), "changed");
    EXPECT_FALSE(values.at("DATE").empty());
    EXPECT_TRUE(run.Boxes().empty());
}

// The product installed from a package: this package makes a maintenance run, another one an
// upgrade; an instance file beside the engine makes the run one of the cached engine.
TEST_F(PredefinedE2E, InstalledProductMakesAMaintenanceRunOrAnUpgrade) {
    const fs::path package = fs::path(KEL_FIXTURE_DIR) / "installed-e2e.msi";
    const std::string packageCode = PackageCodeOf(package);
    ASSERT_EQ(packageCode.size(), 38u);
    InstalledProduct product(package);
    ASSERT_TRUE(product.installed);

    struct Case {
        const char* label;
        std::string revision;
        bool instanceFile;
        const char* maintenance;
        const char* needsUpgrade;
        const char* newInstance;
        const char* title;
    } cases[] = {
        {"this package, from the media", packageCode, false, "TRUE", "FALSE", "TRUE",
         "Kel Demo Product"},
        {"this package, from its cache", packageCode, true, "TRUE", "FALSE", "FALSE",
         "Cached Title"},
        {"another package", "{0D1C2B3A-4958-4768-8796-A5B4C3D2E1F0}", false, "FALSE", "TRUE",
         "TRUE", "Kel Demo Product"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetupRun run(TestName() + std::to_string(&c - cases));
        ScriptModel script = Writer(run, {"MAINTENANCE", "NEEDSUPGRADE", "NEWINSTANCE", "TITLE",
                                          "PRODUCTCODE", "REVISIONCODE"});
        script.productCode = kInstalledProduct;
        script.revisionCode = c.revision;
        run.WriteCompleteSetup(script);
        if (c.instanceFile) {
            std::ofstream(run.dist / "instance.dat", std::ios::binary)
                << kInstalledProduct << "\r\n"
                << c.revision << "\r\nCached Title\r\n";
        }
        ASSERT_EQ(run.Run({"/S"}), 0);
        ExpectValues(Written(run), {{"MAINTENANCE", c.maintenance},
                                    {"NEEDSUPGRADE", c.needsUpgrade},
                                    {"NEWINSTANCE", c.newInstance},
                                    {"TITLE", c.title},
                                    {"PRODUCTCODE", kInstalledProduct},
                                    {"REVISIONCODE", c.revision}});
    }
}

}  // namespace
}  // namespace kel::e2e
