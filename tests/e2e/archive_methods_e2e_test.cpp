// Every archive kind a setup author's tools make, through "Extract 7Zip Archive" in the real
// engine and kel.lib under Wine: each method and filter chain, solid and not, encrypted content
// and encrypted names, empty files and folders, the read-only attribute and the modification
// times. Each row names an archive made by 7zz at build time, the password the script passes, the
// tree it was made from and the result text the script must see; the extracted tree must equal
// the source tree byte for byte (times to the 100 ns a file time holds), and a failed row must
// leave no file in its target (the folder skeleton may be there already). One setup run
// holds every row, so Wine starts once.
#include <gtest/gtest.h>

#include <chrono>

#include "setup_run.h"

namespace kel::e2e {
namespace {

const char* const kCannotOpen =
    "The archive cannot be opened: unsupported archive or incorrect password";
const char* const kPassword = "kel-secret";

struct ArchiveRow {
    const char* archive;
    const char* password;
    const char* sourceTree;  // below the fixture folder; empty when no file may be written
    const char* result;
};

// clang-format off
const ArchiveRow kRows[] = {
    {"lzma2_solid.7z",          "",         "tree",    "SUCCESS"},
    {"lzma2_nonsolid.7z",       "",         "tree",    "SUCCESS"},
    {"lzma_solid.7z",           "",         "tree",    "SUCCESS"},
    {"lzma_nonsolid.7z",        "",         "tree",    "SUCCESS"},
    {"copy.7z",                 "",         "tree",    "SUCCESS"},
    {"plain_header.7z",         "",         "tree",    "SUCCESS"},
    {"delta_bcj_solid.7z",      "",         "tree",    "SUCCESS"},
    {"bcj.7z",                  "",         "filters", "SUCCESS"},
    {"delta.7z",                "",         "filters", "SUCCESS"},
    {"bcj2_lzma.7z",            "",         "exe",     "SUCCESS"},
    {"bcj2_ultra.7z",           "",         "exe",     "SUCCESS"},
    {"bcj2_nonsolid.7z",        "",         "exe",     "SUCCESS"},
    {"aes_solid.7z",            kPassword,  "tree",    "SUCCESS"},
    {"aes_header.7z",           kPassword,  "tree",    "SUCCESS"},
    {"aes_bcj2.7z",             kPassword,  "exe",     "SUCCESS"},
    {"aes_delta_bcj_solid.7z",  kPassword,  "tree",    "SUCCESS"},
    // Names in the clear: the listing works, the content needs the password.
    {"aes_nonsolid.7z",         "",         "",        "#1015"},
    {"aes_solid.7z",            "wrong",    "",        "#1014"},
    // Encrypted names: without the right password the archive does not even open.
    {"aes_header.7z",           "wrong",    "",        kCannotOpen},
    {"ppmd.7z",                 "",         "",        "#1006"},
    {"truncated.7z",            "",         "",        kCannotOpen},
    {"corrupt_crc.7z",          "",         "",        "#1004"},
};
// clang-format on

// Files and folders under `folder`, relative and sorted, folders with a trailing "/".
std::vector<std::string> EntriesUnder(const fs::path& folder) {
    std::vector<std::string> found;
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).generic_string();
        if (entry.is_directory()) name += '/';
        found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// File times hold 100 ns steps; this file system holds nanoseconds.
auto FileTime(const fs::path& file) {
    using FileTimeStep = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::floor<FileTimeStep>(fs::last_write_time(file).time_since_epoch()).count();
}

bool ReadOnly(const fs::path& file) {
    return (fs::status(file).permissions() & fs::perms::owner_write) == fs::perms::none;
}

void ExpectSameTree(const fs::path& source, const fs::path& extracted, const std::string& label) {
    const std::vector<std::string> entries = EntriesUnder(source);
    ASSERT_EQ(EntriesUnder(extracted), entries) << label;
    for (const std::string& name : entries) {
        if (name.back() == '/') continue;
        const fs::path from = source / name;
        const fs::path to = extracted / name;
        EXPECT_TRUE(ReadBytes(to) == ReadBytes(from)) << label << ": " << name;
        EXPECT_EQ(FileTime(to), FileTime(from)) << label << ": " << name;
        EXPECT_EQ(ReadOnly(to), ReadOnly(from)) << label << ": " << name;
    }
}

using ArchiveMethodsE2E = WineTestBed<>;

TEST_F(ArchiveMethodsE2E, EveryMethodAndOptionThroughTheEngine) {
    SetupRun run("ArchiveMethods");
    const fs::path fixtures = KEL_ARCHIVE_FIXTURES;
    const fs::path targets = run.work / "targets";
    const std::string out = WindowsPath(run.work / "out.txt");

    std::vector<std::pair<std::string, std::vector<std::string>>> statements;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const ArchiveRow& row = kRows[i];
        const std::string variable = "RESULT" + std::to_string(i);
        statements.push_back({"Set Variable", {variable, ""}});
        statements.push_back(
            {"Extract 7Zip Archive",
             {WindowsPath(fixtures / row.archive), WindowsPath(targets / std::to_string(i)),
              variable, row.password, "TRUE", "FALSE"}});
        statements.push_back({"Write to Text File", {out, "$" + variable + "$", "FALSE", ""}});
        expected.push_back(row.result);
    }
    run.WriteCompleteSetup(MakeScript(statements));
    EXPECT_EQ(run.Run({"/s"}), 0);

    const std::vector<std::string> results = TextFileLines(run.work / "out.txt");
    ASSERT_EQ(results.size(), expected.size());
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const ArchiveRow& row = kRows[i];
        const std::string label = std::string(row.archive) + " with password \"" + row.password +
                                  "\" (row " + std::to_string(i) + ")";
        EXPECT_EQ(results[i], expected[i]) << label;
        const fs::path target = targets / std::to_string(i);
        if (*row.sourceTree)
            ExpectSameTree(fixtures / row.sourceTree, target, label);
        else
            for (const std::string& name : EntriesUnder(target))
                EXPECT_EQ(name.back(), '/') << label << " wrote " << name;
    }
}

}  // namespace
}  // namespace kel::e2e
