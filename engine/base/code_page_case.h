// Letter case by the rules of one ANSI code page: the upper- and lower-case form of every
// single-byte character, and which bytes lead a double-byte character. The facts come from the
// operating system (the CodePage port, engine/platform/code_page.h); the conversion itself is
// portable. A double-byte character is copied as it is, so its second byte, which may look like an
// ASCII letter, never changes. Portable core.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

struct CodePageCase {
    std::array<std::uint8_t, 256> upper{};
    std::array<std::uint8_t, 256> lower{};
    std::array<bool, 256> leadByte{};

    // Only A-Z and a-z change; no double-byte characters. What a run uses when no port tells it
    // the system's rules.
    static const CodePageCase& Ascii();
};

// Each single-byte character mapped; a lead byte and the byte after it kept (a lead byte at the
// very end too). The result has the length of the text.
std::string CodePageUpper(std::string_view text, const CodePageCase& rules);
std::string CodePageLower(std::string_view text, const CodePageCase& rules);

}  // namespace kel
