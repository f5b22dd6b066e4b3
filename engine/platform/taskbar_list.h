// Taskbar list port: the progress state, progress value and overlay icon of a window's taskbar
// button. The Win32 adapter (win32_taskbar_list.cpp) creates the shell's taskbar list object on
// first need, on Windows 7 and later only; where it cannot, Available() is false and every call
// does nothing. Failures of the shell calls are ignored: the taskbar only mirrors what the
// dialogs show. Tests record the calls.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/message_boxes.h"

namespace kel {

enum class TaskbarState { kNoProgress, kIndeterminate, kNormal, kError, kPaused };

class TaskbarList {
  public:
    virtual ~TaskbarList() = default;

    // Creates the taskbar list on first call; false when the system has none.
    virtual bool Available() = 0;
    virtual void SetState(WindowHandle window, TaskbarState state) = 0;
    virtual void SetValue(WindowHandle window, std::uint64_t completed, std::uint64_t total) = 0;
    // `on`: the engine's overlay icon with `description`; off: no overlay.
    virtual void SetOverlay(WindowHandle window, bool on, const std::string& description) = 0;
};

// For systems and runs without a taskbar: never available.
class NoTaskbarList final : public TaskbarList {
  public:
    bool Available() override { return false; }
    void SetState(WindowHandle, TaskbarState) override {}
    void SetValue(WindowHandle, std::uint64_t, std::uint64_t) override {}
    void SetOverlay(WindowHandle, bool, const std::string&) override {}
};

}  // namespace kel
