// TExtractMedia on real archives made by 7zz, with the library's reader writing into a memory
// file system: staging, the kept copy of the archive, the relocation table (a file named twice
// included), the code-page retry of a failed move, the move of the rest, and the flags of a bad
// archive.
#include "engine/media/extract_media.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/run/progress_protocol.h"
#include "engine/vars/variables.h"
#include "memory_archive_library.h"

namespace kel::testing {
namespace {

constexpr const char* kArchive = "C:\\downloads\\webblock.7z";
constexpr const char* kCache = "C:\\cache\\{PRODUCT}\\";
constexpr const char* kTemp = "C:\\temp\\";
constexpr const char* kStagedSetupIni = "C:\\temp\\qorv\\webblock\\0000ABCD\\setup.ini";

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(KEL_MEDIA_FIXTURES) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TickClock : public Clock {
  public:
    std::uint32_t TickCount() override { return 1; }
    LocalTime Now() override { return {}; }
    std::string ShortDate(const LocalTime&) override { return {}; }
    std::string LongTime(const LocalTime&) override { return {}; }
};

struct Outcome {
    bool succeeded, badArchive;
    std::string errorText;
};

class ExtractMediaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Variables().Clear();
        UseMemoryArchiveFiles(&files);
        files.AddFile(kArchive, Fixture("webblock.7z"));
    }
    void TearDown() override { UseMemoryArchiveFiles(nullptr); }

    void Row(std::string block, std::string path, std::string target) {
        table.Add(std::move(block));
        table.Add(std::move(path));
        table.Add(std::move(target));
    }
    Outcome Run(bool localCopy = false, std::string password = "") {
        const ExtractMediaSettings settings{kTemp, table, 1251};
        ExtractMediaInputs inputs{kArchive, kCache, std::move(password), "Downloading", localCopy};
        TExtractMedia media({ports, files, clock, views}, settings, inputs);
        WorkerThread worker(NoWaker(), 0);
        worker.Start([&media](WorkerSignals& thread) { media.Execute(thread); });
        worker.Join();
        return {media.Succeeded(), media.BadArchive(), media.ErrorText()};
    }
    std::string Cached(const std::string& relative) {
        const std::string* data = files.Find(std::string(kCache) + relative);
        return data ? *data : "<missing>";
    }

    MemoryFileSystem files;
    testing::FunctionArchiveLibrary ports = MemoryArchivePorts();
    TickClock clock;
    PlatformViews views;
    StringList table{true};
};

TEST_F(ExtractMediaTest, RelocatesTheNamedFilesAndMovesTheRestOfTheBlock) {
    Row("webblock", "0000ABCD\\setup.ini", "config\\");
    Row("OTHERBLOCK", "0000ABCD\\shared.dll", "never\\");  // another block's row
    Row("WebBlock", "0000EF01\\driver.sys", "webblock\\drivers\\");
    const Outcome outcome = Run();
    ASSERT_TRUE(outcome.succeeded) << outcome.errorText;
    EXPECT_FALSE(outcome.badArchive);
    EXPECT_EQ(Cached("config\\setup.ini"), "setup ini\r\n");
    EXPECT_EQ(Cached("webblock\\drivers\\driver.sys"), "driver\r\n");
    // Everything no row names keeps its place under the block's folder.
    EXPECT_EQ(Cached("webblock\\0000ABCD\\shared.dll"), "shared file\r\n");
    EXPECT_EQ(Cached("webblock\\0000EF01\\sub\\nested.txt"), "nested\r\n");
    EXPECT_EQ(Cached("never\\shared.dll"), "<missing>");
    EXPECT_EQ(Cached("webblock\\0000ABCD\\setup.ini"), "<missing>");
    EXPECT_FALSE(files.FolderExists("C:\\temp\\qorv"));
    EXPECT_FALSE(files.FileExists(kArchive));
    const std::string status = GetVariable(progress_var::kProgressText);
    EXPECT_EQ(status.rfind("Downloading\r", 0), 0u) << status;
    EXPECT_EQ(GetVariable(progress_var::kProgress), "100");
}

// Two rows naming the same file and the same target: the second must take the file back from
// where the first put it before it clears that target, or the only copy would be deleted.
TEST_F(ExtractMediaTest, AFileNamedTwiceIsNeverLost) {
    Row("webblock", "0000ABCD\\shared.dll", "lib\\");
    Row("webblock", "0000ABCD\\shared.dll", "lib\\");
    Row("webblock", "0000ABCD\\shared.dll", "lib64\\");
    const Outcome outcome = Run();
    ASSERT_TRUE(outcome.succeeded) << outcome.errorText;
    EXPECT_EQ(Cached("lib\\shared.dll"), "shared file\r\n");
    EXPECT_EQ(Cached("lib64\\shared.dll"), "shared file\r\n");
}

