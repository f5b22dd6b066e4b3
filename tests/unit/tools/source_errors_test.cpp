// Mistakes in script sources: each is reported as "file:line: message" at the line to fix, and
// the compile fails. Also the kelc command line's exit codes and output files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/unit/tools/tools_test_support.h"
#include "tools/common/file_io.h"
#include "tools/kelc/kelc_cli.h"

namespace kel::tools {
namespace {

using test::CompileFiles;
using test::SourceLines;

// Describes one source mistake. The compile starts from "main.kel" whatever the order of the
// files, so a case with no file of that name tests an unreadable main source.
struct ErrorCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // main.kel first
    const char* expected;                                    // the first diagnostic, formatted
};

// CompileFiles runs with the validation pass off by default, so each case gets only the reading
// and format diagnostics. Only the first diagnostic is compared, so any later follow-on messages
// do not matter.
TEST(SourceErrors, AreReportedAtTheirFileAndLine) {
    // A message names the file that holds the mistake, using the path it was included by. A header
    // value given twice points back to its first place, even when that is in another file.
    const ErrorCase cases[] = {
        {"unknown directive",
         {{"main.kel", "@title T\n@titel X\n"}},
         "main.kel:2: unknown directive @titel"},
        {"directive without its value",
         {{"main.kel", "@title\n"}},
         "main.kel:1: @title needs TITLE (write \"\" for an empty value)"},
        {"header value twice",
         {{"main.kel", "@version 1\n\n@version 2\n"}},
         "main.kel:3: @version is given twice (first at main.kel:1)"},
        {"header value twice across files",
         {{"main.kel", "@title A\n@include b.kel\n"}, {"b.kel", "# b\n@title B\n"}},
         "b.kel:2: @title is given twice (first at main.kel:1)"},
        {"integer",
         {{"main.kel", "@build-layout two\n"}},
         "main.kel:1: @build-layout needs a whole number, not \"two\""},
        {"language flag",
         {{"main.kel", "@language-dialog yes\n"}},
         "main.kel:1: @language-dialog is TRUE or FALSE, not \"yes\""},
        {"table row too short",
         {{"main.kel", "@component Main\n"}},
         "main.kel:1: @component needs NAME SIZE (write \"\" for an empty value)"},
        {"unclosed quote",
         {{"main.kel", "@media-file \"Block 1 a b\n"}},
         "main.kel:1: @media-file needs BLOCK PATH DESTINATION: a quoted value has no closing "
         "quote"},
        {"table without rows",
         {{"main.kel", "@component\nComment\n"}},
         "main.kel:1: @component needs NAME SIZE on its line, or its rows on \"|\" lines"},
        {"table value that ends a list",
         {{"main.kel", "@plugin $\n"}},
         "main.kel:1: a value of @plugin cannot be exactly \"$\": that line ends a list in the "
         "compiled script"},
        {"parameter before any statement",
         {{"main.kel", "# x\n  | orphan\n"}},
         "main.kel:2: a parameter line must follow a statement"},
        {"parameter after a header directive",
         {{"main.kel", "@title T\n  | x\n"}},
         "main.kel:2: @title takes no \"|\" lines"},
        {"rows after an inline table row",
         {{"main.kel", "@plugin A\n  | B\n"}},
         "main.kel:2: @plugin has its values on its line; for rows on \"|\" lines, write @plugin "
         "alone"},
        {"indented text",
         {{"main.kel", "Comment\n  text\n"}},
         "main.kel:2: an indented line must be a parameter (\"| value\") or a comment (\"# ...\"); "
         "a statement starts in the first column"},
        {"command that ends a list",
         {{"main.kel", "Comment\n$\n"}},
         "main.kel:2: the command cannot be exactly \"$\": that line ends a list in the compiled "
         "script"},
        {"identifier that ends a list",
         {{"main.kel", "Comment [id=$]\n"}},
         "main.kel:1: the identifier cannot be exactly \"$\": that line ends a list in the "
         "compiled script"},
        {"unclosed attributes",
         {{"main.kel", "Comment [id=x\n"}},
         "main.kel:1: the attributes have no closing \"]\""},
        {"text after attributes",
         {{"main.kel", "Comment [id=x] more\n"}},
         "main.kel:1: nothing may follow the attributes' closing \"]\""},
        {"unknown attribute",
         {{"main.kel", "Comment [color=red]\n"}},
         "main.kel:1: unknown attribute \"color\" (known: id, commented, state, media, header, "
         "source, nosource, command)"},
        {"attribute twice",
         {{"main.kel", "Comment [id=a ID=b]\n"}},
         "main.kel:1: attribute \"id\" is given twice"},
        {"attribute without value",
         {{"main.kel", "Comment [header]\n"}},
         "main.kel:1: attribute \"header\" needs a value (header=...)"},
        {"flag with value",
         {{"main.kel", "Comment [commented=yes]\n"}},
         "main.kel:1: attribute \"commented\" takes no value"},
        {"commented and state",
         {{"main.kel", "Comment [commented state=C]\n"}},
         "main.kel:1: give either \"commented\" or \"state\", not both"},
        {"command twice",
         {{"main.kel", "Comment [command=End]\n"}},
         "main.kel:1: the command is given twice: as the line's text and as the \"command\" "
         "attribute"},
        {"no command",
         {{"main.kel", "[id=x]\n"}},
         "main.kel:1: a statement line needs a command name (or, when the line starts with "
         "\"[\", a \"command\" attribute)"},
        {"source after nosource",
         {{"main.kel", "Comment [nosource]\n\nEnd\n"}},
         "main.kel:3: this statement has a source reference but an earlier one has \"nosource\" "
         "(main.kel:1): the source map can only end early, so every statement after a "
         "\"nosource\" one needs it too"},
        {"bad source position",
         {{"main.kel", "@source-position setup.kel*07\n"}},
         "main.kel:1: @source-position needs PATH*LINE, LINE a whole number from 0 without "
         "leading zeros, not \"setup.kel*07\""},
        {"missing include",
         {{"main.kel", "Comment\n@include lib/none.kel\n"}},
         "main.kel:2: cannot include \"lib/none.kel\" (lib/none.kel): no such file"},
        {"include cycle",
         {{"main.kel", "@include a.kel\n"}, {"a.kel", "Comment\n@include main.kel\n"}},
         "a.kel:2: @include makes a cycle: main.kel -> a.kel -> main.kel"},
        {"error inside an included file",
         {{"main.kel", "Comment\n@include sub/x.kel\n"}, {"sub/x.kel", "\n\nComment [id=a\n"}},
         "sub/x.kel:3: the attributes have no closing \"]\""},
        {"missing main file",
         {{"other.kel", ""}},
         "main.kel: cannot read the source: no such file"},
    };
    // The label goes into every failure message, so a failing entry names itself among the cases.
    for (const ErrorCase& c : cases) {
        auto outcome = CompileFiles(c.files);
        EXPECT_FALSE(outcome.compiled) << c.label;
        // This ASSERT stops the test before front() is read from an empty list. A case that
        // wrongly compiles therefore ends the whole test at that case.
        ASSERT_FALSE(outcome.diagnostics.All().empty()) << c.label;
        // FormatDiagnostic turns one diagnostic into the "file:line: message" text the cases spell
        // out.
        EXPECT_EQ(FormatDiagnostic(outcome.diagnostics.All().front()), c.expected) << c.label;
    }
}

// Reading goes on after a mistake, and every mistake of the file is reported in source order. The
// parameter line under the unclosed attributes belongs to that broken statement, so it adds no
// message of its own.
TEST(SourceErrors, EveryMistakeOfAFileIsReported) {
    auto outcome = CompileFiles({{"main.kel", SourceLines({
                                                  "@titel A",
                                                  "Comment",
                                                  "  | fine",
                                                  "Comment [bad",
                                                  "  | swallowed with its statement",
                                                  "@build-layout x",
                                              })}});
    EXPECT_FALSE(outcome.compiled);
    EXPECT_EQ(outcome.diagnostics.Text(),
              "main.kel:1: unknown directive @titel\n"
              "main.kel:4: the attributes have no closing \"]\"\n"
              "main.kel:6: @build-layout needs a whole number, not \"x\"\n");
}

// Drives the kelc command line in-process with captured output streams. Every file a test writes
// goes under folder_, which is removed when the fixture is destroyed.
class KelcCommandLine : public ::testing::Test {
  protected:
    // Both streams are emptied before each call, so out_ and err_ hold only the messages of the
    // latest run. The returned value is kelc's exit code.
    int Run(const std::vector<std::string>& args) {
        out_.str("");
        err_.str("");
        return RunKelc(args, out_, err_);
    }
    // A failed write is recorded as a fatal failure that reports WriteWholeFile's result.
    void WriteFile(const std::string& path, const std::string& text) {
        ASSERT_TRUE(WriteWholeFile(path, text).ok);
    }

