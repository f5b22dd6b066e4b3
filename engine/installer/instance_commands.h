// "Set 64 Bit Mode" and "Transform Instance": they only set the state that the database edits
// read later. The platform mode is the run's ("Win32", "ia64", "x64"; the last of the three
// parameters that is "TRUE" wins). A transform, when NEWINSTANCE is true and no patch lies beside
// the database (MSIFILE with ".msp"), draws a new product and package code; the setup cache
// rewrites its instance data through the given callback. Portable core.
#pragma once

#include <functional>

#include "engine/installer/database_edits.h"
#include "engine/script/command_table.h"

namespace kel {

inline constexpr const char* kSet64BitMode = "Set 64 Bit Mode";
inline constexpr const char* kTransformInstance = "Transform Instance";

using InstanceRewrite = std::function<void(const InstanceCodes&)>;

// `instance` must outlive the table; `newGuid` draws the codes.
void RegisterInstanceCommands(CommandTable& table, InstanceCodes& instance,
                              InstanceRewrite rewrite = {},
                              DatabaseEditor::GuidSource newGuid = NewGuidText);

}  // namespace kel
