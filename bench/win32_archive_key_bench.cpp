// The AES key derivation of encrypted archives with CryptoAPI under Wine (or Windows): 2^19 rounds,
// as 7-Zip writes them, timed with the Win32 clock over a few derivations. Prints the time of one
// derivation and the decryption speed; a figure to report, never a pass or fail.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "archive/aes_coder.h"
#include "archive/crypto_primitives.h"

namespace {

using namespace kel::archive;

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
    constexpr int kDerivations = 5;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kDerivations; ++i) DeriveAesKey(19, {}, u"kel-secret");
    QueryPerformanceCounter(&end);
    std::printf("AES key derivation (2^19 rounds, CryptoAPI): %.0f ms each\n",
                Seconds(start, end) * 1000 / kDerivations);

    // One decryptor per encrypted block: what a non-solid archive pays per file.
    constexpr int kDecryptors = 200;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kDecryptors; ++i) NewAes256CbcDecryptor(Aes256Key{}, AesBlock{});
    QueryPerformanceCounter(&end);
    std::printf("AES decryptor set-up (CryptoAPI): %.2f ms each\n",
                Seconds(start, end) * 1000 / kDecryptors);

    std::vector<std::uint8_t> data(16 << 20, 0x5A);
    auto cipher = NewAes256CbcDecryptor(Aes256Key{}, AesBlock{});
    QueryPerformanceCounter(&start);
    cipher->Decrypt(data);
    QueryPerformanceCounter(&end);
    std::printf("AES-256-CBC decryption (CryptoAPI): %.0f MiB/s\n", 16 / Seconds(start, end));
    return 0;
}
