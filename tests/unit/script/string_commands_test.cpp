// "Parse String", "Replace String", "Convert Case" and "Extract Path": every mode and code, the
// letter-case rules of a code page (double-byte ones included), the read-and-written path
// clean-up, counts beyond the text and long texts (which must stay linear).
#include "engine/script/string_commands.h"

#include <gtest/gtest.h>

#include "engine/script/temporary_file_command.h"
#include "string_commands_fixture.h"

namespace kel::testing {
namespace {

// One row of the Parse String table: source, delimiter and mode go into the statement as written,
// and first and second are the expected P1 and P2. trim and ignoreCase default to "FALSE", so most
// rows leave them out.
struct ParseCase {
    const char* label;
    std::string source, delimiter, mode;
    std::string first, second;
    std::string trim = "FALSE";
    std::string ignoreCase = "FALSE";
    CodePage* page = nullptr;  // none: the ASCII rules
};

// Modes as the rows use them: 0 cuts at the first delimiter and 1 at the last. 2 keeps the first N
// characters, with N read from the delimiter field; an N of 0, below 0, not a number or beyond 32
// bits puts the whole text into the second part. 3 moves the last N characters into the second
// part only while N is below the length; otherwise both parts are empty, as they are for any mode
// other than 0 to 3. For "abc" with N 2, mode 3 gives "a" and "bc".
const ParseCase kParseCases[] = {
    {"first occurrence", "a=b=c", "=", "0", "a", "b=c"},
    {"last occurrence", "a=b=c", "=", "1", "a=b", "c"},
    {"first N characters", "a=b=c", "1", "2", "a", "=b=c"},
    {"last N characters", "a=b=c", "1", "3", "a=b=", "c"},
    {"longer delimiter", "key::value::x", "::", "0", "key", "value::x"},
    {"delimiter at the start", "=b", "=", "0", "", "b"},
    {"delimiter not found, mode 0", "abc", "=", "0", "abc", ""},
    {"delimiter not found, mode 1", "abc", "=", "1", "", "abc"},
    {"empty delimiter, mode 0", "abc", "", "0", "abc", ""},
    {"empty delimiter, mode 1", "abc", "", "1", "", "abc"},
    {"empty source", "", "=", "0", "", ""},
    {"count equal to the length", "abc", "3", "2", "abc", ""},
    {"count beyond the length", "abc", "99", "2", "abc", ""},
    {"huge count", "abc", "2147483647", "2", "abc", ""},
    {"count 0, mode 2", "abc", "0", "2", "", "abc"},
    {"negative count, mode 2", "abc", "-1", "2", "", "abc"},
    {"count no number, mode 2", "abc", "x", "2", "", "abc"},
    {"count beyond 32 bits, mode 2", "abc", "99999999999", "2", "", "abc"},
    {"last 0 characters", "abc", "0", "3", "abc", ""},
    {"last length - 1 characters", "abc", "2", "3", "a", "bc"},
    {"last length characters", "abc", "3", "3", "", ""},
    {"last characters beyond the length", "abc", "4", "3", "", ""},
    {"negative count, mode 3", "abc", "-1", "3", "", ""},
    {"count no number, mode 3", "abc", "x", "3", "", ""},
    {"count 0 of an empty source", "", "0", "3", "", ""},
    {"unknown mode", "a=b", "=", "4", "", ""},
    {"negative mode", "a=b", "=", "-1", "", ""},
    {"trim", " a \t= b\r\n", "=", "0", "a", "b", "TRUE"},
    {"no trim", " a = b ", "=", "0", " a ", " b ", "FALSE"},
    {"ignore case keeps the original letters", "aXbxc", "X", "0", "a", "bxc", "FALSE", "TRUE"},
    {"ignore case, lower-case delimiter", "aXbxc", "x", "0", "a", "bxc", "FALSE", "TRUE"},
    {"ignore case, last", "aXbxc", "X", "1", "aXb", "c", "FALSE", "TRUE"},
    {"exact case", "aXbxc", "x", "0", "aXb", "c"},
    // Byte escapes stand apart from the letters after them.
    // clang-format off
    {"ignore case by the code page", "a\xC9" "b\xE9" "c", "\xE9", "0", "a", "b\xE9" "c", "FALSE",
     "TRUE", &WesternCodePage()},
    {"ignore case by the ASCII rules alone", "a\xC9" "b\xE9" "c", "\xE9", "0", "a\xC9" "b", "c",
     "FALSE", "TRUE"},
    // Lower-cased byte by byte, the trail byte 0x41 ("A") would match and split the character.
    {"ignore case never folds a trail byte", "\x83\x41" "bAc", "a", "0", "\x83\x41" "b", "c",
     "FALSE", "TRUE", &DoubleByteCodePage()},
    // clang-format on
    {"source and delimiter are path parameters", "$S$", "$D$", "0", "C:\\x", "y"},
};

class ParseString : public CommandsTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParseString, SplitsIntoTwoParts) {
    const ParseCase& c = GetParam();
    // Set before Run, so the command reads this row's letter-case rules; a null page leaves only
    // the ASCII rules.
    codePage = c.page;
    // Only the last row refers to S and D. The doubled backslash in S reads back as one, so "$S$"
    // cut at the two-character "||" from D gives "C:\x" and "y".
    Inject("S", "C:\\\\x||y");
    Inject("D", "||");
    Run({Parse(c.source, c.delimiter, c.mode, c.trim, c.ignoreCase)});
    EXPECT_EQ(GetVariable("P1"), c.first);
    EXPECT_EQ(GetVariable("P2"), c.second);
    // No row shows a box, not even unknown or negative modes, or counts that aren't numbers; only
    // a mode that is no number at all stops the run, as the next test shows.
    EXPECT_TRUE(boxes.shown.empty());
}

// Each label becomes the instance name through CaseName, so the labels in a table must stay
// distinct.
INSTANTIATE_TEST_SUITE_P(Cases, ParseString, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return CaseName(info.param.label); });