    // The label makes the path unique per process and per fixture instance. operator/ gives plain
    // string paths to hand to RunKelc.
    test::ScratchFolder folder_{"kelc"};
    std::ostringstream out_;
    std::ostringstream err_;
};

// The bare form "SOURCE -o OUT" and the "compile" verb with -o placed before the source must write
// byte-identical scripts. A failing source writes nothing.
TEST_F(KelcCommandLine, CompileWritesTheScriptOrReportsFileAndLine) {
    const std::string source = folder_ / "setup.kel";
    const std::string output = folder_ / "setup.script";
    WriteFile(source, "@title CLI\nComment\n  | hello\n");
    // Without a verb, the first argument is taken as the source to compile.
    EXPECT_EQ(Run({source, "-o", output}), 0) << err_.str();
    std::string error;
    auto bytes = ReadWholeFile(output, &error);
    ASSERT_TRUE(bytes) << error;
    // The compiled script stores the parameter "hello" as its own line ending in CR LF.
    EXPECT_NE(bytes->find("hello\r\n"), std::string::npos);
    EXPECT_EQ(Run({"compile", "-o", output + "2", source}), 0) << err_.str();
    // ReadWholeFile returns an optional, so this compares the two files' contents, and also fails
    // if the second read fails.
    EXPECT_EQ(ReadWholeFile(output + "2", &error), bytes);

    const std::string broken = folder_ / "broken.kel";
    const std::string notWritten = folder_ / "broken.script";
    WriteFile(broken, "Comment\n\n@nonsense\n");
    EXPECT_EQ(Run({broken, "-o", notWritten}), 1);
    EXPECT_EQ(err_.str(), broken + ":3: unknown directive @nonsense\n");
    // A failed compile must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(notWritten));

    // A compiled script given as the source: a hint instead of a flood.
    WriteFile(broken, std::string(200, 'x') + "\n" + std::string(60, '$') + "\n" +
                          test::CrLfLines(std::vector<std::string>(60, "$")));
    // The input is a long line followed by many "$" lines, mostly ending in CR LF, the way
    // compiled scripts are stored. The output is cut short with a count of the messages left out,
    // plus a hint that the input looks like a compiled script.
    EXPECT_EQ(Run({broken, "-o", notWritten}), 1);
    EXPECT_NE(err_.str().find("kelc: 10 more messages not shown\n"), std::string::npos)
        << err_.str();
    EXPECT_NE(err_.str().find("looks like a compiled script"), std::string::npos);
}

// Each malformed command line exits with 1: no arguments, no -o, two sources, -o without a value,
// an unknown option, dump without a file, and dump of a missing file. Only --help exits with 0,
// and it prints the usage to out_.
TEST_F(KelcCommandLine, UsageMistakesFail) {
    EXPECT_EQ(Run({}), 1);
    // The file does not exist, but the missing -o is the error this run reports.
    EXPECT_EQ(Run({folder_ / "a.kel"}), 1);
    EXPECT_NE(err_.str().find("no output file"), std::string::npos);
    EXPECT_EQ(Run({"a.kel", "b.kel", "-o", "c"}), 1);
    EXPECT_EQ(Run({"a.kel", "-o"}), 1);
    EXPECT_EQ(Run({"a.kel", "--fast", "-o", "c"}), 1);
    EXPECT_EQ(Run({"dump"}), 1);
    EXPECT_EQ(Run({"dump", folder_ / "missing.script"}), 1);
    EXPECT_NE(err_.str().find("missing.script"), std::string::npos);
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out_.str().find("kelc dump FILE"), std::string::npos);
}

