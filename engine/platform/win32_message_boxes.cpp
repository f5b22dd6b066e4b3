// Win32 adapter of the message box port: MessageBoxW with the engine's ANSI texts converted and
// the text cut to kMessageBoxTextLimit characters.
#include "engine/platform/win32_message_boxes.h"

#include <windows.h>

#include "winsupport/text_conversion.h"

namespace kel {

int Win32MessageBoxes::Show(const std::string& text, const std::string& caption, unsigned style,
                            WindowHandle owner) {
    const std::wstring wideText = CutWide(AnsiToWide(text), kMessageBoxTextLimit);
    const std::wstring wideCaption = AnsiToWide(caption);
    return MessageBoxW(reinterpret_cast<HWND>(owner), wideText.c_str(), wideCaption.c_str(), style);
}

}  // namespace kel
