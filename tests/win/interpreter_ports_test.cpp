// The ports the interpreter adds, against the real API under Wine: whole-file replacement (the
// old content or the new, never a part, nothing left beside the file), the clock's fields and
// formats, the message pump; and "Write to Text File" through the real file system, where a
// read-only file is written and a locked one left as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "winsupport/unique_handle.h"
#include "engine/platform/win32_clock.h"
#include "engine/platform/win32_file_system.h"
#include "engine/platform/win32_message_boxes.h"
#include "engine/platform/win32_message_pump.h"
#include "engine/script/interpreter.h"
#include "engine/run/trace_log.h"

namespace kel {
namespace {

class ReplaceFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        root =
            std::string(temp) + "kel_replace_test_" + std::to_string(GetCurrentProcessId()) + "\\";
        // Asserting here stops the test when the folder cannot be made, so no test body writes
        // into a missing root.
        ASSERT_TRUE(files.ForceFolders(root));
    }
    void TearDown() override {
        // Only one level is removed: a subfolder is deleted only when empty, which holds for the
        // folder these tests create, and the root goes last once its entries are gone.
        for (const DirectoryEntry& entry : files.ListFolder(root)) {
            const std::string path = root + entry.name;
            // Clearing the attributes first lets DeleteFileA remove a file a test left read-only
            // or hidden.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.isDirectory) {
                RemoveDirectoryA(path.c_str());
            } else {
                DeleteFileA(path.c_str());
            }
        }
        RemoveDirectoryA(root.c_str());
    }
    // Sorting makes comparisons with an expected list independent of the order the folder listing
    // returns.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const DirectoryEntry& entry : files.ListFolder(root)) names.push_back(entry.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    Win32FileSystem files;
    std::string root;
};

TEST_F(ReplaceFileTest, CreatesAndReplacesLeavingNothingBeside) {
    const std::string path = root + "list.txt";
    // The first call creates the file, and the second replaces it with the shorter "x", so no tail
    // of "first\r\n" may survive.
    ASSERT_TRUE(files.ReplaceFileContent(path, "first\r\n"));
    EXPECT_EQ(files.ReadFile(path), "first\r\n");
    ASSERT_TRUE(files.ReplaceFileContent(path, "x"));
    EXPECT_EQ(files.ReadFile(path), "x");
    // The folder must hold exactly this one name: any temporary file left beside the target would
    // make the list longer.
    EXPECT_EQ(Names(), std::vector<std::string>{"list.txt"});
}

// The old content stays whole when the new file cannot take its place.
TEST_F(ReplaceFileTest, FailureKeepsTheOldContentAndRemovesTheNewFile) {
    const std::string path = root + "held.txt";
    ASSERT_TRUE(files.WriteFile(path, "old"));
    {
        // Share mode 0 holds the file exclusively until the block ends, so the new content cannot
        // take its place.
        UniqueFile held(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_FALSE(files.ReplaceFileContent(path, "new"));
    }
    // Once the handle is closed, the file still reads "old", whole.
    EXPECT_EQ(files.ReadFile(path), "old");

    // Windows refuses to move over a read-only file, Wine 8 does not: "Write to Text File" resets
    // the attributes first, so both behave alike for the command (tested below).

    ASSERT_TRUE(files.CreateFolder(root + "folder"));
    // A folder as the target is refused and the folder itself survives.
    EXPECT_FALSE(files.ReplaceFileContent(root + "folder", "new"));
    EXPECT_TRUE(files.FolderExists(root + "folder"));
    // A target whose parent folder does not exist fails as well.
    EXPECT_FALSE(files.ReplaceFileContent(root + "missing\\file.txt", "new"));
    // Only these two entries remain, so none of the three failed replacements left a temporary
    // file behind.
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "held.txt"}));
}

// The real formats at a fixed time.
class FixedTimeClock : public Clock {
  public:
    // Only Now is fixed; TickCount and both formats go to a real Win32Clock, so the test can
    // compute the expected date with the same ShortDate.
    std::uint32_t TickCount() override { return real_.TickCount(); }
    LocalTime Now() override { return {2024, 5, 17, 9, 30, 15}; }
    std::string ShortDate(const LocalTime& time) override { return real_.ShortDate(time); }
    std::string LongTime(const LocalTime& time) override { return real_.LongTime(time); }

  private:
    Win32Clock real_;
};

