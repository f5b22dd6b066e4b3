// Win32 adapter of the code-page port: each byte value as the system maps it alone.
#include "engine/platform/win32_code_page.h"

#include <windows.h>

#include "winsupport/text_conversion.h"

namespace kel {

Win32CodePage::Win32CodePage() {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<BYTE>(b);
        rules_.leadByte[b] = IsDBCSLeadByte(byte) != 0;
        char upper = static_cast<char>(byte);
        char lower = static_cast<char>(byte);
        // A lead byte alone is no character: it keeps its value.
        if (!rules_.leadByte[b]) {
            CharUpperBuffA(&upper, 1);
            CharLowerBuffA(&lower, 1);
        }
        rules_.upper[b] = static_cast<std::uint8_t>(upper);
        rules_.lower[b] = static_cast<std::uint8_t>(lower);
    }
}

void Win32FileApisMode::UseAnsiCodePage() { SetFileApisToANSI(); }

std::string Win32AnsiUtf16::ToUtf16Le(std::string_view text) const {
    const std::wstring wide = AnsiToWide(text);
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

}  // namespace kel
