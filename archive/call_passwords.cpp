// A call's passwords and keys (see call_passwords.h).
#include "archive/call_passwords.h"

#include "archive/archive_error.h"

namespace kel::archive {
namespace {

// The length of the UTF-8 sequence at `at` and its code point, or 0 when it is not valid
// (overlong forms, surrogates and values beyond U+10FFFF are not).
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& codePoint) {
    // Reads a byte as unsigned, so the range tests below behave the same whether `char` is signed
    // or not.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as invalid, so the caller keeps its lead
    // byte as a single Latin-1 character.
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Worked cases: C0 80 decodes to 0, below the smallest value 0x80 a two-byte form may carry,
    // so it is rejected as overlong. ED A0 80 decodes to 0xD800, a surrogate, so it is rejected
    // too.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    codePoint = value;
    return length;
}

}  // namespace

std::u16string Utf8Password(std::string_view password) {
    std::u16string text;
    for (std::size_t at = 0; at < password.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(password, at, c);
        // An invalid byte becomes the UTF-16 unit of the same value, and only one byte is
        // consumed, so the next byte gets its own chance to start a valid sequence. A lone E9
        // becomes U+00E9.
        if (length == 0) {
            text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(password[at])));
            ++at;
            continue;
        }
        // Code points above the BMP become a surrogate pair. For U+1F600, 0xF600 >> 10 = 0x3D
        // gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
        if (c >= 0x10000) {
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(c));
        }
        at += length;
    }
    return text;
}

std::optional<std::u16string> CallPasswords::Take() {
    if (supply_ == nullptr) return std::nullopt;
    std::optional<std::string> next = supply_->Next();
    // An empty text is treated the same as no password, so Current throws
    // KEL_ERROR_PASSWORD_REQUIRED rather than deriving a key from it.
    if (!next || next->empty()) return std::nullopt;
    return encoder_(*next);
}

const std::u16string& CallPasswords::Current() {
    // The supply is asked only once here. If that first take found nothing, every later call
    // throws without asking again.
    if (!started_) {
        started_ = true;
        current_ = Take();
    }
    if (!current_) {
        throw ArchiveError(KEL_ERROR_PASSWORD_REQUIRED,
                           "the data is encrypted and no password was given");
    }
    return *current_;
}

bool CallPasswords::MayChange() {
    // Forces the first password to be taken, or throws when there is none, before it checks
    // whether another could follow.
    Current();
    return !confirmed_ && supply_ != nullptr && supply_->HasMore();
}

bool CallPasswords::Reject() {
    if (confirmed_) return false;
    std::optional<std::u16string> next = Take();
    // A repeated text leaves the current password and its cached keys in place.
    if (!next || next == current_) return false;
    current_ = std::move(next);
    // Keys derived from the rejected password must not be reused, so KeyFor derives them again for
    // the new one.
    keys_.clear();
    return true;
}

const Aes256Key& CallPasswords::KeyFor(
    std::uint32_t cyclesPower, std::span<const std::uint8_t> salt,
    const std::function<Aes256Key(const std::u16string&)>& derive) {
    auto parameters =
        std::make_pair(cyclesPower, std::vector<std::uint8_t>(salt.begin(), salt.end()));
    auto found = keys_.find(parameters);
    if (found == keys_.end()) {
        // `derive` runs only on a cache miss. If Current throws, nothing is inserted.
        found = keys_.emplace(std::move(parameters), derive(Current())).first;
    }
    return found->second;
}

}  // namespace kel::archive
