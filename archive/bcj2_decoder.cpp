// The BCJ2 decoder: the x86 branch converter that splits a program into four streams.
//
//   main   every byte of the program except the 4-byte operands that were converted;
//   call   the converted operands of CALL (E8), as absolute targets, big-endian;
//   jump   the converted operands of JMP (E9) and of the conditional jumps 0F 80..0F 8F;
//   range  one range-coded bit after each such opcode: 1 when its operand was converted.
//
// The decoder copies main bytes to the output until it meets an opcode. Unless that opcode is
// the last output byte, it decodes the opcode's bit, with one adaptive probability per context:
// E8 after each possible byte (256 contexts), E9, and the conditional jumps. For a 1 it takes
// the next absolute target from the call or jump stream and writes target minus the offset of
// the byte after the operand, little-endian; the operand's top byte then counts as the byte
// before the next opcode. The range coder is the LZMA one: 11-bit probabilities moved by 1/32
// of their distance, a 32-bit range renormalised by one byte below 2^24, and 5 start bytes
// (a 0, then the first 32 bits of the code).
//
// Damage shows as a stream ending early, main, call or jump bytes left over at the end, or a
// range coder that cannot be right; the folder's CRC catches the rest.
#include "archive/bcj2_decoder.h"

#include <array>
#include <cstring>

#include "archive/archive_error.h"

namespace kel::archive {
namespace {

constexpr unsigned kProbabilityBits = 11;
constexpr std::uint32_t kProbabilityOne = 1u << kProbabilityBits;
constexpr unsigned kAdaptShift = 5;
constexpr std::uint32_t kRenormaliseBelow = 1u << 24;
constexpr std::size_t kJumpContext = 256;  // E9
constexpr std::size_t kConditionalContext = 257;
constexpr std::size_t kSideBufferSize = 1 << 16;

bool IsCallOrJump(std::uint8_t byte) { return (byte & 0xFE) == 0xE8; }
bool IsConditionalJump(std::uint8_t previous, std::uint8_t byte) {
    return previous == 0x0F && (byte & 0xF0) == 0x80;
}

class Bcj2Stream : public InStream {
  public:
    explicit Bcj2Stream(CoderInputs&& coder)
        : inputs_(std::move(coder.inputs)),
          main_(*inputs_.at(0)),
          call_(*inputs_.at(1), kSideBufferSize),
          jump_(*inputs_.at(2), kSideBufferSize),
          coded_(*inputs_.at(3), kSideBufferSize),
          remaining_(coder.outSize) {
        probabilities_.fill(kProbabilityOne / 2);
    }

    std::size_t Read(std::span<std::uint8_t> out) override {
        if (!started_) Start();
        std::size_t done = 0;
        while (done < out.size() && remaining_ > 0) {
            if (pendingStart_ < pendingEnd_) {
                const std::size_t n = std::min(
                    {out.size() - done, pendingEnd_ - pendingStart_,
                     static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, kOperandSize))});
                std::memcpy(out.data() + done, pending_.data() + pendingStart_, n);
                pendingStart_ += n;
                done += n;
                remaining_ -= n;
                continue;
            }
            done += CopyMain(out.subspan(done));
        }
        if (remaining_ == 0) CheckEnd();
        return done;
    }

  private:
    static constexpr std::size_t kOperandSize = 4;

    void Start() {
        started_ = true;
        // The coded value is a fraction below one: its first byte, the whole part, is 0.
        if (coded_.ReadByte("the BCJ2 range coder") != 0) {
            ThrowCorruptData("the BCJ2 range coder starts out of range");
        }
        for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | coded_.ReadByte("the BCJ2 range coder");
        if (code_ == 0xFFFFFFFFu) ThrowCorruptData("the BCJ2 range coder starts out of range");
    }

