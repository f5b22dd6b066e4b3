// 7z header parsing (see sevenzip_header.h and the format in sevenzip_database.h).
#include "archive/sevenzip_header.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "archive/aes_coder.h"
#include "archive/archive_error.h"
#include "archive/byte_reader.h"
#include "archive/crc32.h"
#include "archive/folder_decoder.h"
#include "archive/memory_budget.h"

namespace kel::archive {
namespace {

namespace id {
// Property ids of the 7z header, each read with ReadNumber; every section of the header is a run
// of these ids closed by kEnd, and each reader below consumes ids in a fixed order.
constexpr std::uint64_t kEnd = 0x00;
constexpr std::uint64_t kHeader = 0x01;
constexpr std::uint64_t kArchiveProperties = 0x02;
constexpr std::uint64_t kAdditionalStreamsInfo = 0x03;
constexpr std::uint64_t kMainStreamsInfo = 0x04;
constexpr std::uint64_t kFilesInfo = 0x05;
constexpr std::uint64_t kPackInfo = 0x06;
constexpr std::uint64_t kUnpackInfo = 0x07;
constexpr std::uint64_t kSubStreamsInfo = 0x08;
constexpr std::uint64_t kSize = 0x09;
constexpr std::uint64_t kCrc = 0x0A;
constexpr std::uint64_t kFolder = 0x0B;
constexpr std::uint64_t kCodersUnpackSize = 0x0C;
constexpr std::uint64_t kNumUnpackStream = 0x0D;
constexpr std::uint64_t kEmptyStream = 0x0E;
constexpr std::uint64_t kEmptyFile = 0x0F;
constexpr std::uint64_t kAnti = 0x10;
constexpr std::uint64_t kName = 0x11;
constexpr std::uint64_t kMTime = 0x14;
constexpr std::uint64_t kWinAttributes = 0x15;
constexpr std::uint64_t kEncodedHeader = 0x17;
}  // namespace id

// The signature header is the first 32 bytes of the archive: the 6-byte signature, two version
// bytes, the CRC of bytes 12 to 31, then the next header's offset, size and CRC; pack positions
// and the header offset both count from its end.
constexpr std::size_t kSignatureHeaderSize = 32;
constexpr std::array<std::uint8_t, 6> kSignature = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Bounds that keep the per-folder loops, bit vectors and the coder-tree walk small whatever the
// header claims.
constexpr std::size_t kMaxCodersPerFolder = 32;
constexpr std::uint32_t kMaxStreamsPerCoder = 32;
// A plain header reached after at most four decodes is parsed (nesting 0 to 4); a fifth encoded
// header in a row ends the loop with an error.
constexpr int kMaxHeaderNesting = 4;
// What a listing keeps for each file beyond its record here: the entry, its names in two
// encodings and its 48-byte record (names' characters are counted with the header's bytes).
constexpr std::uint64_t kListingBytesPerFile = 256;

// Reads one number and fails unless it is the id the format requires here; `what` names the
// missing part in the message.
void Expect(ByteReader& reader, std::uint64_t expected, const char* what) {
    if (reader.ReadNumber() != expected) ThrowCorruptHeader(std::string("expected ") + what);
}

// Bits are packed most significant first: item i is bit 0x80 >> (i % 8) of byte i / 8, so for
// count 10 two bytes are read and item 9 is 0x40 of the second byte; the unused low bits of the
// last byte are ignored.
std::vector<bool> ReadBitVector(ByteReader& reader, std::size_t count) {
    auto bytes = reader.ReadBytes((count + 7) / 8);
    std::vector<bool> bits(count);
    for (std::size_t i = 0; i < count; ++i) bits[i] = (bytes[i / 8] & (0x80u >> (i % 8))) != 0;
    return bits;
}

// A bit vector preceded by its "all defined" byte.
std::vector<bool> ReadDefinedVector(ByteReader& reader, std::size_t count) {
    // A nonzero byte marks every item defined and no bit bytes follow; a zero byte means a bit
    // vector of count items comes next.
    if (reader.ReadByte() != 0) return std::vector<bool>(count, true);
    return ReadBitVector(reader, count);
}

// Each defined item has a 4-byte CRC, in item order; undefined items take no bytes and stay empty,
// so the result always has count entries.
std::vector<std::optional<std::uint32_t>> ReadDigests(ByteReader& reader, std::size_t count) {
    const std::vector<bool> defined = ReadDefinedVector(reader, count);
    std::vector<std::optional<std::uint32_t>> digests(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (defined[i]) digests[i] = reader.ReadUInt32();
    }
    return digests;
}

// The test b > max - a is the overflow condition rearranged so that it cannot itself overflow;
// overflowing input throws instead of wrapping.
std::uint64_t CheckedAdd(std::uint64_t a, std::uint64_t b, const char* what) {
    if (b > std::numeric_limits<std::uint64_t>::max() - a) ThrowCorruptHeader(what);
    return a + b;
}

// packPos counts from the end of the signature header; LocatePackStreams adds the 32 bytes. The
// memory is charged to the budget before packSizes is sized from the count.
void ReadPackInfo(ByteReader& reader, StreamsInfo& streams, MemoryBudget& memory) {
    streams.packPos = reader.ReadNumber();
    const std::size_t count = reader.ReadCount(1, std::numeric_limits<std::uint32_t>::max());
    // Size, offset and digest of each.
    memory.TakeItems(count, 2 * sizeof(std::uint64_t) + sizeof(std::optional<std::uint32_t>),
                     "the list of packed streams");
    streams.packSizes.assign(count, 0);
    for (;;) {
        const std::uint64_t type = reader.ReadNumber();
        if (type == id::kEnd) break;
        if (type == id::kSize) {
            // Sizes are read in stream order; a repeated kSize section overwrites the earlier
            // values.
            for (auto& size : streams.packSizes) size = reader.ReadNumber();
        } else if (type == id::kCrc) {
            // The digests are read only to move the reader past them.
            ReadDigests(reader, count);  // the file CRCs are checked instead
        } else {
            ThrowCorruptHeader("unknown property in the pack info");
        }
    }
}

// Checks that the bound coders form a tree under the main coder: every coder reached once.
void CheckCoderTree(const FolderInfo& folder, const std::vector<std::uint32_t>& firstInput) {
    // Depth-first walk from the main coder: each input of a coder, numbered from
    // firstInput[coder], is followed through the bind pairs to the coder whose output feeds it.
    // Reaching a coder twice throws, and reaching fewer than all coders means one coder's output
    // is never used by the main coder.
    std::vector<bool> seen(folder.coders.size(), false);
    std::vector<std::uint32_t> pending = {folder.mainCoder};
    std::size_t reached = 0;
    while (!pending.empty()) {
        const std::uint32_t coder = pending.back();
        pending.pop_back();
        if (seen[coder]) ThrowCorruptHeader("the coders of a folder form a cycle");
        seen[coder] = true;
        ++reached;
        for (std::uint32_t j = 0; j < folder.coders[coder].numInStreams; ++j) {
            // Inputs are numbered across the whole folder: with coders of 1, 2 and 1 inputs,
            // firstInput is 0, 1, 3, so coder 2's only input is index 3.
            const std::uint32_t input = firstInput[coder] + j;
            for (const BindPair& pair : folder.bindPairs) {
                if (pair.inIndex == input) pending.push_back(pair.outIndex);
            }
        }
    }
    if (reached != folder.coders.size()) ThrowCorruptHeader("a coder of a folder is not used");
}

// Each coder has exactly one output, numbered by the coder's index, so a bind pair joins a
// folder-wide input index to a coder index; the wiring is checked before the folder is returned.
FolderInfo ReadFolder(ByteReader& reader, MemoryBudget& memory) {
    FolderInfo folder;
    const std::size_t numCoders = reader.ReadCount(2, kMaxCodersPerFolder);
    if (numCoders == 0) ThrowCorruptHeader("a folder without coders");
    memory.TakeItems(
        numCoders,
        sizeof(CoderInfo) + sizeof(BindPair) + sizeof(std::uint64_t) + 2 * sizeof(std::uint32_t),
        "the coders of a folder");
    std::vector<std::uint32_t> firstInput;
    std::uint32_t totalInputs = 0;
    for (std::size_t i = 0; i < numCoders; ++i) {
        // Coder flags: the low four bits give the method id length, 0x10 means explicit stream
        // counts follow, 0x20 means properties follow, and bits 0xC0 are refused.
        const std::uint8_t flags = reader.ReadByte();
        if ((flags & 0xC0) != 0) ThrowCorruptHeader("coder with alternative methods");
        CoderInfo coder;
        const std::size_t idSize = flags & 0x0F;
        if (idSize > 8) ThrowCorruptHeader("coder id longer than 8 bytes");
        // The id is big-endian: bytes 03 01 01 give 0x030101; at most 8 bytes fit the 64-bit id.
        for (std::uint8_t byte : reader.ReadBytes(idSize))
            coder.methodId = (coder.methodId << 8) | byte;
        if ((flags & 0x10) != 0) {
            coder.numInStreams = reader.ReadNumber32();
            const std::uint32_t numOutStreams = reader.ReadNumber32();
            if (coder.numInStreams == 0 || coder.numInStreams > kMaxStreamsPerCoder) {
                ThrowCorruptHeader("coder stream count out of range");
            }
            // Everything below relies on one output per coder, so that output index equals coder
            // index.
            if (numOutStreams != 1) {
                throw ArchiveError(KEL_ERROR_CANNOT_OPEN,
                                   "coders with several outputs are not supported");
            }
        }
        if ((flags & 0x20) != 0) {
            // The property blob is at most 64 KiB and is charged to the budget before it is read.
            const std::size_t size = reader.ReadCount(1, 1 << 16);
            memory.Take(size, "coder properties");
            auto bytes = reader.ReadBytes(size);
            coder.properties.assign(bytes.begin(), bytes.end());
        }
        firstInput.push_back(totalInputs);
        totalInputs += coder.numInStreams;
        folder.coders.push_back(std::move(coder));
    }

    // With one output per coder and only the main coder's output left unbound, n coders are joined
    // by exactly n - 1 bind pairs.
    const std::size_t numBindPairs = numCoders - 1;
    std::vector<bool> inputBound(totalInputs, false);
    std::vector<bool> outputBound(numCoders, false);
    for (std::size_t i = 0; i < numBindPairs; ++i) {
        BindPair pair;
        pair.inIndex = reader.ReadNumber32();
        pair.outIndex = reader.ReadNumber32();
        if (pair.inIndex >= totalInputs || pair.outIndex >= numCoders) {
            ThrowCorruptHeader("bind pair index out of range");
        }
        // Each input and each output may be bound at most once; this is what lets CheckCoderTree
        // treat a second visit as a cycle.
        if (inputBound[pair.inIndex] || outputBound[pair.outIndex]) {
            ThrowCorruptHeader("a coder stream is bound twice");
        }
        inputBound[pair.inIndex] = true;
        outputBound[pair.outIndex] = true;
        folder.bindPairs.push_back(pair);
    }
    // Inputs not fed by another coder come from packed streams: coders with 1, 4 and 1 inputs give
    // 6 inputs and 2 bind pairs, so 4 packed streams, whose input indexes are then listed
    // explicitly.
    if (totalInputs < numBindPairs + 1) ThrowCorruptHeader("a folder without packed streams");
    const std::size_t numPacked = totalInputs - numBindPairs;
    // With a single packed stream no list is stored; the one input left unbound is it.
    if (numPacked == 1) {
        const auto unbound = std::find(inputBound.begin(), inputBound.end(), false);
        folder.packedInputs.push_back(static_cast<std::uint32_t>(unbound - inputBound.begin()));
    } else {
        for (std::size_t i = 0; i < numPacked; ++i) {
            const std::uint32_t input = reader.ReadNumber32();
            if (input >= totalInputs || inputBound[input]) {
                ThrowCorruptHeader("packed stream index out of range");
            }
            inputBound[input] = true;
            folder.packedInputs.push_back(input);
        }
    }
    // n - 1 distinct outputs are bound, so exactly one coder's output is free, and that coder is
    // the main coder.
    folder.mainCoder = static_cast<std::uint32_t>(
        std::find(outputBound.begin(), outputBound.end(), false) - outputBound.begin());
    CheckCoderTree(folder, firstInput);
    return folder;
}

void ReadUnpackInfo(ByteReader& reader, StreamsInfo& streams, MemoryBudget& memory) {
    // The folder list must come first; the byte after its count must be zero, meaning the folders
    // are stored inline.
    Expect(reader, id::kFolder, "the folder list");
    const std::size_t numFolders = reader.ReadCount(2, std::numeric_limits<std::uint32_t>::max());
    if (reader.ReadByte() != 0) ThrowCorruptHeader("external folder lists are not supported");
    // With its default substream's size and digest.
    memory.TakeItems(
        numFolders,
        sizeof(FolderInfo) + sizeof(std::uint64_t) + 2 * sizeof(std::optional<std::uint32_t>),
        "the folder list");
    streams.folders.reserve(numFolders);
    // Folders use the packed streams consecutively: folders with 1, 4 and 1 packed inputs start at
    // streams 0, 1 and 5.
    std::size_t packStream = 0;
    for (std::size_t i = 0; i < numFolders; ++i) {
        FolderInfo folder = ReadFolder(reader, memory);
        folder.firstPackStream = packStream;
        packStream += folder.packedInputs.size();
        streams.folders.push_back(std::move(folder));
    }
    // Every folder has at least one packed input, so without a pack info section any folder fails
    // here; extra packed streams are allowed.
    if (packStream > streams.packSizes.size()) {
        ThrowCorruptHeader("the folders use more packed streams than there are");
    }
    Expect(reader, id::kCodersUnpackSize, "the coder unpack sizes");
    // One unpack size per coder output, that is per coder, in coder order within each folder.
    for (auto& folder : streams.folders) {
        for (std::size_t i = 0; i < folder.coders.size(); ++i) {
            folder.unpackSizes.push_back(reader.ReadNumber());
        }
    }
    for (;;) {
        const std::uint64_t type = reader.ReadNumber();
        if (type == id::kEnd) break;
        if (type != id::kCrc) ThrowCorruptHeader("unknown property in the unpack info");
        // A repeated kCrc section replaces the folder CRCs read before.
        const auto digests = ReadDigests(reader, numFolders);
        for (std::size_t i = 0; i < numFolders; ++i) streams.folders[i].crc = digests[i];
    }
}

// Without a substreams section each folder holds one file spanning its whole unpack size, with the
// folder's CRC; ReadStreamsInfo sets this first so a substreams section only overrides it.
void SetDefaultSubstreams(StreamsInfo& streams) {
    streams.substreamSizes.clear();
    streams.substreamCrcs.clear();
    for (auto& folder : streams.folders) {
        folder.numSubstreams = 1;
        streams.substreamSizes.push_back(folder.UnpackSize());
        streams.substreamCrcs.push_back(folder.crc);
    }
}

void ReadSubStreamsInfo(ByteReader& reader, StreamsInfo& streams, MemoryBudget& memory) {
    std::uint64_t type = reader.ReadNumber();
    if (type == id::kNumUnpackStream) {
        for (auto& folder : streams.folders) {
            // Each stored size takes at least one header byte, so with 10 bytes left a folder may
            // claim at most 11 substreams.
            const std::uint64_t count = reader.ReadNumber();
            // Every stream but a folder's last needs a size of at least one byte.
            if (count > reader.Remaining() + 1) ThrowCorruptHeader("substream count out of range");
            // Size, digest, and the digest while it is read, of each.
            memory.TakeItems(count,
                             sizeof(std::uint64_t) + 2 * sizeof(std::optional<std::uint32_t>),
                             "the list of files in a folder");
            // A folder may hold zero substreams; it then contributes no sizes and no CRCs below.
            folder.numSubstreams = static_cast<std::size_t>(count);
        }
        type = reader.ReadNumber();
    }
    // Per folder, all but the last substream size are stored and the last is what remains: unpack
    // size 100 with stored sizes 30 and 50 gives 30, 50, 20.
    streams.substreamSizes.clear();
    for (const auto& folder : streams.folders) {
        if (folder.numSubstreams == 0) continue;
        std::uint64_t sum = 0;
        if (folder.numSubstreams > 1) {
            if (type != id::kSize) ThrowCorruptHeader("substream sizes are missing");
            for (std::size_t j = 1; j < folder.numSubstreams; ++j) {
                const std::uint64_t size = reader.ReadNumber();
                sum = CheckedAdd(sum, size, "substream sizes overflow");
                streams.substreamSizes.push_back(size);
            }
        }
        // A sum equal to the unpack size is allowed and gives a last substream of 0 bytes.
        if (sum > folder.UnpackSize()) ThrowCorruptHeader("substreams larger than their folder");
        streams.substreamSizes.push_back(folder.UnpackSize() - sum);
    }
    if (type == id::kSize) type = reader.ReadNumber();

    // CRCs are stored only where none is known: a folder with one substream and a folder CRC
    // reuses that CRC. Folders of (1 substream, CRC), (3 substreams) and (1 substream, no CRC)
    // expect 4 stored digests.
    std::size_t unknownCrcs = 0;
    for (const auto& folder : streams.folders) {
        if (!(folder.numSubstreams == 1 && folder.crc)) unknownCrcs += folder.numSubstreams;
    }
    std::vector<std::optional<std::uint32_t>> digests(unknownCrcs);
    // Without a kCrc section every entry of digests stays empty, so those files get no CRC.
    for (; type != id::kEnd; type = reader.ReadNumber()) {
        if (type != id::kCrc) ThrowCorruptHeader("unknown property in the substreams info");
        digests = ReadDigests(reader, unknownCrcs);
    }
    // Merged in folder order so that substreamCrcs lines up entry for entry with substreamSizes.
    streams.substreamCrcs.clear();
    std::size_t next = 0;
    for (const auto& folder : streams.folders) {
        if (folder.numSubstreams == 1 && folder.crc) {
            streams.substreamCrcs.push_back(folder.crc);
        } else {
            for (std::size_t j = 0; j < folder.numSubstreams; ++j) {
                streams.substreamCrcs.push_back(digests[next++]);
            }
        }
    }
}

// Sections are optional but accepted only in this order: pack info, unpack info, substreams info,
// end. Each branch reads the next id only when its own section was present.
StreamsInfo ReadStreamsInfo(ByteReader& reader, MemoryBudget& memory) {
    StreamsInfo streams;
    std::uint64_t type = reader.ReadNumber();
    if (type == id::kPackInfo) {
        ReadPackInfo(reader, streams, memory);
        type = reader.ReadNumber();
    }
    if (type == id::kUnpackInfo) {
        ReadUnpackInfo(reader, streams, memory);
        type = reader.ReadNumber();
    }
    SetDefaultSubstreams(streams);
    if (type == id::kSubStreamsInfo) {
        ReadSubStreamsInfo(reader, streams, memory);
        type = reader.ReadNumber();
    }
    if (type != id::kEnd) ThrowCorruptHeader("unknown property in the streams info");
    return streams;
}

// Absolute offsets of the packed streams; all of them must lie inside the archive.
void LocatePackStreams(StreamsInfo& streams, std::uint64_t sourceSize) {
    // The first stream starts at 32 + packPos and each next one follows the previous: packPos 0
    // with sizes 100 and 20 gives offsets 32 and 132 and needs an archive of at least 152 bytes.
    std::uint64_t offset = CheckedAdd(kSignatureHeaderSize, streams.packPos, "pack position");
    streams.packOffsets.clear();
    for (std::uint64_t size : streams.packSizes) {
        streams.packOffsets.push_back(offset);
        offset = CheckedAdd(offset, size, "packed sizes overflow");
        if (offset > sourceSize)
            ThrowCorruptHeader("packed data lies beyond the end of the archive");
    }
}

// Names are UTF-16LE closed by a zero unit: bytes 41 00 62 00 00 00 give "Ab".
std::u16string ReadName(ByteReader& reader) {
    std::u16string name;
    for (;;) {
        auto unit = reader.ReadBytes(2);
        const char16_t c = static_cast<char16_t>(unit[0] | (unit[1] << 8));
        if (c == 0) return name;
        name.push_back(c);
    }
}

void ReadFilesInfo(ByteReader& reader, ArchiveDatabase& database, MemoryBudget& memory) {
    const std::size_t numFiles = reader.ReadCount(1, std::numeric_limits<std::uint32_t>::max());
    // Charged before files is resized, including what a later listing keeps per file.
    memory.TakeItems(numFiles, sizeof(FileRecord) + kListingBytesPerFile, "the list of files");
    auto& files = database.files;
    files.resize(numFiles);
    // Defaults: without a kEmptyStream property every file has a stream.
    std::vector<bool> emptyStream(numFiles, false);
    std::size_t numEmpty = 0;
    std::vector<bool> emptyFile;
    std::vector<bool> anti;
    for (;;) {
        const std::uint64_t type = reader.ReadNumber();
        if (type == id::kEnd) break;
        // Each property carries its own size, so one that is not handled is skipped by leaving its
        // section unread, and no property can read past its section.
        ByteReader section = reader.ReadSizedSection();
        switch (type) {
            case id::kEmptyStream:
                emptyStream = ReadBitVector(section, numFiles);
                numEmpty = static_cast<std::size_t>(
                    std::count(emptyStream.begin(), emptyStream.end(), true));
                // kEmptyFile and kAnti index only the empty-stream files, so they are sized to
                // that count here and must follow kEmptyStream to be read at the right length.
                emptyFile.assign(numEmpty, false);
                anti.assign(numEmpty, false);
                break;
            case id::kEmptyFile:
                emptyFile = ReadBitVector(section, numEmpty);
                break;
            case id::kAnti:
                anti = ReadBitVector(section, numEmpty);
                break;
            case id::kName:
                if (section.ReadByte() != 0) ThrowCorruptHeader("external names are not supported");
                // One name per file, in file order; bytes left in the section afterwards are
                // rejected.
                for (auto& file : files) file.name = ReadName(section);
                if (!section.AtEnd()) ThrowCorruptHeader("more names than files");
                break;
            case id::kMTime: {
                const std::vector<bool> defined = ReadDefinedVector(section, numFiles);
                if (section.ReadByte() != 0) ThrowCorruptHeader("external times are not supported");
                for (std::size_t i = 0; i < numFiles; ++i) {
                    if (defined[i]) files[i].modified = section.ReadUInt64();
                }
                break;
            }
            case id::kWinAttributes: {
                const std::vector<bool> defined = ReadDefinedVector(section, numFiles);
                if (section.ReadByte() != 0)
                    ThrowCorruptHeader("external attributes are not supported");
                for (std::size_t i = 0; i < numFiles; ++i) {
                    if (defined[i]) files[i].attributes = section.ReadUInt32();
                }
                break;
            }
            default:
                break;  // creation and access times, start positions, padding
        }
    }
    // Empty-stream files use their own index into emptyFile and anti: stream bits 0, 1, 0, 1 give
    // files 1 and 3 the indexes 0 and 1. An empty-stream file not marked as an empty file is a
    // folder.
    std::size_t emptyIndex = 0;
    for (std::size_t i = 0; i < numFiles; ++i) {
        files[i].hasStream = !emptyStream[i];
        if (!files[i].hasStream) {
            files[i].isFolder = !emptyFile[emptyIndex];
            files[i].isAnti = anti[emptyIndex];
            ++emptyIndex;
        }
    }
}

// Files with data take the substreams in order across folders, skipping folders whose substreams
// are used up, including those with none. With folders of 2 and 1 substreams the files get (0, 0),
// (0, 1) and (1, 0), and flat indexes 0, 1, 2.
void AssignStreams(ArchiveDatabase& database) {
    const auto& folders = database.streams.folders;
    std::size_t folder = 0;
    std::size_t substream = 0;
    std::size_t folderFirstStream = 0;
    for (auto& file : database.files) {
        if (!file.hasStream) continue;
        while (folder < folders.size() && substream >= folders[folder].numSubstreams) {
            folderFirstStream += folders[folder].numSubstreams;
            ++folder;
            substream = 0;
        }
        // More files with data than substreams throws; substreams left over without files stay
        // unused.
        if (folder == folders.size()) ThrowCorruptHeader("more files than streams");
        file.folder = folder;
        file.substream = substream;
        file.size = database.streams.substreamSizes[folderFirstStream + substream];
        file.crc = database.streams.substreamCrcs[folderFirstStream + substream];
        ++substream;
    }
}

void ReadHeader(ByteReader& reader, ArchiveDatabase& database, std::uint64_t sourceSize,
                MemoryBudget& memory) {
    std::uint64_t type = reader.ReadNumber();
    if (type == id::kArchiveProperties) {
        while (reader.ReadNumber() != id::kEnd) reader.ReadSizedSection();
        type = reader.ReadNumber();
    }
    if (type == id::kAdditionalStreamsInfo) {
        // It is parsed only so the reader moves past it, and so its lists count against the
        // budget; the result is dropped.
        ReadStreamsInfo(reader, memory);  // only external properties refer to it: refused
        type = reader.ReadNumber();
    }
    if (type == id::kMainStreamsInfo) {
        database.streams = ReadStreamsInfo(reader, memory);
        type = reader.ReadNumber();
    }
    if (type == id::kFilesInfo) {
        ReadFilesInfo(reader, database, memory);
        type = reader.ReadNumber();
    }
    if (type != id::kEnd) ThrowCorruptHeader("unknown property in the header");
    // Done after all sections, so offsets are checked against the archive size even when the pack
    // info is absent.
    LocatePackStreams(database.streams, sourceSize);
    // Must follow ReadFilesInfo, since only files with hasStream set take substreams.
    AssignStreams(database);
}

// Grown as data arrives, so a forged size costs no memory before the data backs it.
std::vector<std::uint8_t> ReadWhole(InStream& stream) {
    std::vector<std::uint8_t> bytes;
    // Reads in 64 KiB blocks until Read returns 0.
    std::vector<std::uint8_t> block(1 << 16);
    while (const std::size_t n = stream.Read(block)) {
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return bytes;
}

std::vector<std::uint8_t> DecodeHeader(ByteReader& reader, ByteSource& source,
                                       DecodeContext& context, MemoryBudget& memory) {
    // An encoded header is a streams info whose first folder, once decoded, gives the bytes of the
    // next header; its pack offsets are checked against the archive size like any others.
    StreamsInfo streams = ReadStreamsInfo(reader, memory);
    LocatePackStreams(streams, source.Size());
    if (streams.folders.empty()) ThrowCorruptHeader("an encoded header without data");
    const FolderInfo& folder = streams.folders[0];
    // The same 2 GiB cap as the plain header, checked before the budget is charged.
    if (folder.UnpackSize() > (std::uint64_t{1} << 31)) {
        throw ArchiveError(KEL_ERROR_OUT_OF_MEMORY, "the archive header is too large");
    }
    memory.Take(folder.UnpackSize(), "the archive header");
    // An encrypted header is decoded again with the call's next password when it fails.
    const bool encrypted = FolderIsEncrypted(folder);
    for (;;) {
        std::optional<ArchiveError> failure;
        std::vector<std::uint8_t> header;
        // Each attempt opens a fresh stream on folder 0, so a retry decodes from the start.
        auto stream = OpenFolderStream(streams, 0, source, context);
        try {
            header = ReadWhole(*stream);
            // On an encrypted header a CRC mismatch is treated like a decode failure and may lead
            // to trying the next password.
            if (context.checkHeaderCrcs && folder.crc && ComputeCrc32(header) != *folder.crc) {
                failure =
                    ArchiveError(KEL_ERROR_CRC_MISMATCH, "the packed header fails its CRC check");
            }
        } catch (const ArchiveError& error) {
            // Errors from an unencrypted folder, or errors that cannot mean a wrong password,
            // leave the loop unchanged.
            if (!encrypted || !MayMeanWrongPassword(error)) throw;
            failure = error;
        }
        if (!failure) {
            // Confirm is called only once an encrypted header decoded fully and passed its CRC
            // check, or had no CRC to check.
            if (encrypted) context.passwords.Confirm();
            return header;
        }
        // For an unencrypted header the only failure that reaches here is the CRC mismatch.
        if (!encrypted) ThrowCorruptHeader(failure->what());
        // When Reject returns false no further attempt is made, and the last failure is quoted in
        // the error.
        if (!context.passwords.Reject()) {
            throw ArchiveError(
                KEL_ERROR_WRONG_PASSWORD,
                std::string("the encrypted header cannot be read (wrong password, or "
                            "damaged data): ") +
                    failure->what());
        }
    }
}

}  // namespace

ArchiveDatabase ReadArchiveDatabase(ByteSource& source, DecodeContext& context) {
    std::array<std::uint8_t, kSignatureHeaderSize> start{};
    if (source.Size() < start.size()) {
        throw ArchiveError(KEL_ERROR_CANNOT_OPEN, "not a 7z archive (too short)");
    }
    source.ReadAt(0, start);
    if (!std::equal(kSignature.begin(), kSignature.end(), start.begin())) {
        throw ArchiveError(KEL_ERROR_CANNOT_OPEN, "not a 7z archive (no signature)");
    }
    // Byte 6 is the major version and must be 0; byte 7 is not checked.
    if (start[6] != 0) throw ArchiveError(KEL_ERROR_CANNOT_OPEN, "unsupported 7z format version");
    ByteReader fields(std::span<const std::uint8_t>(start).subspan(8));
    // The fields start at byte 8: this CRC, then the next header's offset at 12, size at 20 and
    // CRC at 28; the CRC covers bytes 12 to 31.
    const std::uint32_t startCrc = fields.ReadUInt32();
    if (context.checkHeaderCrcs &&
        ComputeCrc32(std::span<const std::uint8_t>(start).subspan(12)) != startCrc) {
        ThrowCorruptHeader("the signature header fails its CRC check");
    }
    const std::uint64_t nextOffset = fields.ReadUInt64();
    const std::uint64_t nextSize = fields.ReadUInt64();
    const std::uint32_t nextCrc = fields.ReadUInt32();

    ArchiveDatabase database;
    // Offset and CRC are ignored when the size is zero.
    if (nextSize == 0) return database;  // an archive without entries
    // Both sums are overflow-checked: offset 1000 with size 200 needs an archive of at least 1232
    // bytes.
    const std::uint64_t headerStart = CheckedAdd(kSignatureHeaderSize, nextOffset, "header offset");
    if (CheckedAdd(headerStart, nextSize, "header size") > source.Size()) {
        throw ArchiveError(KEL_ERROR_CANNOT_OPEN, "the archive is truncated");
    }
    // Capped at 2 GiB before the budget is charged and before the buffer is allocated.
    if (nextSize > (std::uint64_t{1} << 31)) {
        throw ArchiveError(KEL_ERROR_OUT_OF_MEMORY, "the archive header is too large");
    }
    // The header's bytes and everything parsed from them share one budget.
    MemoryBudget memory(context.memoryLimit);
    memory.Take(nextSize, "the archive header");
    std::vector<std::uint8_t> header(static_cast<std::size_t>(nextSize));
    source.ReadAt(headerStart, header);
    if (context.checkHeaderCrcs && ComputeCrc32(header) != nextCrc) {
        ThrowCorruptHeader("the header fails its CRC check");
    }

    // Each round parses the current header bytes with a fresh reader; an encoded header is
    // replaced by its decoded bytes, and the budget charged so far carries over.
    for (int nesting = 0; nesting <= kMaxHeaderNesting; ++nesting) {
        ByteReader reader(header);
        const std::uint64_t type = reader.ReadNumber();
        if (type == id::kHeader) {
            ReadHeader(reader, database, source.Size(), memory);
            return database;
        }
        if (type != id::kEncodedHeader) ThrowCorruptHeader("unknown header type");
        header = DecodeHeader(reader, source, context, memory);
    }
    ThrowCorruptHeader("too many nested encoded headers");
}

}  // namespace kel::archive
