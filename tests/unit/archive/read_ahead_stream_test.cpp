// A coder's input read ahead on a thread of its own: the reader gets the input's bytes whatever
// the sizes on either side, a failure of the input after the bytes before it, and dropping the
// stream early stops its thread without reading the rest.
#include "archive/read_ahead_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "archive/archive_error.h"

namespace kel::archive {
namespace {

constexpr std::size_t kBlock = kReadAheadBytes / 4;

std::uint8_t PatternByte(std::size_t at) { return static_cast<std::uint8_t>(at * 7 % 251); }

// `size` bytes of a pattern; with `failAt`, a read that reaches that byte fails.
class PatternInput : public InStream {
  public:
    PatternInput(std::size_t size, std::optional<std::size_t> failAt,
                 std::atomic<std::size_t>& read)
        : size_(size), failAt_(failAt), read_(read) {}

    std::size_t Read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min(buffer.size(), size_ - read_);
        if (failAt_ && read_ + n > *failAt_) ThrowCorruptData("the pattern breaks");
        for (std::size_t i = 0; i < n; ++i) buffer[i] = PatternByte(read_ + i);
        read_ += n;
        return n;
    }

  private:
    std::size_t size_;
    std::optional<std::size_t> failAt_;
    std::atomic<std::size_t>& read_;
};

// Reads everything in pieces of `piece` bytes; answers the bytes read before the end or a failure.
std::vector<std::uint8_t> ReadAll(InStream& stream, std::size_t piece,
                                  std::optional<KelArchiveError>* failure = nullptr) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> buffer(piece);
    try {
        while (std::size_t n = stream.Read(buffer))
            bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    } catch (const ArchiveError& error) {
        if (failure == nullptr) throw;
        *failure = error.Code();
    }
    return bytes;
}

TEST(read_ahead, GivesTheInputsBytes) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kBlock + 1,
                             4 * kBlock, 9 * kBlock + 5}) {
        for (std::size_t piece : {std::size_t{1000}, kBlock, std::size_t{3} << 20}) {
            std::atomic<std::size_t> read{0};
            auto stream = ReadAhead(std::make_unique<PatternInput>(size, std::nullopt, read));
            const auto bytes = ReadAll(*stream, piece);
            ASSERT_EQ(bytes.size(), size) << size << " in pieces of " << piece;
            for (std::size_t i = 0; i < size; ++i) {
                ASSERT_EQ(bytes[i], PatternByte(i)) << "byte " << i << " of " << size;
            }
            EXPECT_EQ(stream->Read(std::span<std::uint8_t>()), 0u);
        }
    }
}

TEST(read_ahead, FailureComesAfterTheBytesBeforeIt) {
    const std::size_t failAt = 5 * kBlock + 17;
    std::atomic<std::size_t> read{0};
    auto stream = ReadAhead(std::make_unique<PatternInput>(9 * kBlock, failAt, read));
    std::optional<KelArchiveError> failure;
    const auto bytes = ReadAll(*stream, 1000, &failure);
    ASSERT_EQ(failure, KEL_ERROR_CORRUPT_DATA);
    // The blocks before the failing one arrive (but for the read that meets the failure, which
    // throws instead of answering); nothing from the failing block itself.
    EXPECT_LE(bytes.size(), 5 * kBlock);
    EXPECT_GT(bytes.size(), 5 * kBlock - 1000);
    for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], PatternByte(i)) << i;
}

TEST(read_ahead, DroppedEarlyStopsReading) {
    const std::size_t size = 400 * kBlock;
    std::atomic<std::size_t> read{0};
    {
        auto stream = ReadAhead(std::make_unique<PatternInput>(size, std::nullopt, read));
        std::vector<std::uint8_t> buffer(1000);
        ASSERT_EQ(stream->Read(buffer), buffer.size());
    }
    EXPECT_LT(read.load(), size) << "the thread stopped with the stream";
}

}  // namespace
}  // namespace kel::archive
