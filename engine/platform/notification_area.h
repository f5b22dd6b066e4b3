// Notification-area port: the engine's tray icon with its hint and balloon, the showing and
// hiding of the engine's windows when the setup goes into the tray and comes back, and the
// one-shot timer that ends a balloon's attention state. The Win32 adapters belong to the engine's
// hidden main window, which owns the icon and the timer and reports clicks on the icon. Texts
// longer than the shell keeps are cut by the adapter at a character boundary (the limits below
// are in characters). Tests record the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/message_boxes.h"

namespace kel {

enum class BalloonIcon { kInformation, kWarning, kError };

inline constexpr std::size_t kTrayHintLimit = 127;
inline constexpr std::size_t kBalloonTitleLimit = 63;
inline constexpr std::size_t kBalloonTextLimit = 255;

class NotificationArea {
  public:
    virtual ~NotificationArea() = default;

    // Adds the icon (or updates its hint when it is there). False when the shell refused it,
    // as it does while it has no notification area yet (early after a log-on).
    virtual bool ShowIcon(const std::string& hint) = 0;
    virtual void HideIcon() = 0;
    virtual bool IconVisible() = 0;
    // A balloon at the icon, closed by the shell after `timeoutMs`; false when it was refused.
    virtual bool ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                             std::uint32_t timeoutMs) = 0;
};

class DesktopWindows {
  public:
    virtual ~DesktopWindows() = default;

    virtual void Hide(WindowHandle window) = 0;
    // Shows the window, brings it to the top and to the foreground; with `restore` also sends it
    // the restore command (it may have been minimised).
    virtual void Bring(WindowHandle window, bool restore) = 0;
};

class OneShotTimer {
  public:
    virtual ~OneShotTimer() = default;
    virtual void Start(std::uint32_t intervalMs) = 0;
    virtual void Stop() = 0;
};

}  // namespace kel
