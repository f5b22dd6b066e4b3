// Command-line rules of the engine, captions and base names.
#include "engine/startup/command_line.h"

#include <gtest/gtest.h>

#include "engine/run/engine_globals.h"

namespace kel {
namespace {

// The table shows that the short switches match whatever their case and with either a slash or a
// dash. A longer word such as "/silent", or a bare "s", sets nothing. "/updates" also sets
// nothing, so "/update" and "-UpdateSetup" must match the whole argument and not just its start.
TEST(ParseCommandLine, SilentAndUpdateSwitches) {
    struct Case {
        const char* argument;
        bool silent;
        bool update;
    } cases[] = {
        {"/S", true, false},      {"-s", true, false},           {"/Qn", true, false},
        {"-QN", true, false},     {"/silent", false, false},     {"s", false, false},
        {"/update", false, true}, {"-UpdateSetup", false, true}, {"/updates", false, false},
    };
    for (const Case& c : cases) {
        // Each case parses its own one-element list, so no switch carries over from an earlier
        // case.
        const CommandLineOptions options = ParseCommandLine({c.argument});
        EXPECT_EQ(options.silent, c.silent) << c.argument;
        EXPECT_EQ(options.update, c.update) << c.argument;
    }
}

TEST(ParseCommandLine, PathArguments) {
    // Two log switches are given. The dash form "-l=ignored" loses to the earlier slash form,
    // which shows that the first match is kept and that the value is lower-cased.
    auto options = ParseCommandLine({"/L=C:\\Logs\\Setup.TXT", "-l=ignored", "x/p=y", "/g=G:\\Gpo",
                                     "-g=notSlashForm", "/M=C:\\Sfx\\Pack.EXE"});
    EXPECT_EQ(options.logFilePath, "c:\\logs\\setup.txt");  // lower-cased, first one wins
    EXPECT_EQ(options.packageFolderOverride, "=y");         // first three characters dropped
    EXPECT_EQ(options.gpoPath, "g:\\gpo");
    EXPECT_EQ(options.sfxPath, "c:\\sfx\\pack.exe");

    // The log switch cuts its first three characters the same way, so "x/l=y" yields "=y".
    EXPECT_EQ(ParseCommandLine({"x/l=y"}).logFilePath, "=y");
    EXPECT_EQ(ParseCommandLine({"-g=only"}).gpoPath, "");  // "/g=" has no dash form
}

TEST(ParseCommandLine, Assignments) {
    // Names are upper-cased and split from the value at the first '=' only. The slash and dash
    // forms are not assignments, and a word with no '=' is skipped.
    auto options =
        ParseCommandLine({"Target=C:\\My App", "a=b=c", "-X=1", "/Y=2", "novalue", "E="});
    // The list is flat: each name is followed by its value, so "E=" contributes "E" and then an
    // empty string.
    const std::vector<std::string> expected = {"TARGET", "C:\\My App", "A", "b=c", "E", ""};
    EXPECT_EQ(options.assignments, expected);
}

// The program part ends at the closing quote when it is quoted and at the first space otherwise.
// Trailing blanks and an unclosed quote both leave an empty tail.
TEST(CommandLineTail, ProgramPartRemoved) {
    struct Case {
        const char* raw;
        const char* tail;
    } cases[] = {
        {"\"C:\\Setup Files\\setup.exe\" /s", "/s"},
        {"\"C:\\setup.exe\"", ""},
        {"\"C:\\setup.exe\" ", ""},
        {"setup.exe", ""},
        {"setup.exe /s a=b", "/s a=b"},
        {"\"unterminated", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandLineTail(c.raw), c.tail) << c.raw;
}

// The second argument drops the product name, so with no title the caption is empty.
TEST(StandardCaption, BrandingRules) {
    EXPECT_EQ(StandardCaption("", false), "Tarnwick Wizard");
    EXPECT_EQ(StandardCaption("Demo", false), "Demo - Tarnwick Wizard");
    EXPECT_EQ(StandardCaption("Demo", true), "Demo");
    EXPECT_EQ(StandardCaption("", true), "");
}

// BaseNameOf cuts ".exe" wherever it first occurs: "my.exe.tool.exe" becomes "my" joined to
// ".tool.exe".
TEST(BaseNameOf, FirstOccurrenceOfTheExtensionIsCut) {
    EXPECT_EQ(BaseNameOf("setup.exe"), "setup");
    EXPECT_EQ(BaseNameOf("my.exe.tool.exe"), "my.tool.exe");
    EXPECT_EQ(BaseNameOf("noextension"), "noextension");
}

}  // namespace
}  // namespace kel