TEST_F(ReplaceFileTest, WriteToTextFileResetsAttributesAndSkipsALockedFile) {
    const std::string readOnly = root + "readonly.txt";
    const std::string locked = root + "locked.txt";
    ASSERT_TRUE(files.WriteFile(readOnly, "a\r\n"));
    ASSERT_TRUE(files.WriteFile(locked, "kept\r\n"));
    // Both bits are set on a file the command must still write to; the check after the run expects
    // both cleared.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // The handle stays open for the whole run, so the second statement's write to locked.txt
    // cannot replace the file.
    UniqueFile held(CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    ASSERT_TRUE(files.WriteFile(root + "setup.msi", "database"));

    ScriptModel script;
    // Each row holds the parameters that follow the statement's id: target file, text, a TRUE or
    // FALSE flag and an empty last field; rows 0 and 2 target the read-only file, row 1 the locked
    // one.
    const std::vector<std::vector<std::string>> statements = {
        {readOnly, "x", "TRUE", ""}, {locked, "x", "FALSE", ""}, {readOnly, "$DATE$", "FALSE", ""}};
    // Every statement adds one entry to each of the parallel lists commands, ids, states and
    // mediaNames, and its block in the parameter list starts with the same id, "{S0}" to "{S2}".
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const std::string id = "{S" + std::to_string(i) + "}";
        script.commands.Add("Write to Text File");
        script.ids.Add(id);
        script.states.Add("");
        script.mediaNames.Add("");
        script.ParameterBlocks().Add(id);
        for (const std::string& parameter : statements[i]) script.ParameterBlocks().Add(parameter);
    }
    EngineGlobals globals;
    globals.silentMode = true;
    TraceLog trace(files, Latin1Utf16());
    FixedTimeClock clock;
    Win32MessagePump messages;
    Win32MessageBoxes boxes;
    const RunResult result =
        RunScript(script, root + "setup.msi", {globals, trace, {files, clock, messages, boxes}});
    // The run still ends with 0 even though the write to the locked file fails.
    EXPECT_EQ(result.exitCode, 0);

    // Formatting the fixed time with the real ShortDate gives the text "$DATE$" was replaced by,
    // whatever the system's date format is.
    const std::string date = clock.ShortDate(clock.Now());
    // Traced: "a\r\n" becomes "x\r\na\r\n" after statement 0 with TRUE puts its line first, and
    // statement 2 with FALSE adds the date as the last line.
    EXPECT_EQ(files.ReadFile(readOnly), "x\r\na\r\n" + date + "\r\n");
    EXPECT_EQ(
        GetFileAttributesA(readOnly.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
        0u);
    // The handle is closed first so that ReadFile can open the file that share mode 0 was holding.
    held.Reset();
    EXPECT_EQ(files.ReadFile(locked), "kept\r\n");
}

TEST(Win32ClockTest, FieldsReachTheFormats) {
    Win32Clock clock;
    const LocalTime time{2024, 5, 17, 9, 30, 15};
    const std::string date = clock.ShortDate(time);
    const std::string longTime = clock.LongTime(time);
    // Only substrings are checked, so any order of day, month and year passes; "24" matches both a
    // two-digit and a four-digit year.
    EXPECT_NE(date.find("17"), std::string::npos) << date;
    EXPECT_NE(date.find("5"), std::string::npos) << date;
    EXPECT_NE(date.find("24"), std::string::npos) << date;
    EXPECT_NE(longTime.find("30"), std::string::npos) << longTime;
    EXPECT_NE(longTime.find("15"), std::string::npos) << longTime;

    // Year and month are compared exactly with a reading taken just before Now; day is only
    // checked for range, and hour or minute are not compared at all.
    SYSTEMTIME before;
    GetLocalTime(&before);
    const LocalTime now = clock.Now();
    EXPECT_EQ(now.year, before.wYear);
    EXPECT_EQ(now.month, before.wMonth);
    EXPECT_GE(now.day, 1);
    EXPECT_NE(clock.TickCount(), 0u);
}

// The window procedure has no other way to reach the test, so delivered counts WM_APP and WM_TIMER
// messages in a global.
int delivered = 0;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_APP || message == WM_TIMER) {
        ++delivered;
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

TEST(Win32MessagePumpTest, PendingMessagesAndOneWaitedFor) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CountingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KelPumpTest";
    RegisterClassA(&windowClass);
    // HWND_MESSAGE makes a message-only window: it receives posted messages but is never shown.
    HWND window = CreateWindowA("KelPumpTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    Win32MessagePump pump;

    delivered = 0;
    for (int i = 0; i < 3; ++i) PostMessageA(window, WM_APP, 0, 0);
    pump.ProcessPending();
    EXPECT_EQ(delivered, 3);
    pump.ProcessPending();  // nothing waiting: returns at once
    EXPECT_EQ(delivered, 3);

    PostMessageA(window, WM_APP, 0, 0);
    PostMessageA(window, WM_APP, 0, 0);
    // ProcessOne dispatches just one of the two posted messages: the count goes from 3 to 4 and
    // the second message stays queued.
    pump.ProcessOne();
    EXPECT_EQ(delivered, 4);

    // Nothing waiting: ProcessOne blocks until the timer's message arrives.
    pump.ProcessPending();
    // The leftover message was consumed by ProcessPending above, so the queue is empty and only
    // the timer can raise the count from 0.
    delivered = 0;
    SetTimer(window, 1, 50, nullptr);
    // The loop gives up after 5000 ms, so a timer that never fires fails the check instead of
    // hanging the test.
    const DWORD start = GetTickCount();
    while (delivered == 0 && GetTickCount() - start < 5000) pump.ProcessOne();
    // The timer is killed before the check so that no further WM_TIMER messages arrive before the
    // window is destroyed.
    KillTimer(window, 1);
    EXPECT_GE(delivered, 1);
    DestroyWindow(window);
}

}  // namespace
}  // namespace kel
