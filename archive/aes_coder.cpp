// The 7z AES-256 coder (see aes_coder.h).
#include "archive/aes_coder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kel::archive {
namespace {

// How many bytes of rounds go to the hash at once: one call per round would make the library's
// per-call cost, not the hashing, the price of a derivation.
constexpr std::size_t kRoundBatchBytes = 1 << 16;
// Cipher bytes are read into and decrypted in one buffer of this size. CreateAesDecoder charges
// this amount to the coder's memory budget before the stream is built.
constexpr std::size_t kCipherBufferSize = 1 << 16;

// The buffer holds three runs: [start_, ready_) is decrypted but not yet handed out, and [ready_,
// end_) is read but not yet a whole block. ready_ is always a multiple of 16. The decryptor only
// ever sees whole blocks, in stream order.
class AesDecoderStream : public InStream {
  public:
    AesDecoderStream(std::unique_ptr<InStream> input, std::unique_ptr<AesCbcDecryptor> cipher,
                     std::uint64_t outSize)
        : input_(std::move(input)),
          cipher_(std::move(cipher)),
          buffer_(kCipherBufferSize),
          remaining_(outSize) {}

    // Copies decrypted bytes until `out` is full or the declared size is reached, refilling
    // whenever the decrypted run is used up. A short return happens only at the declared size.
    std::size_t Read(std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size() && remaining_ > 0) {
            if (start_ == ready_) {
                Refill();
                continue;
            }
            // The smallest of three limits wins. Suppose 100 bytes are wanted, 48 are decrypted
            // and remaining_ is 10: then 10 bytes are copied, and the other 38 decrypted bytes are
            // padding that is never handed out.
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>({out.size() - done, ready_ - start_, remaining_}));
            std::memcpy(out.data() + done, buffer_.data() + start_, n);
            start_ += n;
            done += n;
            remaining_ -= n;
        }
        // The tail is checked only once, on the call that reaches the declared size, even if Read
        // is called again afterwards.
        if (remaining_ == 0 && !tailChecked_) CheckTail();
        return done;
    }

  private:
    [[noreturn]] static void ThrowRagged() {
        throw CipherDataError("its length is not a whole number of 16-byte blocks");
    }

    // The output is complete. A piece of a block read after its last block is damage when the
    // input ends there; when more input follows, it is padding the output does not need.
    void CheckTail() {
        tailChecked_ = true;
        // If the read bytes end on a block boundary, there is no partial block to explain.
        if (end_ % kAesBlockSize == 0) return;
        // A partial block is allowed only if more input follows it. Getting zero bytes here means
        // the input ended inside a block.
        if (input_->Read(std::span(buffer_).subspan(end_)) == 0) ThrowRagged();
    }

    void Refill() {
        // Keep an incomplete block at the front, then add input after it.
        std::memmove(buffer_.data(), buffer_.data() + ready_, end_ - ready_);
        end_ -= ready_;
        start_ = ready_ = 0;
        const std::size_t n = input_->Read(std::span(buffer_).subspan(end_));
        // At the end of the input, leftover partial bytes mean a ragged length. No leftover bytes
        // means the input is shorter than outSize.
        if (n == 0) {
            if (end_ != 0) ThrowRagged();
            throw CipherDataError("it ends before its declared size");
        }
        end_ += n;
        // This rounds down to whole blocks. Keeping 5 bytes and reading 100 gives end_ 105 and
        // ready_ 96, so 9 bytes wait for the next refill.
        ready_ = end_ - end_ % kAesBlockSize;
        cipher_->Decrypt(std::span(buffer_).first(ready_));
    }

    std::unique_ptr<InStream> input_;
    std::unique_ptr<AesCbcDecryptor> cipher_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t remaining_;
    std::size_t start_ = 0;  // first decrypted byte not yet handed out
    std::size_t ready_ = 0;  // end of the decrypted bytes
    std::size_t end_ = 0;    // end of the bytes read
    bool tailChecked_ = false;
};

}  // namespace

// The cycles power is the low 6 bits of byte 0. For example, byte 0 = 0xC0|19 and byte 1 = 0xF7
// give a salt of 1+15 = 16 bytes and an IV of 1+7 = 8 bytes. The total must then be exactly 26.
// The IV fills the front of the 16-byte block and the rest stays zero.
AesProperties ParseAesProperties(std::span<const std::uint8_t> properties) {
    if (properties.empty()) throw CipherDataError("the 7zAES coder has no properties");
    AesProperties parsed;
    const std::uint8_t first = properties[0];
    parsed.cyclesPower = first & 0x3Fu;
    // With neither size bit set, any byte after the first is rejected.
    if ((first & 0xC0) == 0) {
        if (properties.size() != 1) throw CipherDataError("invalid 7zAES properties");
        return parsed;
    }
    if (properties.size() < 2) throw CipherDataError("invalid 7zAES properties");
    const std::size_t saltSize = ((first >> 7) & 1u) + (properties[1] >> 4);
    const std::size_t ivSize = ((first >> 6) & 1u) + (properties[1] & 0x0Fu);
    if (properties.size() != 2 + saltSize + ivSize)
        throw CipherDataError("invalid 7zAES properties");
    const auto salt = properties.subspan(2, saltSize);
    parsed.salt.assign(salt.begin(), salt.end());
    const auto iv = properties.subspan(2 + saltSize, ivSize);
    std::copy(iv.begin(), iv.end(), parsed.iv.begin());
    return parsed;
}

