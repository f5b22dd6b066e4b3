// TImageListPool: the engine's hidden main window. It is the process's main form and holds what
// the whole run shares: the image lists of the feature tree and of the taskbar overlay, the
// feature tree's context menu, the tray icon (clicks restore the setup from the tray), the
// taskbar list, the cancel watchdog timers of the worker kinds (thzTimer, thyTimer, thxTimer,
// traxTimer, tdemTimer, traTimer, tfafTimer, plugTimer; 5000 ms, off until a cancel), and
// Win7Timer, which ends a balloon's taskbar attention. Its window procedure runs the timers and
// the tray clicks inside the interpreter's message steps; no exception leaves it.
//
// Built once when the dialog subsystem is initialised and destroyed at the end of the run.
// The portable pieces it drives (watchdog bank, taskbar attention, engine tray) live here with it.
#pragma once

#include <functional>
#include <memory>

#include "engine/dialogs/engine_tray.h"
#include "engine/dialogs/taskbar_attention.h"
#include "engine/run/worker_watchdog.h"
#include "engine/platform/win32_notification_area.h"
#include "engine/platform/win32_taskbar_list.h"

namespace kel {

class TImageListPool {
  public:
    // `currentWindow` gives CurrentWindowHandle (0 while no dialog is shown).
    explicit TImageListPool(std::function<WindowHandle()> currentWindow);
    ~TImageListPool();
    TImageListPool(const TImageListPool&) = delete;
    TImageListPool& operator=(const TImageListPool&) = delete;

    WindowHandle Handle() const;
    WorkerWatchdogBank& Watchdogs() { return *watchdogs_; }
    TaskbarAttention& Attention() { return *attention_; }
    EngineTray& Tray() { return *tray_; }
    NotificationArea& TrayIcon() { return *trayIcon_; }
    TaskbarList& Taskbar() { return taskbar_; }

  private:
    class Window;
    class Timers;

    std::function<WindowHandle()> currentWindow_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Timers> timers_;
    Win32TaskbarList taskbar_;
    Win32DesktopWindows desktop_;
    std::unique_ptr<Win32NotificationArea> trayIcon_;
    std::unique_ptr<WorkerWatchdogBank> watchdogs_;
    std::unique_ptr<TaskbarAttention> attention_;
    std::unique_ptr<EngineTray> tray_;
};

}  // namespace kel
