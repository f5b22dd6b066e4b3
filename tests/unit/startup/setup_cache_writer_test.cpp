// The setup cache's writing side over memory doubles: what an install leaves in the cache folder
// and the registry (per machine and per user), what an advertisement and a removal change, the
// write-back at the end of a run, and the faults it must not have: a version text checked before
// anything is written, no copy of a file onto itself, no uninstall entry for an incomplete cache,
// no deletion of a folder that is not a cache folder.
#include "engine/startup/setup_cache_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/path_text.h"
#include "engine/platform/code_page.h"
#include "engine/script/script_error.h"
#include "engine/startup/cache_folder.h"
#include "engine/startup/uninstall_registration.h"
#include "engine/vars/variables.h"
#include "support/fake_setup_ports.h"
#include "support/memory_file_system.h"

namespace kel::testing {
namespace {

// Exercises SetupCacheWriter against in-memory doubles for files, registry, maintenance and
// selection saving. Each test gets a fixture whose bootstrap and writer share those doubles. It
// calls WriteCacheAfterApply through Apply, or calls WriteBackAfterRun, then inspects the folders,
// the file contents, the registry values and the recorded save calls. The constants give the
// product and revision codes, the media folder, the machine and user cache folders named by the
// revision code, and the registry keys the writer fills. The removal fixture starts every test
// from a completed install.
constexpr const char* kProduct = "{6E5B3F0A-8C1D-4B7E-9A2F-3D4C5B6A7E81}";
constexpr const char* kRevision = "{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}";
constexpr const char* kMedia = "D:\\media\\";
// The cache folders are the common and local app data folders mapped in SetUp, joined with
// kRevision, so changing kRevision means changing both cache constants too.
constexpr const char* kMachineCache = "C:\\ProgramData\\{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}\\";
constexpr const char* kUserCache =
    "C:\\Users\\ann\\AppData\\Local\\{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}\\";
// One uninstall key is named by the project title and one by the product code; the install test
// expects the full entry under the title key and only an UninstallString under the product-code
// key.
constexpr const char* kTitleKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Example Product";
constexpr const char* kProductKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{6E5B3F0A-8C1D-4B7E-9A2F-3D4C5B6A7E81}";
// The default value of this key holds the cache folder path, so a later run can find the cache
// from the product code.
constexpr const char* kIdentKey =
    "SOFTWARE\\Hollowmere\\Tarnwick\\Ident.Cache\\{6E5B3F0A-8C1D-4B7E-9A2F-3D4C5B6A7E81}";

// Windows refuses to copy a file onto itself; so does this double, and it counts the attempts. It
// also records the files written in place rather than replaced whole.
class StrictFileSystem : public MemoryFileSystem {
  public:
    // Counts CopyTo calls whose source and target have the same key; such a copy is refused and
    // nothing is copied.
    int selfCopies = 0;
    // Holds the file names of non-empty writes made directly through WriteFile, not from inside
    // CopyTo or ReplaceFileContent; the install test expects this list to stay empty.
    std::vector<std::string> writtenInPlace;

    bool CopyTo(const std::string& from, const std::string& to) override {
        // Comparing the double's keys rather than the raw text makes two spellings that map to one
        // key count as the same file.
        if (Key(from) == Key(to)) {
            ++selfCopies;
            return false;
        }
        // The flag is raised around the base copy, so that any WriteFile made by that copy is not
        // taken for an in-place write.
        copying_ = true;
        const bool copied = MemoryFileSystem::CopyTo(from, to);
        copying_ = false;
        return copied;
    }
    bool ReplaceFileContent(const std::string& path, std::string_view data) override {
        replacing_ = true;
        const bool replaced = MemoryFileSystem::ReplaceFileContent(path, data);
        replacing_ = false;
        return replaced;
    }
    bool WriteFile(const std::string& path, std::string_view data) override {
        // An empty write is not recorded either, so only a non-empty direct write counts against
        // the writer.
        if (!replacing_ && !copying_ && !data.empty()) writtenInPlace.push_back(FileNameOf(path));
        return MemoryFileSystem::WriteFile(path, data);
    }

