// The path queries of "Convert Path" against the real file system under Wine: the names the
// adapter reports (stored letter case, nothing for wildcards and missing names), the short form,
// and the long form built from them on real folders.
#include <gtest/gtest.h>
#include <windows.h>

#include "engine/base/ansi_text.h"
#include "engine/platform/win32_file_system.h"
#include "engine/script/convert_path_command.h"

namespace kel {
namespace {

// Each test gets a fresh folder under the temporary path holding "Long Folder Name\Mixed
// Case.Text", so the queries meet real, stored letter case; rootLong is root as the long form
// spells it, and expected long results are built on it rather than on root.
class PathFormsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id keeps parallel runs apart, and the closing backslash lets names be
        // appended directly.
        root = std::string(temp) + "kel_paths_" + std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(files.ForceFolders(root + "Long Folder Name"));
        ASSERT_TRUE(files.WriteFile(root + "Long Folder Name\\Mixed Case.Text", "x"));
        // The temporary folder's own spelling, as the long form reports it.
        rootLong = LongPathForm(root, files) + "\\";
    }
    // The file goes first and the folders innermost first, because RemoveDirectoryA fails on a
    // folder that still holds anything.
    void TearDown() override {
        DeleteFileA((root + "Long Folder Name\\Mixed Case.Text").c_str());
        RemoveDirectoryA((root + "Long Folder Name").c_str());
        RemoveDirectoryA(root.c_str());
    }

    Win32FileSystem files;
    std::string root;
    std::string rootLong;
};

TEST_F(PathFormsTest, ReportedNamesKeepTheStoredCase) {
    EXPECT_EQ(files.ReportedName(root + "LONG FOLDER NAME"), "Long Folder Name");
    EXPECT_EQ(files.ReportedName(root + "long folder name\\mixed case.text"), "Mixed Case.Text");
    EXPECT_EQ(files.ReportedName(root + "absent"), std::nullopt);
    // FindFirstFile alone would report the first match of these patterns.
    EXPECT_EQ(files.ReportedName(root + "Long*"), std::nullopt);
    EXPECT_EQ(files.ReportedName(root + "Long Folder Nam?"), std::nullopt);
    // A drive root has no entry of its own in its parent, so there is no stored name to report.
    EXPECT_EQ(files.ReportedName("C:\\"), std::nullopt);
}

TEST_F(PathFormsTest, LongFormOnRealFolders) {
    const std::string file = rootLong + "Long Folder Name\\Mixed Case.Text";
    struct Case {
        const char* label;
        std::string value, result;
    };
    // In the quoted case the quotes and the trailing backslash are dropped and the drive letter
    // keeps its lower case; missing names and wildcards come back exactly as written, with no case
    // fixed at all.
    const Case cases[] = {
        {"upper-cased", UpperCase(root + "long folder name\\mixed case.text"), file},
        {"quoted folder with a trailing backslash", "\"" + LowerCase(root) + "long folder name\\\"",
         LowerCase(rootLong.substr(0, 1)) + rootLong.substr(1) + "Long Folder Name"},
        {"dots kept", root + "long folder name\\.\\..\\LONG FOLDER NAME\\mixed case.text",
         rootLong + "Long Folder Name\\.\\..\\Long Folder Name\\Mixed Case.Text"},
        {"missing file", root + "long folder name\\absent.txt",
         root + "long folder name\\absent.txt"},
        {"wildcard", root + "long*", root + "long*"},
    };
    // The label names the failing case, since all five share this one line.
    for (const Case& c : cases) EXPECT_EQ(LongPathForm(c.value, files), c.result) << c.label;
    // The drive stays as written.
    std::string lowerDrive = file;
    // Shifts an upper-case drive letter down, for example 'C' to 'c'; the rest is already in
    // stored case, so the whole string must come back unchanged.
    lowerDrive[0] = static_cast<char>(lowerDrive[0] - 'A' + 'a');
    EXPECT_EQ(LongPathForm(lowerDrive, files), lowerDrive);
}

TEST_F(PathFormsTest, ShortFormIsEightDotThreeAndLeadsBack) {
    const std::string file = root + "Long Folder Name\\Mixed Case.Text";
    const std::string shortForm = files.ShortPathName(file);
    ASSERT_FALSE(shortForm.empty());
    EXPECT_TRUE(files.FileExists(shortForm));
    // last is the final backslash: for "...\LONGFO~1\MIXEDC~1.TEX" the name is "MIXEDC~1.TEX" and
    // the folder is the text between the backslash before last and last, "LONGFO~1".
    const std::size_t last = shortForm.find_last_of('\\');
    const std::string name = shortForm.substr(last + 1);
    const std::string folder = shortForm.substr(shortForm.find_last_of('\\', last - 1) + 1,
                                                last - shortForm.find_last_of('\\', last - 1) - 1);
    for (const std::string& part : {name, folder}) {
        const std::size_t dot = part.find('.');
        EXPECT_LE(part.substr(0, dot).size(), 8u) << part;
        // The extension counts the characters after the first dot; a part without a dot has an
        // extension of length zero.
        EXPECT_LE(dot == std::string::npos ? 0 : part.size() - dot - 1, 3u) << part;
        EXPECT_EQ(part.find(' '), std::string::npos) << part;
    }
    // The short form leads back to the same file, spelled with its stored long names.
    EXPECT_EQ(LongPathForm(shortForm, files), rootLong + "Long Folder Name\\Mixed Case.Text");
    // A name that does not exist has no short form and gives an empty string.
    EXPECT_EQ(files.ShortPathName(root + "absent"), "");
}

}  // namespace
}  // namespace kel
