// The archive command family: "Extract 7Zip Archive". Parameters: 1 archive path, 2 target
// folder (both expanded and path-normalised), 3 result variable, 4 password (expanded), 5 answer
// flag, 6 mode flag. The statement runs TDirectExtractMedia and waits for it with the message
// pump turning (in a silent run: for its thread), so that dialogs, progress and cancel stay live.
// A cancel asks the worker to stop and then takes the cancel outcome (cancel_outcome.h) with the
// reason "Cancel at Extract-7Zip Time". The result variable, when one is named, receives
// "SUCCESS" or the error text; a failure never stops the run by itself. File-system redirection
// is off for the statement and for the worker's thread in 64-bit platform modes.
//
// The family needs the archive library, which is not among the interpreter's own ports: the host
// that builds the run's command table registers it with the library it uses. Portable core.
#pragma once

#include "engine/media/archive_client.h"
#include "engine/script/command_table.h"

namespace kel {

inline constexpr const char* kExtractSevenZipArchive = "Extract 7Zip Archive";
inline constexpr const char* kExtractSuccessText = "SUCCESS";
inline constexpr const char* kExtractCancelReason = "Cancel at Extract-7Zip Time";

// `archives` must outlive the table.
void RegisterArchiveCommands(CommandTable& table, const ArchivePorts& archives);

}  // namespace kel
