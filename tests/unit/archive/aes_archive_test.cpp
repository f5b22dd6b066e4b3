// Encrypted archives, made by 7zz with passwords at build time: the right password gives the tree
// back through every layout and filter chain; a missing or wrong one fails with its own code and
// writes nothing; the password callback stands in for or corrects the password argument; hostile
// coder properties fail fast. Below that, the AES coder's pieces: its stream's edges, the key
// derivation against a plain one-round-per-call form, the call's password rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "archive/aes_coder.h"
#include "archive/archive_error.h"
#include "archive/archive_library.h"
#include "archive_test_support.h"

namespace kel::archive {
namespace {

using test::MemoryOutputFolder;
using test::ReadFixture;

constexpr const char* kPassword = "kel-secret";
// The password of aes_umlaut.7z, "Pässwört", in UTF-8 and in Latin-1.
constexpr const char* kUmlautUtf8 = "P\xc3\xa4ssw\xc3\xb6rt";
constexpr const char* kUmlautLatin1 = "P\xe4ssw\xf6rt";

// One library call over an archive in memory: the password argument and callback as the C
// interface would give them.
struct Call {
    Call(std::vector<std::uint8_t> archive, const char* password,
         std::optional<std::optional<std::string>> callbackAnswer = std::nullopt)
        : bytes(std::move(archive)),
          source(bytes),
          passwords(password, MakeCallback(callbackAnswer)) {
        context.passwords = CallPasswords(&passwords, Utf8Password);
    }

    PasswordSource::Callback MakeCallback(std::optional<std::optional<std::string>> answer) {
        if (!answer) return nullptr;
        return [this, answer] {
            ++callbackCalls;
            return *answer;
        };
    }

    // Opens the archive and extracts every entry; the code of the failure, if any.
    KelArchiveError ExtractAll(std::string* message = nullptr) {
        try {
            SevenZipArchive archive(source, context);
            ArchiveListing listing(archive, test::Utf8Name);
            ExtractEntries(archive, listing, output, {}, {});
        } catch (const ArchiveError& error) {
            if (message) *message = error.what();
            return error.Code();
        }
        return KEL_ERROR_NONE;
    }

