// The registry writer and the file-maintenance port against the real API under Wine: every value
// type written and read back through the reader, keys made with missing parents and deleted with
// everything below them, the two registry views kept apart (this 32-bit program runs under WOW64
// in a 64-bit prefix), value names listed, and a restart-time deletion recorded where the system
// performs it at the next start.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/platform/win32_file_maintenance.h"
#include "engine/platform/win32_registry_reader.h"
#include "engine/platform/win32_registry_writer.h"
#include "engine/platform/wow64_views.h"

namespace kel {
namespace {

// The process id keeps concurrent runs from sharing a key.
std::string UniqueKey(const char* prefix) {
    return std::string("Software\\") + prefix + std::to_string(GetCurrentProcessId());
}

class RegistryWriterTest : public ::testing::Test {
  protected:
    // DeleteKey takes a whole tree, so one call per root and view clears what any test made; calls
    // for keys a test never created only fail, and the result is ignored.
    void TearDown() override {
        writer.DeleteKey(RegistryRoot::kCurrentUser, key, 0);
        writer.DeleteKey(RegistryRoot::kLocalMachine, key, kRegistryView32);
        writer.DeleteKey(RegistryRoot::kLocalMachine, key, kRegistryView64);
    }

    Win32RegistryWriter writer;
    Win32RegistryReader reader;
    std::string key = UniqueKey("KelRegistryWriterTest");
};

TEST_F(RegistryWriterTest, ValuesOfEveryTypeReadBackAsWritten) {
    // One call makes the missing parents "a" and "b" along with the key itself.
    ASSERT_TRUE(writer.CreateKey(RegistryRoot::kCurrentUser, key + "\\a\\b", 0));
    const std::string at = key + "\\a\\b";
    struct Case {
        const char* name;
        unsigned type;
        std::string data;
    };
    // Each data string is the raw bytes of the value: the list is nine bytes, "one", zero, "two",
    // zero and the closing zero; the empty name addresses the key's default value.
    const Case cases[] = {
        {"Text", kRegistryString, RegistryStringData("C:\\cache\\setup.exe")},
        {"Expandable", kRegistryExpandString, RegistryStringData("%TEMP%\\x")},
        {"Number", kRegistryDword, RegistryDwordData(0x01020304)},
        {"Bytes", kRegistryBinary, std::string("\x00\xff\x10", 3)},
        {"List", kRegistryMultiString, std::string("one\0two\0\0", 9)},
        {"", kRegistryString, RegistryStringData("default value")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writer.WriteValue(RegistryRoot::kCurrentUser, at, c.name, c.type, c.data, 0));
        const RegistryValue read = reader.ReadValue(RegistryRoot::kCurrentUser, at, c.name, 0);
        EXPECT_EQ(read.lookup, RegistryLookup::kFound);
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.data, c.data);
    }
    // ReadText with an empty name reaches the same default value as the raw read.
    EXPECT_EQ(reader.ReadText(RegistryRoot::kCurrentUser, at, "", 0).text, "default value");

    // Sorted because the listing order is not fixed; the default value's empty name sorts first.
    std::vector<std::string> names = writer.ValueNames(RegistryRoot::kCurrentUser, at, 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"", "Bytes", "Expandable", "List", "Number", "Text"}));

    EXPECT_TRUE(writer.DeleteValue(RegistryRoot::kCurrentUser, at, "Number", 0));
    EXPECT_EQ(reader.ReadValue(RegistryRoot::kCurrentUser, at, "Number", 0).lookup,
              RegistryLookup::kNoValue);
    // A second delete of the same value reports failure instead of succeeding silently.
    EXPECT_FALSE(writer.DeleteValue(RegistryRoot::kCurrentUser, at, "Number", 0));
}

// The source-list update relies on this: a key that is not there is never made by a value write.
TEST_F(RegistryWriterTest, AValueWriteNeverCreatesItsKey) {
    // The write must fail, and the reader then reports kNoKey rather than kNoValue, which shows
    // the key was not made as a side effect.
    EXPECT_FALSE(
        WriteRegistryText(writer, RegistryRoot::kCurrentUser, key + "\\missing", "v", "x", 0));
    EXPECT_EQ(reader.ReadText(RegistryRoot::kCurrentUser, key + "\\missing", "v", 0).lookup,
              RegistryLookup::kNoKey);
    // Listing a missing key gives an empty list.
    EXPECT_TRUE(writer.ValueNames(RegistryRoot::kCurrentUser, key + "\\missing", 0).empty());
}

TEST_F(RegistryWriterTest, DeleteKeyTakesEverythingBelowIt) {
    ASSERT_TRUE(writer.CreateKey(RegistryRoot::kCurrentUser, key + "\\x\\y\\z", 0));
    ASSERT_TRUE(writer.CreateKey(RegistryRoot::kCurrentUser, key + "\\x\\w", 0));
    ASSERT_TRUE(WriteRegistryText(writer, RegistryRoot::kCurrentUser, key + "\\x\\y", "v", "1", 0));
    ASSERT_TRUE(writer.CreateKey(RegistryRoot::kCurrentUser, key + "\\kept", 0));

    // A trailing backslash is accepted; the delete takes "x" together with "y", "z", "w" and the
    // value under "y", while the sibling "kept" stays.
    EXPECT_TRUE(writer.DeleteKey(RegistryRoot::kCurrentUser, key + "\\x\\", 0));
    EXPECT_EQ(reader.ReadText(RegistryRoot::kCurrentUser, key + "\\x", "", 0).lookup,
              RegistryLookup::kNoKey);
    EXPECT_NE(reader.ReadText(RegistryRoot::kCurrentUser, key + "\\kept", "", 0).lookup,
              RegistryLookup::kNoKey);
    // Deleting a key that is already gone reports failure.
    EXPECT_FALSE(writer.DeleteKey(RegistryRoot::kCurrentUser, key + "\\x", 0));
}

