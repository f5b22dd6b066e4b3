// Helpers of the archive tests (see archive_test_support.h).
#include "archive_test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "archive/archive_error.h"
#include "archive/byte_reader.h"
#include "archive/crc32.h"
#include "archive/entry_path.h"

namespace kel::archive::test {
namespace {

// The whole file is read as binary. A path that cannot be opened throws with that path in the
// message.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing test file " + path);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The value is read little-endian: bytes are folded from offset at+7 down to at, so bytes[at]
// lands lowest. For example, 01 followed by seven zero bytes reads as 1.
std::uint64_t Read64(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// Stores value little-endian, lowest byte first, over four bytes.
void Write32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A name that fails UTF-16 to UTF-8 conversion becomes "?".
std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text).value_or("?"); }

// Each file reserves a slot in unfinished under its creation number. Write appends to that slot,
// and Commit moves it into files under its path. The destructor always erases the slot, so a file
// dropped without a Commit leaves nothing behind, and an existing file of the same path is
// replaced only at Commit.
class MemoryFile : public OutputFile {
  public:
    MemoryFile(MemoryOutputFolder& folder, std::string path, int number)
        : folder_(folder), path_(std::move(path)), number_(number) {
        folder_.unfinished[number_] = MemoryOutputFolder::File{};
    }
    ~MemoryFile() override { folder_.unfinished.erase(number_); }
    void Write(std::span<const std::uint8_t> bytes) override {
        auto& data = folder_.unfinished[number_].data;
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    void Commit(std::uint64_t modified, std::uint32_t attributes) override {
        MemoryOutputFolder::File& file = folder_.unfinished[number_];
        file.modified = modified;
        file.attributes = attributes;
        // This is the only place files[path_] changes. It runs after modified and attributes are
        // set, so the committed copy carries both.
        folder_.files[path_] = std::move(file);
    }

  private:
    MemoryOutputFolder& folder_;
    std::string path_;
    int number_;
};

// The header's variable-length number in its shortest form: with n extra bytes the first byte
// has n leading 1 bits and keeps 7 - n bits of the value's top.
std::vector<std::uint8_t> EncodeNumber(std::uint64_t value) {
    int extra = 0;
    while (extra < 8 && (value >> (8 * extra)) >= (1u << (7 - extra))) ++extra;
    const auto marker = static_cast<std::uint8_t>(0xFF00u >> extra);
    std::vector<std::uint8_t> bytes = {
        static_cast<std::uint8_t>(extra == 8 ? marker : marker | (value >> (8 * extra)))};
    for (int i = 0; i < extra; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

// The header CRC at offset 28 is written first, because the second CRC covers bytes 12 to 31,
// which include it. That second CRC is stored at offset 8.
void FixHeaderCrcs(std::vector<std::uint8_t>& archive, std::size_t headerStart,
                   std::size_t headerSize) {
    Write32(archive, 28, ComputeCrc32(std::span(archive).subspan(headerStart, headerSize)));
    Write32(archive, 8, ComputeCrc32(std::span(archive).subspan(12, 20)));
}

}  // namespace

std::string FixturePath(const std::string& relative) {
    // Paths are joined with '/' and built from the fixture root that the build defines.
    std::string path = std::string(KEL_ARCHIVE_FIXTURES) + "/" + relative;
#ifdef _WIN32
    // The fixtures are made by the build on the host; Wine shows its root as drive Z.
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    path = "Z:" + path;
#endif
    return path;
}

std::vector<std::uint8_t> ReadFixture(const std::string& name) {
    return ReadFile(FixturePath(name));
}

std::vector<std::uint8_t> ReadTreeFile(const std::string& relative) {
    return ReadFile(FixturePath("tree/" + relative));
}

std::string Utf8Name(std::u16string_view name) { return Utf16ToUtf8(name).value_or("?"); }

std::vector<std::uint8_t> ReplaceHeaderBytes(std::vector<std::uint8_t> archive,
                                             const std::vector<std::uint8_t>& from,
                                             const std::vector<std::uint8_t>& to) {
    if (from.size() != to.size()) throw std::invalid_argument("replacement of another length");
    // The start header holds the next header's offset at 12 and its size at 20. The offset counts
    // from byte 32, the end of that start header.
    const std::size_t headerStart = 32 + static_cast<std::size_t>(Read64(archive, 12));
    const std::size_t headerSize = static_cast<std::size_t>(Read64(archive, 20));
    auto begin = archive.begin() + static_cast<std::ptrdiff_t>(headerStart);
    auto end = begin + static_cast<std::ptrdiff_t>(headerSize);
    // Only the first match inside the header is replaced. Equal lengths keep every offset and size
    // valid, and only the CRCs need recomputing.
    auto found = std::search(begin, end, from.begin(), from.end());
    if (found == end) throw std::runtime_error("bytes not found in the header");
    std::copy(to.begin(), to.end(), found);
    FixHeaderCrcs(archive, headerStart, headerSize);
    return archive;
}

std::vector<std::uint8_t> ReplaceStoredName(std::vector<std::uint8_t> archive,
                                            const std::u16string& from, const std::u16string& to) {
    if (from.size() != to.size()) throw std::invalid_argument("names of different length");
    // Names are encoded as UTF-16LE with a two-byte zero terminator, so a match must end where a
    // stored name ends. For example, "readme.txt" will not match inside "readme.txtx".
    auto encode = [](const std::u16string& text) {
        std::vector<std::uint8_t> bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return bytes;
    };
    return ReplaceHeaderBytes(std::move(archive), encode(from), encode(to));
}

std::vector<std::uint8_t> ShortenFirstPackedStream(std::vector<std::uint8_t> archive,
                                                   std::uint64_t size) {
    const std::size_t headerStart = 32 + static_cast<std::size_t>(Read64(archive, 12));
    const std::size_t headerSize = static_cast<std::size_t>(Read64(archive, 20));
    ByteReader reader(std::span<const std::uint8_t>(archive).subspan(headerStart, headerSize));
    // Header, main streams, pack info: position, count, sizes.
    if (reader.ReadByte() != 0x01 || reader.ReadByte() != 0x04 || reader.ReadByte() != 0x06)
        throw std::runtime_error("not a plain header that starts with the pack info");
    // The pack position and the stream count are skipped, so the number read after 0x09 is the
    // first stream's size.
    reader.ReadNumber();
    reader.ReadNumber();
    if (reader.ReadByte() != 0x09) throw std::runtime_error("no packed sizes");
    const std::size_t before = reader.Remaining();
    // Remaining counts the bytes left after the reader, so subtracting it from the header's end
    // gives the absolute offset of the size.
    const std::size_t at = headerStart + headerSize - before;
    reader.ReadNumber();
    const std::size_t oldSize = before - reader.Remaining();
    const auto encoded = EncodeNumber(size);
    // The new size must take exactly as many bytes as the old one. In shortest form, three bytes
    // hold values from 16384 to 2097151.
    if (encoded.size() != oldSize) throw std::runtime_error("the new size takes other bytes");
    std::copy(encoded.begin(), encoded.end(), archive.begin() + static_cast<std::ptrdiff_t>(at));
    FixHeaderCrcs(archive, headerStart, headerSize);
    return archive;
}

const std::vector<TreeEntry>& FixtureTree() {
    // Paths use backslashes, and true marks a folder.
    static const std::vector<TreeEntry> tree = {
        {"bin", true},
        {"bin\\random.bin", false},
        {"docs", true},
        {"docs\\deep", true},
        {"docs\\deep\\deeper", true},
        {"docs\\deep\\deeper\\note.txt", false},
        {"docs\\emptydir", true},
        {"docs\\guide.txt", false},
        {"empty.txt", false},
        {"readme.txt", false},
        {"readonly.txt", false},
    };
    return tree;
}

std::string MemoryOutputFolder::DisplayPath(const std::u16string& relative) {
    // An empty path is the output root itself, shown as "out". The replace test expects this
    // prefix in existingPath.
    return relative.empty() ? "out" : "out\\" + Narrow(relative);
}

std::optional<ExistingFile> MemoryOutputFolder::FindFile(const std::u16string& relative) {
    auto it = files.find(Narrow(relative));
    if (it == files.end()) return std::nullopt;
    // Only the size and modified time of the in-memory file are reported.
    return ExistingFile{it->second.data.size(), it->second.modified};
}

void MemoryOutputFolder::CreateFolders(const std::u16string& relative) {
    // The root is never recorded. emplace leaves an existing folder's time untouched and records
    // new folders with time 0.
    if (!relative.empty()) folders.emplace(Narrow(relative), 0);
}

std::unique_ptr<OutputFile> MemoryOutputFolder::NewFile(const std::u16string& relative) {
    const std::string path = Narrow(relative);
    // The throw comes before the counter is bumped, so filesCreated counts only files actually
    // created, numbered from 1.
    if (failCreateOf && *failCreateOf == path) {
        throw ArchiveError(KEL_ERROR_WRITE_FAILED, "cannot create " + path);
    }
    return std::make_unique<MemoryFile>(*this, path, ++filesCreated);
}

void MemoryOutputFolder::SetFolderTime(const std::u16string& relative, std::uint64_t modified) {
    // Inserts the folder if it is absent, otherwise overwrites its time.
    folders[Narrow(relative)] = modified;
}

}  // namespace kel::archive::test
