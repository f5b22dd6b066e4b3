// The engine's notification-area presence (see engine_tray.h).
#include "engine/dialogs/engine_tray.h"

#include "engine/vars/predefined_variables.h"
#include "engine/vars/variables.h"

namespace kel {

// The overlay is set only after the notification area accepts the icon, so a refusal leaves the
// taskbar as it was and reports false.
bool EngineTray::ShowIcon() {
    if (!area_.ShowIcon(GetVariable(predefined::kTitle))) return false;
    attention_.SetTaskbarOverlay(true);
    return true;
}

void EngineTray::MinimizeToTray(bool silent) {
    // Unless silent, a refused icon stops here: the window stays visible and TrayMinimized stays
    // false. A silent call hides the current window even with no icon shown.
    if (!silent && !ShowIcon()) return;
    if (const WindowHandle window = currentWindow_()) windows_.Hide(window);
    trayMinimized_ = true;
}

void EngineTray::RestoreWindow() {
    if (const WindowHandle window = currentWindow_()) windows_.Bring(window, true);
    trayMinimized_ = false;
}

void EngineTray::HideIcon() {
    area_.HideIcon();
    attention_.SetTaskbarOverlay(false);
    RestoreWindow();
}

void EngineTray::RestoreFromTray() {
    const bool wasMinimized = trayMinimized_;
    trayMinimized_ = false;
    // The waiting show is moved out and cleared before it runs, so it runs at most once and may
    // itself defer another dialog.
    if (wasMinimized && deferredDialog_) {
        std::function<void()> show = std::move(deferredDialog_);
        deferredDialog_ = nullptr;
        show();
    }
    if (const WindowHandle window = currentWindow_()) windows_.Bring(window, wasMinimized);
}

void EngineTray::MinimizedWhileIconVisible(WindowHandle window) {
    if (!area_.IconVisible()) return;
    windows_.Hide(window);
    trayMinimized_ = true;
}

void EngineTray::ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                             std::uint32_t seconds) {
    const std::uint32_t timeoutMs = seconds * 1000;
    area_.ShowIcon(GetVariable(predefined::kTitle));
    // One attention state for the balloons however many follow each other before the timer.
    if (!balloonAttention_) {
        attention_.SetTaskbarAttention(true, false);
        balloonAttention_ = true;
    }
    // Stopping and restarting makes the newest balloon's timeout the one that counts. For example,
    // 5 seconds gives 5000 ms to both the timer and the balloon.
    balloonTimer_.Stop();
    balloonTimer_.Start(timeoutMs);
    area_.ShowBalloon(title, text, icon, timeoutMs);
}

void EngineTray::OnBalloonTimer() {
    balloonTimer_.Stop();
    if (!balloonAttention_) return;
    balloonAttention_ = false;
    attention_.SetTaskbarAttention(false, false);
}

}  // namespace kel
