// The code-page conversions of text_conversion.h.
#include "winsupport/text_conversion.h"

#include <windows.h>

#include <climits>

namespace kel {
namespace {

// Texts beyond INT_MAX bytes cannot be handed to the API in one call; they are cut there.
int ApiLength(std::size_t size) {
    return size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

// Measures first with a null buffer and zero size, so the API returns the UTF-16 unit count, then
// converts into a string of exactly that size; a zero or short result gives nothing.
std::optional<std::wstring> Convert(std::string_view text, unsigned codePage, DWORD flags) {
    // Checked before the API because a size of zero from it counts as failure below.
    if (text.empty()) return std::wstring();
    const int length = ApiLength(text.size());
    // The length is explicit, not -1, so no terminating null is counted or written into the
    // result.
    const int size = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    if (MultiByteToWideChar(codePage, flags, text.data(), length, result.data(), size) != size)
        return std::nullopt;
    return result;
}

}  // namespace

std::wstring ToUtf16(std::string_view text, unsigned codePage) {
    // Any failure, such as an unknown code page, yields an empty string, the same as for empty
    // input.
    return Convert(text, codePage, 0).value_or(std::wstring());
}

std::optional<std::wstring> ToUtf16Strict(std::string_view text, unsigned codePage) {
    // With this flag, byte sequences that are invalid in the code page make the call fail instead
    // of being replaced.
    return Convert(text, codePage, MB_ERR_INVALID_CHARS);
}

std::string FromUtf16(std::wstring_view text, unsigned codePage, Unmappable unmappable) {
    if (text.empty()) return {};
    const int length = ApiLength(text.size());
    // UTF-8 and UTF-7 take neither flags nor a default character.
    const bool replace =
        unmappable == Unmappable::QuestionMark && codePage != CP_UTF8 && codePage != CP_UTF7;
    // WC_NO_BEST_FIT_CHARS keeps look-alike mappings out, so characters the code page lacks become
    // the "?" fallback.
    const DWORD flags = replace ? WC_NO_BEST_FIT_CHARS : 0;
    const char* fallback = replace ? "?" : nullptr;
    const int size =
        WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, fallback, nullptr);
    if (size <= 0) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), length, result.data(), size, fallback,
                        nullptr);
    return result;
}

std::wstring AnsiToWide(std::string_view text) { return ToUtf16(text, CP_ACP); }
std::string WideToAnsi(std::wstring_view text) { return FromUtf16(text, CP_ACP); }
std::optional<std::wstring> CodePageToWide(std::string_view text, unsigned codePage) {
    return ToUtf16Strict(text, codePage);
}
std::wstring Utf8ToWide(std::string_view text) { return ToUtf16(text, CP_UTF8); }
std::string WideToUtf8(std::wstring_view text) { return FromUtf16(text, CP_UTF8); }

std::wstring CutWide(std::wstring text, std::size_t limit) {
    // Example: limit 3 on the units A, B, high surrogate, low surrogate steps end back to 2, so
    // the result is "AB".
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    // A high surrogate as the last unit would lose its pair.
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
    text.resize(end);
    return text;
}

}  // namespace kel
