// The host's POSIX files under the library's logic, on a real folder: the tree comes out with its
// times and its read-only file, a failure leaves neither a partial nor a temporary file and keeps
// the file it would have replaced, and a missing archive is reported as such.
#include "archive/posix_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive/archive_error.h"
#include "archive_test_support.h"

namespace kel::archive {
namespace {

namespace fs = std::filesystem;

// Each instance makes a fresh folder under the system temporary folder, named by process id and a
// per-process counter, so tests in one run and runs in parallel never share one; the destructor
// removes it with all its contents.
class HostFolder {
  public:
    HostFolder() {
        path_ = fs::temp_directory_path() /
                ("kel_posix_" + std::to_string(::getpid()) + "_" + std::to_string(++counter_));
        fs::create_directories(path_);
    }
    ~HostFolder() {
        std::error_code ignored;
        // The owner's permissions are added back before removal so that a folder left without
        // write permission can still be emptied; errors go to `ignored` so the destructor never
        // throws.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

    // Everything in it, or its files only.
    std::vector<std::string> Names(bool filesOnly = false) const {
        std::vector<std::string> names;
        for (const auto& item : fs::recursive_directory_iterator(path_)) {
            if (!filesOnly || item.is_regular_file())
                names.push_back(fs::relative(item.path(), path_).string());
        }
        // Sorted, so the list compares equal to a sorted expected list whatever order the
        // directory walk took.
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    static inline int counter_ = 0;
    fs::path path_;
};

std::vector<std::uint8_t> ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Any ArchiveError from opening the file, reading the header or extracting becomes its code;
// extraction runs with default options and no callbacks.
KelArchiveError ExtractInto(const std::string& archivePath, const fs::path& folder) {
    try {
        auto source = OpenHostArchiveFile(archivePath);
        DecodeContext context;
        SevenZipArchive archive(*source, context);
        ArchiveListing listing(archive, test::Utf8Name);
        auto output = OpenHostOutputFolder(folder.string());
        ExtractEntries(archive, listing, *output, {}, {});
    } catch (const ArchiveError& error) {
        return error.Code();
    }
    return KEL_ERROR_NONE;
}

TEST(posix_files, ExtractsTheTreeWithTimesAndReadOnlyFile) {
    HostFolder out;
    ASSERT_EQ(ExtractInto(test::FixturePath("lzma2_solid.7z"), out.Path()), KEL_ERROR_NONE);
    std::vector<std::string> expected;
    for (const auto& entry : test::FixtureTree()) {
        std::string path = entry.path;
        // FixtureTree lists paths with '\\', the host needs '/'.
        std::replace(path.begin(), path.end(), '\\', '/');
        expected.push_back(path);
        if (entry.folder) continue;
        EXPECT_EQ(ReadHostFile(out.Path() / path), test::ReadTreeFile(path)) << path;
        struct stat status {};
        ASSERT_EQ(::stat((out.Path() / path).c_str(), &status), 0) << path;
        // kFixtureTime counts 100 ns steps from 1601, which is (1614834367 + 11644473600) *
        // 10000000, so the host time in seconds from 1970 must be 1614834367.
        EXPECT_EQ(status.st_mtim.tv_sec, 1614834367) << path;
        // All three write bits (0222) must be clear for readonly.txt and for no other file.
        EXPECT_EQ((status.st_mode & 0222) == 0, path == "readonly.txt") << path;
    }
    std::sort(expected.begin(), expected.end());
    // The expected list holds every file and folder of the tree, so any extra name, such as a
    // leftover temporary file, fails the comparison.
    EXPECT_EQ(out.Names(), expected) << "no temporary file is left";
}

TEST(posix_files, FailureLeavesNothingBehind) {
    HostFolder out;
    const std::vector<std::uint8_t> precious = {'k', 'e', 'e', 'p'};
    fs::create_directories(out.Path() / "bin");
    std::ofstream(out.Path() / "bin" / "random.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(precious.data()), 4);
    EXPECT_EQ(ExtractInto(test::FixturePath("corrupt_crc.7z"), out.Path()), KEL_ERROR_CRC_MISMATCH);
    EXPECT_EQ(ReadHostFile(out.Path() / "bin" / "random.bin"), precious);
    // Files only, since the folders the extraction made before failing stay behind.
    EXPECT_EQ(out.Names(true), (std::vector<std::string>{"bin/random.bin"}))
        << "the folders are made first; no file is left but the one that was there";

    // missing.7z is never created, so opening fails before any header is read.
    EXPECT_EQ(ExtractInto((out.Path() / "missing.7z").string(), out.Path()),
              KEL_ERROR_ARCHIVE_NOT_FOUND);
}

}  // namespace
}  // namespace kel::archive
