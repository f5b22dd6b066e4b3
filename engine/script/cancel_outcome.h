// What a statement does after the user cancelled its worker (a file search, a program run, a
// plug-in, an archive extraction): unless an earlier failure already set ABORTEDONERROR, the
// "Setup cancelled" box (standard caption, error icon, the current window as owner, the taskbar
// in its error state meanwhile); then either the run ends (ABORTONERROR true) or ABORTEDONERROR
// becomes "TRUE" with the statement's reason and the run goes on. Portable core.
#pragma once

#include <string_view>

#include "engine/script/command_context.h"

namespace kel {

inline constexpr const char* kSetupCancelledText = "Setup cancelled";
inline constexpr std::string_view kAbortedOnErrorVariable = "ABORTEDONERROR";
inline constexpr std::string_view kAbortOnErrorVariable = "ABORTONERROR";

// `reason` is the write reason of ABORTEDONERROR ("Cancel at Extract-7Zip Time"). Returns true
// when the run ends after this statement.
bool ApplyCancelOutcome(const CommandContext& context, std::string_view reason);

}  // namespace kel
