// What one showing of a wizard dialog gives back, and the interpreter's dialog state of a script
// run: shared by the dialog API and the "Display Dialog" statement. Portable core.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/message_boxes.h"

namespace kel {

inline constexpr std::int32_t kResultWaiting = -1;  // a modal showing still waits
inline constexpr std::int32_t kResultModeless = 0;  // a modeless showing: no result
inline constexpr std::int32_t kResultCancel = 2;
inline constexpr std::int32_t kResultNext = 6;
inline constexpr std::int32_t kResultBack = 7;
inline constexpr std::int32_t kResultCustom = 8;  // the clicked control's name goes with it

struct ShowResult {
    std::int32_t code = kResultNext;
    WindowHandle window = 0;  // the dialog's window for a modeless showing
    std::string custom;       // the clicked control's name for kResultCustom
};

// Kept per script run by the interpreter, used only by the dialog statements.
struct DialogRunState {
    std::string lastDisplayedKey;
    std::string pendingReleaseKey;
};

}  // namespace kel
