// The bootstrap's restore of an earlier run's files: a maintenance run replaces the lists and
// counts the installed size, a first install starts from the built-in component, an older
// build's choices merge, and damaged files change nothing. The cache write's saves read back.
#include "engine/installer/saved_selections.h"

#include <gtest/gtest.h>

#include "engine/vars/variables.h"
#include "support/memory_file_system.h"

namespace kel::testing {
namespace {

// Each test builds one SavedSelections over an in-memory file system, a component table and the
// installer lists, runs one restore or save entry point, and then checks what ended up in those
// three objects and in the global variables. SetUp clears the global variables and writes a single
// selections file into `saved`, which tests then plant at whatever path they need. kCache ends in
// a backslash, so test paths are made by appending a file name to it directly.
constexpr const char* kCache = "C:\\cache\\{REV}\\";

class SavedSelectionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The variables are shared by every test, so clearing them keeps TARGETDIR or COLOUR from
        // one test out of the next test's expectations.
        Variables().Clear();
        SelectionsFile file;
        // The names and states line up one to one. The space list alternates name and size, so
        // Main is selected with 3000 and Extras is unselected with 500.
        file.names = {"QORV-PREDEF-COMPONENT", "Main", "Extras"};
        file.states = {"TRUE", "TRUE", "FALSE"};
        file.space = {"Main", "3000", "Extras", "500"};
        file.targetDir = "C:\\Kel\\";
        // QORV64WOW carries the platform mode that PlatformMode reads back. OVERRIDECACHE is saved
        // empty here, and the save test later shows it being filled from the current variable.
        file.pairs = {{"COLOUR", "blue"}, {"QORV64WOW", "x64"}, {"OVERRIDECACHE", ""}};
        saved = WriteSelectionsFile(file);
    }

    MemoryFileSystem files;
    ComponentTable components;
    InstallerLists lists;
    // Declared after the members it is given, so files, components and lists exist before it is
    // constructed. "setup" is the base name behind setup.dat, setup.par and setup.lnk.
    SavedSelections restore{files, components, lists, "setup"};
    std::string saved;
};

TEST_F(SavedSelectionsTest, AMaintenanceRunTakesTheInstalledBuildsFiles) {
    files.AddFile(std::string(kCache) + "setup.dat", saved);
    // The property file holds one line per item, each ending in CRLF, in name and value pairs.
    files.AddFile(std::string(kCache) + "setup.par", "A00000001\r\nTRUE\r\nP00000001_1\r\nx\r\n");
    files.AddFile(std::string(kCache) + "setup.lnk", "C:\\m\\a.lnk|X|C:\\a.exe\r\n");
    std::int64_t size = 7;
    // The size is added to, not replaced. Only the selected Main counts: 7 + 3000 = 3007, while
    // Extras' 500 is left out because its state is FALSE.
    restore.LoadInstalledBuild(kCache, size);
    EXPECT_EQ(size, 7 + 3000);
    EXPECT_EQ(components.TotalSpace(), 0);  // nothing changed yet
    // The lowercase "main" still finds "Main", so lookups here do not depend on case.
    EXPECT_TRUE(components.IsSelected("main"));
    EXPECT_EQ(lists.RecordedProperties(),
              (std::vector<std::string>{"A00000001", "TRUE", "P00000001_1", "x"}));
    // The saved pins go to the previous list, which leaves the current PinList empty for this run
    // to fill.
    EXPECT_EQ(lists.PreviousPinList(), std::vector<std::string>{"C:\\m\\a.lnk|X|C:\\a.exe"});
    EXPECT_TRUE(lists.PinList().empty());
    EXPECT_EQ(restore.PlatformMode(), "x64");
    EXPECT_EQ(GetVariable("TARGETDIR"), "C:\\Kel\\");
    EXPECT_EQ(GetVariable("COLOUR"), "blue");
}

TEST_F(SavedSelectionsTest, AFirstInstallStartsFromTheBuiltInComponentWithoutBaseline) {
    // Stale properties are planted so the test can show that ResetSelections clears them.
    lists.RecordedProperties() = {"OLD", "value"};
    restore.ResetSelections();
    EXPECT_EQ(components.Names(), std::vector<std::string>{"QORV-PREDEF-COMPONENT"});
    EXPECT_TRUE(lists.RecordedProperties().empty());
    files.AddFile("C:\\x\\setup.dat", saved);
    // After a reset no installed baseline is taken, so the selected Main's 3000 counts in full as
    // space to install.
    restore.LoadSelections("C:\\x\\setup.dat");
    EXPECT_EQ(components.InstalledBaseline(), 0);
    EXPECT_EQ(components.TotalSpace(), 3000);
}

TEST_F(SavedSelectionsTest, AnOlderBuildsChoicesMergeIntoTheDefinitions) {
    components.Reset();
    // Only Extras is defined. The merge applies its saved FALSE to it, and Main, which exists only
    // in the file, gets no definition.
    components.Define("Extras", true, "", "Extras");
    files.AddFile("C:\\old\\setup.dat", saved);
    restore.MergeOlderSelections("C:\\old\\setup.dat");
    EXPECT_FALSE(components.IsSelected("Extras"));
    EXPECT_FALSE(components.Find("Main"));
}