// dump accepts a compiled script, or a Windows program with the script appended. The dumped source
// must recompile to the very same bytes.
TEST_F(KelcCommandLine, DumpReadsScriptsAndSetupPrograms) {
    const std::string source = folder_ / "setup.kel";
    const std::string compiled = folder_ / "setup.script";
    WriteFile(source, "@title Dumped\nComment\n  | hello\n");
    ASSERT_EQ(Run({source, "-o", compiled}), 0) << err_.str();
    std::string error;
    // Dereferencing the result relies on the compile above having succeeded.
    const std::string script = *ReadWholeFile(compiled, &error);

    // Without -o, dump writes the source text to out_ and nothing to err_.
    ASSERT_EQ(Run({"dump", compiled}), 0) << err_.str();
    const std::string fromScript = out_.str();
    EXPECT_NE(fromScript.find("@title Dumped\n"), std::string::npos);
    EXPECT_EQ(err_.str(), "");

    const std::string setup = folder_ / "setup.exe";
    // The script is appended after the image, the layout of a setup program.
    WriteFile(setup, test::FakePeImage() + script);
    const std::string dumped = folder_ / "dumped.kel";
    ASSERT_EQ(Run({"dump", setup, "-o", dumped}), 0) << err_.str();
    auto text = ReadWholeFile(dumped, &error);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Comment\n  | hello\n"), std::string::npos);
    const std::string again = folder_ / "again.script";
    // Compiling the dumped source must give back the first script byte for byte, a full round
    // trip.
    ASSERT_EQ(Run({dumped, "-o", again}), 0) << err_.str();
    EXPECT_EQ(ReadWholeFile(again, &error), script);

    // A signed setup: the script ends where the certificate table begins.
    const std::string signedSetup = folder_ / "signed.exe";
    // Here the script sits inside the image at offset 0x400 instead of at its end.
    std::string signedBytes = test::FakePeImage(64);
    signedBytes.insert(0x400, script);
    // The value written is 0x400 + script.size(), the offset just past the script. For a 300-byte
    // script it is 0x52C, and dump reads only up to there.
    test::PutU32(signedBytes, 0x44 + 20 + 96 + 32,
                 static_cast<std::uint32_t>(0x400 + script.size()));
    WriteFile(signedSetup, signedBytes);
    // The image bytes after that offset do not reach the script reader, so dump still succeeds.
    ASSERT_EQ(Run({"dump", signedSetup}), 0) << err_.str();
    EXPECT_NE(out_.str().find("Comment\n  | hello\n"), std::string::npos);

    // An image with nothing appended fails, and the message names the file.
    const std::string bare = folder_ / "bare.exe";
    WriteFile(bare, test::FakePeImage());
    EXPECT_EQ(Run({"dump", bare}), 1);
    EXPECT_EQ(err_.str(), "kelc dump: " + bare + ": a Windows program with no script appended\n");

    const std::string junk = folder_ / "junk.bin";
    // The text starts like a compiled script, with CR LF lines and a "$" list end, but it does not
    // go on as one, so dump refuses it.
    WriteFile(junk, "Comment\r\n$\r\nno more sections\r\n");
    EXPECT_EQ(Run({"dump", junk}), 1);
    EXPECT_NE(err_.str().find("not a compiled script"), std::string::npos);
}

}  // namespace
}  // namespace kel::tools