// The mode "zero" can't be read as a number: the script stops there, the Write never runs, and the
// last box shown is the runtime error.
TEST_F(CommandsTest, ParseStringModeThatIsNoNumberEndsTheRun) {
    Run({Parse("a=b", "=", "zero"), Write("not run")});
    EXPECT_TRUE(Output().empty());
    EXPECT_TRUE(RuntimeErrorShown());
    // The result variables were created before the mode was read.
    EXPECT_TRUE(VariableExists("P1"));
    EXPECT_TRUE(VariableExists("P2"));
}

TEST_F(CommandsTest, ParseStringWithoutResultVariables) {
    // The first result field is empty, so only the second part is stored, under SECOND; the check
    // on "" shows that the empty field creates no variable.
    Run({{"Parse String", {"a=b", "=", "", "SECOND", "0", "FALSE", "FALSE"}}});
    EXPECT_EQ(GetVariable("SECOND"), "b");
    EXPECT_FALSE(VariableExists(""));
}

// Called without the interpreter, with the one delimiter exactly in the middle of 8,000,001 bytes.
// The first part must hold all 4,000,000 'a' bytes and the second all the 'B' bytes; work per
// position over the text would make this run far too slow.
TEST(ParseStringParts, LongTextIsCutWithoutQuadraticWork) {
    const std::string source = std::string(4'000'000, 'a') + "=" + std::string(4'000'000, 'B');
    const ParsedParts parts = ParseStringParts(source, "=", 1, true, true);
    EXPECT_EQ(parts.first.size(), 4'000'000u);
    EXPECT_EQ(parts.second, std::string(4'000'000, 'B'));
}

