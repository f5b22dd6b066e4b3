// The setup cache's start of a run: where the cache lies (CacheBase's lookup order), the instance
// file, the bootstrap's variables for each installed state (first install, maintenance from the
// media or from the cache, upgrade), the default target folder, the data folder, the restore seam
// it calls, and the refresh before every statement (OVERRIDECACHE, ENGINECACHE, UNINSTALLLINK).
#include "engine/startup/setup_bootstrap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/startup/uninstall_entry.h"
#include "engine/vars/variables.h"
#include "support/fake_setup_ports.h"
#include "support/memory_file_system.h"

namespace kel::testing {
namespace {

constexpr const char* kProduct = "{6E5B3F0A-8C1D-4B7E-9A2F-3D4C5B6A7E81}";
constexpr const char* kRevision = "{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}";
// A second revision code, so that a case can tell an installed build of this revision from another
// build of the same product.
constexpr const char* kOtherRevision = "{9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D}";
// The product's cache folder is registered as the default value of this key, under either registry
// root; CacheBase reads it.
constexpr const char* kIdentKey =
    "SOFTWARE\\Hollowmere\\Tarnwick\\Ident.Cache\\{6E5B3F0A-8C1D-4B7E-9A2F-3D4C5B6A7E81}";
constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// The uninstall entry is keyed by the title; build layout 3 reads its UninstallString.
constexpr const char* kUninstallTitleKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Example Product";
constexpr const char* kExeDir = "D:\\media\\";
constexpr const char* kCommonAppData = "C:\\ProgramData";
// These two per-user folders are tried in this order when the cache is not for all users.
constexpr const char* kLocalAppData = "C:\\Users\\ann\\AppData\\Local";
constexpr const char* kRoamingAppData = "C:\\Users\\ann\\AppData\\Roaming";

// Records the calls of the restore seam.
class RecordingRestore : public SelectionRestore {
  public:
    // The calls are kept in order as a verb plus its argument, so each test can compare the whole
    // sequence at once.
    std::vector<std::string> calls;
    // Adding 42 to the size makes the value visible through MaintenanceSize after a maintenance
    // run.
    void LoadInstalledBuild(const std::string& cacheDir, std::int64_t& size) override {
        calls.push_back("installed " + cacheDir);
        size += 42;
    }
    void ResetSelections() override { calls.push_back("reset"); }
    void LoadSelections(const std::string& file) override { calls.push_back("selections " + file); }
    void MergeOlderSelections(const std::string& file) override {
        calls.push_back("older selections " + file);
    }
    void LoadPreviousPinList(const std::string& file) override {
        calls.push_back("pin list " + file);
    }
    // The patched build leaves the size untouched; only its cache folder is recorded.
    void LoadPatchedBuild(const std::string& cacheDir, std::int64_t&) override {
        calls.push_back("patched " + cacheDir);
    }
};

class SetupCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Variables() is a store shared by all tests, so it is cleared before each test and again
        // in TearDown.
        Variables().Clear();
        // Silent mode and the command-line overrides change whether a later write replaces a
        // value, so both are reset to their plain state.
        Variables().SetSilentMode(false);
        Variables().SetCommandLineOverrides({});
        globals.exePath = std::string(kExeDir) + "setup.exe";
        globals.exeDir = kExeDir;
        globals.exeBaseName = "setup";
        // DATADIR reports this folder unless build layout 2 moves it into the cache.
        globals.sourceDataDir = std::string(kExeDir) + "data\\";
        files.ForceFolders(kExeDir);
        // The shell-folder table maps each CSIDL to its path; the cases below erase entries to
        // force the fallbacks.
        system.shellFolders.folders = {{kFolderCommonAppData, kCommonAppData},
                                       {kFolderLocalAppData, kLocalAppData},
                                       {kFolderAppData, kRoamingAppData},
                                       {kFolderPersonal, "C:\\Users\\ann\\Documents\\"},
                                       {kFolderDesktopDirectory, "C:\\Users\\ann\\Desktop"}};
        // ProgramFilesDir differs between the default and the 64-bit registry view. The default
        // target folder is built below the one for the view in effect.
        system.registry.SetText(RegistryRoot::kLocalMachine, kCurrentVersion, "ProgramFilesDir",
                                "C:\\Program Files (x86)");
        // This value is the 64-bit view's copy of ProgramFilesDir.
        system.registry.SetText(RegistryRoot::kLocalMachine, kCurrentVersion, "ProgramFilesDir",
                                "C:\\Program Files", kRegistryView64);
        script.productCode = kProduct;
        script.revisionCode = kRevision;
        script.projectTitle = "Example Product";
    }
    void TearDown() override { Variables().Clear(); }

    // These values match the script set up in SetUp, so the tests can compare a bootstrap's
    // identity with it directly.
    SetupIdentity Identity() const { return {kProduct, kRevision, "Example Product"}; }
    // A new CacheLocation is built over the fake registry, shell folders and facts, so it sees
    // whatever the test changed beforehand.
    CacheLocation Location() { return {system.registry, system.shellFolders, system.facts}; }
    // The installed product records a package code; the bootstrap compares that code with the
    // revision to choose maintenance or upgrade.
    void Install(const std::string& packageCode) {
        system.installer.products[kProduct] = {kProductInstalled, packageCode};
    }
    // The same bootstrap object is run again on the current script, which lets tests check what a
    // second run keeps.
    void Bootstrap() { bootstrap.Run(script); }
    std::string Var(std::string_view name) { return GetVariable(name); }

