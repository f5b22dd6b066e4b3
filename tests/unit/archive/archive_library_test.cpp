// The library's behaviour behind its four functions: listing records, chosen entries, path checks
// before any write, replace answers, progress and stop, the password order.
#include "archive/archive_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "archive/archive_error.h"
#include "archive_test_support.h"

namespace kel::archive {
namespace {

using test::MemoryOutputFolder;
using test::ReadFixture;

// The asserts pin KelArchiveEntry's layout at 48 bytes, with size at offset 8, packedSize at 16,
// modified at 32 and attributes at 40, so a reordered or resized field fails to compile here.
static_assert(sizeof(KelArchiveEntry) == 48);
static_assert(offsetof(KelArchiveEntry, size) == 8);
static_assert(offsetof(KelArchiveEntry, packedSize) == 16);
static_assert(offsetof(KelArchiveEntry, modified) == 32);
static_assert(offsetof(KelArchiveEntry, attributes) == 40);

// Members are built in declaration order, and each constructor below takes an earlier member:
// source takes bytes after the vector is moved in, archive takes source and context, and listing
// takes archive. Reordering the fields would hand these constructors members that are not yet
// built.
struct Opened {
    explicit Opened(std::vector<std::uint8_t> data)
        : bytes(std::move(data)),
          source(bytes),
          archive(source, context),
          listing(archive, test::Utf8Name) {}
    std::vector<std::uint8_t> bytes;
    MemoryByteSource source;
    DecodeContext context;
    SevenZipArchive archive;
    ArchiveListing listing;
};

// A thrown ArchiveError becomes its code, and a normal return becomes KEL_ERROR_NONE, so each case
// can compare codes directly. Exceptions of other types pass through to the test.
KelArchiveError Extract(Opened& opened, MemoryOutputFolder& output, const ExtractOptions& options,
                        const ExtractCallbacks& callbacks = {}) {
    try {
        ExtractEntries(opened.archive, opened.listing, output, options, callbacks);
    } catch (const ArchiveError& error) {
        return error.Code();
    }
    return KEL_ERROR_NONE;
}

TEST(archive_library, ListingRecords) {
    Opened opened(ReadFixture("lzma2_solid.7z"));
    const KelArchiveEntry* records = opened.listing.Records();
    // There is one record per fixture tree entry, folders included: eleven in all, five of them
    // folders.
    ASSERT_EQ(opened.listing.Count(), test::FixtureTree().size());
    std::uint64_t packedTotal = 0;
    int withPackedSize = 0;
    for (std::uint32_t i = 0; i < opened.listing.Count(); ++i) {
        const KelArchiveEntry& record = records[i];
        const std::string path = record.path;
        EXPECT_EQ(record.modified, test::kFixtureTime) << path;
        // The folder flag must agree with attribute bit 0x10 on every record, files and folders
        // alike.
        EXPECT_EQ((record.flags & KEL_ENTRY_FOLDER) != 0, (record.attributes & 0x10) != 0) << path;
        if (record.packedSize != 0) ++withPackedSize;
        packedTotal += record.packedSize;
        if (path == "docs\\guide.txt") {
            EXPECT_EQ(record.size, 20u);
            EXPECT_NE(record.flags & KEL_ENTRY_HAS_CRC, 0u);
        }
    }
    // The total is positive but below the archive's byte count, because the archive also holds its
    // headers.
    EXPECT_EQ(withPackedSize, 1) << "a solid block's packed size is given on its first file";
    EXPECT_GT(packedTotal, 0u);
    EXPECT_LT(packedTotal, opened.bytes.size());
}

TEST(archive_library, NamesBeyondAscii) {
    Opened opened(ReadFixture("unicode.7z"));
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < opened.listing.Count(); ++i)
        names.emplace_back(opened.listing.Records()[i].path);
    // The listing order is not asserted, so the names are sorted before being compared with the
    // expected UTF-8 byte sequences.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"caf\xC3\xA9.txt", "\xD0\x96.txt"}));
    MemoryOutputFolder output;
    ASSERT_EQ(Extract(opened, output, {}), KEL_ERROR_NONE);
    EXPECT_EQ(output.files.size(), 2u);
}

TEST(archive_library, ExtractsEverythingWithTimesAndAttributes) {
    Opened opened(ReadFixture("lzma2_nonsolid.7z"));
    MemoryOutputFolder output;
    ASSERT_EQ(Extract(opened, output, {}), KEL_ERROR_NONE);
    // Only the six files of the tree are counted here; folders go to output.folders.
    EXPECT_EQ(output.files.size(), 6u);
    EXPECT_EQ(output.files["docs\\deep\\deeper\\note.txt"].data,
              test::ReadTreeFile("docs/deep/deeper/note.txt"));
    EXPECT_TRUE(output.files["empty.txt"].data.empty());
    EXPECT_EQ(output.files["readonly.txt"].attributes & 0x1, 0x1u);
    EXPECT_EQ(output.files["readme.txt"].modified, test::kFixtureTime);
    // Every bit outside kKeptFileAttributes must be cleared before the attributes reach Commit.
    EXPECT_EQ(output.files["readme.txt"].attributes & ~kKeptFileAttributes, 0u)
        << "the POSIX mode bits of the high word are not attributes";
    // The empty folder is still created and gets the fixture time through SetFolderTime.
    ASSERT_TRUE(output.folders.count("docs\\emptydir"));
    EXPECT_EQ(output.folders["docs\\emptydir"], test::kFixtureTime);
}

TEST(archive_library, FlatModeWritesFileNamesOnly) {
    Opened opened(ReadFixture("lzma2_solid.7z"));
    MemoryOutputFolder output;
    ExtractOptions options;
    // With keepFolders off, no folders are created and each file lands under its last name, so
    // docs\deep\deeper\note.txt is written as note.txt.
    options.keepFolders = false;
    ASSERT_EQ(Extract(opened, output, options), KEL_ERROR_NONE);
    EXPECT_TRUE(output.folders.empty());
    EXPECT_TRUE(output.files.count("note.txt"));
    EXPECT_TRUE(output.files.count("guide.txt"));
}

TEST(archive_library, TargetsChooseEntries) {
    Opened opened(ReadFixture("lzma2_solid.7z"));
    struct TargetCase {
        std::vector<std::string> targets;
        KelArchiveError code;
        std::size_t files;
        const char* why;
    };
    // The case "docs\\*.txt" expects 2 files. The only .txt files under docs in the tree are
    // docs\guide.txt and docs\deep\deeper\note.txt, so the * must match across backslashes. Error
    // cases expect 0 files, which shows targets are checked before anything is written.
    const TargetCase cases[] = {
        {{"docs\\guide.txt", "README.TXT"}, KEL_ERROR_NONE, 2, "letter case does not matter"},
        {{"docs/deep/deeper/note.txt"}, KEL_ERROR_NONE, 1, "slashes match backslashes"},
        {{}, KEL_ERROR_NONE, 0, "an empty set extracts nothing"},
        {{"docs\\missing.txt"}, KEL_ERROR_ENTRY_NOT_FOUND, 0, "not in the archive"},
        {{"..\\readme.txt"}, KEL_ERROR_ILLEGAL_PATH, 0, "an unsafe request"},
        {{"docs\\*.txt"}, KEL_ERROR_NONE, 2, "a pattern"},
        {{"readm?.txt", "readme.txt"}, KEL_ERROR_NONE, 1, "an entry chosen twice is written once"},
        {{"C:\\*"}, KEL_ERROR_ILLEGAL_PATH, 0, "a pattern is still a relative path"},
    };
    for (const auto& c : cases) {
        MemoryOutputFolder output;
        ExtractOptions options;
        // targets points into cases, which outlives every call in the loop. Default options leave
        // it unset, and earlier tests show that extracts everything.
        options.targets = &c.targets;
        EXPECT_EQ(Extract(opened, output, options), c.code) << c.why;
        EXPECT_EQ(output.files.size(), c.files) << c.why;
    }
}

// An archive naming a file outside the output folder writes nothing at all, not even its safe
// entries: every path is checked first.
TEST(archive_library, HostileEntryWritesNothing) {
    // Each replacement keeps the UTF-16 length of the stored name, because ReplaceStoredName
    // patches the header in place and rejects a change of length.
    const auto plain = ReadFixture("copy.7z");
    const std::pair<std::u16string, std::u16string> renames[] = {
        // Same lengths as the stored names.
        {u"docs/guide.txt", u"../../guide.tx"},  {u"readme.txt", u"C:\\win.ini"},
        {u"readme.txt", u"\\\\srv\\sh\\x"},      {u"readme.txt", u"ab\\CON.txt"},
        {u"docs/guide.txt", u"docs/..\\../x.t"}, {u"readme.txt", u"...\\x.txtx"},
        {u"readme.txt", u"readme.tx "},          {u"readme.txt", u"read.txt:x"},
        {u"readme.txt", u"/etc/x.txt"},          {u"readme.txt", u"//?/C:/x.t"},
        {u"readme.txt", u"NUL.readme"},
    };
    // Each case starts from the untouched plain bytes, so only one name is hostile at a time.
    for (const auto& [from, to] : renames) {
        Opened opened(test::ReplaceStoredName(plain, from, to));
        MemoryOutputFolder output;
        EXPECT_EQ(Extract(opened, output, {}), KEL_ERROR_ILLEGAL_PATH) << test::Utf8Name(to);
        EXPECT_TRUE(output.files.empty()) << test::Utf8Name(to);
        EXPECT_TRUE(output.folders.empty()) << test::Utf8Name(to);
        // A filesCreated of zero shows NewFile was never called, not even for an entry that was
        // safe.
        EXPECT_EQ(output.filesCreated, 0);
    }
    // This archive's stored path is rooted as built, not patched.
    Opened absolute(ReadFixture("absolute.7z"));
    MemoryOutputFolder output;
    EXPECT_EQ(Extract(absolute, output, {}), KEL_ERROR_ILLEGAL_PATH)
        << "7zz -spf stores a rooted path";
    EXPECT_TRUE(output.files.empty());
}

TEST(archive_library, ReplaceAnswers) {
    Opened opened(ReadFixture("lzma2_solid.7z"));
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    struct ReplaceCase {
        bool ask;
        std::vector<int> answers;  // one per question, last one repeated
        KelArchiveError code;
        int questions;
        bool guideReplaced;
        bool readmeReplaced;
        const char* why;
    };
    const ReplaceCase cases[] = {
        {false,
         {KEL_REPLACE_SKIP},
         KEL_ERROR_NONE,
         0,
         true,
         true,
         "mode 0 replaces without asking"},
        {true, {KEL_REPLACE_SKIP}, KEL_ERROR_NONE, 2, false, false, "1 keeps each file"},
        {true, {KEL_REPLACE_YES}, KEL_ERROR_NONE, 2, true, true, "2 replaces each file"},
        {true,
         {KEL_REPLACE_ALL},
         KEL_ERROR_NONE,
         1,
         true,
         true,
         "4 replaces all without more questions"},
        {true, {KEL_REPLACE_SKIP_ALL}, KEL_ERROR_NONE, 1, false, false, "3 keeps all"},
        {true, {KEL_REPLACE_CANCEL}, KEL_ERROR_CANCELLED, 1, false, false, "0 stops"},
        {true, {77}, KEL_ERROR_NONE, 2, false, false, "an unknown answer keeps the file"},
    };
    for (const auto& c : cases) {
        MemoryOutputFolder output;
        // Both files start with three bytes, so every question must report an existing size of 3.
        // The existing path is "out\" plus the entry path, as given by DisplayPath.
        output.files["docs\\guide.txt"].data = old;
        output.files["readme.txt"].data = old;
        int questions = 0;
        ExtractCallbacks callbacks;
        callbacks.replace = [&](const ReplaceQuestion& question) {
            EXPECT_EQ(question.existing.size, 3u);
            EXPECT_EQ(question.existingPath, "out\\" + question.entryPath);
            // The index is the number of questions so far, clamped to the last answer, so a
            // one-answer case repeats that answer. Per-file answers lead to two questions, while
            // ALL, SKIP_ALL and CANCEL end the questions after the first.
            const int answer = c.answers[std::min<std::size_t>(static_cast<std::size_t>(questions),
                                                               c.answers.size() - 1)];
            ++questions;
            return answer;
        };
        ExtractOptions options;
        options.askBeforeReplace = c.ask;
        EXPECT_EQ(Extract(opened, output, options, callbacks), c.code) << c.why;
        EXPECT_EQ(questions, c.questions) << c.why;
        // A file counts as replaced when its data no longer equals the three old bytes.
        EXPECT_EQ(output.files["docs\\guide.txt"].data != old, c.guideReplaced) << c.why;
        EXPECT_EQ(output.files["readme.txt"].data != old, c.readmeReplaced) << c.why;
    }
}

TEST(archive_library, ProgressCountsToTheTotalAndCanStop) {
    Opened opened(ReadFixture("lzma2_small_dictionary.7z"));  // one 2.7 MB file
    MemoryOutputFolder output;
    std::uint64_t lastDone = 0;
    std::uint64_t total = 0;
    int reports = 0;
    ExtractCallbacks callbacks;
    // Done must never decrease, and the final done must equal the total, which equals the file's
    // size.
    callbacks.progress = [&](const std::string& path, std::uint64_t done, std::uint64_t all) {
        EXPECT_EQ(path, "numbers.txt");
        EXPECT_GE(done, lastDone);
        lastDone = done;
        total = all;
        ++reports;
        return true;
    };
    ASSERT_EQ(Extract(opened, output, {}, callbacks), KEL_ERROR_NONE);
    EXPECT_EQ(lastDone, total);
    EXPECT_EQ(total, output.files["numbers.txt"].data.size());
    EXPECT_GE(reports, 3) << "reports at the start, about every MiB and at the end";

    MemoryOutputFolder stopped;
    // This callback returns false once done reaches 1 << 20 (1048576 bytes), which the 2.7 MB file
    // passes. Cancelling must also drop the file being written.
    callbacks.progress = [](const std::string&, std::uint64_t done, std::uint64_t) {
        return done < (1u << 20);
    };
    EXPECT_EQ(Extract(opened, stopped, {}, callbacks), KEL_ERROR_CANCELLED);
    EXPECT_TRUE(stopped.files.empty()) << "the file being written is deleted";
}

TEST(archive_library, FileDoneReportsAndStops) {
    Opened opened(ReadFixture("lzma2_nonsolid.7z"));
    MemoryOutputFolder output;
    std::map<int, int> outcomes;
    ExtractCallbacks callbacks;
    callbacks.fileDone = [&](const std::string&, int outcome) {
        ++outcomes[outcome];
        return true;
    };
    ASSERT_EQ(Extract(opened, output, {}, callbacks), KEL_ERROR_NONE);
    // Five folders are reported in the nonsolid fixture: bin, docs, docs\deep, docs\deep\deeper
    // and docs\emptydir.
    EXPECT_EQ(outcomes[KEL_FILE_WRITTEN], 6);
    EXPECT_EQ(outcomes[KEL_FILE_FOLDER_CREATED], 5);

    MemoryOutputFolder stopped;
    int calls = 0;
    // Calls 1 to 6 return true and the seventh returns false. With the five folders reported
    // first, calls 6 and 7 belong to two files. Both were already committed when the seventh call
    // stopped the run, so both stay.
    callbacks.fileDone = [&](const std::string&, int) { return ++calls < 7; };
    EXPECT_EQ(Extract(opened, stopped, {}, callbacks), KEL_ERROR_CANCELLED);
    EXPECT_EQ(stopped.files.size(), 2u)
        << "five folders, then two files: the second one answered 0";
}

TEST(archive_library, CorruptFileIsNotLeftBehind) {
    Opened opened(ReadFixture("corrupt_crc.7z"));
    MemoryOutputFolder output;
    EXPECT_EQ(Extract(opened, output, {}), KEL_ERROR_CRC_MISMATCH);
    // A file that fails its CRC is never committed under its name.
    EXPECT_FALSE(output.files.count("bin\\random.bin"));
}

// A failed or stopped extraction never leaves part of a file under an entry's name and never
// removes the file the entry would have replaced.
TEST(archive_library, FailureKeepsTheFileItWouldReplace) {
    const std::vector<std::uint8_t> precious = {'k', 'e', 'e', 'p'};
    struct FailureCase {
        const char* why;
        std::vector<std::uint8_t> archive;
        std::string victim;  // the entry being written when it fails
        KelArchiveError code;
    };
    // Only the first case's 2.7 MB file reaches the 1 MiB stop in the shared progress callback.
    // The other two cases fail on their own.
    const FailureCase cases[] = {
        {"a stop from the progress callback", ReadFixture("lzma2_small_dictionary.7z"),
         "numbers.txt", KEL_ERROR_CANCELLED},
        {"a CRC mismatch", ReadFixture("corrupt_crc.7z"), "bin\\random.bin",
         KEL_ERROR_CRC_MISMATCH},
        // Cut inside the first file's 20000 bytes.
        {"packed data that ends early",
         test::ShortenFirstPackedStream(ReadFixture("copy.7z"), 16384), "bin\\random.bin",
         KEL_ERROR_CORRUPT_DATA},
    };
    for (const auto& c : cases) {
        Opened opened(c.archive);
        MemoryOutputFolder output;
        // The victim's name is filled before the run, and the file must survive the failure
        // unchanged.
        output.files[c.victim].data = precious;
        bool begun = false;
        ExtractCallbacks callbacks;
        callbacks.progress = [&](const std::string& path, std::uint64_t done, std::uint64_t) {
            begun = begun || path == c.victim;
            return done < (1u << 20);
        };
        EXPECT_EQ(Extract(opened, output, {}, callbacks), c.code) << c.why;
        EXPECT_TRUE(begun) << c.why << ": the failure came while the file was being written";
        // A filesCreated of 1 means only the victim got as far as NewFile. An empty unfinished map
        // means its MemoryFile was destroyed without a Commit.
        EXPECT_EQ(output.filesCreated, 1) << c.why;
        EXPECT_EQ(output.files[c.victim].data, precious) << c.why;
        EXPECT_EQ(output.files.size(), 1u) << c.why << ": nothing else was finished";
        EXPECT_TRUE(output.unfinished.empty()) << c.why << ": the partial file is gone";
    }
}

TEST(archive_library, WriteFailureEndsTheCall) {
    Opened opened(ReadFixture("lzma2_solid.7z"));
    MemoryOutputFolder output;
    // NewFile throws WRITE_FAILED for readme.txt, and the error ends the whole call instead of
    // skipping that entry.
    output.failCreateOf = "readme.txt";
    EXPECT_EQ(Extract(opened, output, {}), KEL_ERROR_WRITE_FAILED);
}

TEST(archive_library, PasswordOrder) {
    int asked = 0;
    // Next yields the given password first, then the callback's result once, then nullopt from
    // then on.
    PasswordSource both("given", [&]() -> std::optional<std::string> {
        ++asked;
        return "typed";
    });
    EXPECT_EQ(both.Next(), "given");
    EXPECT_EQ(both.Next(), "typed");
    EXPECT_EQ(both.Next(), std::nullopt) << "the callback is asked once per call";
    EXPECT_EQ(asked, 1);

    // With neither a password nor a callback, the first Next already yields nothing.
    PasswordSource none(nullptr, nullptr);
    EXPECT_EQ(none.Next(), std::nullopt);
    PasswordSource empty("", [] { return std::optional<std::string>("typed"); });
    EXPECT_EQ(empty.Next(), "typed") << "an empty password argument is not tried";
}

}  // namespace
}  // namespace kel::archive
