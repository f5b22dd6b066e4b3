// Float and currency texts (see form_float.h).
#include "tools/dfmc/form_float.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace kel::tools {
namespace {

// Joins `size` bytes starting at `at`, lowest byte first; `size` must be at most 8. Example: the
// bytes 0x34 0x12 give 0x1234.
std::uint64_t LittleEndian(const std::string& bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    }
    return value;
}

// The inverse of LittleEndian: it emits the lowest `size` bytes and drops any higher bits of
// `value`.
std::string ToBytes(std::uint64_t value, std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
    return bytes;
}

// A 10-byte float as a double, when the double holds it exactly.
std::optional<double> ExtendedToDouble(const std::string& bytes) {
    // A 10-byte float has an explicit 64-bit mantissa followed by a 16-bit word holding the sign
    // and a 15-bit exponent biased by 16383.
    const std::uint64_t mantissa = LittleEndian(bytes, 0, 8);
    const auto signExponent = static_cast<std::uint16_t>(LittleEndian(bytes, 8, 2));
    const bool negative = (signExponent & 0x8000) != 0;
    const int exponent = signExponent & 0x7FFF;
    std::uint64_t bits = negative ? std::uint64_t{1} << 63 : 0;
    // Zero keeps its sign, so negative zero gives -0.0.
    if (exponent == 0 && mantissa == 0) {
        double zero;
        std::memcpy(&zero, &bits, sizeof zero);
        return zero;
    }
    // Refused: infinity or NaN (exponent all ones), an unnormalised mantissa (top bit clear), and
    // any value using the low 11 bits. A double holds only 53 significant bits, and 64 - 53 = 11.
    if (exponent == 0x7FFF || !(mantissa >> 63) || (mantissa & 0x7FF) != 0) return std::nullopt;
    const int unbiased = exponent - 16383;
    // The range of normal doubles. A smaller exponent would need a denormal double, so it stays
    // refused.
    if (unbiased < -1022 || unbiased > 1023) return std::nullopt;
    // Example: 1.0 has exponent 0x3FFF and mantissa 1<<63. This gives unbiased 0, a double
    // exponent of 1023 and fraction 0, which is 0x3FF0000000000000.
    bits |= std::uint64_t(unbiased + 1023) << 52;
    bits |= (mantissa << 1) >> 12;  // drop the explicit integer bit, keep 52 fraction bits
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The inverse of ExtendedToDouble. The 52 fraction bits move up by 11 to sit just below the
// explicit integer bit, and the exponent is rebiased from 1023 to 16383.
std::string DoubleToExtended(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    std::uint16_t signExponent = negative ? 0x8000 : 0;
    std::uint64_t mantissa = 0;
    // Zero of either sign leaves an all-zero mantissa and exponent, keeping only the sign bit.
    if (exponent != 0 || fraction != 0) {
        // Only normal doubles come here: the parser refuses the others for kExtended.
        signExponent = static_cast<std::uint16_t>(signExponent | (exponent - 1023 + 16383));
        mantissa = (std::uint64_t{1} << 63) | (fraction << 11);
    }
    return ToBytes(mantissa, 8) + ToBytes(signExponent, 2);
}

// to_chars without a format gives the shortest text that reads back to the same value. ".0" is
// appended to plain integers, so 3 becomes "3.0", while "1e+20" is left as it is.
template <typename Float>
std::string Shortest(Float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Accepts only when the whole text is consumed. Trailing characters and out-of-range values give
// nothing.
template <typename Float>
std::optional<Float> ParseNumber(std::string_view text) {
    Float value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Every kind other than single, double and date is named "extended", including kExtended itself.
const char* FloatKindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::kSingle:
            return "single";
        case ValueKind::kDouble:
            return "double";
        case ValueKind::kDate:
            return "date";
        default:
            return "extended";
    }
}

// The inverse of FloatKindName over the four float kinds. Any other name gives nothing.
std::optional<ValueKind> FloatKindFromName(std::string_view name) {
    for (const ValueKind kind :
         {ValueKind::kExtended, ValueKind::kSingle, ValueKind::kDouble, ValueKind::kDate}) {
        if (name == FloatKindName(kind)) return kind;
    }
    return std::nullopt;
}

// Assumes `value.bytes` holds 4 bytes for kSingle, 10 for kExtended and 8 for the other kinds.
// Nothing is returned when the value cannot be written as exact text.
std::optional<std::string> FloatText(const FormValue& value) {
    std::string text;
    if (value.kind == ValueKind::kSingle) {
        float f;
        std::memcpy(&f, value.bytes.data(), sizeof f);
        // x != x holds only for NaN, and inf - inf is NaN, which is not equal to 0.
        if (f != f || f - f != 0) return std::nullopt;  // NaN or infinite
        text = Shortest(f);
    } else if (value.kind == ValueKind::kExtended) {
        const auto d = ExtendedToDouble(value.bytes);
        if (!d) return std::nullopt;
        text = Shortest(*d);
    } else {
        double d;
        std::memcpy(&d, value.bytes.data(), sizeof d);
        if (d != d || d - d != 0) return std::nullopt;
        text = Shortest(d);
    }
    // Denormals and the like must come back to the very same bytes, or they stay in hex.
    if (FloatBytes(text, value.kind) != value.bytes) return std::nullopt;
    return text;
}

// A single is parsed straight as a float, so it is rounded only once. Other kinds are parsed as a
// double, and double and date keep their 8 raw bytes.
std::optional<std::string> FloatBytes(std::string_view text, ValueKind kind) {
    if (kind == ValueKind::kSingle) {
        const auto f = ParseNumber<float>(text);
        if (!f) return std::nullopt;
        std::uint32_t bits;
        std::memcpy(&bits, &*f, sizeof bits);
        return ToBytes(bits, 4);
    }
    const auto d = ParseNumber<double>(text);
    if (!d) return std::nullopt;
    if (kind == ValueKind::kExtended) {
        std::uint64_t bits;
        std::memcpy(&bits, &*d, sizeof bits);
        // Shifting out the sign lets negative zero through. DoubleToExtended handles only normal
        // doubles and zero, so denormals must stop here.
        if (((bits >> 52) & 0x7FF) == 0 && (bits << 1) != 0) return std::nullopt;  // denormal
        return DoubleToExtended(*d);
    }
    std::uint64_t bits;
    std::memcpy(&bits, &*d, sizeof bits);
    return ToBytes(bits, 8);
}

// The value is scaled by 10000. Example: -12345 gives magnitude 12345, which is "-1.2345", and 5
// gives "0.0005". Negating in unsigned arithmetic also covers the smallest int64.
std::string CurrencyText(std::int64_t scaled) {
    const bool negative = scaled < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string fraction = std::to_string(magnitude % 10000);
    fraction.insert(0, 4 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

// The text is an optional '-', whole digits, and up to four decimals padded to four. Example:
// "1.5" becomes the digits "15000", that is 15000. ".5" is refused because the whole part is
// empty, while "1." is accepted.
std::optional<std::int64_t> ParseCurrency(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const auto dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string digits(whole);
    std::string_view decimals = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || decimals.size() > 4) return std::nullopt;
    digits += decimals;
    digits.append(4 - decimals.size(), '0');
    std::uint64_t magnitude = 0;
    // The unsigned parse refuses any second sign or other non-digit, and a digit string too large
    // for 64 bits fails as out of range.
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        return std::nullopt;
    // A negative value may reach one more than the int64 maximum, so "-922337203685477.5808" gives
    // the smallest int64.
    const std::uint64_t limit =
        std::uint64_t{std::numeric_limits<std::int64_t>::max()} + (negative ? 1 : 0);
    if (magnitude > limit) return std::nullopt;
    return negative ? static_cast<std::int64_t>(0 - magnitude)
                    : static_cast<std::int64_t>(magnitude);
}

}  // namespace kel::tools
