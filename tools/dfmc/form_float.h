// Float and currency values of the dialog stream as text, exactly: a stored float is written as
// the shortest decimal that reads back to the same bytes, and only when one does; other floats
// (NaN, infinities, 10-byte values a double cannot hold) keep their bytes in hex. Currency is
// the stored integer / 10000 with four decimals. Host tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dialogs/form_stream.h"

namespace kel::tools {

// "extended", "single", "double" or "date".
const char* FloatKindName(ValueKind kind);
std::optional<ValueKind> FloatKindFromName(std::string_view name);

// The decimal text (always with a "." or an exponent) of a float value, when it reads back to
// the same bytes.
std::optional<std::string> FloatText(const FormValue& value);
// The stored bytes of a decimal text for a float kind; none when the text is no number.
std::optional<std::string> FloatBytes(std::string_view text, ValueKind kind);

std::string CurrencyText(std::int64_t scaled);
// At most four decimals; none when the text is no number or out of range.
std::optional<std::int64_t> ParseCurrency(std::string_view text);

}  // namespace kel::tools
