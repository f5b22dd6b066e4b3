// Conversions between 8-bit texts and the UTF-16 texts of the Win32 API, for the engine (system
// ANSI code page, or the script's code page), kel.lib (ANSI) and the device tool (UTF-8). One
// pair of calls to MultiByteToWideChar and WideCharToMultiByte for all three.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kel {

// Lenient: bytes the code page cannot map become its default character.
std::wstring ToUtf16(std::string_view text, unsigned codePage);
// Strict: nothing when the code page is unknown or the bytes are not valid in it.
std::optional<std::wstring> ToUtf16Strict(std::string_view text, unsigned codePage);
enum class Unmappable { BestFit, QuestionMark };
// Characters the code page lacks become the system's best fit, or "?" where a look-alike
// character must not turn a stored name into another path (archive entry names).
std::string FromUtf16(std::wstring_view text, unsigned codePage,
                      Unmappable unmappable = Unmappable::BestFit);

std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
std::optional<std::wstring> CodePageToWide(std::string_view text, unsigned codePage);
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// At most `limit` UTF-16 units of `text`, never ending inside a surrogate pair: for the fixed
// text buffers of the shell and the controls.
std::wstring CutWide(std::wstring text, std::size_t limit);

}  // namespace kel
