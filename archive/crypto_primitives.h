// The two cryptographic primitives the AES coder needs, SHA-256 and AES-256-CBC decryption. They
// come from a real library, never from code of ours: OpenSSL's libcrypto in the host build
// (crypto_openssl.cpp), CryptoAPI's AES provider in the Windows build (crypto_cryptoapi.cpp).
// Exactly one of the two is linked. A failure of the library throws ArchiveError
// (KEL_ERROR_INTERNAL).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace kel::archive {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Aes256Key = std::array<std::uint8_t, 32>;
using AesBlock = std::array<std::uint8_t, 16>;

inline constexpr std::size_t kAesBlockSize = 16;

class Sha256 {
  public:
    virtual ~Sha256() = default;
    virtual void Update(std::span<const std::uint8_t> bytes) = 0;
    // The digest of everything given; the object is used up.
    virtual Sha256Digest Finish() = 0;
};

// CBC decryption without padding: each call takes whole 16-byte blocks and continues the chain
// of the previous call.
class AesCbcDecryptor {
  public:
    virtual ~AesCbcDecryptor() = default;
    // Decrypts in place; `blocks.size()` must be a multiple of 16.
    virtual void Decrypt(std::span<std::uint8_t> blocks) = 0;
};

std::unique_ptr<Sha256> NewSha256();
std::unique_ptr<AesCbcDecryptor> NewAes256CbcDecryptor(const Aes256Key& key, const AesBlock& iv);

}  // namespace kel::archive
