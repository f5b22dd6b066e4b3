// Archives of several folders (solid blocks), decoded on worker threads: whatever the number of
// threads, the output folder and the callbacks see exactly what decoding on the calling thread
// alone gives them: the same files, the same progress, replace questions and file reports in the
// same order, the same stop, the same first failure in archive order and nothing committed after
// it, and folders that do not fit in memory together decoded one after another.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_library.h"
#include "archive/crc32.h"
#include "archive/sevenzip_header.h"
#include "archive_test_support.h"

namespace kel::archive {
namespace {

using test::MemoryOutputFolder;
using test::ReadFixture;

constexpr const char* kPassword = "kel-secret";
// blocks.7z: part1.txt .. part8.txt of 1.6 MB each, two to a folder.
constexpr std::uint64_t kPartSize = 1600000;

struct CallOptions {
    std::uint32_t threads = 0;
    const char* password = nullptr;
    std::optional<std::string> callbackAnswer;  // the password callback's answer, when it has one
    std::optional<std::uint64_t> stopAt;        // progress answers stop from this many bytes on
    std::optional<std::uint64_t> memoryLimit;
    // Files already in the output folder, and the replace callback's answer for them (in mode 1).
    std::vector<std::string> existing;
    std::optional<int> replaceAnswer;
};

// What one extraction did, as the caller and the output folder could see it.
struct Outcome {
    KelArchiveError code = KEL_ERROR_NONE;
    std::vector<std::string> calls;  // callbacks, in order
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::size_t unfinished = 0;
};

Outcome Extract(const std::vector<std::uint8_t>& bytes, const CallOptions& options) {
    Outcome outcome;
    MemoryByteSource source(bytes);
    PasswordSource::Callback callback;
    if (options.callbackAnswer) {
        callback = [&]() -> std::optional<std::string> {
            outcome.calls.push_back("password");
            return options.callbackAnswer;
        };
    }
    PasswordSource passwords(options.password, callback);
    DecodeContext context;
    context.passwords = CallPasswords(&passwords, Utf8Password);
    context.decodeThreads = options.threads;
    if (options.memoryLimit) context.memoryLimit = *options.memoryLimit;
    MemoryOutputFolder output;
    for (const std::string& path : options.existing) output.files[path].data = {'o', 'l', 'd'};
    ExtractCallbacks callbacks;
    ExtractOptions extractOptions;
    if (options.replaceAnswer) {
        extractOptions.askBeforeReplace = true;
        callbacks.replace = [&](const ReplaceQuestion& question) {
            outcome.calls.push_back("replace " + question.existingPath);
            return *options.replaceAnswer;
        };
    }
    callbacks.progress = [&](const std::string& path, std::uint64_t done, std::uint64_t total) {
        outcome.calls.push_back("progress " + path + " " + std::to_string(done) + "/" +
                                std::to_string(total));
        return !options.stopAt || done < *options.stopAt;
    };
    callbacks.fileDone = [&](const std::string& path, int result) {
        outcome.calls.push_back("done " + path + " " + std::to_string(result));
        return true;
    };
    try {
        SevenZipArchive archive(source, context);
        ArchiveListing listing(archive, test::Utf8Name);
        ExtractEntries(archive, listing, output, extractOptions, callbacks);
    } catch (const ArchiveError& error) {
        outcome.code = error.Code();
    }
    for (auto& [path, file] : output.files) outcome.files[path] = file.data;
    outcome.unfinished = output.unfinished.size();
    return outcome;
}

// Compares every threaded run with the run on the calling thread alone; answers that one.
Outcome ExpectSameOnEveryThreadCount(const std::vector<std::uint8_t>& bytes, CallOptions options,
                                     const std::string& label) {
    options.threads = 0;
    const Outcome alone = Extract(bytes, options);
    for (std::uint32_t threads : {1u, 2u, 4u}) {
        options.threads = threads;
        const Outcome threaded = Extract(bytes, options);
        const std::string where = label + " on " + std::to_string(threads) + " threads";
        EXPECT_EQ(threaded.code, alone.code) << where;
        EXPECT_EQ(threaded.calls, alone.calls) << where;
        EXPECT_EQ(threaded.files, alone.files) << where;
        EXPECT_EQ(threaded.unfinished, 0u) << where << ": a partial file was left";
    }
    return alone;
}

std::set<std::string> Names(const Outcome& outcome) {
    std::set<std::string> names;
    for (const auto& [path, data] : outcome.files) names.insert(path);
    return names;
}

std::set<std::string> Parts(int first, int last) {
    std::set<std::string> names;
    for (int k = first; k <= last; ++k) names.insert("part" + std::to_string(k) + ".txt");
    return names;
}

// The archive with one byte changed in the middle of the packed data of each folder named.
std::vector<std::uint8_t> DamageFolders(std::vector<std::uint8_t> bytes,
                                        const std::vector<std::size_t>& folders) {
    MemoryByteSource source(bytes);
    DecodeContext context;
    const ArchiveDatabase database = ReadArchiveDatabase(source, context);
    for (std::size_t folder : folders) {
        const std::size_t pack = database.streams.folders.at(folder).firstPackStream;
        const std::uint64_t at =
            database.streams.packOffsets[pack] + database.streams.packSizes[pack] / 2;
        bytes[static_cast<std::size_t>(at)] ^= 0x55;
    }
    return bytes;
}

// The archive with the stored CRC of a file changed (blocks.7z has a plain header).
std::vector<std::uint8_t> WrongCrcOf(std::vector<std::uint8_t> bytes, const std::string& name) {
    const std::uint32_t crc = ComputeCrc32(ReadFixture("blocks/" + name));
    std::vector<std::uint8_t> stored, wrong;
    for (int i = 0; i < 4; ++i) {
        stored.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
        wrong.push_back(static_cast<std::uint8_t>((crc ^ 0x01010101u) >> (8 * i)));
    }
    return test::ReplaceHeaderBytes(std::move(bytes), stored, wrong);
}

TEST(parallel_extraction, SameFilesAndCallsAsTheCallingThreadAlone) {
    struct SameCase {
        const char* archive;
        CallOptions options;
        const char* why;
    };
    CallOptions encrypted;
    encrypted.password = kPassword;
    CallOptions corrected;  // a wrong password, then the right one from the callback
    corrected.password = "wrong";
    corrected.callbackAnswer = kPassword;
    const SameCase cases[] = {
        {"blocks.7z", {}, "four solid folders"},
        {"aes_blocks.7z", encrypted, "encrypted folders, opened early once the key is settled"},
        {"aes_blocks.7z", corrected, "the callback asked at the same point"},
        {"lzma2_nonsolid.7z", {}, "a folder for each file"},
        {"bcj2_nonsolid.7z", {}, "BCJ2 folders"},
        {"bcj2_large.7z", {}, "a BCJ2 main stream read ahead on a thread of its own"},
        {"lzma2_solid.7z", {}, "one folder, decoded beside the writing"},
    };
    for (const auto& c : cases) {
        const Outcome alone =
            ExpectSameOnEveryThreadCount(ReadFixture(c.archive), c.options, c.why);
        EXPECT_EQ(alone.code, KEL_ERROR_NONE) << c.why;
    }
    CallOptions threaded;
    threaded.threads = 4;
    const Outcome blocks = Extract(ReadFixture("blocks.7z"), threaded);
    ASSERT_EQ(Names(blocks), Parts(1, 8));
    for (int k = 1; k <= 8; ++k) {
        const std::string name = "part" + std::to_string(k) + ".txt";
        EXPECT_EQ(blocks.files.at(name), ReadFixture("blocks/" + name)) << name;
    }
}

TEST(parallel_extraction, ReplaceQuestionsComeInOrder) {
    struct ReplaceCase {
        std::vector<std::uint8_t> archive;
        int answer;
        KelArchiveError code;
        const char* why;
    };
    const auto blocks = ReadFixture("blocks.7z");
    const ReplaceCase cases[] = {
        {blocks, KEL_REPLACE_SKIP, KEL_ERROR_NONE, "each existing file kept"},
        {blocks, KEL_REPLACE_YES, KEL_ERROR_NONE, "each existing file replaced"},
        {blocks, KEL_REPLACE_CANCEL, KEL_ERROR_CANCELLED, "a stop at the first question"},
        // A kept file's data is decoded but neither handed on nor checked.
        {WrongCrcOf(blocks, "part6.txt"), KEL_REPLACE_SKIP, KEL_ERROR_NONE,
         "a kept file with a wrong CRC"},
        {WrongCrcOf(blocks, "part6.txt"), KEL_REPLACE_YES, KEL_ERROR_CRC_MISMATCH,
         "a replaced file with a wrong CRC"},
    };
    for (const auto& c : cases) {
        CallOptions options;
        options.existing = {"part2.txt", "part6.txt", "part7.txt"};
        options.replaceAnswer = c.answer;
        const Outcome alone = ExpectSameOnEveryThreadCount(c.archive, options, c.why);
        EXPECT_EQ(alone.code, c.code) << c.why;
    }
}

TEST(parallel_extraction, StopInTheMiddleKeepsOnlyWhatWasDone) {
    // In the middle of part4.txt, the second file of the second folder, while the workers have
    // decoded ahead into the third and fourth.
    CallOptions options;
    options.stopAt = 3 * kPartSize + kPartSize / 2;
    const Outcome alone =
        ExpectSameOnEveryThreadCount(ReadFixture("blocks.7z"), options, "a stop from progress");
    EXPECT_EQ(alone.code, KEL_ERROR_CANCELLED);
    EXPECT_EQ(Names(alone), Parts(1, 3));
}

TEST(parallel_extraction, DamagedFolderFailsAtItsTurn) {
    struct DamageCase {
        std::vector<std::uint8_t> archive;
        std::size_t firstDamaged;
        KelArchiveError code;  // KEL_ERROR_NONE: damaged data, whichever way it shows
        const char* why;
    };
    const auto blocks = ReadFixture("blocks.7z");
    const DamageCase cases[] = {
        {DamageFolders(blocks, {1}), 1, KEL_ERROR_NONE, "the second folder"},
        {DamageFolders(blocks, {3}), 3, KEL_ERROR_NONE,
         "the last folder, decoded ahead and failing first, fails after the others"},
        {DamageFolders(blocks, {1, 3}), 1, KEL_ERROR_NONE,
         "two damaged folders: the first in archive order wins"},
        {WrongCrcOf(blocks, "part4.txt"), 1, KEL_ERROR_CRC_MISMATCH, "a CRC mismatch"},
        {WrongCrcOf(WrongCrcOf(blocks, "part7.txt"), "part4.txt"), 1, KEL_ERROR_CRC_MISMATCH,
         "a CRC mismatch before another one"},
    };
    for (const auto& c : cases) {
        const Outcome alone = ExpectSameOnEveryThreadCount(c.archive, {}, c.why);
        if (c.code != KEL_ERROR_NONE) {
            EXPECT_EQ(alone.code, c.code) << c.why;
        } else {
            EXPECT_TRUE(alone.code == KEL_ERROR_CORRUPT_DATA ||
                        alone.code == KEL_ERROR_CRC_MISMATCH)
                << c.why << ": " << alone.code;
        }
        // Every folder before the damaged one is complete; nothing after it was committed.
        const std::set<std::string> names = Names(alone);
        const int lastGood = static_cast<int>(2 * c.firstDamaged);
        for (const auto& name : Parts(1, lastGood)) EXPECT_TRUE(names.count(name)) << c.why;
        for (const auto& name : Parts(lastGood + 3, 8)) EXPECT_FALSE(names.count(name)) << c.why;
    }
}

TEST(parallel_extraction, FoldersThatDoNotFitTogetherTakeTurns) {
    // One folder's decoder takes about its 3.2 MB of output as dictionary; two never fit in 4.2.
    CallOptions fitsOne;
    fitsOne.memoryLimit = 2 * kPartSize + (1u << 20);
    const Outcome alone =
        ExpectSameOnEveryThreadCount(ReadFixture("blocks.7z"), fitsOne, "room for one folder");
    EXPECT_EQ(alone.code, KEL_ERROR_NONE);
    EXPECT_EQ(Names(alone), Parts(1, 8));

    CallOptions fitsNone;
    fitsNone.memoryLimit = kPartSize;
    const Outcome refused =
        ExpectSameOnEveryThreadCount(ReadFixture("blocks.7z"), fitsNone, "room for none");
    EXPECT_EQ(refused.code, KEL_ERROR_OUT_OF_MEMORY);
    EXPECT_TRUE(refused.files.empty());
}

}  // namespace
}  // namespace kel::archive