// Values of 100 MiB through the commands as a script runs them: every result is whole and right.
// Parameters that insert such a value by reference are another matter: the store's substitution
// bound (64 MiB) leaves the reference as written, so those use 50 MiB.
TEST_F(CommandsTest, HundredMebibyteValues) {
    // 100 MiB is 104,857,600 bytes. The count is even, so the loop below stops exactly at kSize,
    // with 52,428,800 "ab" pairs.
    constexpr std::size_t kSize = std::size_t{100} << 20;
    std::string pairs;
    pairs.reserve(kSize);
    while (pairs.size() < kSize) pairs += "ab";
    Inject("PAIRS", pairs);
    Inject("SAME", std::string(kSize, 'a'));
    Inject("HALF", std::string(kSize / 2, 'a'));
    Inject("NAME", std::string(kSize, 'x') + ".txt");
    // NEAR agrees with an all-'a' text over its first 1000 bytes at every position but never
    // matches, because of its final 'b'.
    Inject("NEAR", std::string(1000, 'a') + "b");
    // Seven statements run in one script: an ignore-case replace-all, a replace that finds
    // nothing, two parses of HALF, an upper-casing, an extension lookup and a sum. The
    // expectations below trace each one.
    Run({Replace("PAIRS", "AB", "c", "TRUE", "TRUE"),
         // A pattern that almost matches at every position, the worst case of a plain search.
         Replace("SAME", "$NEAR$", "-", "FALSE", "TRUE"),
         {"Parse String", {"$HALF$", "$NEAR$", "Q1", "Q2", "1", "TRUE", "TRUE"}},
         {"Parse String", {"$HALF$", "1000", "R1", "R2", "3", "FALSE", "FALSE"}},
         ConvertCase("SAME", "TRUE"),
         Extract("NAME", "2"),
         Math("$R1$", "1", "0", "SUM")});
    // Every "ab" pair matches "AB" with case ignored, so 52,428,800 pairs become that many 'c'
    // bytes.
    EXPECT_EQ(GetVariable("PAIRS"), std::string(kSize / 2, 'c'));
    // Nothing in SAME matched NEAR, so only the Convert Case to upper changed it.
    EXPECT_EQ(GetVariable("SAME"), std::string(kSize, 'A'));
    // NEAR never occurs in HALF, and mode 1 without a match puts the whole text into the second
    // part, as the "delimiter not found, mode 1" row does.
    EXPECT_EQ(GetVariable("Q1"), "");
    EXPECT_EQ(GetVariable("Q2").size(), kSize / 2);
    // Mode 3 with a count of 1000: the last 1000 bytes go to R2 and the other kSize / 2 - 1000
    // bytes to R1.
    EXPECT_EQ(GetVariable("R1").size(), kSize / 2 - 1000);
    EXPECT_EQ(GetVariable("R2"), std::string(1000, 'a'));
    // Code 2 gives the extension, as the Extract Path table shows.
    EXPECT_EQ(GetVariable("NAME"), "txt");
    EXPECT_EQ(GetVariable("SUM"), "");  // 50 MiB of letters are no number
    EXPECT_TRUE(boxes.shown.empty());
}

// One row of the Replace String table: value is put into V, the statement names V as "$V$", and
// result is what V must hold afterwards.
struct ReplaceCase {
    const char* label;
    std::string value, find, replacement, ignoreCase, all;
    std::string result;
    CodePage* page = nullptr;  // none: the ASCII rules
};

// Matches are taken from left to right without overlap, and inserted text is not searched again,
// so replacing "a" by "aa" doubles it just once. With the all flag false, only the first match
// changes. By the truth rule, "-1" and "true" turn a flag on and "1" does not. The line-break rows
// show that a CR LF and the $NEWLINE$ marker match each other, and that a CR LF inserted by the
// replacement is stored as the marker.
const ReplaceCase kReplaceCases[] = {
    {"both flags", "aAa", "A", "b", "TRUE", "TRUE", "bbb"},
    {"ignore case only", "aAa", "A", "b", "TRUE", "FALSE", "bAa"},
    {"neither flag", "aAa", "A", "b", "FALSE", "FALSE", "aba"},
    {"replace all, exact case", "aAaA", "A", "b", "FALSE", "TRUE", "abab"},
    {"non-overlapping", "aaaa", "aa", "b", "FALSE", "TRUE", "bb"},
    {"replacement holding the text to find", "aa", "a", "aa", "FALSE", "TRUE", "aaaa"},
    {"not found", "abc", "x", "y", "TRUE", "TRUE", "abc"},
    {"empty text to find", "abc", "", "y", "TRUE", "TRUE", "abc"},
    {"empty replacement", "a-b-c", "-", "", "FALSE", "TRUE", "abc"},
    {"empty value", "", "a", "b", "FALSE", "TRUE", ""},
    {"flags by the truth rule", "aAa", "A", "b", "-1", "true", "bbb"},
    {"flag 1 is false", "aAa", "a", "b", "1", "1", "bAa"},
    {"expanded find and replacement", "one two", "$W$", "$R$", "FALSE", "FALSE", "one 2"},
    {"line breaks become the marker", "x\r\ny", "\r\n", "+", "FALSE", "TRUE", "x+y"},
    {"a marker in the text to find matches a line break", "x\r\ny", "$NEWLINE$", "-", "FALSE",
     "TRUE", "x-y"},
    {"a line break in the replacement stays a marker", "x,y", ",", "$NL$", "FALSE", "TRUE",
     "x$NEWLINE$y"},
    {"pairs of backslashes in the value collapse", "C:\\\\a\\\\b", "a", "z", "FALSE", "TRUE",
     "C:\\z\\b"},
    // Byte escapes stand apart from the letters after them.
    // clang-format off
    {"ignore case by the code page", "\xC9t\xE9", "\xC9", "E", "TRUE", "TRUE", "EtE",
     &WesternCodePage()},
    // Lower-cased byte by byte, the trail byte 0x41 ("A") would match too.
    {"ignore case never folds a trail byte", "\x83\x41" "A", "a", "b", "TRUE", "TRUE",
     "\x83\x41" "b", &DoubleByteCodePage()},
    // clang-format on
    {"overlapping candidates", "aaab", "aab", "X", "FALSE", "TRUE", "aX"},
};

