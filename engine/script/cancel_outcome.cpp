// The cancel outcome of a statement's worker (see cancel_outcome.h).
#include "engine/script/cancel_outcome.h"

#include "engine/base/text_rules.h"
#include "engine/vars/variables.h"

namespace kel {

bool ApplyCancelOutcome(const CommandContext& context, std::string_view reason) {
    RunState& run = context.Run();
    // A silent run shows no error box; the outcome is the same.
    if (!run.globals.silentMode && !IsTrueText(GetVariable(kAbortedOnErrorVariable))) {
        DialogSeam& dialogs = run.seams.dialogs;
        dialogs.SetTaskbarAttention(true);
        run.ports.boxes.Show(kSetupCancelledText,
                             StandardCaption(run.globals.captionTitle, run.globals.noBrandingFlag),
                             kBoxOk | kBoxIconError, dialogs.CurrentWindowHandle());
        dialogs.EndTaskbarAttention();
    }
    if (IsTrueText(GetVariable(kAbortOnErrorVariable))) {
        context.EndRun();
        return true;
    }
    SetVariable(kAbortedOnErrorVariable, BoolText(true), reason);
    return false;
}

}  // namespace kel
