// The setup cache under Wine with the engine's real adapters: a product installed for real
// (msiexec), the cache written as after its install (by kel_cache_driver, which calls the same
// cache writer that "Apply Changes" calls), the uninstall entry and the cache registration read
// back with `wine reg query`, the cached engine started from the entry's ModifyPath running in
// maintenance mode with the first run's choices, and the removal taking the entries and the cache
// folder. Once per machine in the default cache location, once per user with OVERRIDECACHE.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "setup_run.h"

namespace kel::e2e {
namespace {

// The product of tests/fixtures/msi/installed.wxs built for this test (tests/fixtures).
constexpr const char* kProduct = "{8C2D3E4F-5A6B-4C7D-9E8F-0A1B2C3D4E51}";
constexpr const char* kTitle = "Kel Cached Product";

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

// A value of the 32-bit view as Wine reports it; nothing when the key or value is missing.
std::optional<std::string> RegistryValue(const std::string& key, const std::string& value) {
    const std::string query = value.empty() ? " /ve" : " /v " + Quote(value);
    std::istringstream lines(
        Output("wine reg query " + Quote(key) + query + " /reg:32 </dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (const char* type : {"REG_SZ", "REG_DWORD"}) {
            const std::string marker = std::string("    ") + type + "    ";
            const std::size_t at = line.find(marker);
            if (at != std::string::npos) return line.substr(at + marker.size());
        }
    }
    return std::nullopt;
}

std::string PackageCodeOf(const fs::path& package) {
    std::istringstream lines(Output("msiinfo suminfo " + Quote(package.string())));
    std::string line;
    const std::string marker = "Revision number (UUID): ";
    while (std::getline(lines, line)) {
        if (line.rfind(marker, 0) == 0) return line.substr(marker.size(), 38);
    }
    return "";
}

// This machine's path of a Windows path on drive C: or Z:.
fs::path HostPath(std::string windows) {
    for (char& c : windows) {
        if (c == '\\') c = '/';
    }
    if (windows.rfind("Z:", 0) == 0 || windows.rfind("z:", 0) == 0) return windows.substr(2);
    return fs::path(std::getenv("WINEPREFIX")) / "drive_c" / windows.substr(3);
}

struct InstalledProduct {
    explicit InstalledProduct(const fs::path& package) {
        installed = std::system(("wine msiexec /i " + Quote(WindowsPath(package)) +
                                 " /qn </dev/null >/dev/null 2>&1")
                                    .c_str()) == 0;
    }
    ~InstalledProduct() {
        std::system((std::string("wine msiexec /x ") + kProduct + " /qn </dev/null >/dev/null 2>&1")
                        .c_str());
    }
    bool installed = false;
};

int Driver(const SetupRun& run, const std::string& mode, const std::vector<std::string>& sets) {
    std::string command = "wine " +
                          Quote((fs::path(KEL_WIN32_OUT_DIR) / "kel_cache_driver.exe").string()) +
                          " " + Quote(WindowsPath(run.Exe())) + " " + mode;
    for (const std::string& set : sets) command += " " + Quote(set);
    return std::system((command + " </dev/null").c_str()) == 0 ? 0 : 1;
}

using SetupCacheE2E = WineTestBed<>;

TEST_F(SetupCacheE2E, TheCachedEngineRunsInMaintenanceModeUntilTheRemovalTakesItAll) {
    const fs::path package = fs::path(KEL_FIXTURE_DIR) / "cached-e2e.msi";
    const std::string packageCode = PackageCodeOf(package);
    ASSERT_EQ(packageCode.size(), 38u);
    InstalledProduct product(package);
    ASSERT_TRUE(product.installed);

    struct Case {
        const char* label;
        bool perMachine;
        bool overrideCache;
    } const cases[] = {{"per machine, default place", true, false},
                       {"per user, cache override", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetupRun run(TestName() + std::to_string(&c - cases));
        const fs::path out = run.work / "out.txt";
        ScriptModel script =
            MakeScript({{"Write to Text File",
                         {WindowsPath(out), "$MAINTENANCE$|$NEWINSTANCE$|$TARGETDIR$|$ENGINECACHE$",
                          "FALSE", ""}}});
        script.productCode = kProduct;
        script.revisionCode = packageCode;
        script.projectTitle = kTitle;
        script.uninstallInfo = {"Kel Test", "", "", "", "", "2.1.0"};
        run.WriteCompleteSetup(script);
        fs::copy_file(package, run.dist / "setup.msi", fs::copy_options::overwrite_existing);

        std::vector<std::string> sets = {
            std::string("ALLUSERS=") + (c.perMachine ? "TRUE" : "FALSE"),
            "TARGETDIR=C:\\Kel\\Chosen\\"};
        const std::string overrideBase = WindowsPath(run.work / "cache") + "\\";
        if (c.overrideCache) sets.push_back("OVERRIDECACHE=" + overrideBase);
        ASSERT_EQ(Driver(run, "install", sets), 0);

        const std::string root = c.perMachine ? "HKLM" : "HKCU";
        const std::string titleKey =
            root + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kTitle;
        const std::string identKey =
            root + "\\Software\\Hollowmere\\Tarnwick\\Ident.Cache\\" + kProduct;
        const std::optional<std::string> modifyPath = RegistryValue(titleKey, "ModifyPath");
        ASSERT_TRUE(modifyPath);
        const std::optional<std::string> cacheDir = RegistryValue(identKey, "");
        ASSERT_TRUE(cacheDir);
        EXPECT_EQ(*modifyPath, *cacheDir + "setup.exe");
        EXPECT_EQ(RegistryValue(titleKey, "UninstallString"),
                  "\"" + *modifyPath + "\" REMOVE=TRUE MODIFY=FALSE");
        EXPECT_EQ(RegistryValue(titleKey, "DisplayName"), kTitle);
        EXPECT_EQ(RegistryValue(titleKey, "VersionMajor"), "0x2");
        EXPECT_EQ(RegistryValue(titleKey, "InstallLocation"), "C:\\Kel\\Chosen\\");
        if (c.overrideCache) {
            EXPECT_EQ(*cacheDir, overrideBase + packageCode + "\\");
        } else {
            EXPECT_EQ(*cacheDir, "C:\\ProgramData\\" + packageCode + "\\");
        }
        const fs::path cache = HostPath(*cacheDir);
        for (const char* name : {"setup.exe", "setup.msi", "setup.res", "kel.lib", "setup.dat",
                                 "setup.par", "setup.lnk", "instance.dat"}) {
            EXPECT_TRUE(fs::exists(cache / name)) << name;
        }

        // The system's Modify button: the cached engine, silent here.
        SetupRun cached(TestName() + std::to_string(&c - cases) + "Cached");
        cached.dist = cache;
        fs::remove(out);
        ASSERT_EQ(cached.Run({"/S"}), 0);
        EXPECT_EQ(TextFileLines(out),
                  std::vector<std::string>{"TRUE|FALSE|C:\\Kel\\Chosen\\|" + *cacheDir});

        ASSERT_EQ(Driver(run, "remove", sets), 0);
        EXPECT_FALSE(RegistryValue(titleKey, "ModifyPath"));
        EXPECT_FALSE(RegistryValue(identKey, ""));
        EXPECT_FALSE(fs::exists(cache));
    }
}

}  // namespace
}  // namespace kel::e2e