class ReplaceString : public CommandsTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceString, ChangesTheVariable) {
    const ReplaceCase& c = GetParam();
    codePage = c.page;
    // W and R feed the row whose find and replacement are "$W$" and "$R$"; NL feeds the row that
    // inserts a line break.
    Inject("W", "two");
    Inject("R", "2");
    Inject("NL", "\r\n");
    Inject("V", c.value);
    // The variable is named as "$V$", yet the result lands in V, so the command reads that form as
    // the name itself rather than as V's value.
    EXPECT_EQ(RunFor({Replace("$V$", c.find, c.replacement, c.ignoreCase, c.all)}, "V"), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceString, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& info) { return CaseName(info.param.label); });

// A plain lower-case name works too: afterwards the variable is found as FRESH and holds empty
// text, since there was nothing to replace.
TEST_F(CommandsTest, ReplaceStringOfAMissingVariableCreatesIt) {
    Run({Replace("fresh", "a", "b", "FALSE", "TRUE")});
    EXPECT_TRUE(VariableExists("FRESH"));
    EXPECT_EQ(GetVariable("FRESH"), "");
}

// Each call must stay linear over 4,000,000 bytes. Ignoring case, every 'a' matches "A" and grows
// by one byte, giving 8,000,000; deleting every exact match leaves nothing; with the all flag
// false, only the first byte changes.
TEST(ReplaceText, ReplaceAllOfALongTextIsLinear) {
    const std::string text(4'000'000, 'a');
    EXPECT_EQ(ReplaceText(text, "A", "bc", true, true).size(), 8'000'000u);
    EXPECT_EQ(ReplaceText(text, "a", "", false, true), "");
    const std::string once = ReplaceText(text, "a", "b", false, false);
    EXPECT_EQ(once.front(), 'b');
    EXPECT_EQ(once.size(), text.size());
}

// One row of the Convert Case table: upper is the flag as written, and result is V after the run.
struct CaseCase {
    const char* label;
    std::string value, upper, result;
    CodePage* page = nullptr;  // none: the ASCII rules
};

