// The cryptographic primitives against published vectors: AES-256 from FIPS-197 (one block, where
// CBC with a zero IV is the bare cipher) and SP 800-38A (four chained CBC blocks, decrypted in
// pieces to show that the chain carries across calls), SHA-256 from FIPS 180-2. The same file
// runs on the host (OpenSSL) and under Wine (CryptoAPI).
#include "archive/crypto_primitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kel::archive {
namespace {

// Turns hex text into bytes two digits at a time; the loop needs a full pair, so an odd last digit
// is dropped ("0a1" gives {0x0a}) and empty text gives no bytes, while a non-hex pair makes
// std::stoul throw.
std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The text must decode to at least N bytes, because copy_n reads N bytes from the decoded vector
// without checking its length; 64 hex digits fill a 32-byte key.
template <std::size_t N>
std::array<std::uint8_t, N> HexArray(const std::string& text) {
    const auto bytes = Hex(text);
    std::array<std::uint8_t, N> array{};
    std::copy_n(bytes.begin(), N, array.begin());
    return array;
}

// SP 800-38A F.2.6: CBC-AES256.Decrypt.
constexpr const char* kSpKey = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
constexpr const char* kSpIv = "000102030405060708090a0b0c0d0e0f";
constexpr const char* kSpCipherText =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
constexpr const char* kSpPlainText =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// Each case decrypts in place; its pieces add up to the cipher text length and are whole 16-byte
// blocks.
TEST(crypto_primitives, Aes256CbcVectors) {
    struct Case {
        const char* label;
        const char* key;
        const char* iv;
        const char* cipherText;
        const char* plainText;
        std::vector<std::size_t> pieces;  // bytes per Decrypt call
    };
    const Case cases[] = {
        {"FIPS-197 C.3",
         "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00000000000000000000000000000000",
         "8ea2b7ca516745bfeafc49904b496089",
         "00112233445566778899aabbccddeeff",
         {16}},
        {"SP 800-38A, one call", kSpKey, kSpIv, kSpCipherText, kSpPlainText, {64}},
        {"SP 800-38A, in pieces", kSpKey, kSpIv, kSpCipherText, kSpPlainText, {16, 32, 16}},
    };
    for (const Case& c : cases) {
        auto data = Hex(c.cipherText);
        auto cipher = NewAes256CbcDecryptor(HexArray<32>(c.key), HexArray<16>(c.iv));
        // `at` moves on by each piece, so the pieces {16, 32, 16} decrypt the spans starting at 0,
        // 16 and 48; the second and third calls come out right only if the decryptor keeps the
        // last cipher block of one call as the IV of the next.
        std::size_t at = 0;
        for (std::size_t piece : c.pieces) {
            cipher->Decrypt(std::span(data).subspan(at, piece));
            at += piece;
        }
        EXPECT_EQ(data, Hex(c.plainText)) << c.label;
    }
}

// The 56-byte message leaves no room in its first 64-byte block for the padding byte and the
// 8-byte length, so the digest needs a second block.
TEST(crypto_primitives, Sha256Vectors) {
    struct Case {
        const char* label;
        std::string message;
        const char* digest;
        std::size_t piece;  // bytes per Update call
    };
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const Case cases[] = {
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 3},
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 1},
        {"two blocks", twoBlocks,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", 56},
        {"two blocks, byte by byte", twoBlocks,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", 1},
    };
    for (const Case& c : cases) {
        auto hash = NewSha256();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.message.data());
        // An empty message makes no Update call, so Finish alone must give the empty digest;
        // std::min cuts the last piece short when the size is not a multiple of the piece.
        for (std::size_t at = 0; at < c.message.size(); at += c.piece) {
            hash->Update(std::span(bytes + at, std::min(c.piece, c.message.size() - at)));
        }
        const Sha256Digest digest = hash->Finish();
        EXPECT_EQ(std::vector<std::uint8_t>(digest.begin(), digest.end()), Hex(c.digest))
            << c.label;
    }
}

}  // namespace
}  // namespace kel::archive