  private:
    bool replacing_ = false;
    bool copying_ = false;
};

// Saves through the file system, so that a locked target fails as a real save would.
class RecordingSave : public SelectionSave {
  public:
    // Keeps a reference to the fixture's file system, which must outlive this object.
    explicit RecordingSave(FileSystem& files) : files_(files) {}
    std::vector<std::string> calls;
    bool persisted = false;

    // Records "full", the path, the data folder line and the platform. It then writes "selections"
    // with ReplaceFileContent, so a locked target makes the save fail.
    bool SaveSelections(const std::string& path, const std::string& dataFolderLine,
                        const std::string& platformMode) override {
        calls.push_back("full " + path + " " + dataFolderLine + " " + platformMode);
        return files_.ReplaceFileContent(path, "selections");
    }
    // Only records "tail", the path and the platform, and reports success without touching any
    // file.
    bool UpdateSelectionsTail(const std::string& path, const std::string& platformMode) override {
        calls.push_back("tail " + path + " " + platformMode);
        return true;
    }
    bool SaveRecordedProperties(const std::string& path) override {
        return files_.ReplaceFileContent(path, "properties");
    }
    bool SavePinList(const std::string& path) override {
        return files_.ReplaceFileContent(path, "pins");
    }
    // The persisted field decides whether the write-back saves anything; tests set it to true to
    // get a save.
    bool HasPersistedVariables() override { return persisted; }

  private:
    FileSystem& files_;
};

// Widens each byte by appending a zero byte, so "Ab" becomes 'A',0,'b',0, which is UTF-16LE for
// plain ASCII text.
class Latin1 : public Utf16Encoder {
  public:
    std::string ToUtf16Le(std::string_view text) const override {
        std::string out;
        for (char c : text) {
            out.push_back(c);
            out.push_back('\0');
        }
        return out;
    }
};

class SetupCacheWriterTest : public ::testing::Test {
  protected:
    // Variables() is shared state, so SetUp clears it and resets silent mode and overrides before
    // any test sets values.
    void SetUp() override {
        Variables().Clear();
        Variables().SetSilentMode(false);
        Variables().SetCommandLineOverrides({});
        globals.exePath = std::string(kMedia) + "setup.exe";
        globals.exeDir = kMedia;
        globals.exeBaseName = "setup";
        globals.sourceDataDir = std::string(kMedia) + "data\\";
        // These five media files, each holding "media " plus its name, are what an install is
        // expected to copy into the cache.
        for (const char* name : {"setup.exe", "setup.msi", "setup.res", "kel.lib", "setup.bmp"}) {
            files.AddFile(std::string(kMedia) + name, std::string("media ") + name);
        }
        // The common app data folder is the base of the machine cache and the local one is the
        // base of the user cache; both folders are created so that a cache can be made below them.
        system.shellFolders.folders = {{kFolderCommonAppData, "C:\\ProgramData"},
                                       {kFolderLocalAppData, "C:\\Users\\ann\\AppData\\Local"}};
        files.ForceFolders("C:\\ProgramData");
        files.ForceFolders("C:\\Users\\ann\\AppData\\Local");
        script.productCode = kProduct;
        script.revisionCode = kRevision;
        script.projectTitle = "Example Product";
        // The sixth entry is the version text; it yields VersionMajor 5 and VersionMinor 2, and
        // one test replaces it at index 5.
        script.uninstallInfo = {"Maker",         "Contact", "http://help",
                                "http://update", "Note",    "5.2.1"};
        // Tests change script fields after SetUp (buildLayout, uninstallInfo, compilerVariables)
        // and expect the effect, so the writer reads the script only when Apply runs.
        bootstrap.Run(script);
        writer.SetScript(script);
        SetVariable("TITLE", "Example Product", "test");
        // TARGETDIR holds doubled backslashes on purpose; the expected InstallLocation has single
        // ones.
        SetVariable("TARGETDIR", "C:\\\\Program Files\\\\Example\\", "test");
        // With compression TRUE, the cache folder is expected to be flagged as compressed in
        // maintenance.compression.
        SetVariable("QORV_COMPRESS_INSTALLER_CACHE", "TRUE", "test");
    }
    void TearDown() override { Variables().Clear(); }

