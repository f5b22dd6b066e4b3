// The variable and string commands run by the real engine under Wine: one script computes values
// with "Set Variable", "Mathematics", "Evaluate Expression", "Parse String", "Replace String",
// "Convert Case", "Extract Path", "Convert Path" (on real folders) and "Get Temporary File" and
// writes each with "Write to Text File"; it ends with a "Parse String" whose mode is no number.
// The same setup runs silently and interactively, with assignments on the command line, and the
// file it writes is compared line by line.
#include <gtest/gtest.h>

#include <fstream>

#include "setup_run.h"

namespace kel::e2e {
namespace {

using Statement = std::pair<std::string, std::vector<std::string>>;

// Lower-cases ASCII letters only by adding 32 to each byte from 'A' to 'Z'. Bytes outside that
// range, such as 0xC9, stay as they are, and the current locale has no effect.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

// The generator of "Mathematics" codes 13 to 15 as the command defines it.
std::vector<std::string> RandomNumbers(std::int32_t multiplier, std::int32_t increment,
                                       std::int32_t state, std::int64_t modulus, int count) {
    // Each pass adds one value to the list, and each value depends on the state left by the pass
    // before it. The same number of passes therefore gives the same sequence the engine produces
    // for the same seed.
    std::vector<std::string> numbers;
    for (int i = 0; i < count; ++i) {
        // The product is taken in unsigned 32-bit arithmetic, so it wraps instead of overflowing a
        // signed int. The cast back can make x negative. For multiplier 1103515245, state 42 and
        // increment 12345, the wrapped sum is 3397979675, which becomes x = -896987621.
        const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(multiplier) *
                                                     static_cast<std::uint32_t>(state) +
                                                 static_cast<std::uint32_t>(increment));
        // The next state is the remainder after truncating division, so it keeps x's sign. For the
        // example above, the next state is -23763.
        state = x % 32767;
        // The value written also keeps x's sign. For the first example with modulus 1000, this
        // gives "-621".
        numbers.push_back(std::to_string(x % modulus));
    }
    return numbers;
}

using StringCommandsE2E = WineTestBed<>;

// The same script and checks run twice, first silently and then interactively. Only the greeting
// line and the message boxes are expected to differ between the two runs.
TEST_F(StringCommandsE2E, ScriptComputesAndWritesValues) {
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "interactive");
        SetupRun run(silent ? "StringCommandsSilent" : "StringCommandsInteractive");
        // The folder and file names contain spaces and mixed case. This makes the short form
        // differ from the long one, and lets "Convert Path" be seen restoring the real case from
        // disk.
        const fs::path folder = run.work / "Long Folder Name";
        fs::create_directories(folder);
        // The file must exist for the path conversions to find it. The absent file next to it
        // shows what happens when nothing is found.
        std::ofstream(folder / "Mixed Case.Text") << "x";
        const std::string file = WindowsPath(folder / "Mixed Case.Text");
        const std::string out = WindowsPath(run.work / "out.txt");
        // Each write adds one line to out.txt, in script order. The expected vector below holds
        // one entry per write.
        auto write = [&](std::string text) -> Statement {
            return {"Write to Text File", {out, std::move(text), "FALSE", ""}};
        };
        auto set = [](std::string name, std::string value) -> Statement {
            return {"Set Variable", {std::move(name), std::move(value)}};
        };
        auto math = [](std::string a, std::string b, std::string code,
                       std::string result) -> Statement {
            return {"Mathematics",
                    {std::move(a), std::move(b), std::move(code), std::move(result)}};
        };
        // The results always land in FIRST and SECOND. With "a=b=c", the expected lines show the
        // modes. Mode 0 splits at the first delimiter and mode 1 at the last. With a count of 1,
        // mode 2 gives "a|=b=c" and mode 3 gives "a=b=|c". A count of 5 leaves both variables
        // empty, and -1 puts everything in SECOND.
        auto parse = [](std::string source, std::string delimiter, std::string mode,
                        std::string trim = "FALSE", std::string ignoreCase = "FALSE") -> Statement {
            return {"Parse String",
                    {std::move(source), std::move(delimiter), "FIRST", "SECOND", std::move(mode),
                     std::move(trim), std::move(ignoreCase)}};
        };
        // Always replaces "A" with "b" in TEXT. Starting from "aAa", both flags TRUE give "bbb".
        // Ignoring case for only the first match gives "bAa", and a case-sensitive first match
        // gives "aba".
        auto replace = [](std::string ignoreCase, std::string all) -> Statement {
            return {"Replace String", {"TEXT", "A", "b", std::move(ignoreCase), std::move(all)}};
        };
        auto convert = [](std::string variable, std::string shortForm) -> Statement {
            return {"Convert Path", {std::move(variable), std::move(shortForm)}};
        };
        // clang-format off
        const std::vector<Statement> statements = {
            set("R", ""), set("S", ""), set("FIRST", ""), set("SECOND", ""), set("TEXT", ""),
            set("P", ""), set("LONGP", ""), set("SHORTP", ""), set("BACK", ""), set("TMPF", ""),
            // In a silent run the command-line value wins over the script's.
            set("GREETING", "set by the script"),
            write("$GREETING$"),
            set("KEEP$QORV$QORV$TRUE", "kept"), set("$NAMED$", "named"),
            write("$KEEP$ $NAMED$"),
            math("$A$", "$B$", "3", "R"), math("$A$", "$B$", "4", "S"),
            write("$R$ $S$"),
            math("$A$", "0", "3", "R"), math("2", "x", "2", "S"),
            write("[$R$] [$S$]"),
            math("7", "", "15", "R"),
            write("random before a seed: $R$"),
            math("1103515245", "12345", "13", "R"), math("42", "", "14", "S"),
            write("$R$ $S$"),
            math("1000", "", "15", "R"), math("1000", "", "15", "S"),
            write("$R$ $S$"),
            math("9223372036854775807", "1", "0", "R"), math("1", "63", "8", "S"),
            write("$R$ $S$"),
            math("1", "64", "8", "R"), math("-1", "60", "9", "S"),
            write("$R$ $S$"),
            math("A", "", "11", "R"), math("321", "", "12", "S"),
            write("$R$ $S$"),
            {"Evaluate Expression", {"$A$=\"7\" and $B$<>\"7\"", "R"}},
            {"Evaluate Expression", {"$OWN$=\"\"", "OWN"}},
            write("$R$ $OWN$"),
            parse("a=b=c", "=", "0"), write("$FIRST$|$SECOND$"),
            parse("a=b=c", "=", "1"), write("$FIRST$|$SECOND$"),
            parse("a=b=c", "1", "2"), write("$FIRST$|$SECOND$"),
            parse("a=b=c", "1", "3"), write("$FIRST$|$SECOND$"),
            parse("a=b=c", "5", "3"), write("$FIRST$|$SECOND$"),
            parse("a=b=c", "-1", "2"), write("$FIRST$|$SECOND$"),
            parse("aXbxc", "x", "0", "FALSE", "TRUE"), write("$FIRST$|$SECOND$"),
            parse(" k = v ", "=", "0", "TRUE"), write("$FIRST$|$SECOND$"),
            set("TEXT", "aAa"), replace("TRUE", "TRUE"), write("$TEXT$"),
            set("TEXT", "aAa"), replace("TRUE", "FALSE"), write("$TEXT$"),
            set("TEXT", "aAa"), replace("FALSE", "FALSE"), write("$TEXT$"),
            set("TEXT", "\xC9t\xE9 ok"), {"Convert Case", {"TEXT", "TRUE"}}, write("$TEXT$"),
            {"Convert Case", {"TEXT", "FALSE"}}, write("$TEXT$"),
            set("P", "C:\\\\Data\\Setup\\file.tar.gz"), {"Extract Path", {"P", "4"}}, write("$P$"),
            set("P", "C:\\Data\\Setup\\file.tar.gz"), {"Extract Path", {"P", "1"}}, write("$P$"),
            set("P", "C:\\Data\\Setup\\file"), {"Extract Path", {"P", "2"}}, write("[$P$]"),
            set("P", "\\\\srv\\share\\dir\\f.txt"), {"Extract Path", {"P", "5"}}, write("$P$"),
            set("P", "\\\\srv\\x"), {"Extract Path", {"P", "6"}}, write("$P$"),
            set("LONGP", "$DEEP$"), convert("LONGP", "FALSE"), write("$LONGP$"),
            set("LONGP", "\"$DEEPDIR$\\\""), convert("LONGP", "FALSE"), write("$LONGP$"),
            set("LONGP", "$DEEPDIR$\\absent.txt"), convert("LONGP", "FALSE"), write("$LONGP$"),
            set("SHORTP", "$DEEP$"), convert("SHORTP", "TRUE"), write("$SHORTP$"),
            set("BACK", "$SHORTP$"), convert("BACK", "FALSE"), write("$BACK$"),
            set("P", "$DEEPDIR$\\absent.txt"), convert("P", "TRUE"), write("[$P$]"),
            {"Get Temporary File", {"TMPF"}},
            set("P", "$TMPF$"), {"Extract Path", {"P", "0"}},
            parse("$P$", "3", "2"), {"Extract Path", {"P", "2"}},
            write("$FIRST$ $P$"),
            // Cancelling by script: the copy into the cancel state keeps ABORT true.
            set("ABORT", "TRUE"), write("abort $ABORT$"), set("ABORT", "FALSE"),
            parse("a=b", "=", "zero"),
            write("not reached"),
        };
        // clang-format on
        run.WriteCompleteSetup(MakeScript(statements));
        // A and B feed the arithmetic, for example 7 divided by -2 truncates to -3 with remainder
        // 1. DEEP and DEEPDIR are passed lower-cased, so "Convert Path" has to recover the real
        // case from the file system.
        std::vector<std::string> arguments = {"A=7", "B=-2", "GREETING=from the command line",
                                              "DEEP=" + Lower(file),
                                              "DEEPDIR=" + Lower(WindowsPath(folder))};
        // The silent switch goes first, ahead of the assignments.
        if (silent) arguments.insert(arguments.begin(), "/S");
        // The run is still expected to exit with 0, even though the final "Parse String" stops the
        // script.
        EXPECT_EQ(run.Run(arguments), 0);

