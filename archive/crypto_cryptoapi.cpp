// The cryptographic primitives (crypto_primitives.h) from CryptoAPI, for the Windows build: the
// enhanced AES provider (MS_ENH_RSA_AES_PROV) gives SHA-256 and AES-256, the key imported as a
// plain-text key blob and set to CBC with the coder's IV. Keys and hashes are owned through
// UniqueHandle, so every path out releases them; the provider is shared (see SharedProvider).
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <algorithm>
#include <string>

#include "archive/archive_error.h"
#include "archive/crypto_primitives.h"
#include "winsupport/unique_handle.h"

namespace kel::archive {
namespace {

struct CryptProviderTraits {
    using Handle = HCRYPTPROV;
    static Handle Empty() { return 0; }
    static void Close(Handle h) { CryptReleaseContext(h, 0); }
};
struct CryptKeyTraits {
    using Handle = HCRYPTKEY;
    static Handle Empty() { return 0; }
    static void Close(Handle h) { CryptDestroyKey(h); }
};
struct CryptHashTraits {
    using Handle = HCRYPTHASH;
    static Handle Empty() { return 0; }
    static void Close(Handle h) { CryptDestroyHash(h); }
};
using UniqueCryptProvider = UniqueHandle<CryptProviderTraits>;
using UniqueCryptKey = UniqueHandle<CryptKeyTraits>;
using UniqueCryptHash = UniqueHandle<CryptHashTraits>;

[[noreturn]] void ThrowLibraryFailure(const char* what) {
    throw ArchiveError(KEL_ERROR_INTERNAL, std::string("CryptoAPI failed: ") + what + " (error " +
                                               std::to_string(GetLastError()) + ")");
}

// A provider for hashing and for keys that are imported, never stored: no key container.
UniqueCryptProvider AcquireAesProvider() {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES,
                              CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
        ThrowLibraryFailure("CryptAcquireContext");
    }
    return UniqueCryptProvider(provider);
}

// Acquiring a provider costs about 15 ms under Wine, more than decrypting a small file: one
// provider serves every key and hash of the process, on any thread (a provider handle may be
// shared; each key and hash has its own handle), until the library is unloaded.
HCRYPTPROV SharedProvider() {
    static const UniqueCryptProvider provider = AcquireAesProvider();
    return provider.Get();
}

// The largest piece one CryptHashData or CryptDecrypt call takes (their lengths are DWORDs).
constexpr std::size_t kMaxStep = std::size_t{1} << 30;

class CryptoApiSha256 : public Sha256 {
  public:
    CryptoApiSha256() {
        HCRYPTHASH hash = 0;
        if (!CryptCreateHash(SharedProvider(), CALG_SHA_256, 0, 0, &hash))
            ThrowLibraryFailure("CryptCreateHash");
        hash_.Reset(hash);
    }

    void Update(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const std::size_t step = std::min(bytes.size(), kMaxStep);
            if (!CryptHashData(hash_.Get(), bytes.data(), static_cast<DWORD>(step), 0))
                ThrowLibraryFailure("CryptHashData");
            bytes = bytes.subspan(step);
        }
    }

    Sha256Digest Finish() override {
        Sha256Digest digest{};
        DWORD size = static_cast<DWORD>(digest.size());
        if (!CryptGetHashParam(hash_.Get(), HP_HASHVAL, digest.data(), &size, 0) ||
            size != digest.size()) {
            ThrowLibraryFailure("CryptGetHashParam");
        }
        return digest;
    }

  private:
    UniqueCryptHash hash_;
};

class CryptoApiAesCbc : public AesCbcDecryptor {
  public:
    CryptoApiAesCbc(const Aes256Key& key, const AesBlock& iv) {
        struct {
            BLOBHEADER header;
            DWORD keySize;
            BYTE key[32];
        } blob{};
        blob.header.bType = PLAINTEXTKEYBLOB;
        blob.header.bVersion = CUR_BLOB_VERSION;
        blob.header.aiKeyAlg = CALG_AES_256;
        blob.keySize = static_cast<DWORD>(key.size());
        std::copy(key.begin(), key.end(), blob.key);
        HCRYPTKEY imported = 0;
        const BOOL ok = CryptImportKey(SharedProvider(), reinterpret_cast<const BYTE*>(&blob),
                                       sizeof blob, 0, 0, &imported);
        SecureZeroMemory(&blob, sizeof blob);
        if (!ok) ThrowLibraryFailure("CryptImportKey");
        key_.Reset(imported);

        DWORD mode = CRYPT_MODE_CBC;
        if (!CryptSetKeyParam(key_.Get(), KP_MODE, reinterpret_cast<const BYTE*>(&mode), 0))
            ThrowLibraryFailure("CryptSetKeyParam(KP_MODE)");
        if (!CryptSetKeyParam(key_.Get(), KP_IV, iv.data(), 0))
            ThrowLibraryFailure("CryptSetKeyParam(KP_IV)");
    }

    void Decrypt(std::span<std::uint8_t> blocks) override {
        if (blocks.size() % kAesBlockSize != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            ThrowLibraryFailure("AES on a partial block");
        }
        while (!blocks.empty()) {
            const std::size_t step = std::min(blocks.size(), kMaxStep);
            DWORD length = static_cast<DWORD>(step);
            // Final stays FALSE: no padding is removed and the chain carries on to the next call.
            if (!CryptDecrypt(key_.Get(), 0, FALSE, 0, blocks.data(), &length) || length != step)
                ThrowLibraryFailure("CryptDecrypt");
            blocks = blocks.subspan(step);
        }
    }

  private:
    UniqueCryptKey key_;
};

}  // namespace

std::unique_ptr<Sha256> NewSha256() { return std::make_unique<CryptoApiSha256>(); }

std::unique_ptr<AesCbcDecryptor> NewAes256CbcDecryptor(const Aes256Key& key, const AesBlock& iv) {
    return std::make_unique<CryptoApiAesCbc>(key, iv);
}

}  // namespace kel::archive
