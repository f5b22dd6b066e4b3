// Code-page letter case (see code_page_case.h).
#include "engine/base/code_page_case.h"

namespace kel {
namespace {

// Every byte maps to itself except the 26 letters of each case, which move by 32 ('a', 97, becomes
// 'A', 65, and back). leadByte keeps its all-false initial value, so no byte starts a double-byte
// character.
CodePageCase MakeAscii() {
    CodePageCase rules;
    for (int b = 0; b < 256; ++b) {
        const bool lowerLetter = b >= 'a' && b <= 'z';
        const bool upperLetter = b >= 'A' && b <= 'Z';
        rules.upper[b] = static_cast<std::uint8_t>(lowerLetter ? b - 32 : b);
        rules.lower[b] = static_cast<std::uint8_t>(upperLetter ? b + 32 : b);
    }
    return rules;
}

// The text is copied and then rewritten in place one byte at a time, so the result always has the
// length of the input.
std::string Map(std::string_view text, const std::array<std::uint8_t, 256>& table,
                const std::array<bool, 256>& leadByte) {
    std::string result(text);
    const std::size_t size = result.size();
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<std::uint8_t>(result[i]);
        // A lead byte is not mapped either. When it is the last byte, ++i reaches size and the
        // loop ends without reading past the text.
        if (leadByte[byte]) {
            ++i;  // the trail byte stays as it is
            continue;
        }
        result[i] = static_cast<char>(table[byte]);
    }
    return result;
}

}  // namespace

// The table is built once, on the first call, as a function-local static; every later call returns
// that same object.
const CodePageCase& CodePageCase::Ascii() {
    static const CodePageCase rules = MakeAscii();
    return rules;
}

std::string CodePageUpper(std::string_view text, const CodePageCase& rules) {
    return Map(text, rules.upper, rules.leadByte);
}

std::string CodePageLower(std::string_view text, const CodePageCase& rules) {
    return Map(text, rules.lower, rules.leadByte);
}

}  // namespace kel