TEST_F(RegistryWriterTest, TheTwoViewsAreWrittenAndDeletedApart) {
    // Each view stores its own flag as text, so reading "512" from the 32-bit view and "256" from
    // the 64-bit one shows that neither write landed in the other view.
    for (const unsigned view : {kRegistryView32, kRegistryView64}) {
        ASSERT_TRUE(writer.CreateKey(RegistryRoot::kLocalMachine, key, view));
        ASSERT_TRUE(WriteRegistryText(writer, RegistryRoot::kLocalMachine, key, "View",
                                      std::to_string(view), view));
    }
    EXPECT_EQ(reader.ReadText(RegistryRoot::kLocalMachine, key, "View", kRegistryView32).text,
              "512");
    EXPECT_EQ(reader.ReadText(RegistryRoot::kLocalMachine, key, "View", kRegistryView64).text,
              "256");

    // Removing the 64-bit key leaves the 32-bit copy and its value in place.
    EXPECT_TRUE(writer.DeleteKey(RegistryRoot::kLocalMachine, key, kRegistryView64));
    EXPECT_EQ(reader.ReadText(RegistryRoot::kLocalMachine, key, "View", kRegistryView64).lookup,
              RegistryLookup::kNoKey);
    EXPECT_EQ(reader.ReadText(RegistryRoot::kLocalMachine, key, "View", kRegistryView32).text,
              "512");
}

// root has no trailing backslash, so every name appended to it starts with one.
class FileMaintenanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        root = std::string(temp) + "kel_maintenance_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(root.c_str(), nullptr);
    }
    // The file may sit under either folder name, depending on how far a test got, so both paths
    // are tried before the folders go.
    void TearDown() override {
        for (const char* name : {"\\renamed\\file", "\\folder\\file"}) {
            DeleteFileA((root + name).c_str());
        }
        RemoveDirectoryA((root + "\\renamed").c_str());
        RemoveDirectoryA((root + "\\folder").c_str());
        RemoveDirectoryA(root.c_str());
    }

    Win32FileMaintenance maintenance;
    std::string root;
};

TEST_F(FileMaintenanceTest, HiddenAndRenamedFolderKeepsItsContent) {
    const std::string folder = root + "\\folder";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // CREATE_NEW fails if the file already exists; the handle is closed at once so that it cannot
    // hold up the rename.
    HANDLE file = CreateFileA((folder + "\\file").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    // Hiding keeps the directory flag, so the hidden bit is added to the attributes rather than
    // replacing them; a trailing backslash on the path is accepted.
    EXPECT_TRUE(maintenance.SetHidden(folder + "\\"));
    EXPECT_NE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_NE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

    EXPECT_TRUE(maintenance.RenameFolder(folder + "\\", root + "\\renamed"));
    EXPECT_NE(GetFileAttributesA((root + "\\renamed\\file").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // The folder was made again just above, so the target exists and the rename back must fail.
    EXPECT_FALSE(maintenance.RenameFolder(root + "\\renamed", folder));  // the target exists
    EXPECT_FALSE(maintenance.SetHidden(root + "\\missing"));
}

// The session manager's list of pending operations holds each deletion as the "\??\" path and an
// empty target; Wine's start-up performs the list as Windows does. (The reader's ANSI call gives
// the list in the system code page.)
TEST_F(FileMaintenanceTest, DeletionAtRestartIsRecordedForTheSystem) {
    const std::string folder = root + "\\folder";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // The trailing backslash is passed here, yet the entry searched for below holds the folder
    // without it.
    ASSERT_TRUE(maintenance.DeleteAtRestart(folder + "\\"));

    Win32RegistryReader reader;
    const RegistryValue pending = reader.ReadValue(
        RegistryRoot::kLocalMachine, "System\\CurrentControlSet\\Control\\Session Manager",
        "PendingFileRenameOperations", 0);
    ASSERT_EQ(pending.lookup, RegistryLookup::kFound);
    const std::string& list = pending.data;
    // Both sides are lower-cased, since the recorded path may differ in case from the one passed;
    // tolower gets the char as unsigned char, so bytes above 127 never reach it as negative
    // values.
    std::string lowerList = list;
    std::string lowerFolder = folder;
    for (std::string* text : {&lowerList, &lowerFolder}) {
        std::transform(text->begin(), text->end(), text->begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    // The zero after the folder ends the entry there, so a longer path that merely starts with the
    // folder would not match.
    EXPECT_NE(lowerList.find("\\??\\" + lowerFolder + '\0'), std::string::npos) << list;
}

}  // namespace
}  // namespace kel
