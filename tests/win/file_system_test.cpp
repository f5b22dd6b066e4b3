// The file-system port's Win32 adapter against the real API under Wine, and the trace log it
// writes: what start-up relies on (atomic folder creation, whole-file reads and writes, listing).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/win32_code_page.h"
#include "engine/platform/win32_file_system.h"
#include "winsupport/text_conversion.h"
#include "engine/run/trace_log.h"

namespace kel {
namespace {

class Win32FileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        root = std::string(temp) + "kel_fs_test_" + std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(files.ForceFolders(root + "a\\b\\c"));
    }
    void TearDown() override { RemoveTree(root); }
    void RemoveTree(const std::string& folder) {
        for (const DirectoryEntry& entry : files.ListFolder(folder)) {
            const std::string path = folder + "\\" + entry.name;
            if (entry.isDirectory) {
                RemoveTree(path);
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        }
        RemoveDirectoryA(folder.c_str());
    }

    Win32FileSystem files;
    std::string root;
};

TEST_F(Win32FileSystemTest, CreateFolderNeverTakesOverAnExistingOne) {
    EXPECT_TRUE(files.FolderExists(root + "a\\b\\c\\"));
    EXPECT_TRUE(files.CreateFolder(root + "fresh"));
    EXPECT_FALSE(files.CreateFolder(root + "fresh"));  // exists now
    ASSERT_TRUE(files.WriteFile(root + "planted", "x"));
    EXPECT_FALSE(files.CreateFolder(root + "planted"));         // a file of that name
    EXPECT_FALSE(files.CreateFolder(root + "missing\\child"));  // parent missing
    EXPECT_TRUE(files.FileExists(root + "planted"));
    EXPECT_FALSE(files.FolderExists(root + "planted"));
}

// The single-instance lock relies on this: the file appears empty, and a second attempt, a file
// with content or a folder of that name never counts as created.
TEST_F(Win32FileSystemTest, CreateNewFileSucceedsOnlyForAFreeName) {
    const std::string lock = root + "{REV}.kel";
    EXPECT_EQ(files.CreateNewFile(lock), NewFileResult::Created);
    EXPECT_EQ(files.ReadFile(lock), "");
    EXPECT_EQ(files.CreateNewFile(lock), NewFileResult::AlreadyExists);
    ASSERT_TRUE(files.WriteFile(root + "held", "content"));
    EXPECT_EQ(files.CreateNewFile(root + "held"), NewFileResult::AlreadyExists);
    EXPECT_EQ(files.ReadFile(root + "held"), "content");
    EXPECT_EQ(files.CreateNewFile(root + "a"), NewFileResult::AlreadyExists);
    EXPECT_EQ(files.CreateNewFile(root + "missing\\x.kel"), NewFileResult::Failed);
}

TEST_F(Win32FileSystemTest, WholeFileReadWriteAppendCopy) {
    const std::string path = root + "data.bin";
    const std::string bytes("a\0b\r\nc\xff", 7);
    ASSERT_TRUE(files.WriteFile(path, bytes));
    EXPECT_EQ(files.ReadFile(path), bytes);
    ASSERT_TRUE(files.AppendFile(path, "tail"));
    EXPECT_EQ(files.ReadFile(path), bytes + "tail");
    ASSERT_TRUE(files.WriteFile(path, "short"));  // replaces, never keeps old bytes
    EXPECT_EQ(files.ReadFile(path), "short");
    ASSERT_TRUE(files.WriteFile(root + "empty", ""));
    EXPECT_EQ(files.ReadFile(root + "empty"), "");
    EXPECT_FALSE(files.ReadFile(root + "absent").has_value());

    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(files.CopyTo(path, root + "copy.bin"));
    ASSERT_TRUE(files.SetNormalAttributes(root + "copy.bin"));
    // Wine keeps no archive bit of its own and always reports it: what matters is that the
    // copy is writable again.
    EXPECT_EQ(GetFileAttributesA((root + "copy.bin").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_FALSE(files.RemoveFile(path));  // read-only
    files.SetNormalAttributes(path);
    EXPECT_TRUE(files.RemoveFile(path));
}

TEST_F(Win32FileSystemTest, MoveToMovesAFileButNeverOverAnother) {
    ASSERT_TRUE(files.WriteFile(root + "from.txt", "moved"));
    ASSERT_TRUE(files.WriteFile(root + "taken.txt", "kept"));
    EXPECT_FALSE(files.MoveTo(root + "from.txt", root + "taken.txt"));
    EXPECT_EQ(files.ReadFile(root + "taken.txt"), "kept");
    ASSERT_TRUE(files.MoveTo(root + "from.txt", root + "a\\b\\to.txt"));
    EXPECT_FALSE(files.FileExists(root + "from.txt"));
    EXPECT_EQ(files.ReadFile(root + "a\\b\\to.txt"), "moved");
    EXPECT_FALSE(files.MoveTo(root + "absent.txt", root + "x.txt"));
}

// A name in code page 1251 that the test's system code page (1252) has no letter for: only the
// code-page move finds the file, and it replaces a read-only file at the target.
TEST_F(Win32FileSystemTest, MoveToInCodePageReachesNamesBeyondTheSystemCodePage) {
    const std::wstring wideRoot = AnsiToWide(root);
    const std::wstring source = wideRoot + L"\x0416.txt";  // Cyrillic capital Zhe
    const std::wstring target = wideRoot + L"a\\\x0416.txt";
    {
        HANDLE file = CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, "zhe", 3, &written, nullptr);
        CloseHandle(file);
        HANDLE old = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_READONLY, nullptr);
        ASSERT_NE(old, INVALID_HANDLE_VALUE);
        CloseHandle(old);
    }
    const std::string name1251 = "\xC6.txt";  // Zhe in code page 1251
    EXPECT_FALSE(files.MoveTo(root + name1251, root + "a\\" + name1251));
    ASSERT_TRUE(files.MoveToInCodePage(root + name1251, root + "a\\" + name1251, 1251));
    EXPECT_EQ(GetFileAttributesW(source.c_str()), INVALID_FILE_ATTRIBUTES);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_FALSE(files.MoveToInCodePage(root + "absent.txt", root + "b.txt", 1251));
    // A code page the system does not know moves nothing.
    EXPECT_FALSE(files.MoveToInCodePage(root + "a\\" + name1251, root + "c.txt", 65500));
    DeleteFileW(target.c_str());
}

// Whether a volume compresses is the volume's business; the call must tell the truth about it.
TEST_F(Win32FileSystemTest, CompressFolderReportsWhatHappened) {
    EXPECT_FALSE(files.CompressFolder(root + "absent"));
    const bool compressed = files.CompressFolder(root + "a");
    const DWORD attributes = GetFileAttributesA((root + "a").c_str());
    EXPECT_EQ(compressed, (attributes & FILE_ATTRIBUTE_COMPRESSED) != 0);
}

TEST_F(Win32FileSystemTest, ListFolderAndRemoveFolder) {
    files.WriteFile(root + "a\\one.txt", "1");
    auto entries = files.ListFolder(root + "a\\");
    std::sort(entries.begin(), entries.end(),
              [](const auto& x, const auto& y) { return x.name < y.name; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "b");
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, "one.txt");
    EXPECT_FALSE(entries[1].isDirectory);
    EXPECT_FALSE(files.RemoveFolder(root + "a\\b"));  // not empty
    EXPECT_TRUE(files.RemoveFolder(root + "a\\b\\c\\"));
}

TEST_F(Win32FileSystemTest, TraceLogIsUtf16WithoutMarkAndTruncatedOnce) {
    const std::string path = root + "trace.log";
    files.WriteFile(path, "old content of an earlier run");
    const Win32AnsiUtf16 encoder;
    TraceLog trace(files, encoder);
    trace.Write("not written: no path yet");
    trace.SetPath(path);
    trace.Write("<Tarnwick>");
    trace.Write("  <SetupSplash>");
    const std::string expected =
        std::string("<\0T\0a\0r\0n\0w\0i\0c\0k\0>\0\r\0\n\0", 24) +
        std::string(" \0 \0<\0S\0e\0t\0u\0p\0S\0p\0l\0a\0s\0h\0>\0\r\0\n\0", 34);
    EXPECT_EQ(files.ReadFile(path), expected);
}

}  // namespace
}  // namespace kel
