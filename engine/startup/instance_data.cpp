// The instance file (see instance_data.h).
#include "engine/startup/instance_data.h"

#include <vector>

#include "engine/base/text_lines.h"

namespace kel {
namespace {

// 38 = two braces + 32 hexadecimal digits + 4 dashes.
constexpr std::size_t kGuidLength = 38;
// Indices counted from the opening brace at 0: eight digits at 1..8, then a dash at 9, and further
// dashes at 14, 19 and 24.
constexpr std::size_t kGuidDashes[] = {9, 14, 19, 24};

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A title names a registry key below the uninstall key: no key separator, no control characters.
bool IsUsableTitle(std::string_view title) {
    if (title.empty()) return false;
    for (char c : title) {
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

}  // namespace

bool IsBracedGuid(std::string_view text) {
    if (text.size() != kGuidLength || text.front() != '{' || text.back() != '}') return false;
    // Checks the 36 inner characters: each listed index must hold '-', every other index a
    // hexadecimal digit of either case.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        bool dash = false;
        for (std::size_t at : kGuidDashes) dash = dash || at == i;
        if (dash ? text[i] != '-' : !IsHexDigit(text[i])) return false;
    }
    return true;
}

std::optional<SetupIdentity> ParseInstanceData(std::string_view text) {
    const std::vector<std::string> lines = SplitTextLines(text);
    // Fewer than three lines yields nothing at all, so a half-written file never replaces part of
    // the identity.
    if (lines.size() < 3) return std::nullopt;
    // Line order is product code, revision code, title.
    SetupIdentity identity{lines[0], lines[1], lines[2]};
    if (!IsBracedGuid(identity.productCode) || !IsBracedGuid(identity.revisionCode) ||
        !IsUsableTitle(identity.title)) {
        return std::nullopt;
    }
    return identity;
}

}  // namespace kel
