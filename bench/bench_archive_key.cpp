// The AES key derivation of encrypted archives with the host's libcrypto: 2^19 rounds (what 7-Zip
// writes) in batches as the coder hashes them, and the same rounds given to the hash one by one,
// which shows what the batching saves. Also the decryption speed of AES-256-CBC.
#include <benchmark/benchmark.h>

#include <vector>

#include "archive/aes_coder.h"
#include "archive/crypto_primitives.h"

namespace {

using namespace kel::archive;

constexpr std::uint32_t kCyclesPower = 19;
const std::u16string kPassword = u"kel-secret";

void BM_DeriveKey(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DeriveAesKey(kCyclesPower, {}, kPassword));
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond);

void BM_DeriveKeyRoundByRound(benchmark::State& state) {
    for (auto _ : state) {
        auto hash = NewSha256();
        std::vector<std::uint8_t> round;
        for (char16_t c : kPassword) {
            round.push_back(static_cast<std::uint8_t>(c));
            round.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        round.resize(round.size() + 8);
        for (std::uint64_t i = 0; i < (std::uint64_t{1} << kCyclesPower); ++i) {
            for (int b = 0; b < 8; ++b)
                round[round.size() - 8 + b] = static_cast<std::uint8_t>(i >> (8 * b));
            hash->Update(round);
        }
        benchmark::DoNotOptimize(hash->Finish());
    }
}
BENCHMARK(BM_DeriveKeyRoundByRound)->Unit(benchmark::kMillisecond);

void BM_DecryptAesCbc(benchmark::State& state) {
    std::vector<std::uint8_t> data(1 << 20, 0x5A);
    auto cipher = NewAes256CbcDecryptor(Aes256Key{}, AesBlock{});
    for (auto _ : state) cipher->Decrypt(data);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_DecryptAesCbc);

}  // namespace