// By the truth rule, "-1" upper-cases and any flag that isn't true, such as "yes", lower-cases.
// Without a code page, only ASCII letters change. On a double-byte page, the byte after a lead
// byte is never changed. In "\x83\x83a" the second 0x83 is that trail, so 'a' stands alone and
// rises. A lead byte at the very end is kept as it is.
const CaseCase kCaseCases[] = {
    {"upper", "Setup-1.exe", "TRUE", "SETUP-1.EXE"},
    {"lower", "Setup-1.EXE", "FALSE", "setup-1.exe"},
    {"flag -1", "abc", "-1", "ABC"},
    {"flag that is not true lowers", "ABC", "yes", "abc"},
    {"doubled backslashes collapse", "C:\\\\Temp", "TRUE", "C:\\TEMP"},
    {"a network path keeps its two backslashes", "\\\\Srv\\Share", "FALSE", "\\\\srv\\share"},
    // Byte escapes stand apart from the letters after them.
    // clang-format off
    {"only ASCII letters without the system's rules", "\xC9t\xE9", "TRUE", "\xC9T\xE9"},
    {"code page letters, upper", "\xE9t\xE0", "TRUE", "\xC9T\xC0", &WesternCodePage()},
    {"code page letters, lower", "\xC9T\xC4", "FALSE", "\xE9t\xE4", &WesternCodePage()},
    {"trail byte kept, upper", "a\x83\x61" "b", "TRUE", "A\x83\x61" "B", &DoubleByteCodePage()},
    {"trail byte kept, lower", "A\x83\x41" "B", "FALSE", "a\x83\x41" "b", &DoubleByteCodePage()},
    // The second 0x83 is a trail byte, not the lead of "\x83a".
    {"lead byte value as a trail byte", "\x83\x83" "a", "TRUE", "\x83\x83" "A",
     &DoubleByteCodePage()},
    {"lead byte at the end", "a\x83", "TRUE", "A\x83", &DoubleByteCodePage()},
    // clang-format on
    {"empty", "", "TRUE", ""},
};

class ConvertCaseCommand : public CommandsTest, public ::testing::WithParamInterface<CaseCase> {};

