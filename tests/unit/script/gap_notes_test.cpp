// The run says what this build does not do: a statement without a handler shows once in the trace
// log with its command and source line, and a seam asked for work it cannot do names itself once
// per run. A run of handled commands only keeps its trace unchanged.
#include <gtest/gtest.h>

#include <algorithm>

#include "interpreter_fixture.h"

namespace kel::testing {
namespace {

std::vector<std::string> Between(const std::vector<std::string>& lines, const char* open,
                                 const char* close) {
    const auto begin = std::find(lines.begin(), lines.end(), open);
    const auto end = std::find(begin, lines.end(), close);
    if (begin == lines.end() || end == lines.end()) return {};
    return {begin + 1, end};
}

class GapNotesTest : public InterpreterTest {};

// The loop reaches the statement three times; the log shows it once, at its first run, and the
// run goes on past it. The flow statements and "Ignore" are the interpreter's own.
TEST_F(GapNotesTest, StatementWithoutHandlerShowsOnceWithItsSourceLine) {
    EnableTrace();
    Run({Assign("N", "0"),
         Label("Loop"),
         Count("N"),
         {"Unbuilt Thing", {"x"}},
         Ignore(),
         If("N", "0", "3", "TRUE"),
         GoTo("Loop"),
         End(),
         Write("end $N$"),
         {"Another Gap", {}}});
    EXPECT_EQ(Output(), (std::vector<std::string>{"end 3"}));
    EXPECT_EQ(Between(TraceLines(), run_trace::kStatements, run_trace::kStatementsEnd),
              (std::vector<std::string>{"      no handler: Unbuilt Thing (setup, line 4)",
                                        "      no handler: Another Gap (setup, line 10)"}));
}

TEST_F(GapNotesTest, NothingIsWrittenWithoutTraceLog) {
    Run({{"Unbuilt Thing", {}}, Write("a")});
    EXPECT_EQ(files.Find(kTracePath), nullptr);
    EXPECT_EQ(Output(), (std::vector<std::string>{"a"}));
}

// A log asked for during the run shows the statements reached after that.
TEST_F(GapNotesTest, LogAskedForLaterStillShowsTheGap) {
    Run({Assign("N", "0"),
         Label("Loop"),
         Count("N"),
         {"Unbuilt Thing", {}},
         If("N", "0", "1"),
         Assign("LOGGED", kTracePath),
         End(),
         If("N", "0", "2", "TRUE"),
         GoTo("Loop"),
         End()});
    EXPECT_EQ(TraceLines(),
              (std::vector<std::string>{"      no handler: Unbuilt Thing (setup, line 4)",
                                        run_trace::kStatementsEnd, run_trace::kExitScript,
                                        run_trace::kExitScriptEnd}));
}

// The defaults of the seams: a plug-in statement run twice, and a language whose translations
// are not loaded, each named once; the run itself goes on.
TEST_F(GapNotesTest, DefaultSeamsAskedForWorkNameThemselvesOncePerRun) {
    EnableTrace();
    ScriptModel script = BuildScript({{"MyPlugin", {"a"}},
                                      {"MyPlugin", {"b"}},
                                      Assign("LANGUAGE", "German"),
                                      Write("a"),
                                      Assign("LANGUAGE", "French"),
                                      Write("b")});
    script.pluginNames.Add("MyPlugin");
    Run(script);
    EXPECT_EQ(Output(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(
        Between(TraceLines(), run_trace::kStatements, run_trace::kStatementsEnd),
        (std::vector<std::string>{
            std::string(gap_trace::kNotBuilt) + "plug-in statements (PluginSeam::RunPlugin)",
            std::string(gap_trace::kNotBuilt) + "translation tables (Localizer::LoadLanguage)"}));

    // A second run names them again.
    files.RemoveFile(kOutput);
    EnableTrace();
    Run(script);
    const std::vector<std::string> lines = TraceLines();
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& line) { return line.starts_with(gap_trace::kNotBuilt); }),
              4);
}

// Called only to release what was never made, or in the 32-bit mode, the defaults stay quiet.
TEST_F(GapNotesTest, DefaultSeamsWithNothingToDoStayQuiet) {
    EnableTrace();
    PlatformViews quietViews;
    views = &quietViews;
    Run({Write("a"), Write("b")});
    EXPECT_EQ(Between(TraceLines(), run_trace::kStatements, run_trace::kStatementsEnd),
              std::vector<std::string>{});
}

TEST(MissingHandlerLine, NamesTheSourceLineOrElseTheStatement) {
    ScriptModel script = BuildScript({Write("a"), {"Install Fonts", {}}});
    EXPECT_EQ(MissingHandlerLine(script, 1), "      no handler: Install Fonts (setup, line 2)");
    script.sourceMap.Clear();
    EXPECT_EQ(MissingHandlerLine(script, 1), "      no handler: Install Fonts (statement 2)");
}

}  // namespace
}  // namespace kel::testing
