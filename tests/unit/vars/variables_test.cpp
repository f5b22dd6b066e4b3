// The engine-level variable operations over the process-wide store: guarded writes as start-up
// and the script make them, path clean-up, references, newline markers and the plug-in snapshot.
#include "engine/vars/variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/comma_text.h"

namespace kel {
namespace {

using namespace std::string_literals;

// Resetting before and after each test restores the process-wide store, silent mode, overrides and
// file-API hook, which every test here shares.
class EngineVariables : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset() {
        Variables().Clear();
        Variables().SetSilentMode(false);
        Variables().SetCommandLineOverrides({});
        // Passing nullptr removes any FileApisMode hook a test installed, such as CountingFileApis
        // below.
        UseFileApisMode(nullptr);
    }

    static std::vector<std::pair<std::string, std::string>> SortedPairs(std::string_view text) {
        const std::vector<std::string> items = ParseCommaText(text);
        std::vector<std::pair<std::string, std::string>> pairs;
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
            pairs.emplace_back(items[i], items[i + 1]);
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }
};

// Start-up declares the predefined variables, injects the command line, and the script writes.
TEST_F(EngineVariables, CommandLineValueSurvivesScriptWritesOnlyInSilentRuns) {
    // The three writes follow the start-up order: compiled default, then command-line injection,
    // then a script action. In a silent run the script write is refused because TARGETDIR is an
    // override name. Otherwise the last write wins.
    for (const bool silent : {true, false}) {
        Reset();
        Variables().SetCommandLineOverrides({"TARGETDIR", "C:\\X"});
        Variables().SetSilentMode(silent);
        SetVariable("TARGETDIR", "C:\\Program Files\\App\\", "Compilation");
        SetVariable("TARGETDIR", "C:\\X", kInjectOverrideReason);
        SetVariable("TARGETDIR", "D:\\Other\\", "Set Variable Action");
        EXPECT_EQ(GetVariable("TARGETDIR"), silent ? "C:\\X" : "D:\\Other\\") << silent;
    }
}

TEST_F(EngineVariables, ReadsTellUndefinedFromEmpty) {
    SetVariable("EMPTY", "", "Set Variable Action");
    SetVariable("", "ignored", "Set Variable Action");
    EXPECT_EQ(GetVariable("EMPTY"), "");
    EXPECT_EQ(GetVariable("UNDEFINED"), "");
    // VariableExists ignores case, and an empty name never exists, because the empty-name write
    // above stored nothing.
    EXPECT_TRUE(VariableExists("empty"));
    EXPECT_FALSE(VariableExists("UNDEFINED"));
    EXPECT_FALSE(VariableExists(""));
}

TEST_F(EngineVariables, ExpandVariablesUsesTheProcessStore) {
    SetVariable("A", "x", "Set Variable Action");
    EXPECT_EQ(ExpandVariables("$A$$A$"), "xx");
    EXPECT_EQ(ExpandVariablesQuoted("$A$ = \"x\""), "\"x\" = \"x\"");
}

// Traces: "$TARGETDIR$\\sub" expands to "C:\\App\\\\sub" and the doubled backslash becomes one.
// Three inner backslashes become two, but a leading pair, or three leading, stay as they are.
// "$SERVER$\\share" keeps its leading pair after expansion, so the leading check looks at the
// expanded text.
TEST_F(EngineVariables, ExpandPath) {
    struct Case {
        const char* label;
        const char* text;
        const char* path;
    };
    SetVariable("TARGETDIR", "C:\\App\\", "Set Variable Action");
    SetVariable("SERVER", "\\\\srv", "Set Variable Action");
    const Case cases[] = {
        {"network path keeps its leading pair", "\\\\srv\\share\\\\dir", "\\\\srv\\share\\dir"},
        {"folder variable followed by a backslash", "$TARGETDIR$\\sub", "C:\\App\\sub"},
        {"three backslashes become two", "a\\\\\\b", "a\\\\b"},
        {"three leading backslashes stay three", "\\\\\\x", "\\\\\\x"},
        {"leading pair from a variable", "$SERVER$\\share", "\\\\srv\\share"},
        {"single backslashes stay", "C:\\a\\b", "C:\\a\\b"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandPath(c.text), c.path) << c.label;
}

// A global counter, so the override below can count calls without holding state.
int ansiHookCalls = 0;

struct CountingFileApis : FileApisMode {
    void UseAnsiCodePage() override { ++ansiHookCalls; }
};

// Each ExpandPath call calls the hook once. ExpandVariables never calls it.
TEST_F(EngineVariables, ExpandPathSwitchesFileApisFirst) {
    ansiHookCalls = 0;
    CountingFileApis counting;
    UseFileApisMode(&counting);
    ExpandPath("C:\\");
    ExpandPath("D:\\");
    EXPECT_EQ(ansiHookCalls, 2);
    EXPECT_EQ(ExpandVariables("C:\\"), "C:\\");
    EXPECT_EQ(ansiHookCalls, 2);  // plain substitution leaves the file functions alone
}

// A name comes back only when the whole text is one $…$ with no dollar inside. Spaces inside count
// as part of the name. Any other form, and "$$", give an empty result.
TEST_F(EngineVariables, StripVariableReference) {
    struct Case {
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {"$NAME$", "NAME"}, {"$a b$", "a b"}, {"$$", ""},    {"$", ""},       {"NAME", ""},
        {"$NAME", ""},      {"NAME$", ""},    {"$A$B$", ""}, {" $NAME$", ""}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StripVariableReference(c.text), c.name) << c.text;
}

// Both "$NAME$" and a bare name, whose case is ignored, resolve to the fully expanded value. A
// missing name, an empty text or "$A$B$" gives the marker passed in, which is "$QORVNX$" here. An
// existing empty value stays empty and does not become the marker.
TEST_F(EngineVariables, ResolveVariableReference) {
    SetVariable("GREETING", "Hello $WHO$", "Set Variable Action");
    SetVariable("WHO", "world", "Set Variable Action");
    SetVariable("EMPTY", "", "Set Variable Action");
    struct Case {
        const char* text;
        const char* resolved;
    };
    const Case cases[] = {
        {"$GREETING$", "Hello world"},  // the value is expanded
        {"greeting", "Hello world"},    // a bare name works too
        {"$EMPTY$", ""},
        {"$MISSING$", "$QORVNX$"},
        {"MISSING", "$QORVNX$"},
        {"", "$QORVNX$"},
        {"$A$B$", "$QORVNX$"},  // not one reference, and no variable has that name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveVariableReference(c.text, kMissingVariableMarker), c.resolved) << c.text;
    }
    EXPECT_EQ(ResolveVariableReference("$MISSING$", ""), "");
}

// NewlinesToMarker replaces only CR LF pairs. MarkerToNewlines ignores the marker's case and
// leaves an unclosed marker as it is. Blank lines survive the round trip.
TEST_F(EngineVariables, NewlineMarkers) {
    EXPECT_EQ(NewlinesToMarker("one\r\ntwo\r\n"), "one$NEWLINE$two$NEWLINE$");
    EXPECT_EQ(NewlinesToMarker("bare\nline\rends"), "bare\nline\rends");  // only pairs count
    EXPECT_EQ(MarkerToNewlines("a$NEWLINE$b$newline$c$NewLine$"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(MarkerToNewlines("$NEWLINE"), "$NEWLINE");
    const std::string text = "first\r\nsecond\r\n\r\nlast";
    EXPECT_EQ(MarkerToNewlines(NewlinesToMarker(text)), text);
}

// Snapshot and restore must give back values with commas, quotes, spaces at the ends, control
// bytes, an embedded NUL and a high byte unchanged. The MYVAR write only updates MyVar, so the
// expected list is unchanged. Restore replaces the whole store, so ADDED disappears.
TEST_F(EngineVariables, SnapshotAndRestoreKeepEveryValue) {
    const std::vector<std::pair<std::string, std::string>> variables = {
        {"COMMA", "a,b"},
        {"SPACE", " leading and trailing "},
        {"QUOTE", "say \"hi\""},
        {"ONLYQUOTES", "\"\""},
        {"CONTROL", "tab\tcr\rlf\n\x01"},
        {"NUL", "before\0after"s},
        {"EMPTY", ""},
        {"HIGH", "caf\xe9"},
        {"MyVar", "mixed case name"},
        {"Name With Space", "x"},
        {"PATH", "C:\\Program Files\\App\\"},
    };
    for (const auto& [name, value] : variables) SetVariable(name, value, "Set Variable Action");
    SetVariable("MYVAR", "mixed case name", "Set Variable Action");  // keeps the name MyVar

    const std::string snapshot = SnapshotVariables();
    auto expected = variables;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedPairs(snapshot), expected);

    SetVariable("ADDED", "by the plug-in call", "Set Variable Action");
    SetVariable("COMMA", "changed", "Set Variable Action");
    RestoreVariables(snapshot);
    EXPECT_EQ(SortedPairs(SnapshotVariables()), expected);
    EXPECT_FALSE(VariableExists("ADDED"));
}

// Restore text is comma text: quoted "B C" keeps its space, "" gives an empty value, and LONELY
// has no partner and is dropped. OLD goes because the store is replaced. Restoring "" empties the
// store, and the snapshot of an empty store is "".
TEST_F(EngineVariables, RestoreIgnoresATrailingUnpairedItem) {
    SetVariable("OLD", "gone", "Set Variable Action");
    RestoreVariables("A,1,\"B C\",\"\",LONELY");
    EXPECT_EQ(SortedPairs(SnapshotVariables()),
              (std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"B C", ""}}));
    RestoreVariables("");
    EXPECT_EQ(SnapshotVariables(), "");
}

}  // namespace
}  // namespace kel
