// The 7z reader against archives 7zz made at build time: every method and layout the library
// reads gives the source tree back byte for byte, and damaged or unsupported archives fail with
// the right code instead of wrong data.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <variant>

#include "archive/archive_error.h"
#include "archive/bcj2_decoder.h"
#include "archive/byte_reader.h"
#include "archive/coder_registry.h"
#include "archive/crc32.h"
#include "archive/sevenzip_archive.h"
#include "archive/sevenzip_header.h"
#include "archive_test_support.h"

namespace kel::archive {
namespace {

using test::ReadFixture;

class MemorySink : public ExtractSink {
  public:
    explicit MemorySink(const SevenZipArchive& archive) : archive_(archive) {}
    std::map<std::string, std::vector<std::uint8_t>> files;

    bool BeginEntry(std::size_t entry) override {
        current_ = *archive_.Entries()[entry].utf8;
        files[current_].clear();
        return true;
    }
    void EntryData(std::span<const std::uint8_t> bytes) override {
        files[current_].insert(files[current_].end(), bytes.begin(), bytes.end());
    }
    void EndEntry(std::size_t) override {}

  private:
    const SevenZipArchive& archive_;
    std::string current_;
};

std::map<std::string, std::vector<std::uint8_t>> ExtractAll(
    const std::vector<std::uint8_t>& bytes) {
    MemoryByteSource source(bytes);
    DecodeContext context;
    SevenZipArchive archive(source, context);
    MemorySink sink(archive);
    archive.Extract(std::vector<bool>(archive.Entries().size(), true), sink);
    return sink.files;
}

KelArchiveError ErrorOf(const std::vector<std::uint8_t>& bytes, std::string* message = nullptr) {
    try {
        ExtractAll(bytes);
    } catch (const ArchiveError& error) {
        if (message) *message = error.what();
        return error.Code();
    }
    return KEL_ERROR_NONE;
}

std::string ForwardSlashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

class archive_reader_tree : public testing::TestWithParam<const char*> {};

// Solid and non-solid, LZMA and LZMA2, stored files, packed and plain headers.
TEST_P(archive_reader_tree, ListsAndExtractsTheSourceTree) {
    const auto bytes = ReadFixture(GetParam());
    MemoryByteSource source(bytes);
    DecodeContext context;
    SevenZipArchive archive(source, context);

    std::map<std::string, const ArchiveEntry*> byName;
    for (const auto& entry : archive.Entries()) byName[*entry.utf8] = &entry;
    ASSERT_EQ(byName.size(), test::FixtureTree().size());
    for (const auto& expected : test::FixtureTree()) {
        ASSERT_TRUE(byName.count(expected.path)) << expected.path;
        const ArchiveEntry& entry = *byName[expected.path];
        EXPECT_EQ(entry.isFolder, expected.folder) << expected.path;
        EXPECT_EQ(entry.modified, test::kFixtureTime) << expected.path;
        if (expected.folder) {
            EXPECT_NE(entry.attributes & 0x10, 0u) << expected.path;
        } else {
            const auto data = test::ReadTreeFile(ForwardSlashes(expected.path));
            EXPECT_EQ(entry.size, data.size()) << expected.path;
            EXPECT_EQ(entry.hasData, !data.empty()) << expected.path;
            if (!data.empty()) {
                EXPECT_EQ(entry.crc, ComputeCrc32(data)) << expected.path;
            }
        }
    }
    EXPECT_EQ(byName["readonly.txt"]->attributes & 0x1, 0x1u) << "read-only attribute";
    EXPECT_EQ(byName["readme.txt"]->attributes & 0x1, 0x0u);

    MemorySink sink(archive);
    archive.Extract(std::vector<bool>(archive.Entries().size(), true), sink);
    for (const auto& expected : test::FixtureTree()) {
        if (expected.folder) {
            EXPECT_FALSE(sink.files.count(expected.path)) << "folders carry no data";
            continue;
        }
        ASSERT_TRUE(sink.files.count(expected.path)) << expected.path;
        EXPECT_EQ(sink.files[expected.path], test::ReadTreeFile(ForwardSlashes(expected.path)))
            << expected.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, archive_reader_tree,
                         testing::Values("lzma2_solid.7z", "lzma2_nonsolid.7z", "lzma_solid.7z",
                                         "lzma_nonsolid.7z", "copy.7z", "plain_header.7z",
                                         "delta_bcj_solid.7z"));

// The x86 branch filter and Delta in front of LZMA2, over bytes full of CALL and JMP opcodes.
TEST(archive_reader, BranchAndDeltaFilters) {
    const auto expected = ReadFixture("filters/code.bin");
    for (const char* name : {"bcj.7z", "delta.7z"}) {
        const auto files = ExtractAll(ReadFixture(name));
        ASSERT_EQ(files.size(), 1u) << name;
        EXPECT_TRUE(files.begin()->second == expected) << name;
    }
}

// A dictionary far smaller than the data makes the decoders wrap their window many times.
TEST(archive_reader, SmallDictionaryWrapsTheWindow) {
    std::vector<std::uint8_t> expected;
    for (int i = 1; i <= 400000; ++i) {
        const std::string line = std::to_string(i) + "\n";
        expected.insert(expected.end(), line.begin(), line.end());
    }
    for (const char* name : {"lzma2_small_dictionary.7z", "lzma_small_dictionary.7z"}) {
        const auto files = ExtractAll(ReadFixture(name));
        ASSERT_EQ(files.size(), 1u) << name;
        EXPECT_TRUE(files.begin()->second == expected) << name;
    }
}

// The folder of a one-folder archive, as the header reader sees it.
FolderInfo OnlyFolder(const std::vector<std::uint8_t>& bytes, StreamsInfo* streams = nullptr) {
    MemoryByteSource source(bytes);
    DecodeContext context;
    const ArchiveDatabase database = ReadArchiveDatabase(source, context);
    EXPECT_EQ(database.streams.folders.size(), 1u);
    if (streams) *streams = database.streams;
    return database.streams.folders.at(0);
}

// Whether the call and jump streams come out of coders of their own (else they are stored).
bool Bcj2SideStreamsCoded(const FolderInfo& folder) {
    std::uint32_t firstInput = 0;
    for (const CoderInfo& coder : folder.coders) {
        if (coder.methodId == method_id::kBcj2) {
            return std::any_of(
                folder.bindPairs.begin(), folder.bindPairs.end(),
                [&](const BindPair& pair) { return pair.inIndex == firstInput + 1; });
        }
        firstInput += coder.numInStreams;
    }
    ADD_FAILURE() << "no BCJ2 coder in the folder";
    return false;
}

// BCJ2 gives real programs back in every folder layout 7zz writes.
TEST(archive_reader, Bcj2RestoresPrograms) {
    struct LayoutCase {
        const char* archive;
        bool sideStreamsCoded;
        const char* why;
    };
    const LayoutCase cases[] = {
        {"bcj2_lzma.7z", false, "-m0=BCJ2 -m1=LZMA: call, jump and range streams stored"},
        {"bcj2_ultra.7z", true, "the ultra level's choice: four coders, three packed by LZMA"},
        {"bcj2_stored.7z", false, "all four streams stored"},
    };
    const auto bash = ReadFixture("exe/bash");
    const auto gzip = ReadFixture("exe/gzip");
    for (const auto& c : cases) {
        const auto bytes = ReadFixture(c.archive);
        EXPECT_EQ(Bcj2SideStreamsCoded(OnlyFolder(bytes)), c.sideStreamsCoded) << c.why;
        const auto files = ExtractAll(bytes);
        ASSERT_EQ(files.size(), 2u) << c.why;
        EXPECT_TRUE(files.at("bash") == bash) << c.why;
        EXPECT_TRUE(files.at("gzip") == gzip) << c.why;
    }
    // One BCJ2 folder per program.
    const auto files = ExtractAll(ReadFixture("bcj2_nonsolid.7z"));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files.at("bash") == bash);
    EXPECT_TRUE(files.at("gzip") == gzip);
}

// bcj2_stored.7z and its stored packed streams, in BCJ2's input order: main, call, jump, range.
struct StoredBcj2 {
    StoredBcj2() {
        StreamsInfo info;
        const FolderInfo folder = OnlyFolder(archive, &info);
        // Copy (input 0) feeds BCJ2's main input 1; the packed streams feed inputs 0, 2, 3, 4.
        EXPECT_EQ(folder.packedInputs, (std::vector<std::uint32_t>{0, 2, 3, 4}));
        for (std::size_t i = 0; i < info.packSizes.size(); ++i) {
            const auto begin = archive.begin() + static_cast<std::ptrdiff_t>(info.packOffsets[i]);
            streams.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(info.packSizes[i]));
            offsets.push_back(info.packOffsets[i]);
        }
        outSize = folder.UnpackSize();
    }
    std::vector<std::uint8_t> archive = ReadFixture("bcj2_stored.7z");
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<std::uint64_t> offsets;
    std::uint64_t outSize = 0;
};

const char* const kBcj2StreamNames[] = {"main", "call", "jump", "range"};

// Changed bytes anywhere in any of the four streams fail as damaged data or a CRC mismatch.
// The sanitizer build runs this too: no read may leave its buffer.
TEST(archive_reader, Bcj2DamageInEachStreamFails) {
    const StoredBcj2 stored;
    ASSERT_EQ(stored.streams.size(), 4u);
    for (std::size_t stream = 0; stream < stored.streams.size(); ++stream) {
        const std::size_t size = stored.streams[stream].size();
        for (const std::size_t at :
             {std::size_t{0}, std::size_t{5}, size / 3, size / 2, size - 1}) {
            auto damaged = stored.archive;
            damaged[stored.offsets[stream] + at] ^= 0x5A;
            std::string message;
            const auto code = ErrorOf(damaged, &message);
            EXPECT_TRUE(code == KEL_ERROR_CRC_MISMATCH || code == KEL_ERROR_CORRUPT_DATA)
                << kBcj2StreamNames[stream] << " stream, byte " << at << ": " << code << " "
                << message;
        }
    }
}

// An input over bytes in memory.
class MemoryInStream : public InStream {
  public:
    explicit MemoryInStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min(buffer.size(), bytes_.size() - position_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer.begin());
        position_ += n;
        return n;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Runs the BCJ2 decoder alone over four streams; answers its output or the error code.
std::variant<std::vector<std::uint8_t>, KelArchiveError> DecodeBcj2(
    const std::vector<std::vector<std::uint8_t>>& parts, std::uint64_t outSize) {
    DecodeContext context;
    MemoryBudget memory(context.memoryLimit);
    CoderInputs coder;
    for (const auto& part : parts) coder.inputs.push_back(std::make_unique<MemoryInStream>(part));
    coder.outSize = outSize;
    coder.context = &context;
    coder.memory = &memory;
    try {
        auto stream = CreateBcj2Decoder(std::move(coder));
        std::vector<std::uint8_t> out(static_cast<std::size_t>(outSize) + 16);
        out.resize(ReadFull(*stream, out));
        return out;
    } catch (const ArchiveError& error) {
        return error.Code();
    }
}

// A stream that ends early, or main, call or jump bytes left over, is damaged data, found by the
// decoder itself.
TEST(archive_reader, Bcj2StreamsOfTheWrongLength) {
    const StoredBcj2 stored;
    const auto& parts = stored.streams;
    const std::uint64_t outSize = stored.outSize;
    ASSERT_EQ(parts.size(), 4u);

    auto whole = DecodeBcj2(parts, outSize);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(whole));
    auto expected = ReadFixture("exe/bash");
    const auto gzip = ReadFixture("exe/gzip");
    expected.insert(expected.end(), gzip.begin(), gzip.end());
    std::vector<std::uint8_t> reordered = gzip;  // 7zz may store either program first
    const auto bash = ReadFixture("exe/bash");
    reordered.insert(reordered.end(), bash.begin(), bash.end());
    const auto& out = std::get<std::vector<std::uint8_t>>(whole);
    EXPECT_TRUE(out == expected || out == reordered) << "the streams as stored decode";