// The unit is the salt followed by each UTF-16 code unit, low byte first.
Aes256Key DeriveAesKey(std::uint32_t cyclesPower, std::span<const std::uint8_t> salt,
                       std::u16string_view password) {
    std::vector<std::uint8_t> unit(salt.begin(), salt.end());
    for (char16_t c : password) {
        unit.push_back(static_cast<std::uint8_t>(c & 0xFF));
        unit.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    Aes256Key key{};
    // Here the unit's first 32 bytes are the key. A shorter unit leaves the rest of the key zero.
    if (cyclesPower == kPlainKeyCyclesPower) {
        std::copy_n(unit.begin(), std::min(unit.size(), key.size()), key.begin());
        return key;
    }
    // Each round is the unit followed by its counter: a batch holds many rounds, of which only
    // the counters change from one batch to the next.
    const std::size_t record = unit.size() + 8;
    const std::uint64_t rounds = std::uint64_t{1} << cyclesPower;
    // Take a 16-byte unit, so each record is 24 bytes and 65536/24 gives 2730 rounds per batch.
    // With a cycles power of 19 (524288 rounds), that is 193 Update calls, the last covering 128
    // rounds. The floor of 1 covers a unit longer than a batch.
    const std::size_t perBatch = static_cast<std::size_t>(
        std::min<std::uint64_t>(rounds, std::max<std::size_t>(1, kRoundBatchBytes / record)));
    std::vector<std::uint8_t> batch(perBatch * record);
    // The unit bytes are written only once. From then on only the 8-byte counters are rewritten.
    for (std::size_t i = 0; i < perBatch; ++i)
        std::copy(unit.begin(), unit.end(),
                  batch.begin() + static_cast<std::ptrdiff_t>(i * record));
    auto hash = NewSha256();
    for (std::uint64_t done = 0; done < rounds;) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(perBatch, rounds - done));
        // Each counter holds the round's global number, done+i, as 8 little-endian bytes at the
        // end of its record.
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* counter = batch.data() + i * record + unit.size();
            const std::uint64_t value = done + i;
            for (int b = 0; b < 8; ++b) counter[b] = static_cast<std::uint8_t>(value >> (8 * b));
        }
        hash->Update(std::span(batch).first(count * record));
        done += count;
    }
    return hash->Finish();
}

// The round limit is checked before the memory charge and before any hashing, so an oversized
// request costs nothing.
std::unique_ptr<InStream> CreateAesDecoder(CoderInputs&& coder) {
    const AesProperties properties = ParseAesProperties(coder.properties);
    DecodeContext& context = *coder.context;
    // Cycles power 63 does no hashing, so the limit does not apply to it.
    if (properties.cyclesPower != kPlainKeyCyclesPower &&
        properties.cyclesPower > context.maxKeyCyclesPower) {
        throw ArchiveError(KEL_ERROR_UNSUPPORTED_METHOD,
                           "the 7zAES key asks for 2^" + std::to_string(properties.cyclesPower) +
                               " hashing rounds; at most 2^" +
                               std::to_string(context.maxKeyCyclesPower) + " are allowed");
    }
    coder.memory->Take(kCipherBufferSize, "the AES decoder");
    // KeyFor is given the cycles power and salt, plus a function that derives the key for a
    // password. The decryptor is built from the returned key straight away.
    const Aes256Key& key = context.passwords.KeyFor(
        properties.cyclesPower, properties.salt, [&](const std::u16string& password) {
            return DeriveAesKey(properties.cyclesPower, properties.salt, password);
        });
    return std::make_unique<AesDecoderStream>(
        std::move(coder.inputs.at(0)), NewAes256CbcDecryptor(key, properties.iv), coder.outSize);
}

bool FolderIsEncrypted(const FolderInfo& folder) {
    return std::any_of(folder.coders.begin(), folder.coders.end(),
                       [](const CoderInfo& coder) { return coder.methodId == method_id::kAes; });
}

// A CipherDataError also carries KEL_ERROR_CORRUPT_DATA, so it is ruled out by type first. Damage
// to the cipher layer is the same whatever the password.
bool MayMeanWrongPassword(const ArchiveError& error) {
    if (dynamic_cast<const CipherDataError*>(&error) != nullptr) return false;
    return error.Code() == KEL_ERROR_CRC_MISMATCH || error.Code() == KEL_ERROR_CORRUPT_DATA;
}

}  // namespace kel::archive
