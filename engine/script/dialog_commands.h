// "Display Dialog" and "Hide Dialog": the statements' own part (the skip condition, the result
// variable, the wizard loop's direction); the dialogs themselves are the dialog subsystem's,
// reached through DialogSeam. Portable core.
#pragma once

#include <string>

#include "engine/dialogs/dialog_api.h"
#include "engine/script/run_seams.h"

namespace kel {

class CommandTable;

inline constexpr const char* kDisplayDialogCommand = "Display Dialog";
inline constexpr const char* kHideDialogCommand = "Hide Dialog";

void RegisterDialogCommands(CommandTable& table);

// The dialog seam of a run answered by the dialog API: showing and hiding, the current window,
// and freeing the dialogs in the exit procedure.
class DialogApiSeam : public DialogSeam {
  public:
    explicit DialogApiSeam(DialogApi& api) : api_(api) {}
    WindowHandle CurrentWindowHandle() override { return api_.CurrentWindowHandle(); }
    ShowResult DisplayDialog(const std::string& key, bool wizardLoop, bool modal, bool silent,
                             DialogRunState& run) override {
        return api_.DisplayDialog(key, wizardLoop, modal, silent, run);
    }
    void HideDialog(DialogRunState& run) override { api_.HideDialog(run); }
    void ReleaseDialogs() override { api_.FreeDialogs(); }

  private:
    DialogApi& api_;
};

}  // namespace kel
