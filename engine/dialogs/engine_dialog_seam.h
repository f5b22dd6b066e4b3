// The dialog seam of a real run: the interpreter's progress publications and refreshes, the
// taskbar attention around its boxes and the tray icon at the end of the run, joined to the
// progress protocol, the taskbar attention and the engine's tray that the main window holds.
// The current window and the progress pages come from the dialog subsystem (none until it takes
// part). Portable core.
#pragma once

#include <functional>

#include "engine/dialogs/engine_tray.h"
#include "engine/dialogs/progress_refresh.h"
#include "engine/dialogs/taskbar_attention.h"
#include "engine/dialogs/dialog_api.h"
#include "engine/script/run_seams.h"

namespace kel {

class EngineDialogSeam final : public DialogSeam {
  public:
    // `dialogs`: the preloaded dialogs that "Display Dialog" shows; none: every display moves on
    // without a window and the current window is `currentWindow`'s.
    EngineDialogSeam(ProgressRefresher& refresher, TaskbarAttention& attention,
                     NotificationArea& trayIcon, std::function<WindowHandle()> currentWindow,
                     DialogApi* dialogs = nullptr)
        : refresher_(refresher),
          attention_(attention),
          trayIcon_(trayIcon),
          currentWindow_(std::move(currentWindow)),
          dialogs_(dialogs) {}

    WindowHandle CurrentWindowHandle() override {
        return dialogs_ ? dialogs_->CurrentWindowHandle() : currentWindow_();
    }
    ShowResult DisplayDialog(const std::string& key, bool wizardLoop, bool modal, bool silent,
                             DialogRunState& run) override {
        return dialogs_ ? dialogs_->DisplayDialog(key, wizardLoop, modal, silent, run)
                        : DialogSeam::DisplayDialog(key, wizardLoop, modal, silent, run);
    }
    void HideDialog(DialogRunState& run) override {
        if (dialogs_) dialogs_->HideDialog(run);
    }
    void ReleaseDialogs() override {
        if (dialogs_) dialogs_->FreeDialogs();
    }
    void PublishProgress(const std::string& text, int minimum, int maximum, int position) override;
    bool RefreshProgress(const std::string& text, bool reportCancel, int minimum, int maximum,
                         std::int64_t position) override;
    void SetTaskbarAttention(bool error) override { attention_.SetTaskbarAttention(true, error); }
    void EndTaskbarAttention() override { attention_.SetTaskbarAttention(false, false); }
    void HideTrayIcon() override { trayIcon_.HideIcon(); }

  private:
    ProgressRefresher& refresher_;
    TaskbarAttention& attention_;
    NotificationArea& trayIcon_;
    std::function<WindowHandle()> currentWindow_;
    DialogApi* dialogs_;
};

// The progress pages before the dialog subsystem provides them: no window, no page.
class NoProgressPages final : public ProgressPages {
  public:
    WindowHandle CurrentWindowHandle() override { return 0; }
    ProgressPage* CurrentPage() override { return nullptr; }
};

}  // namespace kel
