// The host form's portable part (see pool_template.h).
#include "engine/dialogs/pool_template.h"

#include "engine/dialogs/text_binding.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// The box style is Yes/No with the second button (No) as the default; 6 is the answer for Yes.
constexpr unsigned kBoxYesNo = 0x4;
constexpr unsigned kBoxSecondButtonDefault = 0x100;
constexpr int kAnswerYes = 6;
// Set to "TRUE" with the reason "ShowDesign" once the user confirms a cancel.
constexpr const char* kCancelledVariable = "QORV_IsCancelled";
constexpr const char* kShowDesignReason = "ShowDesign";

}  // namespace

// services is kept as a reference, so the DialogServices passed in must outlive the form.
TPoolTemplate::TPoolTemplate(DialogFormModel model, std::string hint,
                             std::vector<std::string> eventCode, const DialogServices& services)
    : model_(std::move(model)),
      hint_(std::move(hint)),
      eventCode_(std::move(eventCode)),
      services_(services) {}

// Event code runs after every click that is not suppressed, whatever the Tag. A suppressed click
// returns before it and leaves resultCode waiting.
void TPoolTemplate::ControlClicked(int component) {
    // A click on a control without a role never ends the dialog.
    resultCode = kResultWaiting;
    if (EventsSuppressed()) return;
    switch (model_.Tag(component)) {
        case kTagNext:
            resultCode = kResultNext;
            break;
        case kTagBack:
            resultCode = kResultBack;
            break;
        case kTagCancel: {
            if (services_.attention) services_.attention(true);
            const std::string question = services_.cancelQuestion ? services_.cancelQuestion() : "";
            const std::string caption = services_.caption ? services_.caption() : "";
            // Without a box port the answer is 0, which is not Yes, so the cancel never takes
            // effect. A missing question or caption gives empty text.
            const int answer =
                services_.boxes
                    ? services_.boxes->Show(question, caption,
                                            kBoxYesNo | kBoxIconQuestion | kBoxSecondButtonDefault,
                                            window_)
                    : 0;
            // Only Yes cancels. The control is disabled in the model and, when a window is
            // attached, in the window too. On No the result stays waiting.
            if (answer == kAnswerYes) {
                SetVariable(kCancelledVariable, "TRUE", kShowDesignReason);
                model_.SetPropertyText(component, "Enabled", "False");
                // Enabled again when the page is prepared for its next showing.
                model_.State(component).disabledByCancel = true;
                if (windows_) windows_->SetControlEnabled(window_, component, false);
                resultCode = kResultCancel;
            }
            if (services_.attention) services_.attention(false);
            break;
        }
        case kTagBrowseTarget:
        case kTagBrowseCustom:
            // The Tag is passed on so that Browse tells the target folder apart from the folder
            // named after the control.
            Browse(component, model_.Tag(component));
            break;
        case kTagCustom:
            resultCode = kResultCustom;
            // The custom result is the clicked component's name. at() throws if the index is
            // outside the components.
            customResult = model_.Components().at(static_cast<std::size_t>(component)).name;
            break;
        default:
            break;
    }
    RunEventCode();
}

// A refused close calls closeRefused when it is set; the return value alone decides whether the
// window closes.
bool TPoolTemplate::CloseRequested() {
    if (!canClose && services_.closeRefused) services_.closeRefused();
    return canClose;
}

// Every property that event code changes is reported to the window per component. Without a
// window, the changes stay in the model.
void TPoolTemplate::RunEventCode() {
    DialogEventProperties properties(model_, [this](int component, std::string_view) {
        if (windows_) windows_->PropertyChanged(window_, component);
    });
    runner_.Run(eventCode_, properties);
}

}  // namespace kel