// A move that fails (a name the system code page lacks) is redone in the script's code page,
// and so is every later row; the earlier rows stay as they went.
TEST_F(ExtractMediaTest, AFailedMoveIsRedoneInTheScriptCodePageFromThatRowOn) {
    Row("webblock", "0000EF01\\driver.sys", "drivers\\");
    Row("webblock", "0000ABCD\\setup.ini", "config\\");
    Row("webblock", "0000ABCD\\shared.dll", "lib\\");
    files.beyondCodePage.insert(MemoryFileSystem::Key(kStagedSetupIni));
    const Outcome outcome = Run();
    ASSERT_TRUE(outcome.succeeded) << outcome.errorText;
    EXPECT_EQ(files.moveCodePages, (std::vector<unsigned>{1251, 1251}));
    EXPECT_EQ(Cached("drivers\\driver.sys"), "driver\r\n");
    EXPECT_EQ(Cached("config\\setup.ini"), "setup ini\r\n");
    EXPECT_EQ(Cached("lib\\shared.dll"), "shared file\r\n");
}

TEST_F(ExtractMediaTest, ARowThatCannotBeMovedEndsTheWorkerUnsuccessfully) {
    struct Case {
        const char* label;
        std::string path;
        bool blockTarget;  // a folder stands where the file must go
    };
    const Case cases[] = {
        {"file missing from the block", "0000ABCD\\absent.txt", false},
        {"target taken by a folder", "0000ABCD\\setup.ini", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        table.Clear();
        files.AddFile(kArchive, Fixture("webblock.7z"));
        Row("webblock", c.path, "config\\");
        if (c.blockTarget) files.ForceFolders(std::string(kCache) + "config\\setup.ini");
        const Outcome outcome = Run();
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_FALSE(outcome.badArchive);
        EXPECT_NE(outcome.errorText.find("Cannot move"), std::string::npos) << outcome.errorText;
        EXPECT_FALSE(files.FolderExists("C:\\temp\\qorv"));
    }
}

TEST_F(ExtractMediaTest, KeepsACopyOfTheArchiveWhereTheScriptAsks) {
    SetVariable(kCopyWebBlockVariable, "D:\\keep", "test");
    SetVariable(kCompressCacheVariable, "TRUE", "test");
    ASSERT_TRUE(Run().succeeded);
    EXPECT_EQ(*files.Find("D:\\keep\\webblock.7z"), Fixture("webblock.7z"));
    EXPECT_EQ(files.compressedFolders, std::set<std::string>{"d:\\keep"});
    EXPECT_FALSE(files.FileExists(kArchive));
}

// The archive is the user's own (offline copy), or it already lies where the copy should go:
// either way it stays.
TEST_F(ExtractMediaTest, TheArchiveStaysWhenItIsTheUsersOrTheKeptCopy) {
    ASSERT_TRUE(Run(true).succeeded);
    EXPECT_TRUE(files.FileExists(kArchive));

    files.AddFile(kArchive, Fixture("webblock.7z"));
    SetVariable(kCopyWebBlockVariable, "c:\\DOWNLOADS\\", "test");
    ASSERT_TRUE(Run().succeeded);
    EXPECT_TRUE(files.FileExists(kArchive));
}

TEST_F(ExtractMediaTest, AnArchiveThatCannotBeOpenedIsBad) {
    struct Case {
        const char* label;
        std::string bytes, password;
    };
    const Case cases[] = {
        {"not an archive", "this is no 7z archive", ""},
        {"wrong password", Fixture("secret.7z"), "wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        files.AddFile(kArchive, c.bytes);
        const Outcome outcome = Run(false, c.password);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_TRUE(outcome.badArchive);
        EXPECT_EQ(outcome.errorText, kArchiveCannotOpenText);
        EXPECT_TRUE(files.FileExists(kArchive));  // a failed block is not deleted
        EXPECT_TRUE(files.ListFolder(kCache).empty());
    }
}

// What an earlier, interrupted attempt left in staging must not reach the cache.
TEST_F(ExtractMediaTest, LeftoversOfAnEarlierAttemptStayOutOfTheCache) {
    files.AddFile("C:\\temp\\qorv\\webblock\\stale.txt", "stale");
    ASSERT_TRUE(Run().succeeded);
    EXPECT_EQ(Cached("webblock\\stale.txt"), "<missing>");
    EXPECT_EQ(Cached("webblock\\0000ABCD\\setup.ini"), "setup ini\r\n");
}

}  // namespace
}  // namespace kel::testing
