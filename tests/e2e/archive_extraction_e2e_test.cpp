// "Extract 7Zip Archive" run by the real engine and kel.lib under Wine, on archives made by 7zz:
// the files land in the target folder and the result variable reads SUCCESS; an encrypted archive
// opens with its password, while a wrong one gives the "cannot be opened" text and no files; an
// archive whose entry climbs out of the target with ".." writes nothing anywhere. The result
// variables are judged from a text file the script writes, the files from the disk. One run waits
// with the message pump turning, one silently.
#include <gtest/gtest.h>

#include "setup_run.h"

namespace kel::e2e {
namespace {

using Statements = std::vector<std::pair<std::string, std::vector<std::string>>>;

const char* const kCannotOpen =
    "The archive cannot be opened: unsupported archive or incorrect password";

std::string Fixture(const std::string& name) {
    return WindowsPath(fs::path(KEL_MEDIA_FIXTURES) / name);
}

// Every regular file under `folder`, relative and sorted.
std::vector<std::string> FilesUnder(const fs::path& folder) {
    std::vector<std::string> found;
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            found.push_back(fs::relative(entry.path(), folder).generic_string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

class ArchiveExtractionE2E : public WineTestBed<::testing::TestWithParam<bool>> {};

TEST_P(ArchiveExtractionE2E, ExtractsRefusesWrongPasswordsAndHostileEntries) {
    const bool silent = GetParam();
    SetupRun run(silent ? "ArchiveExtractionSilent" : "ArchiveExtraction");
    const fs::path plainTarget = run.work / "plain target";
    const fs::path secretTarget = run.work / "secret";
    const fs::path openedTarget = run.work / "opened";
    const fs::path hostileTarget = run.work / "hostile" / "target";
    const std::string out = WindowsPath(run.work / "out.txt");
    // clang-format off
    const Statements statements = {
        {"Set Variable", {"PLAIN", ""}},
        {"Set Variable", {"SECRET", ""}},
        {"Set Variable", {"HOSTILE", ""}},
        {"Set Variable", {"OPENED", ""}},
        {"Set Variable", {"DEST", WindowsPath(plainTarget)}},
        {"Extract 7Zip Archive", {Fixture("plain.7z"), "$DEST$\\\\", "$PLAIN$", "", "TRUE", "FALSE"}},
        {"Extract 7Zip Archive", {Fixture("secret.7z"), WindowsPath(secretTarget), "SECRET", "wrong", "TRUE", "FALSE"}},
        {"Extract 7Zip Archive", {Fixture("escape.7z"), WindowsPath(hostileTarget), "HOSTILE", "", "TRUE", "FALSE"}},
        {"Extract 7Zip Archive", {Fixture("secret.7z"), WindowsPath(openedTarget), "OPENED", "right", "TRUE", "FALSE"}},
        {"Write to Text File", {out, "$PLAIN$", "FALSE", ""}},
        {"Write to Text File", {out, "$SECRET$", "FALSE", ""}},
        {"Write to Text File", {out, "$HOSTILE$", "FALSE", ""}},
        {"Write to Text File", {out, "$OPENED$", "FALSE", ""}},
    };
    // clang-format on
    run.WriteCompleteSetup(MakeScript(statements));
    const int exitCode =
        run.Run(silent ? std::vector<std::string>{"/s"} : std::vector<std::string>{});
    EXPECT_EQ(exitCode, 0);

    EXPECT_EQ(TextFileLines(run.work / "out.txt"),
              (std::vector<std::string>{"SUCCESS", kCannotOpen, "#1002", "SUCCESS"}));
    EXPECT_EQ(FilesUnder(plainTarget),
              (std::vector<std::string>{"docs/guide.txt", "docs/numbers.txt", "readme.txt"}));
    EXPECT_EQ(ReadBytes(plainTarget / "readme.txt"), "readme of the plain archive\r\n");
    EXPECT_EQ(ReadBytes(plainTarget / "docs" / "numbers.txt"),
              ReadBytes(fs::path(KEL_MEDIA_FIXTURES) / "plain" / "docs" / "numbers.txt"));
    EXPECT_TRUE(FilesUnder(secretTarget).empty());
    EXPECT_EQ(FilesUnder(openedTarget), FilesUnder(plainTarget));
    EXPECT_EQ(ReadBytes(openedTarget / "docs" / "numbers.txt"),
              ReadBytes(plainTarget / "docs" / "numbers.txt"));
    // Nothing inside the target, nothing beside it where "../escaped.txt" points.
    EXPECT_TRUE(FilesUnder(run.work / "hostile").empty());
    EXPECT_TRUE(run.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, ArchiveExtractionE2E, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Silent" : "Pumping"; });

}  // namespace
}  // namespace kel::e2e
