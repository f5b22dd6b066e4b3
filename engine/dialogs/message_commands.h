// The statements that speak to the user outside the wizard pages: "MessageBox" (a standard box
// owned by the current window; the pressed button's word goes into the result variable),
// "MessageBalloon" (a balloon at the engine's tray icon) and "System Tray" (the icon shown and
// hidden, the setup minimised into the tray and brought back). All three do nothing visible in a
// silent run. The host adds them to its command table with the engine's tray. Portable core over
// the message box port and EngineTray.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "engine/dialogs/engine_tray.h"
#include "engine/script/command_table.h"

namespace kel {

inline constexpr const char* kMessageBoxCommand = "MessageBox";
inline constexpr const char* kMessageBalloonCommand = "MessageBalloon";
inline constexpr const char* kSystemTrayCommand = "System Tray";

// Message box styles and results as Win32 numbers them.
inline constexpr unsigned kBoxOkCancel = 0x1;
inline constexpr unsigned kBoxAbortRetryIgnore = 0x2;
inline constexpr unsigned kBoxYesNoCancel = 0x3;
inline constexpr unsigned kBoxYesNo = 0x4;
inline constexpr unsigned kBoxRetryCancel = 0x5;

// The style of a "MessageBox": icon 0 information, 1 question, 2 warning, 3 error (others: no
// icon); buttons 0 Abort/Retry/Ignore, 1 OK, 2 OK/Cancel, 3 Retry/Cancel, 4 Yes/No,
// 5 Yes/No/Cancel (others, and unreadable numbers: OK).
unsigned MessageBoxStyle(std::string_view icon, std::string_view buttons);
// "OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO" for the Win32 result; a box that could
// not be shown at all (0) counts as cancelled.
std::string_view MessageBoxResultText(int result);

// A balloon's display time in seconds: 10 to 30; unreadable texts give 10.
std::uint32_t BalloonSeconds(std::string_view text);
BalloonIcon BalloonIconOf(std::string_view text);

void RegisterMessageCommands(CommandTable& table, EngineTray& tray);
// The commands that function registers, for the listing of what this build handles.
std::vector<std::string> MessageCommandNames();

}  // namespace kel
