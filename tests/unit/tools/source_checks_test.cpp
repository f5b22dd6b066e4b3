// The validation pass at build time: kelc refuses a script the engine would reject, naming the
// file, the line and the command; `kelc check` does the same for sources and compiled scripts and
// lists the commands this build does not handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/startup/engine_commands.h"
#include "tools/kelc/kelc_cli.h"
#include "tools_test_support.h"

namespace kel::tools {
namespace {

using test::CompileFiles;
using test::CompileOutcome;

TEST(SourceChecks, CompileRefusesWhatTheEngineWouldReject) {
    const std::string source =
        "@title Checks\n"
        "Set Variable\n"
        "  | KNOWN\n"
        "  | 1\n"
        "If\n"
        "  | UNKNOWN\n"
        "  | 0\n"
        "  | 1\n"
        "  | FALSE\n"
        "End\n";
    CompileOutcome outcome = CompileFiles({{"main.kel", source}}, "main.kel", true);
    EXPECT_FALSE(outcome.compiled);
    EXPECT_EQ(outcome.diagnostics.Text(), "main.kel:5: If: Variable not defined: UNKNOWN\n");

    std::string mended = source;
    mended.replace(mended.find("UNKNOWN"), 7, "KNOWN");
    CompileOutcome accepted = CompileFiles({{"main.kel", mended}}, "main.kel", true);
    EXPECT_TRUE(accepted.compiled) << accepted.diagnostics.Text();
}

TEST(SourceChecks, UnbalancedBlocksBelongToTheFile) {
    CompileOutcome outcome = CompileFiles({{"main.kel", "Wizard Loop\n"}}, "main.kel", true);
    EXPECT_FALSE(outcome.compiled);
    EXPECT_EQ(outcome.diagnostics.Text(), "main.kel: Insufficient END statements\n");
}

TEST(KelcCheck, SourcesAndCompiledScripts) {
    const auto folder = std::filesystem::temp_directory_path() / "kelc_check_test";
    std::filesystem::create_directories(folder);
    const std::string source = (folder / "demo.kel").string();
    std::ofstream(source) << "GoTo Label\n  | NOWHERE\n";
    std::ostringstream out, err;
    EXPECT_EQ(RunKelc({"check", source}, out, err), 1);
    EXPECT_EQ(err.str(), source + ":1: GoTo Label: LABEL undefined: NOWHERE\n");

    // The compiled form names the statement by its source map.
    const std::string compiled = (folder / "demo.bin").string();
    std::ostringstream ignored;
    std::ofstream(source) << "GoTo Label\n  | THERE\nLabel\n  | THERE\n";
    ASSERT_EQ(RunKelc({"compile", source, "-o", compiled}, ignored, ignored), 0) << ignored.str();
    std::ostringstream out2, err2;
    EXPECT_EQ(RunKelc({"check", compiled}, out2, err2), 0) << err2.str();
    std::filesystem::remove_all(folder);
}

// The check lists each command this build does not run at its first statement, as a warning: the
// script stays valid. Flow statements, commented statements and the engine's own families
// (built-in and those kelstub adds, such as the archive commands) are not listed.
TEST(KelcCheck, ListsCommandsWithoutHandler) {
    const auto folder = std::filesystem::temp_directory_path() / "kelc_check_unhandled_test";
    std::filesystem::create_directories(folder);
    const std::string source = (folder / "gaps.kel").string();
    std::ofstream(source) << "Install Fonts\n  | a\n"
                             "Set Variable\n  | A\n  | 1\n"
                             "If\n  | A\n  | 0\n  | 1\n  | FALSE\n"
                             "Extract 7Zip Archive\n  | x.7z\n  | out\n  |\n  |\n  | TRUE\n"
                             "  | FALSE\n"
                             "Install Fonts\n  | b\n"
                             "End\n"
                             "Show Readme\n  | readme.txt\n";
    std::ostringstream out, err;
    EXPECT_EQ(RunKelc({"check", source}, out, err), 0);
    EXPECT_EQ(err.str(),
              source +
                  ":1: warning: \"Install Fonts\" has no handler in this build (2 statements)\n" +
                  source + ":21: warning: \"Show Readme\" has no handler in this build\n");

    // The compiled form names the same commands by its source map.
    const std::string compiled = (folder / "gaps.bin").string();
    std::ostringstream ignored;
    ASSERT_EQ(RunKelc({"compile", source, "-o", compiled}, ignored, ignored), 0) << ignored.str();
    std::ostringstream out2, err2;
    EXPECT_EQ(RunKelc({"check", compiled}, out2, err2), 0);
    EXPECT_NE(err2.str().find(":1: warning: \"Install Fonts\" has no handler"), std::string::npos)
        << err2.str();
    EXPECT_NE(err2.str().find(":21: warning: \"Show Readme\""), std::string::npos) << err2.str();
    std::filesystem::remove_all(folder);
}

TEST(EngineCommands, HandledNamesHoldEveryFamilyOfTheEngine) {
    const std::vector<std::string>& names = HandledCommandNames();
    for (const char* name : {"Set Variable", "Write to Text File", "Terminate Install",
                             "Parse String", "Extract 7Zip Archive"}) {
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name)) << name;
    }
    EXPECT_FALSE(std::binary_search(names.begin(), names.end(), "If"));
}

}  // namespace
}  // namespace kel::tools
