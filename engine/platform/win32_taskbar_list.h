// The taskbar list port over the shell's ITaskbarList3, created on first need on Windows 7 and
// later (COM is initialised for the calling thread when nobody has done it yet). The overlay icon
// is the one the engine's main window hands over. Main thread only.
#pragma once

#include <memory>

#include "engine/platform/taskbar_list.h"

namespace kel {

class Win32TaskbarList final : public TaskbarList {
  public:
    Win32TaskbarList();
    ~Win32TaskbarList() override;
    Win32TaskbarList(const Win32TaskbarList&) = delete;
    Win32TaskbarList& operator=(const Win32TaskbarList&) = delete;

    // An HICON that stays valid while this object lives.
    void SetOverlayIcon(void* icon) { overlayIcon_ = icon; }

    bool Available() override;
    void SetState(WindowHandle window, TaskbarState state) override;
    void SetValue(WindowHandle window, std::uint64_t completed, std::uint64_t total) override;
    void SetOverlay(WindowHandle window, bool on, const std::string& description) override;

  private:
    struct Shell;
    std::unique_ptr<Shell> shell_;
    bool tried_ = false;
    void* overlayIcon_ = nullptr;
};

}  // namespace kel
