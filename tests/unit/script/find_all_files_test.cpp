// "Find All Files" run by the interpreter over a memory file system: the order of the list, the
// flags, quoting, long-name matching, links that are listed but never entered, the throttled
// reports of the worker, and a cancel.
#include "engine/script/find_all_files.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/run/progress_protocol.h"
#include "engine/script/cancel_outcome.h"
#include "script/interpreter_fixture.h"

namespace kel::testing {
namespace {

// Counts the wakes so the throttling of the worker's reports can be measured. The counter is
// atomic so that wakes from the worker's thread are counted without a race.
class CountingWaker : public ThreadWaker {
  public:
    std::atomic<int> wakes{0};
    void Wake(WindowHandle) override { ++wakes; }
};

// Runs a one-statement "Find All Files" script and reads the found list back from the variable
// FOUND.
class FindAllFilesCommand : public InterpreterTest {
  protected:
    std::string Find(const std::string& path, bool subfolders, bool folders) {
        // Unlike InterpreterTest::Run, this environment hands the counting waker to the ports, so
        // the worker's wakes reach the test.
        RunEnvironment environment{globals, trace, {files, clock, pump, boxes, &waker}};
        environment.commands = &commands;
        environment.phases = &phases;
        environment.dialogs = &dialogs;
        RunScript(BuildScript({{kFindAllFiles,
                                {path, BoolText(subfolders), BoolText(folders), "$FOUND$"}}}),
                  databasePath, environment);
        return GetVariable("FOUND");
    }
    CountingWaker waker;
};

// Matching covers the whole name and ignores case. "a.txt.bak" fails "*.txt" because the pattern
// must reach the end of the name. "?" takes exactly one character, so "a12.log" fails "a?.log".
// "*.*" accepts a name without a dot, and an empty pattern accepts nothing.
TEST(FilePatterns, LongNamesOnly) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"a.txt", "*.txt", true},       {"A.TXT", "*.txt", true},   {"a.txtx", "*.txt", false},
        {"a.txt.bak", "*.txt", false},  {"readme", "*.*", true},    {"readme", "*", true},
        {"readme", "readme.*", true},   {"a1.log", "a?.log", true}, {"a12.log", "a?.log", false},
        {"setup.exe", "s*p*.e*", true}, {"x", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesFilePattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
    }
    // Backtracking stays linear: a long name against many stars answers at once.
    EXPECT_FALSE(MatchesFilePattern(std::string(5000, 'a'), "*a*a*a*a*a*a*a*a*b"));
}

// Items are joined with "|". An item that holds a space, a quote, a "|" or a tab is wrapped in
// quotes, and any inner quote is doubled, so q"u becomes "q""u". An empty list joins to "".
TEST(FilePatterns, JoinedItemsAreQuotedWhereNeeded) {
    EXPECT_EQ(JoinFoundItems({}), "");
    EXPECT_EQ(
        JoinFoundItems({"C:\\a.txt", "C:\\Program Files\\x.txt", "C:\\q\"u.txt", "C:\\p|q",
                        std::string("C:\\t\tab")}),
        "C:\\a.txt|\"C:\\Program Files\\x.txt\"|\"C:\\q\"\"u.txt\"|\"C:\\p|q\"|\"C:\\t\tab\"");
}

// Folders are listed whatever the pattern: "deep" and "sub" are listed though they do not match
// *.txt, while c.log and a.txtx are left out. With subfolders on, a folder's contents come before
// the folder itself, and the start folder's own files come last. Without subfolders nothing below
// C:\data is searched, but "sub" is still listed when folders are wanted.
TEST_F(FindAllFilesCommand, ContentsComeBeforeTheirFolderAndFilesAfterSubfolders) {
    files.AddFile("C:\\data\\a.txt", "");
    files.AddFile("C:\\data\\a.txtx", "");
    files.AddFile("C:\\data\\sub\\b.txt", "");
    files.AddFile("C:\\data\\sub\\deep\\c.log", "");
    struct Case {
        const char* label;
        bool subfolders, folders;
        const char* found;
    };
    const Case cases[] = {
        {"subfolders and folders", true, true,
         "C:\\data\\sub\\deep|C:\\data\\sub\\b.txt|C:\\data\\sub|C:\\data\\a.txt"},
        {"subfolders only", true, false, "C:\\data\\sub\\b.txt|C:\\data\\a.txt"},
        {"folders only", false, true, "C:\\data\\sub|C:\\data\\a.txt"},
        {"neither", false, false, "C:\\data\\a.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find("C:\\data\\*.txt", c.subfolders, c.folders), c.found) << c.label;
    }
    // A start folder that does not exist gives an empty list rather than an error.
    EXPECT_EQ(Find("C:\\missing\\*.*", true, true), "");
}

TEST_F(FindAllFilesCommand, ALinkIsListedButNeverEntered) {
    files.AddFile("C:\\data\\a.txt", "");
    files.AddFile("C:\\data\\loop\\a.txt", "");  // the view of the link's target
    // The link is entered in lower case, yet it matches the listed C:\data\loop. Its a.txt never
    // appears, because the search lists the link but does not descend into it.
    files.links.insert("c:\\data\\loop");
    EXPECT_EQ(Find("C:\\data\\*.txt", true, true), "C:\\data\\loop|C:\\data\\a.txt");
}

TEST_F(FindAllFilesCommand, ReportsAreThrottledNotOnePerFile) {
    for (int i = 0; i < 2000; ++i) files.AddFile("C:\\many\\f" + std::to_string(i) + ".txt", "");
    // With a step of 0, every tick reading is equal, so the report interval never elapses during
    // the 2000 files.
    clock.tickStep = 0;  // all within one moment
    const std::string found = Find("C:\\many\\*.txt", false, false);
    // 2000 items joined by "|" give 1999 separators.
    EXPECT_EQ(std::count(found.begin(), found.end(), '|'), 1999);
    EXPECT_LE(waker.wakes, 3);  // one report, the end, and the wait's own
    EXPECT_FALSE(GetVariable(progress_var::kProgressText).empty());

    waker.wakes = 0;
    // Now each tick reading lies a full interval after the last, so reports are due again and
    // again and the wakes climb past 1000.
    clock.tickStep = kFoundReportInterval;  // every reading a report interval later
    Find("C:\\many\\*.txt", false, false);
    EXPECT_GE(waker.wakes, 1000);
}

TEST_F(FindAllFilesCommand, ACancelShowsTheBoxAndKeepsWhatWasFound) {
    files.AddFile("C:\\data\\a.txt", "");
    RunEnvironment environment{globals, trace, {files, clock, pump, boxes, &waker}};
    environment.commands = &commands;
    environment.phases = &phases;
    environment.dialogs = &dialogs;
    // Because the cancel variable is TRUE before the search starts, the search ends as cancelled.
    // One box with the cancelled text is shown, and the run still reaches the next statement,
    // which sees ABORTEDONERROR as TRUE.
    RunScript(BuildScript({Assign(std::string(progress_var::kIsCancelled), "TRUE"),
                           {kFindAllFiles, {"C:\\data\\*.txt", "TRUE", "FALSE", "FOUND"}},
                           Write("$ABORTEDONERROR$")}),
              databasePath, environment);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, kSetupCancelledText);
    EXPECT_EQ(Output(), std::vector<std::string>{"TRUE"});
}

}  // namespace
}  // namespace kel::testing
