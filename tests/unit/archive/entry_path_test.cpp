// The entry path check against names an archive could use to write outside the output folder or
// to reach a device, and the UTF-16 conversion of stored names.
#include "archive/entry_path.h"

#include <gtest/gtest.h>

namespace kel::archive {
namespace {

// `why` is printed with the path when a case fails.
struct PathCase {
    const char* path;
    bool safe;
    const char* why;
};

// The cases follow Windows name rules: a device name counts when it is the whole name or the part
// before a dot or space ("nul .txt", "con.txt.bak"), in any case and in any folder, while
// "CONSOLE.txt", "con-1.txt" and "LPT" pass; a port number is a single digit, superscripts
// included, so "COM0" and "COM9" are refused but "COM10" passes; a trailing dot or space, which
// Windows drops, is refused in every component; and "..%2fx" passes because no percent decoding
// happens.
TEST(archive_paths, RefusesHostileNames) {
    const PathCase cases[] = {
        {"readme.txt", true, "plain name"},
        {"docs\\deep\\note.txt", true, "nested with backslashes"},
        {"docs/deep/note.txt", true, "nested with slashes"},
        {"a..b", true, "dots inside a name"},
        {"..hidden", true, "leading dots followed by a name"},
        {"con.txt.bak\\x", false, "device name with extensions"},
        {"CONSOLE.txt", true, "a longer name that starts like a device"},
        {"COM10", true, "only COM0-COM9 are devices"},
        {"\xC3\xA9t\xC3\xA9.txt", true, "non-ASCII name"},
        {"", false, "empty"},
        {"..", false, "parent"},
        {"..\\evil.exe", false, "parent first"},
        {"docs/../../evil.exe", false, "parent inside"},
        {"docs\\..", false, "parent last"},
        {".\\a", false, "current folder component"},
        {"\\windows\\evil.dll", false, "rooted"},
        {"/etc/passwd", false, "rooted with slash"},
        {"\\\\server\\share\\x", false, "server name"},
        {"//server/share/x", false, "server name with slashes"},
        {"\\\\?\\C:\\x", false, "long-path prefix"},
        {"C:\\windows\\x", false, "drive letter"},
        {"C:x", false, "drive-relative"},
        {"file.txt:stream", false, "alternate data stream"},
        {"a\\\\b", false, "empty component"},
        {"a\\", false, "trailing separator"},
        {"... \\x", false, "dots and space that Windows trims"},
        {"name.", false, "trailing dot"},
        {"name ", false, "trailing space"},
        {"CON", false, "console device"},
        {"nul.txt", false, "device with extension"},
        {"docs\\aux", false, "device in a folder"},
        {"Lpt1", false, "printer port in mixed case"},
        {"com9.log", false, "serial port"},
        {"COM\xC2\xB9", false, "superscript port number"},
        {"CONOUT$", false, "console output"},
        {"nul .txt", false, "device with space before the extension"},
        {"a<b", false, "reserved character <"},
        {"a|b", false, "reserved character |"},
        {"what?", false, "wildcard ?"},
        {"*.txt", false, "wildcard *"},
        {"quote\"d", false, "quote"},
        {"tab\there", false, "control character"},

        // ".." in every spelling Windows takes as the parent folder.
        {"../x", false, "parent with slash"},
        {"x/../../y", false, "parent twice inside"},
        {".. ", false, "parent with a trailing space, which Windows trims"},
        {".. \\x", false, "parent with a trailing space as a folder"},
        {"...", false, "three dots, which Windows trims to a parent"},
        {"....\\x", false, "four dots as a folder"},
        {". .", false, "dot space dot"},
        {" ..", false, "leading space before a parent"},
        {"x\\.. .\\y", false, "parent with trailing space and dot inside"},
        {"..\x01", false, "parent followed by a control character"},
        {"..%2fx", true, "percent escapes mean nothing to Windows: a plain name"},
        {"\xEF\xBC\x8E\xEF\xBC\x8E\\x", true, "full-width dots are ordinary characters"},

        // Mixed separators.
        {"a/..\\b", false, "parent between mixed separators"},
        {"docs/..\\../x", false, "two parents, mixed separators"},
        {"\\/server/share", false, "server name with mixed separators"},
        {"/\\x", false, "rooted with mixed separators"},
        {"a\\/b", false, "empty component between mixed separators"},

        // Absolute, drive, server and device-namespace paths.
        {"C:/x", false, "drive with slash"},
        {"c:", false, "drive alone"},
        {"1:x", false, "any letter before a colon"},
        {"\\\\.\\PhysicalDrive0", false, "device namespace"},
        {"\\\\?\\UNC\\srv\\x", false, "long-path server prefix"},
        {"//?/C:/x", false, "long-path prefix with slashes"},
        {"\\??\\C:\\x", false, "object manager path"},
        {"/", false, "root alone"},

        // Device names in all their forms.
        {"con", false, "console device, lower case"},
        {"Con.txt", false, "console device with extension"},
        {"AUX.tar.gz", false, "device with two extensions"},
        {"prn\\x", false, "device as a folder"},
        {"NUL.", false, "device with a trailing dot"},
        {"nul ", false, "device with a trailing space"},
        {"COM0", false, "serial port 0"},
        {"lpt\xC2\xB3.txt", false, "printer port with superscript three"},
        {"conin$", false, "console input"},
        {"CLOCK$.x", false, "clock device"},
        {"con-1.txt", true, "a name that only starts with a device name"},
        {"LPT", true, "port prefix without a number"},

        // Alternate data streams.
        {"a:b", false, "alternate data stream"},
        {"file.txt::$DATA", false, "default data stream"},
        {"x\\a:b", false, "stream on a nested file"},
        {"x::$INDEX_ALLOCATION\\y", false, "folder index stream"},
        {":a", false, "stream without a file name"},

        // Trailing dots and spaces, which Windows drops.
        {"dir.\\x", false, "folder with a trailing dot"},
        {"dir \\x", false, "folder with a trailing space"},
        {"a. ", false, "trailing dot then space"},
        {"a b.txt", true, "a space inside a name"},
        {".hidden", true, "a leading dot"},

        // Other characters Windows refuses.
        {"a>b", false, "reserved character >"},
        {"a\x1F", false, "control character 0x1F"},
    };
    // The message shows the reason and the quoted path, so an empty path or one with a trailing
    // space can be told apart.
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeEntryPath(c.path), c.safe) << c.why << ": \"" << c.path << "\"";
    }
}

