// The 7z AES-256 coder (method 06F10701): its property bytes, the derivation of its key from the
// call's password, and the CBC decryption of its input. The primitives come from
// crypto_primitives.h; the password and the key cache from the context's CallPasswords.
//
// Properties: byte 0 holds the cycles power in bits 0-5, bit 7 adds one to the salt size and
// bit 6 one to the IV size; when either bit is set, byte 1 adds its high nibble to the salt size
// and its low nibble to the IV size, and the salt and the IV follow (at most 16 bytes each; the
// IV is zero-padded to 16). A lone byte with neither bit set means no salt and a zero IV.
// Key: SHA-256 over 2^cycles rounds of (salt, password as UTF-16LE, round number as a 64-bit
// little-endian counter); cycles power 63 instead means the key is salt and password themselves,
// zero-padded or cut to 32 bytes. The input is whole 16-byte blocks; the output is its first
// outSize bytes (the rest is padding).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "archive/archive_error.h"
#include "archive/coder_registry.h"
#include "archive/crypto_primitives.h"
#include "archive/sevenzip_database.h"

namespace kel::archive {

struct AesProperties {
    std::uint32_t cyclesPower = 0;
    std::vector<std::uint8_t> salt;
    AesBlock iv{};
};

inline constexpr std::uint32_t kPlainKeyCyclesPower = 0x3F;

// Throws CipherDataError when the bytes do not describe a coder.
AesProperties ParseAesProperties(std::span<const std::uint8_t> properties);

// The key for a password; derives without a limit on the rounds (the coder checks the limit).
Aes256Key DeriveAesKey(std::uint32_t cyclesPower, std::span<const std::uint8_t> salt,
                       std::u16string_view password);

std::unique_ptr<InStream> CreateAesDecoder(CoderInputs&& coder);

// Damage of the encrypted bytes themselves (properties that describe no coder, a length that is
// not whole blocks): KEL_ERROR_CORRUPT_DATA, whatever the password.
class CipherDataError : public ArchiveError {
  public:
    explicit CipherDataError(const std::string& what)
        : ArchiveError(KEL_ERROR_CORRUPT_DATA, "damaged encrypted data: " + what) {}
};

// Whether a coder of the folder decrypts, so that its data depends on the call's password.
bool FolderIsEncrypted(const FolderInfo& folder);

// Whether a failure while reading an encrypted folder's data may come from a wrong password: a
// CRC or data failure behind the decryption, which decrypting with a wrong key looks like.
bool MayMeanWrongPassword(const ArchiveError& error);

}  // namespace kel::archive