TEST_F(SavedSelectionsTest, DamagedFilesChangeNothing) {
    // Half of the selections file stands in as a damaged .dat. The .par has three lines, so its
    // last name has no value line.
    files.AddFile(std::string(kCache) + "setup.dat", saved.substr(0, saved.size() / 2));
    files.AddFile(std::string(kCache) + "setup.par", "A1\r\nTRUE\r\nCUT\r\n");
    components.Reset();
    std::int64_t size = 0;
    restore.LoadInstalledBuild(kCache, size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(components.Names(), std::vector<std::string>{"QORV-PREDEF-COMPONENT"});
    // Only the complete A1/TRUE pair is kept, and the unpaired CUT is dropped.
    EXPECT_EQ(lists.RecordedProperties(), (std::vector<std::string>{"A1", "TRUE"}));
    // Win32 is what PlatformMode reports when no file supplied a mode.
    EXPECT_EQ(restore.PlatformMode(), "Win32");
}

// What the setup cache saves for the next run: a full write that reads back as this run's
// choices, and a tail update that keeps the saved component lists and value lines but takes this
// run's persisted variables and platform mode.
TEST_F(SavedSelectionsTest, SavedFilesReadBackAndTheTailUpdateKeepsTheSavedChoices) {
    const std::string path = std::string(kCache) + "setup.dat";
    files.ForceFolders(kCache);
    components.Reset();
    components.PersistVariable("COLOUR");
    // The value contains a CRLF, and the expectation below shows it saved as $NEWLINE$ so that it
    // stays on one line.
    SetVariable("COLOUR", "red\r\ngreen", "test");
    SetVariable("TARGETDIR", "C:\\Now\\", "test");
    SetVariable("OVERRIDECACHE", "E:\\c\\", "test");
    lists.RecordedProperties() = {"A00000001", "TRUE"};
    lists.PinList() = {"C:\\m\\a.lnk|X|C:\\a.exe"};
    // The cache folder and the platform mode given here come back as cacheFolder and as the
    // QORV64WOW pair.
    ASSERT_TRUE(restore.SaveSelections(path, "C:\\DATA~1\\", "x64"));
    ASSERT_TRUE(restore.SaveRecordedProperties(std::string(kCache) + "setup.par"));
    ASSERT_TRUE(restore.SavePinList(std::string(kCache) + "setup.lnk"));
    EXPECT_TRUE(restore.HasPersistedVariables());

    std::optional<SelectionsFile> full = ReadSelectionsFile(*files.Find(path));
    ASSERT_TRUE(full);
    // Only the built-in component remains after components.Reset, so it is the only name saved.
    EXPECT_EQ(full->names, std::vector<std::string>{"QORV-PREDEF-COMPONENT"});
    EXPECT_EQ(full->targetDir, "C:\\Now\\");
    EXPECT_EQ(full->cacheFolder, "C:\\DATA~1\\");
    EXPECT_EQ(
        full->pairs,
        (std::vector<std::pair<std::string, std::string>>{
            {"COLOUR", "red$NEWLINE$green"}, {"QORV64WOW", "x64"}, {"OVERRIDECACHE", "E:\\c\\"}}));
    EXPECT_EQ(*files.Find(std::string(kCache) + "setup.par"), "A00000001\r\nTRUE\r\n");
    EXPECT_EQ(*files.Find(std::string(kCache) + "setup.lnk"), "C:\\m\\a.lnk|X|C:\\a.exe\r\n");

    // The file is replaced by the earlier run's copy. The tail update keeps its names and
    // targetDir, but it takes COLOUR, OVERRIDECACHE and the mode from this run.
    files.AddFile(path, saved);  // an earlier run's file
    SetVariable("COLOUR", "black", "test");
    ASSERT_TRUE(restore.UpdateSelectionsTail(path, "Win32"));
    std::optional<SelectionsFile> updated = ReadSelectionsFile(*files.Find(path));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->names,
              (std::vector<std::string>{"QORV-PREDEF-COMPONENT", "Main", "Extras"}));
    EXPECT_EQ(updated->targetDir, "C:\\Kel\\");
    EXPECT_EQ(updated->pairs,
              (std::vector<std::pair<std::string, std::string>>{
                  {"COLOUR", "black"}, {"QORV64WOW", "Win32"}, {"OVERRIDECACHE", "E:\\c\\"}}));

    // Nothing to update: a missing file stays missing, a damaged one stays as it is.
    const std::string missing = std::string(kCache) + "none.dat";
    // Both a missing file and a damaged one return true: having nothing to update counts as
    // success.
    EXPECT_TRUE(restore.UpdateSelectionsTail(missing, "Win32"));
    EXPECT_FALSE(files.FileExists(missing));
    files.AddFile(path, "damaged");
    EXPECT_TRUE(restore.UpdateSelectionsTail(path, "Win32"));
    EXPECT_EQ(*files.Find(path), "damaged");
}

}  // namespace
}  // namespace kel::testing