TEST_P(ConvertCaseCommand, ChangesTheVariable) {
    const CaseCase& c = GetParam();
    codePage = c.page;
    Inject("V", c.value);
    // V is injected as stored, so the collapse of doubled backslashes in the rows happens when the
    // command reads the value; the opening pair of a network path stays.
    EXPECT_EQ(RunFor({ConvertCase("V", c.upper)}, "V"), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvertCaseCommand, ::testing::ValuesIn(kCaseCases),
                         [](const auto& info) { return CaseName(info.param.label); });

// code is a number here and goes into the statement as text through std::to_string.
struct ExtractCase {
    const char* label;
    std::string value;
    int code;
    std::string result;
};

// Codes 0 to 5 give the file name, the name without its last extension, that extension, the
// folder, the folder above and the drive, each folder ending in a backslash. A code without a
// meaning leaves the value unchanged. The extension is looked for only after the last backslash.
// For a network path, "\\server\share\" acts as the drive and is also the highest folder above. A
// relative name has no folder and no drive.
const ExtractCase kExtractCases[] = {
    {"file name", "C:\\Data\\Setup\\file.tar.gz", 0, "file.tar.gz"},
    {"name without extension", "C:\\Data\\Setup\\file.tar.gz", 1, "file.tar"},
    {"extension", "C:\\Data\\Setup\\file.tar.gz", 2, "gz"},
    {"folder", "C:\\Data\\Setup\\file.tar.gz", 3, "C:\\Data\\Setup\\"},
    {"folder above", "C:\\Data\\Setup\\file.tar.gz", 4, "C:\\Data\\"},
    {"drive", "C:\\Data\\Setup\\file.tar.gz", 5, "C:\\"},
    {"unknown code", "C:\\Data\\file", 7, "C:\\Data\\file"},
    {"negative code", "C:\\Data\\file", -1, "C:\\Data\\file"},
    {"no extension", "C:\\Data\\file", 2, ""},
    {"no extension, name", "C:\\Data\\file", 1, "file"},
    {"a dot in a folder is no extension", "C:\\v1.2\\file", 2, ""},
    {"a dot in a folder, name", "C:\\v1.2\\file", 1, "file"},
    {"trailing dot", "C:\\file.", 2, ""},
    {"dot file", "C:\\.profile", 1, ""},
    {"folder of a folder path", "C:\\Data\\", 3, "C:\\Data\\"},
    {"file name of a folder path", "C:\\Data\\", 0, ""},
    {"file at the root, folder above", "C:\\file", 4, "C:\\"},
    {"relative name, folder", "file.txt", 3, ""},
    {"relative name, folder above", "file.txt", 4, ""},
    {"relative folder, folder above", "a\\b\\file", 4, "a\\"},
    {"relative name, drive", "file.txt", 5, ""},
    {"drive without backslash", "D:file.txt", 0, "file.txt"},
    {"drive without backslash, drive", "D:file.txt", 5, "D:\\"},
    {"network drive", "\\\\server\\share\\dir\\f.txt", 5, "\\\\server\\share\\"},
    {"network folder above", "\\\\server\\share\\dir\\f.txt", 4, "\\\\server\\share\\"},
    {"network share root, folder above", "\\\\server\\share\\f.txt", 4, "\\\\server\\share\\"},
    {"network server only, drive", "\\\\server", 5, "\\\\server\\"},
    {"network file name", "\\\\server\\share\\f.txt", 0, "f.txt"},
    {"pairs collapse when read", "C:\\\\Data\\\\f.txt", 3, "C:\\Data\\"},
    {"code 6 keeps the pair that opens a network path", "\\\\srv\\x", 6, "\\\\srv\\x"},
    {"empty value", "", 0, ""},
};

class ExtractPath : public CommandsTest, public ::testing::WithParamInterface<ExtractCase> {};

TEST_P(ExtractPath, ReplacesTheVariableByThePart) {
    const ExtractCase& c = GetParam();
    Inject("V", c.value);
    EXPECT_EQ(RunFor({Extract("V", std::to_string(c.code))}, "V"), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractPath, ::testing::ValuesIn(kExtractCases),
                         [](const auto& info) { return CaseName(info.param.label); });

// "name" can't be read as a code: the run stops before the Write, a runtime error is shown, and V
// keeps its value.
TEST_F(CommandsTest, ExtractPathCodeThatIsNoNumberEndsTheRun) {
    Inject("V", "C:\\a");
    Run({Extract("V", "name"), Write("not run")});
    EXPECT_TRUE(Output().empty());
    EXPECT_TRUE(RuntimeErrorShown());
    EXPECT_EQ(GetVariable("V"), "C:\\a");
}

TEST_F(CommandsTest, GetTemporaryFileCreatesAnEmptyFileInTempDir) {
    files.ForceFolders("C:\\tmp");
    // kel1A2C.tmp, the name just after the tick's value, is already taken. The test only asks that
    // it survive unchanged and that both results be new, empty files.
    clock.tick = 0x1A2B;
    Inject("TEMPDIR", "C:\\tmp\\");
    files.AddFile("C:\\tmp\\kel1A2C.tmp", "taken");
    // The first call names its variable as "$T$" and the second as plain "U"; both are read back
    // by name.
    Run({{"Get Temporary File", {"$T$"}}, {"Get Temporary File", {"U"}}});
    const std::string first = GetVariable("T");
    const std::string second = GetVariable("U");
    EXPECT_EQ(first.rfind("C:\\tmp\\kel", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 4), ".tmp");
    ASSERT_NE(files.Find(first), nullptr);
    EXPECT_EQ(*files.Find(first), "");
    ASSERT_NE(files.Find(second), nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(*files.Find("C:\\tmp\\kel1A2C.tmp"), "taken");
}

TEST(CreateTemporaryFile, SkipsTakenNamesAndWrapsAround) {
    MemoryFileSystem files;
    files.ForceFolders("C:\\t");
    files.AddFile("C:\\t\\kelFFFF.tmp", "x");
    files.ForceFolders("C:\\t\\kel1.tmp");
    // Seed FFFE gives FFFF first (taken), then wraps to 1 (a folder of that name).
    EXPECT_EQ(CreateTemporaryFile(files, "C:\\t", 0xFFFE), "C:\\t\\kel2.tmp");
    // Seed 0 tries 1 (a folder) and 2 (created by the call above) before 3. The folder's trailing
    // backslash doesn't double the separator.
    EXPECT_EQ(CreateTemporaryFile(files, "C:\\t\\", 0), "C:\\t\\kel3.tmp");
    // A taken name is skipped, not overwritten: the file keeps its content.
    EXPECT_EQ(*files.Find("C:\\t\\kelFFFF.tmp"), "x");
}

// Neither a missing folder nor an empty folder text yields a name; the result is empty text.
TEST(CreateTemporaryFile, MissingFolderGivesEmptyText) {
    MemoryFileSystem files;
    EXPECT_EQ(CreateTemporaryFile(files, "C:\\none", 5), "");
    EXPECT_EQ(CreateTemporaryFile(files, "", 5), "");
}

}  // namespace
}  // namespace kel::testing