    // Copies main bytes up to and including the next opcode, and decodes that opcode's operand;
    // answers the bytes written to `out`.
    std::size_t CopyMain(std::span<std::uint8_t> out) {
        if (!main_.Fill()) ThrowCorruptData("the BCJ2 main stream ends early");
        const auto available = main_.Available();
        const std::size_t limit = static_cast<std::size_t>(
            std::min<std::uint64_t>({available.size(), out.size(), remaining_}));
        std::uint8_t previous = previous_;
        std::size_t n = 0;
        bool opcode = false;
        while (n < limit) {
            const std::uint8_t byte = available[n++];
            if (IsCallOrJump(byte) || IsConditionalJump(previous, byte)) {
                opcode = true;
                break;
            }
            previous = byte;
        }
        std::memcpy(out.data(), available.data(), n);
        main_.Consume(n);
        remaining_ -= n;
        position_ += static_cast<std::uint32_t>(n);
        if (!opcode) {
            previous_ = previous;
            return n;
        }
        const std::uint8_t byte = available[n - 1];
        previous_ = byte;
        // No operand follows the last byte, so no bit was coded for it.
        if (remaining_ == 0) return n;
        const std::size_t context = byte == 0xE8   ? previous
                                    : byte == 0xE9 ? kJumpContext
                                                   : kConditionalContext;
        if (!DecodeBit(probabilities_[context])) return n;

        InputBuffer& targets = byte == 0xE8 ? call_ : jump_;
        std::uint32_t target = 0;
        for (std::size_t i = 0; i < kOperandSize; ++i) {
            target = (target << 8) | targets.ReadByte(byte == 0xE8 ? "the BCJ2 call stream"
                                                                   : "the BCJ2 jump stream");
        }
        position_ += kOperandSize;
        const std::uint32_t relative = target - position_;
        for (std::size_t i = 0; i < kOperandSize; ++i) {
            pending_[i] = static_cast<std::uint8_t>(relative >> (8 * i));
        }
        pendingStart_ = 0;
        pendingEnd_ = kOperandSize;
        previous_ = pending_[kOperandSize - 1];
        return n;
    }

    bool DecodeBit(std::uint16_t& probability) {
        if (range_ < kRenormaliseBelow) {
            range_ <<= 8;
            code_ = (code_ << 8) | coded_.ReadByte("the BCJ2 range coder");
        }
        const std::uint32_t bound = (range_ >> kProbabilityBits) * probability;
        if (code_ < bound) {
            range_ = bound;
            probability = static_cast<std::uint16_t>(
                probability + ((kProbabilityOne - probability) >> kAdaptShift));
            return false;
        }
        range_ -= bound;
        code_ -= bound;
        probability = static_cast<std::uint16_t>(probability - (probability >> kAdaptShift));
        return true;
    }

    // Every main, call and jump byte must have been used: more of them means damage.
    void CheckEnd() {
        if (endChecked_) return;
        endChecked_ = true;
        if (!main_.AtEnd()) ThrowCorruptData("the BCJ2 main stream is longer than its output");
        if (!call_.AtEnd()) ThrowCorruptData("the BCJ2 call stream has unused targets");
        if (!jump_.AtEnd()) ThrowCorruptData("the BCJ2 jump stream has unused targets");
    }

    InStreams inputs_;
    InputBuffer main_;
    InputBuffer call_;
    InputBuffer jump_;
    InputBuffer coded_;
    std::uint64_t remaining_;
    std::array<std::uint16_t, 258> probabilities_{};
    std::uint32_t range_ = 0xFFFFFFFFu;
    std::uint32_t code_ = 0;
    std::uint32_t position_ = 0;  // output offset, modulo 2^32 as the encoder counts
    std::uint8_t previous_ = 0;
    std::array<std::uint8_t, kOperandSize> pending_{};
    std::size_t pendingStart_ = 0;
    std::size_t pendingEnd_ = 0;
    bool started_ = false;
    bool endChecked_ = false;
};

}  // namespace

std::unique_ptr<InStream> CreateBcj2Decoder(CoderInputs&& coder) {
    if (!coder.properties.empty()) ThrowCorruptData("BCJ2 takes no properties");
    coder.memory->Take(InputBuffer::kDefaultCapacity + 3 * kSideBufferSize, "the BCJ2 decoder");
    return std::make_unique<Bcj2Stream>(std::move(coder));
}

}  // namespace kel::archive