    std::vector<std::uint8_t> bytes;
    MemoryByteSource source;
    PasswordSource passwords;
    DecodeContext context;
    MemoryOutputFolder output;
    int callbackCalls = 0;
};

std::size_t TreeFileCount() {
    return static_cast<std::size_t>(std::count_if(test::FixtureTree().begin(),
                                                  test::FixtureTree().end(),
                                                  [](const auto& entry) { return !entry.folder; }));
}

void ExpectTheTree(const MemoryOutputFolder& output, const std::string& label) {
    for (const auto& entry : test::FixtureTree()) {
        if (entry.folder) continue;
        std::string relative = entry.path;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const auto file = output.files.find(entry.path);
        ASSERT_NE(file, output.files.end()) << label << ": " << entry.path;
        EXPECT_EQ(file->second.data, test::ReadTreeFile(relative)) << label << ": " << entry.path;
    }
}

TEST(archive_aes, RightPasswordGivesTheTreeBack) {
    for (const char* name : {"aes_solid.7z", "aes_nonsolid.7z", "aes_header.7z", "aes_copy.7z",
                             "aes_delta_bcj_solid.7z"}) {
        Call call(ReadFixture(name), kPassword);
        ASSERT_EQ(call.ExtractAll(), KEL_ERROR_NONE) << name;
        ExpectTheTree(call.output, name);
        EXPECT_EQ(call.output.filesCreated, static_cast<int>(TreeFileCount())) << name;
    }
}

// BCJ2 with encryption: each of its four packed streams has an AES coder of its own, all with the
// one key of the call.
TEST(archive_aes, EncryptedBcj2Streams) {
    Call call(ReadFixture("aes_bcj2.7z"), kPassword);
    ASSERT_EQ(call.ExtractAll(), KEL_ERROR_NONE);
    EXPECT_TRUE(call.output.files["bash"].data == ReadFixture("exe/bash"));
    EXPECT_TRUE(call.output.files["gzip"].data == ReadFixture("exe/gzip"));
}

// Encryption under the x86 branch filter and LZMA2; and a password beyond ASCII, which the host
// reads as UTF-8 and, where that fails, as Latin-1.
TEST(archive_aes, FilterChainsAndPasswordText) {
    const auto code = ReadFixture("filters/code.bin");
    const std::pair<const char*, const char*> cases[] = {
        {"aes_bcj.7z", kPassword},
        {"aes_umlaut.7z", kUmlautUtf8},
        {"aes_umlaut.7z", kUmlautLatin1},
    };
    for (const auto& [name, password] : cases) {
        Call call(ReadFixture(name), password);
        ASSERT_EQ(call.ExtractAll(), KEL_ERROR_NONE) << name << " " << password;
        ASSERT_EQ(call.output.files.size(), 1u);
        EXPECT_TRUE(call.output.files.begin()->second.data == code) << name << " " << password;
    }
}

TEST(archive_aes, PasswordOutcomes) {
    using Answer = std::optional<std::optional<std::string>>;
    const Answer noCallback = std::nullopt;
    const Answer answersNone = std::optional<std::string>();
    struct Case {
        const char* label;
        const char* archive;
        const char* password;
        Answer callback;
        KelArchiveError expected;
        int callbackCalls;
    };
    const Case cases[] = {
        {"argument", "aes_solid.7z", kPassword, noCallback, KEL_ERROR_NONE, 0},
        {"no password", "aes_solid.7z", nullptr, noCallback, KEL_ERROR_PASSWORD_REQUIRED, 0},
        {"empty argument, callback without one", "aes_solid.7z", "", answersNone,
         KEL_ERROR_PASSWORD_REQUIRED, 1},
        {"callback gives an empty text", "aes_solid.7z", nullptr, Answer(""),
         KEL_ERROR_PASSWORD_REQUIRED, 1},
        {"wrong argument", "aes_solid.7z", "wrong", noCallback, KEL_ERROR_WRONG_PASSWORD, 0},
        {"wrong argument, stored data", "aes_copy.7z", "wrong", noCallback,
         KEL_ERROR_WRONG_PASSWORD, 0},
        {"callback only", "aes_solid.7z", nullptr, Answer(kPassword), KEL_ERROR_NONE, 1},
        // The argument fits the first file: the callback is never asked.
        {"argument and callback", "aes_solid.7z", kPassword, Answer("other"), KEL_ERROR_NONE, 0},
        {"callback corrects the argument", "aes_solid.7z", "wrong", Answer(kPassword),
         KEL_ERROR_NONE, 1},
        {"callback repeats the wrong argument", "aes_solid.7z", "wrong", Answer("wrong"),
         KEL_ERROR_WRONG_PASSWORD, 1},
        {"callback has nothing better", "aes_solid.7z", "wrong", answersNone,
         KEL_ERROR_WRONG_PASSWORD, 1},
        // Six encrypted folders, one question.
        {"callback once per call", "aes_nonsolid.7z", nullptr, Answer(kPassword), KEL_ERROR_NONE,
         1},
        {"callback corrects, many folders", "aes_nonsolid.7z", "wrong", Answer(kPassword),
         KEL_ERROR_NONE, 1},
        {"encrypted names", "aes_header.7z", kPassword, noCallback, KEL_ERROR_NONE, 0},
        {"encrypted names, no password", "aes_header.7z", nullptr, noCallback,
         KEL_ERROR_CANNOT_OPEN, 0},
        {"encrypted names, wrong password", "aes_header.7z", "wrong", noCallback,
         KEL_ERROR_CANNOT_OPEN, 0},
        {"encrypted names, callback corrects", "aes_header.7z", "wrong", Answer(kPassword),
         KEL_ERROR_NONE, 1},
        {"nothing encrypted: nobody is asked", "lzma2_solid.7z", nullptr, Answer(kPassword),
         KEL_ERROR_NONE, 0},
    };
    for (const Case& c : cases) {
        Call call(ReadFixture(c.archive), c.password, c.callback);
        std::string message;
        EXPECT_EQ(call.ExtractAll(&message), c.expected) << c.label << ": " << message;
        EXPECT_EQ(call.callbackCalls, c.callbackCalls) << c.label;
        if (c.expected == KEL_ERROR_NONE) {
            ExpectTheTree(call.output, c.label);
            // No file was begun with a password that turned out wrong.
            EXPECT_EQ(call.output.filesCreated, static_cast<int>(TreeFileCount())) << c.label;
        } else {
            EXPECT_TRUE(call.output.files.empty()) << c.label << ": nothing is left behind";
        }
    }
}

TEST(archive_aes, ClearNamesListWithoutAPassword) {
    Call call(ReadFixture("aes_solid.7z"), nullptr, std::optional<std::string>(kPassword));
    SevenZipArchive archive(call.source, call.context);
    EXPECT_EQ(archive.Entries().size(), test::FixtureTree().size());
    EXPECT_EQ(call.callbackCalls, 0) << "listing clear names needs no password";
}

// With a stored file the cipher text is the data: a changed byte decrypts to a wrong block that
// only the CRC can catch, which must not pass as good data.
TEST(archive_aes, DamagedCipherTextNeverExtractsSilently) {
    const auto original = ReadFixture("aes_copy.7z");
    for (std::size_t offset : {32u, 40u, 1000u, 5000u}) {
        auto damaged = original;
        damaged[offset] ^= 0x20;
        Call call(damaged, kPassword);
        EXPECT_EQ(call.ExtractAll(), KEL_ERROR_WRONG_PASSWORD) << "offset " << offset;
    }
}

// The coder's properties in aes_copy.7z (plain header): id 06F10701, 18 bytes of properties:
// 0x53 (IV flag, cycles power 19), 0x0F (15 more IV bytes), the 16-byte IV.
TEST(archive_aes, HostileOrDamagedProperties) {
    const std::vector<std::uint8_t> stored = {0x06, 0xF1, 0x07, 0x01, 0x12, 0x53, 0x0F};
    struct Case {
        const char* label;
        std::uint8_t first;   // replaces 0x53
        std::uint8_t second;  // replaces 0x0F
        std::uint32_t maxCyclesPower;
        KelArchiveError expected;
    };
    const Case cases[] = {
        {"as stored", 0x53, 0x0F, 24, KEL_ERROR_NONE},
        {"2^31 rounds", 0x5F, 0x0F, 24, KEL_ERROR_UNSUPPORTED_METHOD},
        {"2^25 rounds", 0x59, 0x0F, 24, KEL_ERROR_UNSUPPORTED_METHOD},
        {"limit below the archive's 2^19", 0x53, 0x0F, 18, KEL_ERROR_UNSUPPORTED_METHOD},
        {"limit at the archive's 2^19", 0x53, 0x0F, 19, KEL_ERROR_NONE},
        // Power 63 is the form without hashing: accepted, but another key.
        {"key without hashing", 0x7F, 0x0F, 24, KEL_ERROR_WRONG_PASSWORD},
        {"sizes do not add up", 0x53, 0x0E, 24, KEL_ERROR_CORRUPT_DATA},
        {"salt announced, not there", 0xD3, 0x0F, 24, KEL_ERROR_CORRUPT_DATA},
    };
    for (const Case& c : cases) {
        auto patched = stored;
        patched[5] = c.first;
        patched[6] = c.second;
        Call call(test::ReplaceHeaderBytes(ReadFixture("aes_copy.7z"), stored, patched), kPassword);
        call.context.maxKeyCyclesPower = c.maxCyclesPower;
        std::string message;
        EXPECT_EQ(call.ExtractAll(&message), c.expected) << c.label << ": " << message;
    }
}

class ChunkedStream : public InStream {
  public:
    ChunkedStream(std::vector<std::uint8_t> bytes, std::size_t chunk)
        : bytes_(std::move(bytes)), chunk_(chunk) {}
    std::size_t Read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min({buffer.size(), chunk_, bytes_.size() - at_});
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer.begin());
        at_ += n;
        return n;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t chunk_;
    std::size_t at_ = 0;
};

// The coder alone over input of a chosen length, delivered in chosen pieces. Cycles power 0:
// one round, so the key costs nothing.
TEST(archive_aes, CoderStreamLengths) {
    struct Case {
        const char* label;
        std::size_t inputSize;
        std::size_t chunk;
        std::uint64_t outSize;
        KelArchiveError expected;
    };
    const Case cases[] = {
        {"whole blocks, padding dropped", 32, 64, 20, KEL_ERROR_NONE},
        {"pieces that split blocks", 48, 7, 40, KEL_ERROR_NONE},
        {"more input than needed", 4096, 4096, 20, KEL_ERROR_NONE},
        {"nothing at all", 0, 16, 0, KEL_ERROR_NONE},
        {"a byte after the last block", 33, 64, 20, KEL_ERROR_CORRUPT_DATA},
        {"ends inside a block", 31, 64, 20, KEL_ERROR_CORRUPT_DATA},
        {"ends inside a block, in pieces", 47, 5, 40, KEL_ERROR_CORRUPT_DATA},
        {"ends before the output", 32, 64, 40, KEL_ERROR_CORRUPT_DATA},
    };
    for (const Case& c : cases) {
        PasswordSource supply("p", nullptr);
        DecodeContext context;
        context.passwords = CallPasswords(&supply, Utf8Password);
        const std::vector<std::uint8_t> properties = {0x00};
        CoderInputs inputs;
        inputs.properties = properties;
        inputs.inputs.push_back(
            std::make_unique<ChunkedStream>(std::vector<std::uint8_t>(c.inputSize, 0x5A), c.chunk));
        inputs.outSize = c.outSize;
        inputs.context = &context;
        MemoryBudget memory(context.memoryLimit);
        inputs.memory = &memory;
        KelArchiveError code = KEL_ERROR_NONE;
        std::size_t produced = 0;
        try {
            auto stream = CreateAesDecoder(std::move(inputs));
            std::vector<std::uint8_t> out(100);
            while (const std::size_t n = stream->Read(std::span(out).first(13))) produced += n;
        } catch (const ArchiveError& error) {
            code = error.Code();
            EXPECT_FALSE(MayMeanWrongPassword(error)) << c.label << ": damage before decryption";
        }
        EXPECT_EQ(code, c.expected) << c.label;
        if (code == KEL_ERROR_NONE) {
            EXPECT_EQ(produced, c.outSize) << c.label;
        }
    }
}

// The key derivation hashes its rounds in batches; it must equal hashing them one by one, across
// batch ends and with a last batch cut short.
TEST(archive_aes, KeyDerivationEqualsRoundByRound) {
    struct Case {
        std::uint32_t cyclesPower;
        std::vector<std::uint8_t> salt;
        std::u16string password;
    };
    const Case cases[] = {
        {0, {}, u"a"},
        {13, {}, u"abc"},  // 14-byte rounds: batches do not divide 2^13 rounds evenly
        {12, std::vector<std::uint8_t>(16, 0xA5), u"p\u00e4ss"},
        {10, {1, 2, 3}, std::u16string(300, u'x')},  // one round larger than usual batches
    };
    for (const Case& c : cases) {
        auto hash = NewSha256();
        for (std::uint64_t round = 0; round < (std::uint64_t{1} << c.cyclesPower); ++round) {
            std::vector<std::uint8_t> bytes = c.salt;
            for (char16_t ch : c.password) {
                bytes.push_back(static_cast<std::uint8_t>(ch & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(ch >> 8));
            }
            for (int b = 0; b < 8; ++b)
                bytes.push_back(static_cast<std::uint8_t>(round >> (8 * b)));
            hash->Update(bytes);
        }
        EXPECT_EQ(DeriveAesKey(c.cyclesPower, c.salt, c.password), hash->Finish())
            << "cycles power " << c.cyclesPower;
    }

    // Without hashing: salt and password bytes, zero-padded or cut to 32 bytes.
    const std::vector<std::uint8_t> salt = {9, 8};
    Aes256Key expected{};
    const std::uint8_t shortKey[] = {9, 8, 'a', 0, 'b', 0};
    std::copy(std::begin(shortKey), std::end(shortKey), expected.begin());
    EXPECT_EQ(DeriveAesKey(kPlainKeyCyclesPower, salt, u"ab"), expected);
    Aes256Key cut{9, 8};
    for (std::size_t i = 2; i < cut.size(); i += 2) cut[i] = 'z';
    EXPECT_EQ(DeriveAesKey(kPlainKeyCyclesPower, salt, std::u16string(40, u'z')), cut);
}

TEST(archive_aes, CallPasswordsDeriveOnceAndMoveOn) {
    int asked = 0;
    PasswordSource source("first", [&]() -> std::optional<std::string> {
        ++asked;
        return "second";
    });
    CallPasswords passwords(&source, Utf8Password);
    int derivations = 0;
    const auto derive = [&](const std::u16string& password) {
        ++derivations;
        Aes256Key key{};
        key[0] = static_cast<std::uint8_t>(password[0]);
        return key;
    };
    const std::vector<std::uint8_t> salt = {1};
    EXPECT_EQ(passwords.KeyFor(19, {}, derive)[0], 'f');
    EXPECT_EQ(passwords.KeyFor(19, {}, derive)[0], 'f');
    EXPECT_EQ(derivations, 1) << "a key is derived once per call";
    passwords.KeyFor(19, salt, derive);
    EXPECT_EQ(derivations, 2) << "another salt is another key";
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(passwords.MayChange());

    ASSERT_TRUE(passwords.Reject());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(passwords.Current(), u"second");
    EXPECT_EQ(passwords.KeyFor(19, {}, derive)[0], 's') << "keys of a rejected password go";
    EXPECT_FALSE(passwords.MayChange());
    EXPECT_FALSE(passwords.Reject()) << "the callback is asked once per call";

    CallPasswords none;
    EXPECT_FALSE(none.Reject());
    try {
        none.Current();
        FAIL() << "a call without passwords has no current one";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.Code(), KEL_ERROR_PASSWORD_REQUIRED);
    }
}

TEST(archive_aes, HostPasswordText) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"kel-secret", u"kel-secret"},
        {"P\xc3\xa4ss", u"P\u00e4ss"},            // UTF-8
        {"P\xe4ss", u"P\u00e4ss"},                // not UTF-8: Latin-1
        {"\xf0\x9f\x94\x91", u"\U0001F511"},      // beyond the BMP: a surrogate pair
        {"\xc0\xaf", u"\u00c0\u00af"},            // an overlong form is not UTF-8
        {"\xed\xa0\x80", u"\u00ed\u00a0\u0080"},  // nor is an encoded surrogate
        {"a\xe2\x82", u"a\u00e2\u0082"},          // a sequence cut short
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Utf8Password(text), expected) << text;
}

}  // namespace
}  // namespace kel::archive
