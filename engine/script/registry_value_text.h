// How "Read Registry" and "Check Registry" show a registry value as text: strings as stored
// (environment references not expanded), double words as signed decimal numbers, binary data as
// upper-case hexadecimal digits, multi-strings joined by "$NEWLINE$" up to their first empty
// string, and the markers for a missing key or value, a type the engine does not show and a
// failed read. Portable core over the registry port's value shape.
#pragma once

#include <string>
#include <string_view>

#include "engine/platform/registry_reader.h"

namespace kel {

inline constexpr std::string_view kRegistryNoKey = "NO$KEY";
inline constexpr std::string_view kRegistryNoValue = "NO$VALUE";
inline constexpr std::string_view kRegistryUnknownType = "UNKNOWN$TYPE";
inline constexpr std::string_view kRegistryReadError = "READ$ERROR";
inline constexpr std::string_view kRegistryBinaryValue = "BINARY$VALUE";

// The value's text, or its marker.
std::string RegistryValueText(const RegistryValue& value);
// True for the markers that "Read Registry" stores as an empty text.
bool IsRegistryMarker(std::string_view text);

// The registry root of a script's root code (0 classes root, 1 current user, 2 local machine,
// 3 users, 4 current configuration); false for any other code.
bool RegistryRootOfCode(int code, RegistryRoot& root);

}  // namespace kel
