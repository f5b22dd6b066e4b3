// "Set 64 Bit Mode" and "Transform Instance" run by the interpreter, and the text rules of the
// database edits that need no database: property values, template platforms, new codes.
#include "engine/installer/instance_commands.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "script/interpreter_fixture.h"

namespace kel::testing {
namespace {

class InstanceCommands : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The captured counter gives "{GUID-1}", "{GUID-2}" and so on in draw order. The rewrite
        // callback only counts its calls.
        int next = 0;
        RegisterInstanceCommands(
            commands, instance, [this](const InstanceCodes&) { ++rewrites; },
            [next]() mutable { return "{GUID-" + std::to_string(++next) + "}"; });
        // "Show Mode" copies the run's platform mode into MODE so that Write can print it.
        commands.Add("Show Mode",
                     [](CommandContext& c) { SetVariable("MODE", c.Run().platformMode, "test"); });
    }
    InstanceCodes instance;
    int rewrites = 0;
};

TEST_F(InstanceCommands, TheLastTrueParameterChoosesThePlatformMode) {
    struct Case {
        const char* win32;
        const char* ia64;
        const char* x64;
        const char* mode;
    };
    const Case cases[] = {
        {"TRUE", "FALSE", "TRUE", "x64"},
        {"FALSE", "TRUE", "FALSE", "ia64"},
        {"FALSE", "FALSE", "FALSE", "ia64"},  // unchanged from the statement before
        {"TRUE", "FALSE", "FALSE", "Win32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each run first sets ia64. The second statement's last TRUE parameter wins, so x64 beats
        // Win32, and all FALSE leaves ia64 in place.
        Run({{kSet64BitMode, {"FALSE", "TRUE", "FALSE"}},
             {kSet64BitMode, {c.win32, c.ia64, c.x64}},
             {"Show Mode", {}},
             Write("$MODE$")});
        EXPECT_EQ(Output().back(), c.mode);
    }
}

TEST_F(InstanceCommands, TransformDrawsNewCodesOnlyForANewInstanceWithoutPatch) {
    // NEWINSTANCE FALSE draws no codes.
    Run({Assign("NEWINSTANCE", "FALSE"), Assign("MSIFILE", kDatabase), {kTransformInstance, {}}});
    EXPECT_FALSE(instance.newInstance);

    // A setup.msp in the temp folder counts as a patch, so even a new instance draws nothing.
    files.AddFile("C:\\temp\\kel1\\setup.msp", "patch");
    Run({Assign("NEWINSTANCE", "TRUE"), Assign("MSIFILE", kDatabase), {kTransformInstance, {}}});
    EXPECT_FALSE(instance.newInstance);

    files.files.erase(MemoryFileSystem::Key("C:\\temp\\kel1\\setup.msp"));
    Run({Assign("NEWINSTANCE", "TRUE"), Assign("MSIFILE", kDatabase), {kTransformInstance, {}}});
    // With no patch, the product code takes the first draw and the package code the second, and
    // the rewrite runs exactly once.
    EXPECT_TRUE(instance.newInstance);
    EXPECT_EQ(instance.productCode, "{GUID-1}");
    EXPECT_EQ(instance.packageCode, "{GUID-2}");
    EXPECT_EQ(rewrites, 1);
}

TEST(DatabaseTexts, PropertyValuesAndPlatforms) {
    // Apostrophes become $QUOTE$ and the lower-case $newline$ marker becomes CRLF; empty input
    // stays empty.
    EXPECT_EQ(DatabasePropertyValue("it's$newline$two''"), "it$QUOTE$s\r\ntwo$QUOTE$$QUOTE$");
    EXPECT_EQ(DatabasePropertyValue(""), "");
    EXPECT_EQ(TemplatePlatform("Win32"), "Intel");
    EXPECT_EQ(TemplatePlatform("ia64"), "Intel64");
    EXPECT_EQ(TemplatePlatform("x64"), "x64");
}

TEST(DatabaseTexts, NewCodesAreUpperCaseRandomGuidsInBraces) {
    // The pattern requires version digit 4 and a variant digit of 8, 9, A or B, all in upper case
    // inside braces.
    const std::regex form(
        "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string guid = NewGuidText();
        EXPECT_TRUE(std::regex_match(guid, form)) << guid;
        seen.insert(guid);
    }
    // All 100 draws must be distinct.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(QueueWriting, KeepsTheLastEntryOfEachName) {
    const std::vector<QueuedProperty> queue{
        {"A1", "FALSE"}, {"A2", "FALSE"}, {"A1", "TRUE"}, {"a1", "other case"}, {"A2", "x"}};
    // Names compare with case, so "a1" stays apart from "A1". Order follows where each name's last
    // entry sits.
    EXPECT_EQ(LastEntryPerName(queue),
              (std::vector<QueuedProperty>{{"A1", "TRUE"}, {"a1", "other case"}, {"A2", "x"}}));
    // Linear in the queue: a long run of repeats stays one entry.
    std::vector<QueuedProperty> repeated(200000, {"SAME", "v"});
    repeated.back().value = "last";
    // 200000 repeats of one name collapse to a single entry holding the last value.
    EXPECT_EQ(LastEntryPerName(repeated), (std::vector<QueuedProperty>{{"SAME", "last"}}));
}

}  // namespace
}  // namespace kel::testing