    // Packs the result text, the install and uninstall flags, platform "x64" and an empty last
    // field; "x64" is what shows up in the full save call.
    CacheWriteOutcome Apply(bool install, bool uninstall, std::string result = "COMPLETE") {
        return writer.WriteCacheAfterApply({std::move(result), install, uninstall, "x64", ""});
    }
    std::string Text(RegistryRoot root, const std::string& key, const std::string& name) {
        return system.registry.ReadText(root, key, name, 0).text;
    }
    // Only the first data byte is read, so this check is right only for values below 256; any
    // value that is not a DWORD yields text that no number can equal.
    std::string Dword(RegistryRoot root, const std::string& key, const std::string& name) {
        const RegistryValue value = system.registry.ReadValue(root, key, name, 0);
        if (value.type != kRegistryDword) return "not a DWORD";
        return std::to_string(static_cast<unsigned char>(value.data[0]));
    }

    // Members are built in the order they are declared; files and system come first because
    // maintenance, trace, save, bootstrap and the writer take them by reference.
    StrictFileSystem files;
    FakeSystem system;
    MemoryFileMaintenance maintenance{files};
    EngineGlobals globals;
    SelectionRestore restore;
    ScriptModel script;
    Latin1 encoder;
    TraceLog trace{files, encoder};
    RecordingSave save{files};
    SetupBootstrap bootstrap{SetupPortsOf(system, files), globals, restore};
    SetupCacheWriter writer{
        {files, maintenance, system.registry, system.facts}, bootstrap, globals, save, trace};
};

TEST_F(SetupCacheWriterTest, InstallFillsTheCacheAndRegistersTheProductForTheMachine) {
    // Layout 2 adds a marker file named by the product code to the cache; the per-user test, which
    // keeps the default layout, expects no marker.
    script.buildLayout = 2;
    SetVariable("LANGUAGE", "German", "test");
    ASSERT_TRUE(Apply(true, false).complete);

    const std::string cache = kMachineCache;
    for (const char* name : {"setup.exe", "setup.msi", "setup.res", "kel.lib", "setup.bmp"}) {
        const std::string* copied = files.Find(cache + name);
        ASSERT_NE(copied, nullptr) << name;
        EXPECT_EQ(*copied, std::string("media ") + name);
    }
    EXPECT_EQ(*files.Find(cache + "setup.dat"), "selections");
    EXPECT_EQ(*files.Find(cache + "setup.par"), "properties");
    EXPECT_EQ(*files.Find(cache + "setup.lnk"), "pins");
    // The LANGUAGE value ends up in setup.lan followed by CRLF.
    EXPECT_EQ(*files.Find(cache + "setup.lan"), "German\r\n");
    // instance.dat holds the product code, the revision code and the title, one per line, each
    // ending in CRLF.
    EXPECT_EQ(*files.Find(cache + "instance.dat"),
              std::string(kProduct) + "\r\n" + kRevision + "\r\nExample Product\r\n");
    EXPECT_TRUE(files.FileExists(cache + kProduct));  // layout 2's marker
    EXPECT_TRUE(maintenance.compression.at(MemoryFileSystem::Key(cache)));
    // Exactly one full save is expected, with the cache's setup.dat, the media data folder and the
    // platform passed to Apply.
    EXPECT_EQ(save.calls,
              std::vector<std::string>{"full " + cache + "setup.dat " + kMedia + "data\\ x64"});
    EXPECT_TRUE(writer.CacheWritten());
    // Mended: a reader finds the state files whole, the old content or the new.
    EXPECT_TRUE(files.writtenInPlace.empty()) << files.writtenInPlace.front();

    const RegistryRoot machine = RegistryRoot::kLocalMachine;
    const std::string engine = cache + "setup.exe";
    struct Value {
        const char* name;
        std::string text;
    } const values[] = {
        {"DisplayIcon", engine},
        {"DisplayName", "Example Product"},
        {"UninstallString", "\"" + engine + "\" REMOVE=TRUE MODIFY=FALSE"},
        {"ModifyPath", engine},
        {"Publisher", "Maker"},
        {"Contact", "Contact"},
        {"HelpLink", "http://help"},
        {"URLUpdateInfo", "http://update"},
        {"Comments", "Note"},
        {"DisplayVersion", "5.2.1"},
        {"InstallLocation", "C:\\Program Files\\Example\\"},
    };
    // Every text value in the title key is checked. The UninstallString quotes the cached engine
    // path and adds REMOVE=TRUE MODIFY=FALSE, while DisplayIcon and ModifyPath use the bare path.
    for (const Value& value : values) {
        EXPECT_EQ(Text(machine, kTitleKey, value.name), value.text) << value.name;
    }
    EXPECT_EQ(Dword(machine, kTitleKey, "VersionMajor"), "5");
    EXPECT_EQ(Dword(machine, kTitleKey, "VersionMinor"), "2");
    EXPECT_EQ(Text(machine, kProductKey, "UninstallString"), engine);
    EXPECT_EQ(Text(machine, kIdentKey, ""), cache);
    // A machine install must leave the user hive without a title key.
    EXPECT_FALSE(system.registry.HasKey(RegistryRoot::kCurrentUser, kTitleKey));
}

TEST_F(SetupCacheWriterTest, PerUserInstallUsesTheUsersFolderAndKey) {
    // ALLUSERS FALSE moves both the cache and the identity key to the user; compression FALSE must
    // still be recorded, as false.
    SetVariable("ALLUSERS", "FALSE", "test");
    SetVariable("QORV_COMPRESS_INSTALLER_CACHE", "FALSE", "test");
    ASSERT_TRUE(Apply(true, false).complete);
    EXPECT_TRUE(files.FileExists(std::string(kUserCache) + "setup.exe"));
    EXPECT_FALSE(maintenance.compression.at(MemoryFileSystem::Key(kUserCache)));
    EXPECT_EQ(Text(RegistryRoot::kCurrentUser, kIdentKey, ""), kUserCache);
    EXPECT_FALSE(system.registry.HasKey(RegistryRoot::kLocalMachine, kTitleKey));
    EXPECT_FALSE(files.FileExists(std::string(kUserCache) + kProduct));  // layout 1: no marker
}

TEST_F(SetupCacheWriterTest, OnlyACompleteOrRebootResultChangesTheCache) {
    // An empty result is neither complete nor reboot. Apply still reports complete, but no cache
    // folder appears for any of these three results.
    for (const char* result : {"ERROR", "CANCEL", ""}) {
        EXPECT_TRUE(Apply(true, false, result).complete);
        EXPECT_FALSE(files.FolderExists(kMachineCache)) << result;
    }
    // REBOOT writes the cache just as COMPLETE does.
    EXPECT_TRUE(Apply(true, false, "REBOOT").complete);
    EXPECT_TRUE(files.FileExists(std::string(kMachineCache) + "instance.dat"));
}

// Missing parts read as 0 and leading zeros are dropped ("01" gives 1). A part that is not a
// number is allowed only as the last part and reads as 0: "7.3.x" gives 7 and 3, while "5.x.1" and
// "x.1" throw.
TEST_F(SetupCacheWriterTest, VersionFieldsAsNumbers) {
    struct Case {
        const char* version;
        std::uint32_t major, minor;
    } const cases[] = {{"5", 5, 0}, {"5.2.1", 5, 2}, {"01", 1, 0}, {"5.x", 5, 0},
                       {"", 0, 0},  {"7.3.x", 7, 3}, {"x", 0, 0}};
    for (const Case& c : cases) {
        const auto numbers = VersionMajorMinor(c.version);
        EXPECT_EQ(numbers[0], c.major) << c.version;
        EXPECT_EQ(numbers[1], c.minor) << c.version;
    }
    EXPECT_THROW(VersionMajorMinor("5.x.1"), ScriptError);
    EXPECT_THROW(VersionMajorMinor("x.1"), ScriptError);
}

// Mended: the conversion error used to come half-way through the registry writes.
TEST_F(SetupCacheWriterTest, AVersionThatIsNotNumericStopsTheWriteBeforeAnyChange) {
    script.uninstallInfo[5] = "5.x.1";
    // The throw has to come before any work, so that neither the cache folder nor either registry
    // key exists afterwards.
    EXPECT_THROW(Apply(true, false), ScriptError);
    EXPECT_FALSE(files.FolderExists(kMachineCache));
    EXPECT_FALSE(system.registry.HasKey(RegistryRoot::kLocalMachine, kTitleKey));
    EXPECT_FALSE(system.registry.HasKey(RegistryRoot::kLocalMachine, kIdentKey));
}

TEST_F(SetupCacheWriterTest, InstallLocationCollapsesDoubledBackslashes) {
    // A pair of backslashes collapses to one, and a run of three also ends as one. The leading
    // pair of a server path stays, so "\\server\\share" becomes "\\server\share".
    EXPECT_EQ(CollapseDoubledBackslashes("C:\\\\a\\\\\\b\\"), "C:\\a\\b\\");
    EXPECT_EQ(CollapseDoubledBackslashes("\\\\server\\\\share\\x"), "\\\\server\\share\\x");
    EXPECT_EQ(CollapseDoubledBackslashes(""), "");
}

// Mended: a maintenance run started from the cache copied every file onto itself, which Windows
// refuses.
TEST_F(SetupCacheWriterTest, AMaintenanceRunFromTheCacheCopiesNothingOntoItself) {
    ASSERT_TRUE(Apply(true, false).complete);
    // The second run starts from the cache itself, so the source and target folders coincide. No
    // self-copy may be tried, and the cached engine keeps its content.
    globals.exePath = std::string(kMachineCache) + "setup.exe";
    globals.exeDir = kMachineCache;
    SetVariable("TITLE", "Example Product", "test");
    const CacheWriteOutcome again = Apply(true, false);
    EXPECT_TRUE(again.complete) << again.error;
    EXPECT_EQ(files.selfCopies, 0);
    EXPECT_EQ(*files.Find(std::string(kMachineCache) + "setup.exe"), "media setup.exe");
}

// Mended: a failed copy used to be ignored and the uninstall entry pointed at an incomplete cache.
TEST_F(SetupCacheWriterTest, AFailedCopyLeavesTheUninstallEntryAlone) {
    const std::string payload = std::string(kMachineCache) + "setup.res";
    // The cache folder exists and one payload file in it is locked, so copying that file fails
    // partway through the install.
    files.ForceFolders(kMachineCache);
    files.lockedFiles.insert(MemoryFileSystem::Key(payload));
    const CacheWriteOutcome outcome = Apply(true, false);
    EXPECT_FALSE(outcome.complete);
    // The error must name the locked path. Nothing that marks the cache as usable may follow: no
    // registry key, no instance.dat, and CacheWritten stays false.
    EXPECT_NE(outcome.error.find(payload), std::string::npos) << outcome.error;
    EXPECT_FALSE(system.registry.HasKey(RegistryRoot::kLocalMachine, kTitleKey));
    EXPECT_FALSE(system.registry.HasKey(RegistryRoot::kLocalMachine, kIdentKey));
    EXPECT_FALSE(files.FileExists(std::string(kMachineCache) + "instance.dat"));
    EXPECT_FALSE(writer.CacheWritten());
}

TEST_F(SetupCacheWriterTest, ARegistryThatRefusesTheWriteIsReported) {
    // Writes under the machine's software key are denied; the run reports that it is incomplete,
    // and the error names the DisplayName value.
    system.registry.deniedKeys.insert({RegistryRoot::kLocalMachine, "software"});
    const CacheWriteOutcome outcome = Apply(true, false);
    EXPECT_FALSE(outcome.complete);
    EXPECT_NE(outcome.error.find("DisplayName"), std::string::npos) << outcome.error;
}

TEST_F(SetupCacheWriterTest, AdvertisementMarksTheCacheAndAnInstallClearsTheMark) {
    const std::string marker = std::string(kMachineCache) + "__ad";
    // Neither install nor uninstall means an advertisement: the engine is copied and a compressed
    // "__ad" subfolder marks the cache. A later install removes that folder.
    ASSERT_TRUE(Apply(false, false).complete);
    EXPECT_TRUE(files.FolderExists(marker));
    EXPECT_TRUE(maintenance.compression.at(MemoryFileSystem::Key(marker)));
    EXPECT_TRUE(files.FileExists(std::string(kMachineCache) + "setup.exe"));
    ASSERT_TRUE(Apply(true, false).complete);
    EXPECT_FALSE(files.FolderExists(marker));
}

class SetupCacheRemovalTest : public SetupCacheWriterTest {
  protected:
    // Every removal test starts from a layout-2 install. User-hive keys are added as well, so the
    // removal must clear both hives.
    void SetUp() override {
        SetupCacheWriterTest::SetUp();
        script.buildLayout = 2;
        ASSERT_TRUE(Apply(true, false).complete);
        // A per-user registration left by an earlier install goes too.
        system.registry.CreateKey(RegistryRoot::kCurrentUser, kTitleKey, 0);
        system.registry.CreateKey(RegistryRoot::kCurrentUser, kIdentKey, 0);
    }
    void ExpectEntriesGone() {
        for (const RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
            EXPECT_FALSE(system.registry.HasKey(root, kTitleKey));
            EXPECT_FALSE(system.registry.HasKey(root, kIdentKey));
        }
    }
};

TEST_F(SetupCacheRemovalTest, RemovalTakesTheCacheAndTheEntries) {
    ASSERT_TRUE(Apply(false, true).complete);
    EXPECT_FALSE(files.FolderExists(kMachineCache));
    ExpectEntriesGone();
    EXPECT_TRUE(writer.CacheRemoved());
}

TEST_F(SetupCacheRemovalTest, SaveDataKeepsTheCacheButNotTheEntries) {
    // SAVEDATA keeps the cache files, the layout marker included, but the registry entries are
    // removed all the same.
    SetVariable("SAVEDATA", "TRUE", "test");
    ASSERT_TRUE(Apply(false, true).complete);
    EXPECT_TRUE(files.FileExists(std::string(kMachineCache) + "setup.dat"));
    EXPECT_TRUE(files.FileExists(std::string(kMachineCache) + kProduct));
    ExpectEntriesGone();
}

TEST_F(SetupCacheRemovalTest, ACacheHeldByTheRunningEngineIsMovedAsideAndDeletedAtRestart) {
    // Because "~0" already exists, the held cache is renamed to "~1". The in-use engine file and
    // then its folder are queued for deletion at restart, in that order.
    files.ForceFolders("C:\\ProgramData\\~0");  // taken: the next free name is used
    files.inUseFiles.insert(MemoryFileSystem::Key(std::string(kMachineCache) + "setup.exe"));
    ASSERT_TRUE(Apply(false, true).complete);
    EXPECT_FALSE(files.FolderExists(kMachineCache));
    EXPECT_TRUE(files.FileExists("C:\\ProgramData\\~1\\setup.exe"));
    EXPECT_EQ(maintenance.deletedAtRestart,
              (std::vector<std::string>{"c:\\programdata\\~1\\setup.exe", "c:\\programdata\\~1"}));
    ExpectEntriesGone();
}

// Mended: a cache path made up from a saved OVERRIDECACHE could make the removal empty any folder.
TEST_F(SetupCacheRemovalTest, OnlyACacheFolderIsEverDeleted) {
    // Without instance.dat the folder no longer counts as a cache, so the removal leaves its files
    // in place.
    files.RemoveFile(std::string(kMachineCache) + "instance.dat");
    ASSERT_TRUE(Apply(false, true).complete);
    EXPECT_TRUE(files.FileExists(std::string(kMachineCache) + "setup.exe"));

    struct Case {
        const char* label;
        std::string folder;
        std::string base;
        bool isCache;
    } const cases[] = {
        {"named by a GUID below the base", "E:\\c\\{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}\\",
         "E:\\c\\", true},
        {"not below the base", "E:\\c\\{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}\\", "E:\\", false},
        {"no GUID name", "E:\\c\\Windows\\", "E:\\c\\", false},
        {"the base itself", "E:\\c\\", "E:\\", false},
        {"a step back up", "E:\\c\\..\\{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}\\", "E:\\c\\..\\",
         false},
    };
    for (const Case& c : cases) {
        // Each case folder gets an instance.dat, so only the path decides. A cache folder must sit
        // directly below the base and have a GUID name; the base itself and a path that steps up
        // with ".." are refused.
        files.AddFile(c.folder + "instance.dat", "x");
        EXPECT_EQ(IsCacheFolder(files, c.folder, c.base), c.isCache) << c.label;
    }
}

TEST_F(SetupCacheWriterTest, WriteBackHidesTheCacheAndSavesPersistedVariables) {
    save.persisted = true;
    // With no install in this run, the write-back still creates the machine folder and hides it.
    // It makes only a tail update with the platform it is given.
    writer.WriteBackAfterRun("Win32");
    // No install in this run and no selections of the user's own: the machine's folder.
    EXPECT_TRUE(files.FolderExists(kMachineCache));
    EXPECT_TRUE(maintenance.hidden.count(MemoryFileSystem::Key(kMachineCache)));
    EXPECT_EQ(save.calls,
              std::vector<std::string>{"tail " + std::string(kMachineCache) + "setup.dat Win32"});

    // The user's own selections decide for the user's folder; after an install it is a full write.
    files.AddFile(std::string(kUserCache) + "setup.dat", "x");
    SetVariable("ALLUSERS", "FALSE", "test");
    ASSERT_TRUE(Apply(true, false).complete);
    save.calls.clear();
    writer.WriteBackAfterRun("x64");
    ASSERT_EQ(save.calls.size(), 1u);
    EXPECT_EQ(save.calls[0].rfind("full " + std::string(kUserCache) + "setup.dat", 0), 0u)
        << save.calls[0];
}

TEST_F(SetupCacheWriterTest, WriteBackSavesNothingWithoutPersistedVariablesOrAfterARemoval) {
    // Without persisted variables, the write-back does not even create the cache folder.
    writer.WriteBackAfterRun("Win32");
    EXPECT_FALSE(files.FolderExists(kMachineCache));
    save.persisted = true;
    ASSERT_TRUE(Apply(true, false).complete);
    ASSERT_TRUE(Apply(false, true).complete);
    save.calls.clear();
    // After a removal in the same run, nothing is saved and the folder is not brought back.
    writer.WriteBackAfterRun("Win32");
    EXPECT_TRUE(save.calls.empty());
    EXPECT_FALSE(files.FolderExists(kMachineCache));
}

// Mended: the clean-up also took the advertised marker that later runs read.
TEST_F(SetupCacheWriterTest, UncachedSourcesGoButOfflineMediaAndTheAdvertisedMarkStay) {
    script.buildLayout = 2;
    // The compiler variable is added as a name followed by its value, turning source caching off.
    script.compilerVariables.Add("CACHESOURCES");
    script.compilerVariables.Add("false");
    ASSERT_TRUE(Apply(false, false).complete);
    const std::string cache = kMachineCache;
    files.AddFile(cache + "Sources\\a.cab", "x");
    files.AddFile(cache + "Offline\\b.7z", "x");
    // The write-back deletes the Sources folder but keeps Offline media, the "__ad" marker and the
    // engine.
    writer.WriteBackAfterRun("Win32");
    EXPECT_FALSE(files.FolderExists(cache + "Sources"));
    EXPECT_TRUE(files.FileExists(cache + "Offline\\b.7z"));
    EXPECT_TRUE(files.FolderExists(cache + "__ad"));
    EXPECT_TRUE(files.FileExists(cache + "setup.exe"));
}

}  // namespace
}  // namespace kel::testing
