// The engine's notification-area presence: the tray icon that "System Tray" shows and hides, the
// setup minimised into it and brought back (by the statement or by a click on the icon), the
// dialog whose showing waits while the setup sits in the tray, and the balloon of
// "MessageBalloon" with the taskbar attention that lasts as long as the balloon. The setup is
// never hidden unless its icon is really in the tray: without it nothing would bring it back.
// Portable core over the notification-area port and the taskbar attention; main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/dialogs/taskbar_attention.h"
#include "engine/platform/notification_area.h"

namespace kel {

class EngineTray {
  public:
    EngineTray(NotificationArea& area, DesktopWindows& windows, OneShotTimer& balloonTimer,
               TaskbarAttention& attention, std::function<WindowHandle()> currentWindow)
        : area_(area),
          windows_(windows),
          balloonTimer_(balloonTimer),
          attention_(attention),
          currentWindow_(std::move(currentWindow)) {}

    // The icon with TITLE as its hint, and the taskbar overlay. False when the shell refused it.
    bool ShowIcon();
    // Into the tray: the icon (unless silent), then the current window hidden, as long as the
    // icon is there (or nothing is shown at all, when silent).
    void MinimizeToTray(bool silent);
    // Brings the current window back; clears TrayMinimized.
    void RestoreWindow();
    // Removes the icon and the overlay, then brings the current window back.
    void HideIcon();
    // A click on the icon: shows the dialog that waited (if any), then brings the current window
    // back. The icon stays.
    void RestoreFromTray();

    bool TrayMinimized() const { return trayMinimized_; }
    // A minimised dialog hides into the tray while the icon is visible (the dialog host asks).
    void MinimizedWhileIconVisible(WindowHandle window);
    // "Display Dialog" while the setup is in the tray: `show` runs at the restore and makes the
    // dialog the current window.
    void DeferDialog(std::function<void()> show) { deferredDialog_ = std::move(show); }

    // The balloon with its title, text and icon for `seconds` (already clamped), the icon shown
    // for it, and the paused taskbar state until the balloon timer fires.
    void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                     std::uint32_t seconds);
    void OnBalloonTimer();

  private:
    NotificationArea& area_;
    DesktopWindows& windows_;
    OneShotTimer& balloonTimer_;
    TaskbarAttention& attention_;
    std::function<WindowHandle()> currentWindow_;
    bool trayMinimized_ = false;
    bool balloonAttention_ = false;
    std::function<void()> deferredDialog_;
};

}  // namespace kel
