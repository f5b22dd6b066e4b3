// The taskbar attention state and overlay (see taskbar_attention.h).
#include "engine/dialogs/taskbar_attention.h"

#include "engine/dialogs/progress_refresh.h"
#include "engine/vars/predefined_variables.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

constexpr std::string_view kProgressModeVariable = "PROGRESSMODE";
constexpr std::string_view kTaskbarStateReason = "Taskbar State";

}  // namespace

// Any other value, including an empty one, maps to the normal state.
TaskbarState TaskbarStateOfMode(const std::string& mode) {
    if (mode == kProgressModeMarquee) return TaskbarState::kIndeterminate;
    if (mode == kProgressModeError) return TaskbarState::kError;
    if (mode == kProgressModePause) return TaskbarState::kPaused;
    return TaskbarState::kNormal;
}

void TaskbarAttention::SetTaskbarAttention(bool on, bool error) {
    if (!Usable()) return;
    if (on) {
        // Each "on" pushes the mode it replaces, so nested boxes unwind in reverse order.
        savedModes_.push_back(GetVariable(kProgressModeVariable));
        SetVariable(kProgressModeVariable, error ? kProgressModeError : kProgressModePause,
                    kTaskbarStateReason);
    } else {
        // An "off" with nothing saved changes neither the variable nor the taskbar button.
        if (savedModes_.empty()) return;
        SetVariable(kProgressModeVariable, savedModes_.back(), kTaskbarStateReason);
        savedModes_.pop_back();
    }
    // The state is read back from the variable after the change, so an "off" shows exactly the
    // mode it restored.
    taskbar_.SetState(currentWindow_(), TaskbarStateOfMode(GetVariable(kProgressModeVariable)));
}

void TaskbarAttention::SetTaskbarOverlay(bool on) {
    if (!Usable()) return;
    // Switching off passes an empty description along with removing the overlay.
    taskbar_.SetOverlay(currentWindow_(), on, on ? GetVariable(predefined::kTitle) : "");
}

}  // namespace kel