    MemoryFileSystem files;
    FakeSystem system;
    EngineGlobals globals;
    RecordingRestore restore;
    ScriptModel script;
    // Members are initialised in declaration order, so files, system, globals and restore already
    // exist when the bootstrap is built over them.
    SetupBootstrap bootstrap{SetupPortsOf(system, files), globals, restore};
};

// --- CacheBase

TEST_F(SetupCacheTest, OverrideComesFirstAndAsksTheRegistryNothing) {
    // A registered folder exists, but the override must win before anything is read.
    system.registry.SetText(RegistryRoot::kLocalMachine, kIdentKey, "",
                            std::string("C:\\Reg\\") + kRevision + "\\");
    CacheLocation location = Location();
    // CacheBase returns the override unchanged; CacheDir adds a backslash and then the revision:
    // "E:\cache" becomes "E:\cache\" followed by the revision and a backslash.
    EXPECT_EQ(location.CacheBase(true, Identity(), "E:\\cache\\"), "E:\\cache\\");
    EXPECT_EQ(location.CacheDir(true, Identity(), "E:\\cache"),
              std::string("E:\\cache\\") + kRevision + "\\");
    // An empty read log proves the registry was never asked.
    EXPECT_TRUE(system.registry.reads.empty());
}

// A registered folder counts only when its last part equals this revision exactly. The base is
// then its parent with a trailing backslash; in every other case the lookup falls back to the
// shell folder.
TEST_F(SetupCacheTest, RegisteredCacheFolderCountsOnlyForThisRevision) {
    struct Case {
        const char* label;
        const char* machineValue;  // nullptr: no key under HKEY_LOCAL_MACHINE
        bool machineKeyOnly;       // the key exists there without a default value
        const char* userValue;     // nullptr: no key under HKEY_CURRENT_USER
        std::string base;
    } cases[] = {
        {"machine key of this revision", "C:\\Reg\\{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}\\", false,
         nullptr, "C:\\Reg\\"},
        {"no trailing backslash", "C:\\Reg\\Sub\\{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}", false,
         nullptr, "C:\\Reg\\Sub\\"},
        {"another revision", "C:\\Reg\\{9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D}\\", false, nullptr,
         "C:\\ProgramData\\"},
        // The revision names a folder case-sensitively.
        {"other letter case", "C:\\Reg\\{3c0e7b62-5d1a-4f5e-8b3a-2a9c6d4e1f07}\\", false, nullptr,
         "C:\\ProgramData\\"},
        {"user key when the machine has none", nullptr, false,
         "C:\\User\\{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}\\", "C:\\User\\"},
        {"a machine key without value hides the user key", nullptr, true,
         "C:\\User\\{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}\\", "C:\\ProgramData\\"},
        {"a bare revision has no parent", "{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}", false, nullptr,
         "C:\\ProgramData\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an empty registry so that keys from the previous case do not leak
        // in.
        system.registry = MemoryRegistry();
        if (c.machineValue)
            system.registry.SetText(RegistryRoot::kLocalMachine, kIdentKey, "", c.machineValue);
        // A machine key that exists but has no default value stops the search there, so the user
        // key is never read.
        if (c.machineKeyOnly) system.registry.AddKey(RegistryRoot::kLocalMachine, kIdentKey);
        if (c.userValue)
            system.registry.SetText(RegistryRoot::kCurrentUser, kIdentKey, "", c.userValue);
        // With all users and no override, the fallback is the common application data folder plus
        // a backslash.
        EXPECT_EQ(Location().CacheBase(true, Identity(), ""), c.base);
    }
}

// When nothing is registered, the base is chosen by whether the cache is for all users and by the
// system family.
TEST_F(SetupCacheTest, ShellFolderByUserAndSystem) {
    struct Case {
        const char* label;
        bool allUsers;
        bool ntFamily;
        std::vector<int> missing;
        std::string base;
    } cases[] = {
        {"all users", true, true, {}, "C:\\ProgramData\\"},
        {"one user", false, true, {}, "C:\\Users\\ann\\AppData\\Local\\"},
        {"no local application data",
         false,
         true,
         {kFolderLocalAppData},
         "C:\\Users\\ann\\AppData\\Roaming\\"},
        {"no application data at all",
         false,
         true,
         {kFolderLocalAppData, kFolderAppData},
         "C:\\Users\\ann\\Application Data\\"},
        {"no common application data",
         true,
         true,
         {kFolderCommonAppData},
         "C:\\Users\\ann\\Application Data\\"},
        {"9x family", true, false, {}, "C:\\Program Files\\Common Files\\"},
    };
    // Only the 9x case reads CommonFilesDir; it is used there even for all users.
    system.registry.SetText(RegistryRoot::kLocalMachine, kCurrentVersion, "CommonFilesDir",
                            "C:\\Program Files\\Common Files");
    // The full table is copied so that each case can erase folders and start again from the
    // complete set.
    const auto all = system.shellFolders.folders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        system.shellFolders.folders = all;
        for (int csidl : c.missing) system.shellFolders.folders.erase(csidl);
        system.facts.ntFamily = c.ntFamily;
        // A missing common folder for all users does not fall back to the per-user local folder;
        // it goes to "Application Data" in the profile.
        EXPECT_EQ(Location().CacheBase(c.allUsers, Identity(), ""), c.base);
    }
}

