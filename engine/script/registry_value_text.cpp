// Registry values as script texts (see registry_value_text.h).
#include "engine/script/registry_value_text.h"

#include <cstdint>

#include "engine/vars/variables.h"

namespace kel {
namespace {

// A stored text ends at its first zero; a writer may have left the zero out.
std::string TextUpToZero(std::string_view data) {
    // When there is no zero, find returns npos and substr keeps the whole data.
    return std::string(data.substr(0, data.find('\0')));
}

// Fewer than four bytes cannot form a double word, so the read-error marker stands in for a value.
std::string DwordText(std::string_view data) {
    if (data.size() < 4) return std::string(kRegistryReadError);
    std::uint32_t value = 0;
    // The first four bytes are read little-endian and any further bytes are ignored; bytes FF FF
    // FF FF give 0xFFFFFFFF, which the signed cast turns into "-1".
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
    return std::to_string(static_cast<std::int32_t>(value));
}

// Each byte becomes two upper-case digits, high half first, so 0x3A gives "3A"; empty data gives
// an empty text.
std::string HexText(std::string_view data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(data.size() * 2);
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The strings up to the first empty one (or the end of the data, terminated or not).
std::string MultiStringText(std::string_view data) {
    std::string text;
    bool first = true;
    // For example, "a\0b\0\0" gives "a", the newline marker, then "b"; the empty item after the
    // second zero ends the loop.
    while (!data.empty()) {
        const std::size_t end = data.find('\0');
        const std::string_view item = data.substr(0, end);
        if (item.empty()) break;
        if (!first) text += kNewlineMarker;
        text += item;
        first = false;
        // A last string without a terminating zero is still kept, and the loop ends here.
        if (end == std::string_view::npos) break;
        data.remove_prefix(end + 1);
    }
    return text;
}

}  // namespace

// The lookup outcome is checked first; only a found value has its type and data read.
std::string RegistryValueText(const RegistryValue& value) {
    switch (value.lookup) {
        case RegistryLookup::kNoKey:
            return std::string(kRegistryNoKey);
        case RegistryLookup::kNoValue:
            return std::string(kRegistryNoValue);
        case RegistryLookup::kReadError:
            return std::string(kRegistryReadError);
        case RegistryLookup::kFound:
            break;
    }
    switch (value.type) {
        case kRegistryString:
        // Expandable strings keep their environment references as stored.
        case kRegistryExpandString:
            return TextUpToZero(value.data);
        case kRegistryDword:
            return DwordText(value.data);
        case kRegistryBinary:
            return HexText(value.data);
        case kRegistryMultiString:
            return MultiStringText(value.data);
        default:
            return std::string(kRegistryUnknownType);
    }
}

// The binary-value marker is included although RegistryValueText never returns it.
bool IsRegistryMarker(std::string_view text) {
    return text == kRegistryNoKey || text == kRegistryNoValue || text == kRegistryUnknownType ||
           text == kRegistryReadError || text == kRegistryBinaryValue;
}

bool RegistryRootOfCode(int code, RegistryRoot& root) {
    static constexpr RegistryRoot kRoots[] = {
        RegistryRoot::kClassesRoot, RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine,
        RegistryRoot::kUsers, RegistryRoot::kCurrentConfig};
    // A code outside 0 to 4 returns false and leaves root as it was, and the check keeps the index
    // inside kRoots.
    if (code < 0 || code > 4) return false;
    root = kRoots[code];
    return true;
}

}  // namespace kel