// With the second argument true, '?' and '*' pass but every other rule still holds: "..\\*" fails
// on its parent component and "a:*" on its colon; the one-argument calls above refuse "what?" and
// "*.txt".
TEST(archive_paths, WildcardsPassOnlyWhenAllowed) {
    EXPECT_TRUE(IsSafeEntryPath("docs\\?uide.txt", true));
    EXPECT_TRUE(IsSafeEntryPath("*", true));
    EXPECT_FALSE(IsSafeEntryPath("..\\*", true));
    EXPECT_FALSE(IsSafeEntryPath("a:*", true));
}

// Matching ignores case and takes '/' and '\\' alike; '*' spans separators ("*" matches
// "docs\\guide.txt") and may match nothing ("docs\\guide.txt*", and "" with "*"); '?' takes
// exactly one character, so "abc" fails "a?".
TEST(archive_paths, Patterns) {
    struct PatternCase {
        const char* path;
        const char* pattern;
        bool matches;
    };
    const PatternCase cases[] = {
        {"docs\\guide.txt", "docs\\guide.txt", true},
        {"docs\\guide.txt", "DOCS/GUIDE.TXT", true},
        {"docs\\guide.txt", "docs\\*.txt", true},
        {"docs\\guide.txt", "*", true},
        {"docs\\guide.txt", "*.bin", false},
        {"docs\\guide.txt", "docs\\guide.tx", false},
        {"docs\\guide.txt", "docs\\guide.txt*", true},
        {"caf\xE9.txt", "caf?.txt", true},
        {"abcabd", "*abd", true},
        {"abc", "a?", false},
        {"", "*", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesEntryPattern(c.path, c.pattern), c.matches)
            << c.path << " ~ " << c.pattern;
    }
}

// One to four UTF-8 bytes per code point: U+00E9 takes two, U+20AC three, and U+1F600, stored as a
// surrogate pair, four.
TEST(archive_paths, ConvertsStoredNames) {
    EXPECT_EQ(Utf16ToUtf8(u"plain"), "plain");
    EXPECT_EQ(Utf16ToUtf8(u"\u00e9\u20ac"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // A surrogate with no partner gives nullopt instead of a string, whether it is a high one at
    // the end or a low one with nothing before it.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), std::nullopt)
        << "lone high surrogate";
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"x"), std::nullopt)
        << "lone low surrogate";
}

}  // namespace
}  // namespace kel::archive
