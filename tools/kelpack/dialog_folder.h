// A setup's dialogs folder made ready for the payload: every dialog file (NAME.dfm, the text
// form or the binary stream) compiled and checked by dfmc's rules into the binary stream, every
// event-code file (NAME.dfm.kelf) copied, and an empty event-code file written for a dialog that
// has none (the engine's start-up ends when one is missing). Host tool.
#pragma once

#include <string>
#include <vector>

#include "tools/kelc/diagnostics.h"

namespace kel::tools {

inline constexpr const char* kDialogExtension = ".dfm";
inline constexpr const char* kEventCodeExtension = ".kelf";

// Writes the prepared files into `stagingFolder` (which must exist) and returns their names;
// errors and warnings go into `diagnostics` with file and line. Nothing is reliable in the
// staging folder when diagnostics holds errors afterwards.
std::vector<std::string> PrepareDialogFolder(const std::string& dialogsFolder,
                                             const std::string& stagingFolder,
                                             Diagnostics& diagnostics);

}  // namespace kel::tools
