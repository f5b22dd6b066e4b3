// TPoolTemplate, the host form behind every wizard dialog, in its portable part: the loaded
// dialog's model, its file name (Hint), event code, the fields of a showing (CanClose,
// ResultCode, CustomResult, SelectedFeature) and its handlers: button-like controls act by their
// Tag (next, back, cancel after a question, browse for a folder, custom result), every other
// control's change writes the variable its Hint names, then the follow-ups run (feature texts,
// folder controls, event code). The window itself belongs to the DialogWindows adapter, which
// reports clicks, changes, scrolling and close requests here. Portable core.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dialogs/dialog_ports.h"
#include "engine/run/dialog_results.h"
#include "engine/dialogs/event_code.h"
#include "engine/dialogs/form_model.h"
#include "engine/platform/message_boxes.h"

namespace kel {

// Button-like controls: Tag 1 next, 2 back, 3 cancel (after a question), 4 browse for the target
// folder, 5 custom result, 6 browse for the folder named after the control.
inline constexpr std::int64_t kTagNext = 1;
inline constexpr std::int64_t kTagBack = 2;
inline constexpr std::int64_t kTagCancel = 3;
inline constexpr std::int64_t kTagBrowseTarget = 4;
inline constexpr std::int64_t kTagCustom = 5;
inline constexpr std::int64_t kTagBrowseCustom = 6;
// Edits with Tag 2 receive a browsed folder; controls with Tag 100 follow their variable.
inline constexpr std::int64_t kTagTargetEdit = 2;
inline constexpr std::int64_t kTagBoundFolder = 100;
// The maximum text length a watched text control gets once its end was shown; event code tests it.
inline constexpr std::int64_t kScrolledToEndMarker = 2147483647;

// What the host forms need of the rest of the engine.
struct DialogServices {
    MessageBoxes* boxes = nullptr;
    // The engine message asking whether to cancel, and StandardCaption().
    std::function<std::string()> cancelQuestion;
    std::function<std::string()> caption;
    // The taskbar's attention state around the question (on, then off).
    std::function<void(bool on)> attention;
    FolderBrowser* folders = nullptr;    // none: browse buttons do nothing
    FeatureCatalog* features = nullptr;  // none: feature controls stay as designed
    FeatureMenu* featureMenu = nullptr;  // none: a feature tree's menu does not open
    // Whether a folder exists (folder controls, the tail of TARGETDIR); none: no folder exists.
    std::function<bool(const std::string&)> folderExists;
    // A minimised page goes into the tray when the engine's icon is there; a refused close brings
    // the setup back into view (from the tray, or its current window to the front).
    std::function<void(WindowHandle)> minimized;
    std::function<void()> closeRefused;
};

// The variable a control's Hint names: the Hint without enclosing "$" signs, upper-cased; empty
// for an unbound control.
std::string BoundVariable(std::string_view hint);

class TPoolTemplate : public DialogEvents {
  public:
    TPoolTemplate(DialogFormModel model, std::string hint, std::vector<std::string> eventCode,
                  const DialogServices& services);

    DialogFormModel& Model() { return model_; }
    const DialogFormModel& Model() const { return model_; }
    // The dialog file name without folder: the first half of its text keys.
    const std::string& Hint() const { return hint_; }
    const std::vector<std::string>& EventCode() const { return eventCode_; }
    const DialogServices& Services() const { return services_; }

    void AttachWindow(DialogWindows* windows, WindowHandle window) {
        windows_ = windows;
        window_ = window;
    }
    WindowHandle Window() const { return window_; }

    bool canClose = false;
    std::int32_t resultCode = kResultWaiting;
    std::string customResult;

    // The folder and feature last chosen on the page.
    std::string selectedFeature;

    // DialogEvents. A click on a button-like control acts by its Tag; a change runs the change
    // handler of the control's class, which writes the bound variable.
    void ControlClicked(int component) override;
    void ControlChanged(int component) override;
    bool CloseRequested() override;
    void Minimized() override {
        if (services_.minimized) services_.minimized(window_);
    }
    void ControlScrolled(int component) override;
    void FeatureMenuRequested(int component, int x, int y) override;

    void RunEventCode();
    // Shows the model's state of the component in its window (nothing without a window).
    void Refresh(int component);
    // Static texts with Tags 2 to 6: the selected feature's description and size, the total of
    // the selection, the free space on the target drive and what is left.
    void RefreshFeatureTexts();
    // Controls with Tag 100 take their variable's value again.
    void RefreshBoundFolders();
    void ApplyBrowsedFolder(const std::string& folder);
    void SetCustomDirectoryEditText(const std::string& folder, const std::string& controlName);
    // The expanded TARGETDIR and its part below the nearest existing folder, taken when the page
    // is shown; ApplyBrowsedFolder keeps that part below a browsed folder.
    void RememberTargetDir();
    // The check list's click without its variable write (the preparation pass's own call).
    void CheckListSelected(int component);
    void TreeSelected(int component);
    // The scroll watch of a read-only text control, through the window.
    void StartWatching(int component);
    void StopWatching(int component);

  private:
    void Browse(int component, std::int64_t role);
    void WriteBound(int component, const std::string& value, std::string_view reason);
    void EditChanged(int component, bool mask);
    // The change handlers of the file-system and shell controls; false for other classes.
    bool FolderControlChanged(int component);
    void MoveFocusAfterFullEdit(int component);

  private:
    DialogFormModel model_;
    std::string hint_;
    std::vector<std::string> eventCode_;
    const DialogServices& services_;
    EventCodeRunner runner_;
    DialogWindows* windows_ = nullptr;
    WindowHandle window_ = 0;
    std::string targetDir_;
    std::string targetTail_;
};

}  // namespace kel
