// Handlers of "Display Dialog" and "Hide Dialog" (see dialog_commands.h).
#include "engine/script/dialog_commands.h"

#include <optional>
#include <string>

#include "engine/base/ansi_text.h"
#include "engine/base/text_rules.h"
#include "engine/script/command_table.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

std::optional<std::string> ResultWord(const ShowResult& result) {
    switch (result.code) {
        case kResultModeless:
            return "NOTMODAL";
        case kResultCancel:
            return "CANCEL";
        case kResultNext:
            return "NEXT";
        case kResultBack:
            return "BACK";
        case kResultCustom:
            return UpperCase(result.custom);
        default:
            return std::nullopt;
    }
}

// Parameters: 1 dialog name (read at start-up), 2 result variable, 3 modal flag, 4 condition
// variable, 5 not read, 6 the condition value that skips the dialog.
void DisplayDialog(CommandContext& context) {
    if (!context.Raw(4).empty()) {
        // The stored value, not expanded; an undefined variable counts as false.
        const std::string condition = GetVariable(context.VariableName(4));
        if (IsTrueText(condition) == IsTrueText(context.Raw(6))) return;
    }
    RunState& run = context.Run();
    const std::string key = std::to_string(context.Index());
    const ShowResult result =
        run.seams.dialogs.DisplayDialog(key, run.inWizardLoop, IsTrueText(context.Raw(3)),
                                        context.Globals().silentMode, run.dialogState);

    const std::string variable = context.VariableName(2);
    const auto word = ResultWord(result);
    if (!variable.empty() && word) context.SetResult(variable, *word);
    switch (result.code) {
        case kResultNext:
            run.dialogOutcome = DialogOutcome::kNext;
            break;
        case kResultBack:
            run.dialogOutcome = DialogOutcome::kBack;
            break;
        case kResultCancel:
            run.dialogOutcome = DialogOutcome::kCancel;
            break;
        default:
            break;
    }
}

void HideDialog(CommandContext& context) {
    context.Run().seams.dialogs.HideDialog(context.Run().dialogState);
}

}  // namespace

void RegisterDialogCommands(CommandTable& table) {
    table.Add(kDisplayDialogCommand, DisplayDialog);
    table.Add(kHideDialogCommand, HideDialog);
}

}  // namespace kel
