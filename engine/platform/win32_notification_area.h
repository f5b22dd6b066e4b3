// Win32 adapters of the notification-area port: the tray icon of the engine's main window through
// Shell_NotifyIconW (texts cut to the shell's buffers at a character boundary; the icon reports
// clicks to its window with `callbackMessage`), and the showing and hiding of windows.
#pragma once

#include <cstdint>

#include "engine/platform/notification_area.h"

namespace kel {

class Win32NotificationArea final : public NotificationArea {
  public:
    // `window` owns the icon; `icon` is an HICON that outlives this object.
    Win32NotificationArea(WindowHandle window, unsigned callbackMessage, void* icon)
        : window_(window), callbackMessage_(callbackMessage), icon_(icon) {}
    ~Win32NotificationArea() override { HideIcon(); }
    Win32NotificationArea(const Win32NotificationArea&) = delete;
    Win32NotificationArea& operator=(const Win32NotificationArea&) = delete;

    bool ShowIcon(const std::string& hint) override;
    void HideIcon() override;
    bool IconVisible() override { return visible_; }
    bool ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                     std::uint32_t timeoutMs) override;

  private:
    const WindowHandle window_;
    const unsigned callbackMessage_;
    void* const icon_;
    bool visible_ = false;
};

class Win32DesktopWindows final : public DesktopWindows {
  public:
    void Hide(WindowHandle window) override;
    void Bring(WindowHandle window, bool restore) override;
};

}  // namespace kel