        // The expected long form keeps the path after its first two characters, with "z:" in
        // front. Everything after the drive must therefore come back in its real mixed case.
        const std::string longFile = "z:" + file.substr(2);
        // Mirrors the seeding steps in the script: 1103515245 and 12345 are set, then seed 42 is
        // given, and two draws are taken with modulus 1000.
        const std::vector<std::string> random = RandomNumbers(1103515245, 12345, 42, 1000, 2);
        // Some entries follow from the arithmetic. Int64 max plus 1 wraps to its minimum, and so
        // does 1 shifted left by 63. A shift by 64 gives 0, and -1 shifted right by 60 gives 15.
        // 'A' is 65, and 321 modulo 256 is 65 again, which gives "A".
        const std::vector<std::string> expected = {
            silent ? "from the command line" : "set by the script",
            "kept named",
            "-3 1",
            "[] []",
            "random before a seed: 0",
            "1103527590 42",
            random[0] + " " + random[1],
            "-9223372036854775808 -9223372036854775808",
            "0 15",
            "65 A",
            "TRUE TRUE",
            "a|b=c",
            "a=b|c",
            "a|=b=c",
            "a=b=|c",
            "|",
            "|a=b=c",
            "a|bxc",
            "k|v",
            "bbb",
            "bAa",
            "aba",
            "\xC9T\xC9 OK",
            "\xE9t\xE9 ok",
            "C:\\Data\\",
            "file.tar",
            "[]",
            "\\\\srv\\share\\",
            "\\\\srv\\x",
            longFile,
            "z:" + WindowsPath(folder).substr(2),
            Lower(WindowsPath(folder)) + "\\absent.txt",
            "short form",
            "back",
            "[]",
            "kel tmp",
            "abort TRUE",
        };
        std::vector<std::string> lines = TextFileLines(run.work / "out.txt");
        // Checks the line count before any indexing: 37 lines, with "not reached" missing. If a
        // line were added or lost, every later index, including the short-form line, would be off.
        ASSERT_EQ(lines.size(), expected.size());
        // The short form: 8.3 names only, leading back to the same file.
        const std::size_t shortLine = 32;
        const std::string shortForm = lines[shortLine];
        EXPECT_NE(shortForm.find('~'), std::string::npos) << shortForm;
        EXPECT_EQ(shortForm.find(' '), std::string::npos) << shortForm;
        lines[shortLine] = "short form";
        // The round trip back from the short form must name the same file. It may differ only in
        // case, and only in the first two characters, as the next check shows.
        EXPECT_EQ(Lower(lines[shortLine + 1]), Lower(longFile));
        EXPECT_EQ(lines[shortLine + 1].substr(2), longFile.substr(2));
        lines[shortLine + 1] = "back";
        EXPECT_EQ(lines, expected);

        // The mode that is no number ends the run; only an interactive run shows why.
        const std::vector<MessageBoxSeen> boxes = run.Boxes();
        if (silent) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].text.find("Runtime error in setup script:"), std::string::npos);
            EXPECT_NE(boxes[0].text.find("'zero' is not a valid integer value"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace kel::e2e
