// The cryptographic primitives (crypto_primitives.h) from OpenSSL's libcrypto, for the host
// build: the unit tests, the sanitizer build and the fuzzer.
#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <string>

#include "archive/archive_error.h"
#include "archive/crypto_primitives.h"

namespace kel::archive {
namespace {

// Every libcrypto failure maps to KEL_ERROR_INTERNAL, never to a data error, so it does not
// trigger the try-the-next-password handling meant for damaged data.
[[noreturn]] void ThrowLibraryFailure(const char* what) {
    throw ArchiveError(KEL_ERROR_INTERNAL, std::string("libcrypto failed: ") + what);
}

// These deleters let unique_ptr free the contexts on every path out, including a constructor that
// throws after the allocation.
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

class OpenSslSha256 : public Sha256 {
  public:
    // A null context from a failed allocation is reported the same way as a failed init.
    OpenSslSha256() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
            ThrowLibraryFailure("SHA-256 init");
    }

    void Update(std::span<const std::uint8_t> bytes) override {
        if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1)
            ThrowLibraryFailure("SHA-256 update");
    }

    Sha256Digest Finish() override {
        Sha256Digest digest{};
        unsigned int size = 0;
        // The size check makes sure the whole digest array was written.
        if (EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1 || size != digest.size())
            ThrowLibraryFailure("SHA-256 final");
        return digest;
    }

  private:
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context_;
};

class OpenSslAesCbc : public AesCbcDecryptor {
  public:
    OpenSslAesCbc(const Aes256Key& key, const AesBlock& iv) : context_(EVP_CIPHER_CTX_new()) {
        // Padding is turned off, so each update returns every whole block it was given instead of
        // holding the last one back. The CBC chain then carries on across calls.
        if (!context_ ||
            EVP_DecryptInit_ex(context_.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) !=
                1 ||
            EVP_CIPHER_CTX_set_padding(context_.get(), 0) != 1) {
            ThrowLibraryFailure("AES init");
        }
    }

    void Decrypt(std::span<std::uint8_t> blocks) override {
        if (blocks.size() % kAesBlockSize != 0) ThrowLibraryFailure("AES on a partial block");
        // The step is below INT_MAX, because the length parameter is an int, and it is a whole
        // number of blocks. INT_MAX / 2 = 1073741823, rounded down to a multiple of 16, gives
        // 1073741808.
        constexpr std::size_t kMaxStep =
            std::numeric_limits<int>::max() / 2 / kAesBlockSize * kAesBlockSize;
        while (!blocks.empty()) {
            const std::size_t step = std::min(blocks.size(), kMaxStep);
            int produced = 0;
            // Decrypts in place. With padding off and whole blocks, `produced` must equal `step`,
            // otherwise the output would be short.
            if (EVP_DecryptUpdate(context_.get(), blocks.data(), &produced, blocks.data(),
                                  static_cast<int>(step)) != 1 ||
                static_cast<std::size_t>(produced) != step) {
                ThrowLibraryFailure("AES decrypt");
            }
            blocks = blocks.subspan(step);
        }
    }

  private:
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context_;
};

}  // namespace

std::unique_ptr<Sha256> NewSha256() { return std::make_unique<OpenSslSha256>(); }

std::unique_ptr<AesCbcDecryptor> NewAes256CbcDecryptor(const Aes256Key& key, const AesBlock& iv) {
    return std::make_unique<OpenSslAesCbc>(key, iv);
}

}  // namespace kel::archive
