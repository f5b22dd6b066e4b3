// "Display Dialog" and "Hide Dialog": the statements' own part (the skip condition, the result
// variable, the wizard loop's direction); the dialogs themselves are the dialog subsystem's,
// reached through DialogSeam. Portable core.
#pragma once

#include <string>

#include "engine/script/run_seams.h"

namespace kel {

class CommandTable;

inline constexpr const char* kDisplayDialogCommand = "Display Dialog";
inline constexpr const char* kHideDialogCommand = "Hide Dialog";

void RegisterDialogCommands(CommandTable& table);

}  // namespace kel
