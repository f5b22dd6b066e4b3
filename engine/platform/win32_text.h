// Conversions between the engine's 8-bit texts (system ANSI code page) and UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kel {

std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
// A text in the given Windows code page as UTF-16; nothing when the code page is unknown or the
// bytes are not valid in it.
std::optional<std::wstring> CodePageToWide(std::string_view text, unsigned codePage);
// At most `limit` UTF-16 units of `text`, never ending inside a surrogate pair: for the fixed
// text buffers of the shell and the controls.
std::wstring CutWide(std::wstring text, std::size_t limit);

}  // namespace kel
