// The taskbar button's attention state while the engine waits for the user (message boxes,
// folder browsers, cancel confirmations, retry dialogs), and the overlay icon shown while the
// setup sits in the notification area. Attention switches PROGRESSMODE to "ERROR" (an error box
// with OK alone) or "PAUSE" (any other box) and shows it on the button; switching it off puts
// back exactly the mode from before. Boxes nest (a retry dialog over a progress page, a message
// box over that), so the modes from before are kept on a stack: each "off" undoes its own "on",
// and an "off" without an "on" changes nothing. Only on Windows 7 and later with a taskbar list;
// failures are ignored. Portable core over the taskbar list port; main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/message_boxes.h"
#include "engine/platform/taskbar_list.h"

namespace kel {

class TaskbarAttention {
  public:
    TaskbarAttention(TaskbarList& taskbar, std::function<WindowHandle()> currentWindow,
                     bool windows7OrLater)
        : taskbar_(taskbar),
          currentWindow_(std::move(currentWindow)),
          windows7OrLater_(windows7OrLater) {}

    void SetTaskbarAttention(bool on, bool error);
    // The overlay icon with TITLE as its description, or none.
    void SetTaskbarOverlay(bool on);

    // How many "on" wait for their "off".
    std::size_t Depth() const { return savedModes_.size(); }

  private:
    bool Usable() { return windows7OrLater_ && taskbar_.Available(); }

    TaskbarList& taskbar_;
    std::function<WindowHandle()> currentWindow_;
    const bool windows7OrLater_;
    std::vector<std::string> savedModes_;
};

// The taskbar state a PROGRESSMODE value stands for.
TaskbarState TaskbarStateOfMode(const std::string& mode);

}  // namespace kel
