// "Convert Path": the long form spelled as the file system reports each name, with the cases where
// the path as written comes back (missing names, wildcards, roots alone), the short form, and the
// redirection guard around the queries.
#include <gtest/gtest.h>

#include "engine/script/convert_path_command.h"
#include "string_commands_fixture.h"

namespace kel::testing {
namespace {

// One row per case: the label names the generated test, value is what V holds before the command,
// and result is what V must hold after a run with FALSE as the second argument.
struct PathCase {
    const char* label;
    std::string value;
    std::string result;
};

// Only the two files added in SetUp exist, so a row gets stored spellings only when every name on
// its path matches them; a missing folder, a file used as a folder, or a wildcard brings back the
// cleaned input unchanged.
const PathCase kLongCases[] = {
    {"every name as stored, the drive as written", "c:\\program files\\tarnwick\\setup.exe",
     "c:\\Program Files\\Tarnwick\\Setup.EXE"},
    {"quotes removed, one trailing backslash dropped", "\"C:\\PROGRAM FILES\\tarnwick\\\"",
     "C:\\Program Files\\Tarnwick"},
    {"pairs of backslashes collapse when read", "C:\\\\program files\\\\TARNWICK",
     "C:\\Program Files\\Tarnwick"},
    {"forward slashes", "c:/program files/tarnwick/", "c:\\Program Files\\Tarnwick"},
    {"missing file: the cleaned path as written", "\"c:\\program files\\missing.txt\"",
     "c:\\program files\\missing.txt"},
    {"missing folder on the way", "c:\\nothing\\tarnwick", "c:\\nothing\\tarnwick"},
    {"a file is no folder", "c:\\program files\\tarnwick\\setup.exe\\x",
     "c:\\program files\\tarnwick\\setup.exe\\x"},
    {"wildcard", "c:\\program files\\tarn*", "c:\\program files\\tarn*"},
    {"root alone", "C:\\", "C:"},
    {"drive alone", "d:", "d:"},
    {"network share, server and share as written", "\\\\SERVER\\SHARE\\data\\LOG.txt",
     "\\\\SERVER\\SHARE\\Data\\log.TXT"},
    {"network server alone", "\\\\server\\", "\\\\server"},
    {"network share alone", "\\\\server\\share", "\\\\server\\share"},
    {"empty", "", ""},
};

class ConvertPathLong : public CommandsTest, public ::testing::WithParamInterface<PathCase> {
  protected:
    // The base fixture is set up first so the two files added here sit in its file system; their
    // stored case is what the long-form rows expect.
    void SetUp() override {
        CommandsTest::SetUp();
        files.AddFile("C:\\Program Files\\Tarnwick\\Setup.EXE", "engine");
        files.AddFile("\\\\server\\share\\Data\\log.TXT", "log");
    }
};

TEST_P(ConvertPathLong, ReplacesTheVariableByTheLongForm) {
    // The command is handed "$V$" and its result is then read back from V.
    Inject("V", GetParam().value);
    EXPECT_EQ(RunFor({ConvertPath("$V$", "FALSE")}, "V"), GetParam().result);
}

// CaseName turns each row's label into the name of the generated test.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertPathLong, ::testing::ValuesIn(kLongCases),
                         [](const auto& info) { return CaseName(info.param.label); });

// TRUE and -1 both ask for the short form; FOUND's doubled backslash and different case still
// reach the short name, which is keyed by the lowercase path with single backslashes, so the
// lookup happens after cleaning.
TEST_F(CommandsTest, ConvertPathShortFormOrEmpty) {
    files.ForceFolders("C:\\Program Files\\Tarnwick");
    files.shortNames["c:\\program files\\tarnwick"] = "C:\\PROGRA~1\\TARNWICK";
    Inject("FOUND", "C:\\\\program files\\tarnwick");
    Inject("MISSING", "C:\\Program Files\\Gone");
    // MISSING names no folder and ends up empty; FRESH was never injected and still exists
    // afterwards.
    Run({ConvertPath("FOUND", "TRUE"), ConvertPath("MISSING", "-1"), ConvertPath("FRESH", "TRUE")});
    EXPECT_EQ(GetVariable("FOUND"), "C:\\PROGRA~1\\TARNWICK");
    EXPECT_EQ(GetVariable("MISSING"), "");
    EXPECT_TRUE(VariableExists("FRESH"));
}

// Records each redirection call as its mode, with " forced" appended when force is set, so the
// test can check their order.
class RecordingViews : public PlatformViews {
  public:
    std::vector<std::string> calls;
    void DisableRedirection(const std::string& mode, bool force) override {
        calls.push_back("disable " + mode + (force ? " forced" : ""));
    }
    void RevertRedirection(const std::string& mode, bool force) override {
        calls.push_back("revert " + mode + (force ? " forced" : ""));
    }
};

// Each Convert Path, long or short, makes one unforced disable and revert pair for Win32; two
// commands give two pairs, not one nested pair.
TEST_F(CommandsTest, ConvertPathRunsInsideTheRedirectionGuard) {
    RecordingViews recording;
    views = &recording;
    Inject("V", "C:\\x");
    Run({ConvertPath("V", "FALSE"), ConvertPath("V", "TRUE")});
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"disable Win32", "revert Win32",
                                                         "disable Win32", "revert Win32"}));
}

}  // namespace
}  // namespace kel::testing
