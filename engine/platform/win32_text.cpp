// ANSI <-> UTF-16 through the system code page.
#include "engine/platform/win32_text.h"

#include <windows.h>

namespace kel {

// Measures in the first call and converts in the second. The explicit length means embedded nulls
// are converted and no terminator is added. A failed conversion gives size 0, and so an empty
// result.
std::wstring AnsiToWide(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

// Unlike AnsiToWide, an invalid byte fails the whole conversion instead of being replaced. Empty
// input gives an empty string, not nothing, even for an unknown code page.
std::optional<std::wstring> CodePageToWide(std::string_view text, unsigned codePage) {
    if (text.empty()) return std::wstring();
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length,
                                         nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, result.data(),
                            size) != size) {
        return std::nullopt;
    }
    return result;
}

std::string WideToAnsi(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                        nullptr, nullptr);
    return result;
}

// For example, limit 3 on the units A, B, high surrogate, low surrogate: the third unit is a high
// surrogate, so the result is just A and B.
std::wstring CutWide(std::wstring text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    // A high surrogate as the last unit would lose its pair.
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
    text.resize(end);
    return text;
}

}  // namespace kel