// --- the instance file

TEST(InstanceDataTest, OnlyACompleteFileIsUsed) {
    // An instance file is three CRLF lines: product code, revision code and title. The codes must
    // be braced GUIDs, and the title must be non-empty with no backslash. Extra lines are ignored
    // and the last line break is optional.
    const std::string product = kProduct;
    const std::string revision = kRevision;
    struct Case {
        const char* label;
        std::string text;
        bool used;
    } cases[] = {
        {"three lines", product + "\r\n" + revision + "\r\nStored Title\r\n", true},
        {"no break after the title", product + "\r\n" + revision + "\r\nStored Title", true},
        {"more lines", product + "\r\n" + revision + "\r\nStored Title\r\nextra\r\n", true},
        {"empty", "", false},
        {"codes only", product + "\r\n" + revision + "\r\n", false},
        {"empty title", product + "\r\n" + revision + "\r\n\r\n", false},
        {"title with a key separator", product + "\r\n" + revision + "\r\n..\\Other\r\n", false},
        {"revision no GUID", product + "\r\n..\\..\\Windows\r\nStored Title\r\n", false},
        {"product without braces", product.substr(1, 36) + "\r\n" + revision + "\r\nT\r\n", false},
        {"binary", std::string("\0\xff\x01\r\n\0\0\r\n\x7f", 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A rejected file gives no value at all, never a partial identity.
        const std::optional<SetupIdentity> identity = ParseInstanceData(c.text);
        EXPECT_EQ(identity.has_value(), c.used);
        if (identity) {
            EXPECT_EQ(*identity, (SetupIdentity{product, revision, "Stored Title"}));
        }
    }
}

// The script's codes and title differ here, so matching the fixture's identity proves that the
// file beside the engine replaced all three, including the revision the cache folder is named
// after.
TEST_F(SetupCacheTest, InstanceFileReplacesTheScriptsCodesAndTitle) {
    script.productCode = "{00000000-0000-4000-8000-000000000001}";
    script.revisionCode = "{00000000-0000-4000-8000-000000000002}";
    script.projectTitle = "Script Title";
    files.AddFile(std::string(kExeDir) + "instance.dat",
                  std::string(kProduct) + "\r\n" + kRevision + "\r\nExample Product\r\n");
    Bootstrap();
    EXPECT_EQ(bootstrap.Identity(), Identity());
    EXPECT_EQ(Var("PRODUCTCODE"), kProduct);
    EXPECT_EQ(Var("REVISIONCODE"), kRevision);
    EXPECT_EQ(Var("STARTMENU"), "Example Product");
    EXPECT_EQ(Var("ENGINECACHE"), std::string("C:\\ProgramData\\") + kRevision + "\\");
}

// A file holding only the product code is rejected, so the script's values stand and TARGETDIR is
// built from its title.
TEST_F(SetupCacheTest, DamagedInstanceFileKeepsTheScriptsCodesAndTitle) {
    files.AddFile(std::string(kExeDir) + "instance.dat", std::string(kProduct) + "\r\n");
    Bootstrap();
    EXPECT_EQ(bootstrap.Identity(), Identity());
    EXPECT_EQ(Var("REVISIONCODE"), kRevision);
    EXPECT_EQ(Var("TARGETDIR"), "C:\\Program Files (x86)\\Example Product\\");
}

// --- the bootstrap's variables

// The installed states of a product and what the run makes of them.
TEST_F(SetupCacheTest, StateOfTheProductDecidesTheRun) {
    struct Case {
        const char* label;
        std::optional<std::string> installedPackage;  // nothing: not installed
        bool instanceFile;
        const char* maintenance;
        const char* needsUpgrade;
        const char* newInstance;
    } cases[] = {
        {"not installed", std::nullopt, false, "FALSE", "FALSE", "FALSE"},
        {"this build, from the media", std::string(kRevision), false, "TRUE", "FALSE", "TRUE"},
        // Package codes compare ignoring case.
        {"this build in lower case", LowerCase(kRevision), false, "TRUE", "FALSE", "TRUE"},
        {"this build, from its cache", std::string(kRevision), true, "TRUE", "FALSE", "FALSE"},
        {"another build, from the media", std::string(kOtherRevision), false, "FALSE", "TRUE",
         "TRUE"},
        {"another build, from a cache", std::string(kOtherRevision), true, "FALSE", "TRUE",
         "FALSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One bootstrap object runs all cases, so the installed products and the instance file are
        // reset first.
        system.installer.products.clear();
        if (c.installedPackage) Install(*c.installedPackage);
        files.RemoveFile(std::string(kExeDir) + "instance.dat");
        if (c.instanceFile) {
            files.AddFile(std::string(kExeDir) + "instance.dat",
                          std::string(kProduct) + "\r\n" + kRevision + "\r\nExample Product\r\n");
        }
        Bootstrap();
        EXPECT_EQ(Var("MAINTENANCE"), c.maintenance);
        EXPECT_EQ(Var("NEEDSUPGRADE"), c.needsUpgrade);
        EXPECT_EQ(Var("NEWINSTANCE"), c.newInstance);
    }
}

// The product is recorded as installed, but an unavailable installer makes every state FALSE
// rather than an upgrade.
TEST_F(SetupCacheTest, InstallerFailuresCountAsNotInstalled) {
    Install(kOtherRevision);
    system.installer.available = false;
    Bootstrap();
    EXPECT_EQ(Var("MAINTENANCE"), "FALSE");
    EXPECT_EQ(Var("NEEDSUPGRADE"), "FALSE");
    EXPECT_EQ(Var("NEWINSTANCE"), "FALSE");
}

TEST_F(SetupCacheTest, FirstInstallSetsTheFoldersAndTheCacheVariables) {
    // An empty TARGETDIR written before the bootstrap still receives the default folder.
    SetVariable("TARGETDIR", "", "Pre-Initialization");
    Bootstrap();
    const std::string cache = std::string("C:\\ProgramData\\") + kRevision + "\\";
    EXPECT_EQ(Var("PRODUCTCODE"), kProduct);
    EXPECT_EQ(Var("REVISIONCODE"), kRevision);
    EXPECT_EQ(Var("ENGINECACHE"), cache);
    // UNINSTALLLINK is the cache folder plus the engine's base name and ".exe".
    EXPECT_EQ(Var("UNINSTALLLINK"), cache + "setup.exe");
    EXPECT_EQ(Var("DATADIR"), "D:\\media\\data\\");
    EXPECT_EQ(Var("TARGETDIR"), "C:\\Program Files (x86)\\Example Product\\");
    EXPECT_EQ(Var("STARTMENU"), "Example Product");
    EXPECT_EQ(Var("ALLUSERS"), "TRUE");
    // On a first install only the selections are reset; no build is loaded.
    EXPECT_EQ(restore.calls, (std::vector<std::string>{"reset"}));
}

// Administrators install below the program files folder of the current registry view; users
// without that right below their own profile.
TEST_F(SetupCacheTest, DefaultTargetFolder) {
    struct Case {
        const char* label;
        bool administrator;
        bool ntFamily;
        const char* platformMode;  // of the registry view in effect
        const char* target;
        const char* allUsers;
        const char* engineCache;
    } cases[] = {
        {"administrator", true, true, "Win32", "C:\\Program Files (x86)\\Example Product\\", "TRUE",
         "C:\\ProgramData\\"},
        {"administrator in the 64-bit view", true, true, "x64",
         "C:\\Program Files\\Example Product\\", "TRUE", "C:\\ProgramData\\"},
        {"user", false, true, "Win32", "C:\\Users\\ann\\Example Product\\", "FALSE",
         "C:\\Users\\ann\\AppData\\Local\\"},
        {"9x family", true, false, "Win32", "C:\\Program Files (x86)\\Example Product\\", "FALSE",
         "C:\\Program Files\\Common Files\\"},
    };
    system.registry.SetText(RegistryRoot::kLocalMachine, kCurrentVersion, "CommonFilesDir",
                            "C:\\Program Files\\Common Files");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        system.facts.administrator = c.administrator;
        system.facts.ntFamily = c.ntFamily;
        // The process runs under WOW64, so selecting "x64" switches to the 64-bit view and its
        // ProgramFilesDir.
        system.wow64.underWow64 = true;
        system.views.SelectRegistryView(c.platformMode);
        Bootstrap();
        // On the 9x family ALLUSERS is FALSE even for an administrator, yet the cache lies in
        // CommonFilesDir.
        EXPECT_EQ(bootstrap.DefaultTargetDir(), c.target);
        EXPECT_EQ(Var("TARGETDIR"), c.target);
        EXPECT_EQ(Var("ALLUSERS"), c.allUsers);
        EXPECT_EQ(Var("ENGINECACHE"), std::string(c.engineCache) + kRevision + "\\");
    }
}

// A maintenance run keeps the TARGETDIR already set. It loads the installed build from this
// revision's cache without resetting first, and the 42 added by the restore becomes
// MaintenanceSize.
TEST_F(SetupCacheTest, MaintenanceRunKeepsTheTargetAndLoadsTheInstalledBuild) {
    Install(kRevision);
    SetVariable("TARGETDIR", "C:\\Saved\\", "Test");
    Bootstrap();
    EXPECT_EQ(Var("TARGETDIR"), "C:\\Saved\\");
    EXPECT_EQ(bootstrap.MaintenanceSize(), 42);
    EXPECT_EQ(restore.calls, (std::vector<std::string>{std::string("installed C:\\ProgramData\\") +
                                                       kRevision + "\\"}));
}

// The selection file is the engine's base name plus ".dat" in this revision's cache folder; it is
// loaded after the reset.
TEST_F(SetupCacheTest, FirstInstallLoadsTheSelectionsOfAnEarlierRunOfThisBuild) {
    const std::string selections = std::string("C:\\ProgramData\\") + kRevision + "\\setup.dat";
    files.AddFile(selections, "saved");
    Bootstrap();
    EXPECT_EQ(restore.calls, (std::vector<std::string>{"reset", "selections " + selections}));
}

// The older revision is registered and installed, so this is an upgrade. Its selections are merged
// only when the compiler variables hold the pair LOADOLDDATA, TRUE.
TEST_F(SetupCacheTest, UpgradeKeepsTheOldSelectionsOnlyWhenTheScriptAsks) {
    const std::string older = std::string("C:\\ProgramData\\") + kOtherRevision + "\\";
    system.registry.SetText(RegistryRoot::kLocalMachine, kIdentKey, "", older);
    files.AddFile(older + "setup.dat", "saved");
    // instance.dat is never a selection candidate, so setup.dat is the only one.
    files.AddFile(older + "instance.dat", "codes");
    Install(kOtherRevision);
    Bootstrap();
    EXPECT_EQ(restore.calls, (std::vector<std::string>{"reset"}));
    script.compilerVariables.Add("LOADOLDDATA");
    script.compilerVariables.Add("TRUE");
    restore.calls.clear();
    Bootstrap();
    EXPECT_EQ(restore.calls,
              (std::vector<std::string>{"reset", "older selections " + older + "setup.dat"}));
}

// Of several ".dat" files the first whose build lies complete beside it counts, with its ".lnk";
// the pin list is loaded in every run, the selections only for an upgrade that asks for them.
TEST(OlderBuildDataTest, CandidateInTheRegisteredCacheFolder) {
    const std::string folder = "C:\\Cache\\old\\";
    struct Case {
        const char* label;
        std::vector<std::string> files;
        std::string selectionFile;
        std::string pinListFile;
    } cases[] = {
        {"none", {"instance.dat", "setup.exe"}, "", ""},
        {"the only one, whatever lies beside it",
         {"old.dat", "old.lnk", "instance.dat"},
         "old.dat",
         ""},
        {"the first complete of several",
         {"a.dat", "a.exe", "a.res", "a.msi", "b.dat", "b.exe", "b.res", "b.msi", "b.par", "b.lnk",
          "c.dat", "c.exe", "c.res", "c.msi", "c.par"},
         "b.dat",
         "b.lnk"},
        {"complete without a pin list",
         {"a.dat", "b.dat", "b.exe", "b.res", "b.msi", "b.par"},
         "b.dat",
         ""},
        {"several, none complete", {"a.dat", "a.exe", "b.dat", "b.par"}, "", ""},
        {"other extensions and folders do not count",
         {"a.data", "b.dat.bak", "c.dat\\inner.txt", "d.DAT"},
         "d.dat",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem files;
        files.ForceFolders(folder);
        for (const std::string& name : c.files) {
            // For a name with a backslash, its first part is made a folder, so "c.dat" is a
            // directory and not a candidate.
            if (name.find('\\') != std::string::npos) {
                files.ForceFolders(folder + name.substr(0, name.find('\\')));
            }
            files.AddFile(folder + name, "x");
        }
        // The folder is passed without a trailing backslash; the results join it to the file name
        // with one.
        const OlderBuildData data = FindOlderBuildData(files, "C:\\Cache\\old");
        EXPECT_EQ(data.selectionFile, c.selectionFile.empty() ? "" : folder + c.selectionFile);
        EXPECT_EQ(data.pinListFile, c.pinListFile.empty() ? "" : folder + c.pinListFile);
    }
    // A folder that does not exist yields empty results.
    MemoryFileSystem empty;
    EXPECT_EQ(FindOlderBuildData(empty, "C:\\Missing").selectionFile, "");
}

// Registered under the current user, the older build's pin list is loaded although the product is
// not installed and LOADOLDDATA is absent; "other.dat" is incomplete, so "old" counts.
TEST_F(SetupCacheTest, PinListOfAnOlderBuildIsLoadedInEveryRun) {
    const std::string older = std::string("C:\\ProgramData\\") + kOtherRevision + "\\";
    system.registry.SetText(RegistryRoot::kCurrentUser, kIdentKey, "", older);
    for (const char* name :
         {"old.dat", "old.exe", "old.res", "old.msi", "old.par", "old.lnk", "other.dat"}) {
        files.AddFile(older + name, "x");
    }
    Bootstrap();
    ASSERT_EQ(restore.calls.size(), 2u);
    EXPECT_EQ(restore.calls[0], "reset");
    // The returned path is compared ignoring case, since the letter case of the file name the fake
    // reports may differ.
    EXPECT_TRUE(EqualsIgnoreCase(restore.calls[1], "pin list " + older + "old.lnk"));
}

// Build layout 2 moves DATADIR and the global data folder into the cache folder, and remembers the
// media folder once.
TEST_F(SetupCacheTest, BuildLayoutTwoMovesTheDataFolderIntoTheCache) {
    script.buildLayout = 2;
    Bootstrap();
    const std::string cache = std::string("C:\\ProgramData\\") + kRevision + "\\";
    EXPECT_EQ(Var("DATADIR"), cache);
    EXPECT_EQ(globals.sourceDataDir, cache);
    EXPECT_EQ(bootstrap.OriginalDataDir(), "D:\\media\\data\\");
    // A second bootstrap keeps the folder that was there first.
    SetVariable("OVERRIDECACHE", "E:\\cache\\", "Test");
    // After this second run with an override, DATADIR follows the new cache, yet the remembered
    // original stays the first one.
    Bootstrap();
    EXPECT_EQ(Var("DATADIR"), std::string("E:\\cache\\") + kRevision + "\\");
    EXPECT_EQ(bootstrap.OriginalDataDir(), "D:\\media\\data\\");
}

// --- before every statement

TEST_F(SetupCacheTest, EngineCacheFollowsAllUsersAndEndsWithABackslash) {
    Bootstrap();
    SetVariable("ALLUSERS", "FALSE", "Test");
    bootstrap.RecomputeCacheVariables(script);
    const std::string cache = std::string("C:\\Users\\ann\\AppData\\Local\\") + kRevision + "\\";
    EXPECT_EQ(Var("ENGINECACHE"), cache);
    EXPECT_EQ(Var("UNINSTALLLINK"), cache + "setup.exe");
    SetVariable("ALLUSERS", "-1", "Test");
    bootstrap.RecomputeCacheVariables(script);
    EXPECT_EQ(Var("ENGINECACHE"), std::string("C:\\ProgramData\\") + kRevision + "\\");
}

// Build layout 3 takes UNINSTALLLINK from the uninstall entry under the machine root when ALLUSERS
// is TRUE, and under the user root when it is FALSE. The arguments and quotes are cut off, and
// ENGINECACHE is the link's folder.
TEST_F(SetupCacheTest, BuildLayoutThreeTakesTheCacheFromTheUninstallEntry) {
    script.buildLayout = 3;
    Bootstrap();
    SetVariable("TITLE", "Example Product", "Test");
    system.registry.SetText(RegistryRoot::kLocalMachine, kUninstallTitleKey, "UninstallString",
                            "\"C:\\Cache\\{OLD}\\setup.exe\" REMOVE=TRUE MODIFY=FALSE");
    system.registry.SetText(RegistryRoot::kCurrentUser, kUninstallTitleKey, "UninstallString",
                            "C:\\UserCache\\{OLD}\\setup.exe");
    struct Case {
        const char* allUsers;
        const char* link;
        const char* cache;
    } cases[] = {
        {"TRUE", "C:\\Cache\\{OLD}\\setup.exe", "C:\\Cache\\{OLD}\\"},
        {"FALSE", "C:\\UserCache\\{OLD}\\setup.exe", "C:\\UserCache\\{OLD}\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allUsers);
        SetVariable("ALLUSERS", c.allUsers, "Test");
        bootstrap.RecomputeCacheVariables(script);
        EXPECT_EQ(Var("UNINSTALLLINK"), c.link);
        EXPECT_EQ(Var("ENGINECACHE"), c.cache);
    }
    // With no uninstall entry for the title, both variables become empty instead of falling back
    // to a computed cache.
    SetVariable("TITLE", "Not Installed", "Test");
    bootstrap.RecomputeCacheVariables(script);
    EXPECT_EQ(Var("UNINSTALLLINK"), "");
    EXPECT_EQ(Var("ENGINECACHE"), "");
}

// The values are computed once and kept while nothing they follow changes: repeated refreshes ask
// the registry nothing, and a statement's own write to ENGINECACHE or UNINSTALLLINK is replaced.
TEST_F(SetupCacheTest, CacheVariablesAskTheSystemOnlyOnce) {
    Bootstrap();
    SetVariable("ALLUSERS", "FALSE", "Test");
    bootstrap.RecomputeCacheVariables(script);
    // The read count is taken after the first recompute; the 100 later refreshes must not add to
    // it.
    const std::size_t reads = system.registry.reads.size();
    // Writes from a statement are overwritten by the next refresh with the kept values.
    SetVariable("ENGINECACHE", "changed", "Set Variable Action");
    SetVariable("UNINSTALLLINK", "changed", "Set Variable Action");
    for (int i = 0; i < 100; ++i) bootstrap.RecomputeCacheVariables(script);
    EXPECT_EQ(system.registry.reads.size(), reads);
    const std::string cache = std::string(kLocalAppData) + "\\" + kRevision + "\\";
    EXPECT_EQ(Var("ENGINECACHE"), cache);
    EXPECT_EQ(Var("UNINSTALLLINK"), cache + "setup.exe");
}

// Each thing the cache location follows, changed between two refreshes, shows in the next one.
TEST_F(SetupCacheTest, CacheVariablesFollowEveryChangeOfTheirBasis) {
    const std::string registered = std::string("C:\\Reg\\") + kRevision + "\\";
    struct Case {
        const char* label;
        std::function<void(SetupBootstrap&)> change;
        std::string engineCache;
    } cases[] = {
        {"ALLUSERS", [](SetupBootstrap&) { SetVariable("ALLUSERS", "TRUE", "Test"); },
         std::string(kCommonAppData) + "\\" + kRevision + "\\"},
        {"OVERRIDECACHE", [](SetupBootstrap&) { SetVariable("OVERRIDECACHE", "E:\\o", "Test"); },
         std::string("E:\\o\\") + kRevision + "\\"},
        {"engine's write of the cache key",
         [&](SetupBootstrap& bootstrap) {
             // A registry write alone is not noticed, because the values are kept.
             // CacheLocationChanged makes the next refresh look again.
             system.registry.SetText(RegistryRoot::kLocalMachine, kIdentKey, "", registered);
             bootstrap.CacheLocationChanged();
         },
         std::string("C:\\Reg\\") + kRevision + "\\"},
        {"bootstrap again (Transform Instance)",
         [&](SetupBootstrap& bootstrap) {
             // The new instance file names another revision, so rerunning the bootstrap moves the
             // cache to that revision's folder.
             files.AddFile(
                 std::string(kExeDir) + "instance.dat",
                 std::string(kProduct) + "\r\n" + kOtherRevision + "\r\nExample Product\r\n");
             bootstrap.Run(script);
             // The bootstrap sets ALLUSERS again, so it is put back to FALSE to keep the per-user
             // base.
             SetVariable("ALLUSERS", "FALSE", "Test");
         },
         std::string(kLocalAppData) + "\\" + kOtherRevision + "\\"},
        {"patch run",
         [&](SetupBootstrap& bootstrap) {
             system.registry.SetText(RegistryRoot::kLocalMachine, kIdentKey, "", registered);
             // LoadPatchedBuild needs a patch file beside the database, and loading it also makes
             // the next refresh read the registry again.
             files.AddFile(std::string("C:\\Temp\\kel1\\setup") + std::string(kPatchExtension), "");
             bootstrap.LoadPatchedBuild("C:\\Temp\\kel1\\setup.msi");
         },
         std::string("C:\\Reg\\") + kRevision + "\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets an empty store, registry and a new bootstrap, so no kept value from an
        // earlier case hides the change.
        Variables().Clear();
        files.RemoveFile(std::string(kExeDir) + "instance.dat");
        system.registry = MemoryRegistry();
        SetupBootstrap fresh{SetupPortsOf(system, files), globals, restore};
        fresh.Run(script);
        SetVariable("ALLUSERS", "FALSE", "Test");
        fresh.RecomputeCacheVariables(script);
        // The baseline before the change is the per-user local folder for this revision.
        EXPECT_EQ(Var("ENGINECACHE"), std::string(kLocalAppData) + "\\" + kRevision + "\\");
        c.change(fresh);
        fresh.RecomputeCacheVariables(script);
        EXPECT_EQ(Var("ENGINECACHE"), c.engineCache);
        EXPECT_EQ(Var("UNINSTALLLINK"), c.engineCache + "setup.exe");
    }
}

// Build layout 3: TITLE and the engine's own write of the uninstall entry.
TEST_F(SetupCacheTest, UninstallEntryValuesFollowTitleAndTheEnginesWrite) {
    script.buildLayout = 3;
    Bootstrap();
    SetVariable("ALLUSERS", "TRUE", "Test");
    SetVariable("TITLE", "Example Product", "Test");
    bootstrap.RecomputeCacheVariables(script);
    // No uninstall entry exists yet, so the link is empty.
    EXPECT_EQ(Var("UNINSTALLLINK"), "");
    system.registry.SetText(RegistryRoot::kLocalMachine, kUninstallTitleKey, "UninstallString",
                            "\"C:\\Cache\\{NEW}\\setup.exe\" REMOVE=TRUE MODIFY=FALSE");
    // The entry written after the last refresh is seen only once CacheLocationChanged has been
    // called.
    bootstrap.CacheLocationChanged();
    bootstrap.RecomputeCacheVariables(script);
    EXPECT_EQ(Var("UNINSTALLLINK"), "C:\\Cache\\{NEW}\\setup.exe");
    EXPECT_EQ(Var("ENGINECACHE"), "C:\\Cache\\{NEW}\\");
    SetVariable("TITLE", "Not Installed", "Test");
    bootstrap.RecomputeCacheVariables(script);
    EXPECT_EQ(Var("UNINSTALLLINK"), "");
    EXPECT_EQ(Var("ENGINECACHE"), "");
}

// A quoted command gives the text inside the quotes, an unclosed quote gives the rest of the text,
// and an unquoted command with no arguments is returned whole.
TEST(UninstallEntryTest, EnginePathOfTheCommand) {
    struct Case {
        const char* command;
        const char* path;
    } cases[] = {
        {"\"C:\\c\\setup.exe\" REMOVE=TRUE MODIFY=FALSE", "C:\\c\\setup.exe"},
        {"C:\\c\\setup.exe", "C:\\c\\setup.exe"},
        {"\"C:\\c\\setup.exe", "C:\\c\\setup.exe"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EnginePathOfUninstallCommand(c.command), c.path);
}

TEST_F(SetupCacheTest, OverrideCacheIsTriedCreatedAndLeftAsItWas) {
    files.ForceFolders("E:\\");
    Bootstrap();
    SetVariable("OVERRIDECACHE", "E:\\new\\cache", "Set Variable Action");
    // ApplyOverrideCache adds the trailing backslash. It creates the folder to prove it can be
    // written, reruns the bootstrap with the new base, then removes the folders it made.
    bootstrap.ApplyOverrideCache(script);
    EXPECT_EQ(Var("OVERRIDECACHE"), "E:\\new\\cache\\");
    // The bootstrap ran again with the new base ...
    EXPECT_EQ(Var("ENGINECACHE"), std::string("E:\\new\\cache\\") + kRevision + "\\");
    // Two resets, one from each bootstrap run, show that the rerun happened.
    EXPECT_EQ(restore.calls.size(), 2u);
    // ... and the folders made for the test are gone again.
    EXPECT_FALSE(files.FolderExists("E:\\new"));
    // The same value again changes nothing.
    bootstrap.ApplyOverrideCache(script);
    // The unchanged value triggers no further bootstrap.
    EXPECT_EQ(restore.calls.size(), 2u);
    bootstrap.RecomputeCacheVariables(script);
    EXPECT_EQ(Var("ENGINECACHE"), std::string("E:\\new\\cache\\") + kRevision + "\\");
}

// Only folders that the attempt itself created are removed; "E:\kept" existed before and stays.
TEST_F(SetupCacheTest, OverrideCacheFolderThatHoldsFilesStays) {
    files.AddFile("E:\\kept\\file.txt", "x");
    Bootstrap();
    SetVariable("OVERRIDECACHE", "E:\\kept\\cache\\", "Test");
    bootstrap.ApplyOverrideCache(script);
    EXPECT_TRUE(files.FolderExists("E:\\kept"));
    EXPECT_FALSE(files.FolderExists("E:\\kept\\cache"));
}

TEST_F(SetupCacheTest, OverrideCacheThatCannotBeCreatedIsEmptied) {
    files.ForceFolders("E:\\locked");
    // The fake's read-only set is keyed in lower case.
    files.readOnlyFolders.insert("e:\\locked");
    Bootstrap();
    SetVariable("OVERRIDECACHE", "E:\\locked\\cache", "Test");
    bootstrap.ApplyOverrideCache(script);
    // When creation fails, OVERRIDECACHE is emptied, the cache falls back to the common folder,
    // and no second bootstrap runs.
    EXPECT_EQ(Var("OVERRIDECACHE"), "");
    bootstrap.RecomputeCacheVariables(script);
    EXPECT_EQ(Var("ENGINECACHE"), std::string("C:\\ProgramData\\") + kRevision + "\\");
    EXPECT_EQ(restore.calls.size(), 1u);
}

// In a silent run the command-line value survives the emptying: it is neither tried again before
// every statement nor used as the cache base.
TEST_F(SetupCacheTest, CommandLineOverrideThatCannotBeCreatedIsSetAside) {
    files.ForceFolders("E:\\locked");
    files.readOnlyFolders.insert("e:\\locked");
    Variables().SetCommandLineOverrides({"OVERRIDECACHE", "E:\\locked\\cache"});
    Variables().SetSilentMode(true);
    SetVariable("OVERRIDECACHE", "E:\\locked\\cache", "Inject Override Command Line");
    Bootstrap();
    bootstrap.ApplyOverrideCache(script);
    EXPECT_EQ(Var("OVERRIDECACHE"), "E:\\locked\\cache");
    files.readOnlyFolders.clear();
    bootstrap.ApplyOverrideCache(script);
    EXPECT_FALSE(files.FolderExists("E:\\locked\\cache"));
    bootstrap.RecomputeCacheVariables(script);
    EXPECT_EQ(Var("ENGINECACHE"), std::string("C:\\ProgramData\\") + kRevision + "\\");
}

// LoadPatchedBuild looks for the patch file beside the given database. It finds the installed
// engine through the title's uninstall entry and loads from that engine's folder.
TEST_F(SetupCacheTest, PatchRunLoadsTheInstalledBuildNamedByTheUninstallEntry) {
    const std::string database = "C:\\Temp\\kel1\\setup.msi";
    SetVariable("TITLE", "Example Product", "Test");
    system.registry.SetText(RegistryRoot::kCurrentUser, kUninstallTitleKey, "UninstallString",
                            "\"C:\\Cache\\{OLD}\\setup.exe\" REMOVE=TRUE MODIFY=FALSE");
    bootstrap.LoadPatchedBuild(database);
    EXPECT_TRUE(restore.calls.empty());  // no patch beside the database

    files.AddFile("C:\\Temp\\kel1\\setup.msp", "patch");
    bootstrap.LoadPatchedBuild(database);
    EXPECT_EQ(restore.calls, (std::vector<std::string>{"patched C:\\Cache\\{OLD}\\"}));
    // The installed revision folder is the last part of the engine's folder, with no backslashes.
    EXPECT_EQ(bootstrap.InstalledRevisionFolder(), "{OLD}");
}

// CreateFolderTree ignores a trailing backslash and returns the folders it made, outermost first.
// A share root counts as existing, and the existing "C:\have" is not reported.
TEST(CreateFolderTreeTest, CreatesWhatIsMissingOutermostFirst) {
    struct Case {
        const char* label;
        const char* folder;
        std::vector<std::string> created;
    } cases[] = {
        {"two missing", "C:\\have\\a\\b\\", {"C:\\have\\a", "C:\\have\\a\\b"}},
        {"exists", "C:\\have", {}},
        {"network share", "\\\\srv\\share\\x", {"\\\\srv\\share\\x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem files;
        files.ForceFolders("C:\\have");
        files.ForceFolders("\\\\srv\\share");
        const auto created = CreateFolderTree(files, c.folder);
        ASSERT_TRUE(created);
        EXPECT_EQ(*created, c.created);
    }
    MemoryFileSystem files;
    files.ForceFolders("C:\\have");
    files.readOnlyFolders.insert("c:\\have\\a");
    // A failure gives no value, and the folder made before it ("C:\have\a") is removed again.
    EXPECT_FALSE(CreateFolderTree(files, "C:\\have\\a\\b\\c"));
    EXPECT_FALSE(files.FolderExists("C:\\have\\a"));
}

}  // namespace
}  // namespace kel::testing