    for (std::size_t stream = 0; stream < parts.size(); ++stream) {
        auto cut = parts;
        cut[stream].resize(cut[stream].size() / 2);
        EXPECT_EQ(DecodeBcj2(cut, outSize), decltype(whole)(KEL_ERROR_CORRUPT_DATA))
            << kBcj2StreamNames[stream] << " stream cut in half";
        if (stream == 3) continue;  // the range coder's last bytes are padding
        auto longer = parts;
        longer[stream].insert(longer[stream].end(), {0xE8, 0, 0, 0, 0});
        EXPECT_EQ(DecodeBcj2(longer, outSize), decltype(whole)(KEL_ERROR_CORRUPT_DATA))
            << kBcj2StreamNames[stream] << " stream with bytes left over";
    }
    auto empty = parts;
    empty[3].clear();
    EXPECT_EQ(DecodeBcj2(empty, outSize), decltype(whole)(KEL_ERROR_CORRUPT_DATA))
        << "no range coder start";
}

// Methods this library knows but does not decode name themselves in the error.
TEST(archive_reader, UnsupportedMethodsNameThemselves) {
    struct MethodCase {
        const char* archive;
        const char* name;
    };
    const MethodCase cases[] = {
        {"bzip2.7z", "BZip2"}, {"deflate.7z", "Deflate"}, {"arm64.7z", "ARM64"},
        {"arm.7z", "ARM"},     {"sparc.7z", "SPARC"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_EQ(ErrorOf(ReadFixture(c.archive), &message), KEL_ERROR_UNSUPPORTED_METHOD)
            << c.archive;
        EXPECT_NE(message.find(std::string(" ") + c.name + " "), std::string::npos)
            << c.archive << ": " << message;
    }
}

TEST(archive_reader, SelectedEntriesOnly) {
    const auto bytes = ReadFixture("lzma2_solid.7z");
    MemoryByteSource source(bytes);
    DecodeContext context;
    SevenZipArchive archive(source, context);
    std::vector<bool> selected(archive.Entries().size(), false);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        selected[i] = *archive.Entries()[i].utf8 == "docs\\guide.txt";
    }
    MemorySink sink(archive);
    archive.Extract(selected, sink);
    ASSERT_EQ(sink.files.size(), 1u);
    EXPECT_EQ(sink.files["docs\\guide.txt"], test::ReadTreeFile("docs/guide.txt"));
}

TEST(archive_reader, DamagedAndUnsupportedArchivesFailWithTheirCode) {
    std::string message;
    EXPECT_EQ(ErrorOf(ReadFixture("truncated.7z")), KEL_ERROR_CANNOT_OPEN);
    EXPECT_EQ(ErrorOf(ReadFixture("corrupt_crc.7z")), KEL_ERROR_CRC_MISMATCH);
    EXPECT_EQ(ErrorOf(test::ReadTreeFile("readme.txt")), KEL_ERROR_CANNOT_OPEN) << "not an archive";
    EXPECT_EQ(ErrorOf({}), KEL_ERROR_CANNOT_OPEN) << "empty file";

    EXPECT_EQ(ErrorOf(ReadFixture("ppmd.7z"), &message), KEL_ERROR_UNSUPPORTED_METHOD);
    EXPECT_NE(message.find("PPMD"), std::string::npos) << message;

    // A changed byte in the packed header: its CRC no longer matches.
    auto header = ReadFixture("plain_header.7z");
    header[header.size() - 10] ^= 0x55;
    EXPECT_EQ(ErrorOf(header), KEL_ERROR_CANNOT_OPEN);
}

// Damage inside compressed data must never pass as good data: either the decoder or the CRC
// check catches it, whichever byte is hit.
TEST(archive_reader, ChangedCompressedBytesNeverExtractSilently) {
    const auto original = ReadFixture("lzma2_nonsolid.7z");
    for (std::size_t offset = 40; offset < 40 + 600; offset += 7) {
        auto damaged = original;
        damaged[offset] ^= 0xA5;
        const auto code = ErrorOf(damaged);
        EXPECT_TRUE(code == KEL_ERROR_CRC_MISMATCH || code == KEL_ERROR_CORRUPT_DATA)
            << "offset " << offset << " gave " << code;
    }
}

TEST(archive_reader, EmptyArchiveHasNoEntries) {
    // A signature header announcing no next header, as 7-Zip writes for an empty archive.
    std::vector<std::uint8_t> bytes = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
    bytes.resize(32, 0);
    const std::uint32_t crc = ComputeCrc32(std::span(bytes).subspan(12, 20));
    for (int i = 0; i < 4; ++i)
        bytes[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    MemoryByteSource source(bytes);
    DecodeContext context;
    SevenZipArchive archive(source, context);
    EXPECT_TRUE(archive.Entries().empty());
}

TEST(archive_reader, MemoryLimitRefusesLargeDictionaries) {
    const auto bytes = ReadFixture("lzma2_small_dictionary.7z");
    MemoryByteSource source(bytes);
    DecodeContext context;
    context.memoryLimit = 16 * 1024;  // below the 64 KiB dictionary
    try {
        SevenZipArchive archive(source, context);
        MemorySink sink(archive);
        archive.Extract(std::vector<bool>(archive.Entries().size(), true), sink);
        FAIL() << "decoded beyond the memory limit";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.Code(), KEL_ERROR_OUT_OF_MEMORY) << error.what();
    }
}

// The limit holds for a folder's decoders together: BCJ2 with its three LZMA coders needs more
// than its largest dictionary, though each decoder alone would fit.
TEST(archive_reader, MemoryLimitCountsTheWholeFolder) {
    const auto bytes = ReadFixture("bcj2_ultra.7z");
    const FolderInfo folder = OnlyFolder(bytes);
    std::uint64_t mainOutput = 0;
    for (std::size_t i = 0; i < folder.coders.size(); ++i) {
        if (folder.coders[i].methodId == method_id::kLzma2) mainOutput = folder.unpackSizes[i];
    }
    // The main dictionary is as large as the main stream (1.5 MiB asked, less produced); each of
    // the other decoders takes well under 1 MiB with its buffers, all of them more than 1 MiB.
    ASSERT_GT(mainOutput, 1u << 20);
    struct LimitCase {
        std::uint64_t limit;
        KelArchiveError code;
    };
    const LimitCase cases[] = {
        {mainOutput + (1u << 20), KEL_ERROR_OUT_OF_MEMORY},
        {mainOutput + (4u << 20), KEL_ERROR_NONE},
    };
    for (const auto& c : cases) {
        MemoryByteSource source(bytes);
        DecodeContext context;
        context.memoryLimit = c.limit;
        KelArchiveError code = KEL_ERROR_NONE;
        try {
            SevenZipArchive archive(source, context);
            MemorySink sink(archive);
            archive.Extract(std::vector<bool>(archive.Entries().size(), true), sink);
        } catch (const ArchiveError& error) {
            code = error.Code();
        }
        EXPECT_EQ(code, c.code) << "limit " << c.limit;
    }
}

// An archive whose next header is `header`, stored as it is, with both CRCs right.
std::vector<std::uint8_t> ArchiveWithHeader(const std::vector<std::uint8_t>& header) {
    std::vector<std::uint8_t> bytes = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
    bytes.resize(32, 0);
    auto put = [&](std::size_t at, std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(20, header.size(), 8);
    put(28, ComputeCrc32(header), 4);
    put(8, ComputeCrc32(std::span(bytes).subspan(12, 20)), 4);
    bytes.insert(bytes.end(), header.begin(), header.end());
    return bytes;
}

// Counts that the header's bytes allow but whose structures would take far more memory than
// those bytes (a packed header can unfold to the whole limit) are refused before anything is
// allocated for them, as too large, never as an internal failure.
TEST(archive_reader, CountsBeyondTheMemoryLimit) {
    const std::uint8_t k60000[] = {0xC0, 0x60, 0xEA};  // 60000 as a header number
    struct CountCase {
        std::vector<std::uint8_t> start;
        const char* why;
    };
    const CountCase cases[] = {
        {{0x01, 0x05, k60000[0], k60000[1], k60000[2], 0x00, 0x00}, "60000 files"},
        {{0x01, 0x04, 0x07, 0x0B, k60000[0], k60000[1], k60000[2], 0x00}, "60000 folders"},
        {{0x01, 0x04, 0x06, 0x00, k60000[0], k60000[1], k60000[2], 0x00}, "60000 packed streams"},
    };
    for (const auto& c : cases) {
        auto header = c.start;
        header.resize(header.size() + 3 * 60000, 0x01);  // room for the count's items
        const auto bytes = ArchiveWithHeader(header);
        MemoryByteSource source(bytes);
        DecodeContext context;
        context.memoryLimit = 1u << 20;
        try {
            SevenZipArchive archive(source, context);
            ADD_FAILURE() << c.why << ": opened";
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.Code(), KEL_ERROR_OUT_OF_MEMORY) << c.why << ": " << error.what();
        }
    }
}

TEST(archive_reader, HeaderNumbersAndCrc) {
    struct NumberCase {
        std::vector<std::uint8_t> bytes;
        std::uint64_t value;
    };
    const NumberCase cases[] = {
        {{0x00}, 0},
        {{0x7F}, 0x7F},
        {{0x80, 0x80}, 0x80},
        {{0xBF, 0xFF}, 0x3FFF},
        {{0xC0, 0x00, 0x40}, 0x4000},
        {{0xE1, 0x02, 0x03, 0x04}, 0x01040302},
        {{0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 0x0807060504030201},
    };
    for (const auto& c : cases) {
        ByteReader reader(c.bytes);
        EXPECT_EQ(reader.ReadNumber(), c.value);
        EXPECT_TRUE(reader.AtEnd());
    }
    const std::vector<std::uint8_t> cut = {0xC0, 0x00};
    ByteReader reader(cut);
    EXPECT_THROW(reader.ReadNumber(), ArchiveError) << "number cut short";

    const std::string check = "123456789";
    EXPECT_EQ(
        ComputeCrc32(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
        0xCBF43926u);
}

}  // namespace
}  // namespace kel::archive
