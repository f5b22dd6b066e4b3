// TPoolTemplate, the host form behind every wizard dialog, in its portable part: the loaded
// dialog's model, its file name (Hint), event code, the fields of a showing (CanClose,
// ResultCode, CustomResult) and the roles of button-like controls by their Tag. The window
// itself belongs to the DialogWindows adapter, which reports clicks and close requests here.
// Portable core.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/dialogs/dialog_ports.h"
#include "engine/run/dialog_results.h"
#include "engine/dialogs/event_code.h"
#include "engine/dialogs/form_model.h"
#include "engine/platform/message_boxes.h"

namespace kel {

// Button-like controls: Tag 1 next, 2 back, 3 cancel (after a question), 5 custom result.
inline constexpr std::int64_t kTagNext = 1;
inline constexpr std::int64_t kTagBack = 2;
inline constexpr std::int64_t kTagCancel = 3;
inline constexpr std::int64_t kTagCustom = 5;

// What the host forms need of the rest of the engine.
struct DialogServices {
    MessageBoxes* boxes = nullptr;
    // The engine message asking whether to cancel, and StandardCaption().
    std::function<std::string()> cancelQuestion;
    std::function<std::string()> caption;
    // The taskbar's attention state around the question (on, then off).
    std::function<void(bool on)> attention;
};

class TPoolTemplate : public DialogEvents {
  public:
    TPoolTemplate(DialogFormModel model, std::string hint, std::vector<std::string> eventCode,
                  const DialogServices& services);

    DialogFormModel& Model() { return model_; }
    const DialogFormModel& Model() const { return model_; }
    // The dialog file name without folder: the first half of its text keys.
    const std::string& Hint() const { return hint_; }
    const std::vector<std::string>& EventCode() const { return eventCode_; }

    void AttachWindow(DialogWindows* windows, WindowHandle window) {
        windows_ = windows;
        window_ = window;
    }
    WindowHandle Window() const { return window_; }

    bool canClose = false;
    std::int32_t resultCode = kResultWaiting;
    std::string customResult;

    // DialogEvents
    void ControlClicked(int component) override;
    // The variable write-back of the change handlers comes with the control bindings; here the
    // event code runs, unless the passes hold the handlers back.
    void ControlChanged(int component) override;
    bool CloseRequested() override { return canClose; }

    void RunEventCode();

  private:
    DialogFormModel model_;
    std::string hint_;
    std::vector<std::string> eventCode_;
    const DialogServices& services_;
    EventCodeRunner runner_;
    DialogWindows* windows_ = nullptr;
    WindowHandle window_ = 0;
};

}  // namespace kel
