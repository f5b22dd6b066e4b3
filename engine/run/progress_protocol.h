// The background-task exchange between workers and the main thread: the reserved variables
// through which workers publish progress and learn of a cancel, PublishProgress that writes them,
// the process-wide WorkerActive flag that the dialogs' poll timers look at, and WaitStep, the one
// step with which the interpreter waits for a worker. Workers never touch a window: everything
// goes through the variable store, which locks each access on its own, so a reader may see a
// mix of old and new values of the four progress variables (the display corrects itself at the
// next poll). Portable core over the variable store and the clock and message pump ports.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/platform/clock.h"
#include "engine/platform/message_pump.h"
#include "engine/vars/predefined_variables.h"

namespace kel {

class WorkerThread;

namespace progress_var {
inline constexpr std::string_view kProgress = "QORV_thProgress";
inline constexpr std::string_view kMax = "QORV_thMax";
inline constexpr std::string_view kMin = "QORV_thMin";
inline constexpr std::string_view kProgressText = "QORV_thProgressText";
inline constexpr std::string_view kFinished = "QORV_thFinished";
inline constexpr std::string_view kCancelled = "QORV_thCancelled";
using predefined::kIsCancelled;
inline constexpr std::string_view kLastDelegateTick = "QORV_LastDelegateTick";
inline constexpr std::string_view kLastActiveTick = "QORV_LastActiveTick";
}  // namespace progress_var

// Text arguments of PublishProgress: take text and numbers from the reserved variables, or
// leave the status line as it is.
inline constexpr std::string_view kProgressFromVariables = "$QORV$";
inline constexpr std::string_view kProgressKeepText = "$IGNORE$";
// A position that leaves the numbers as they are.
inline constexpr std::int64_t kProgressKeepNumbers = -1;

// The reason of the protocol's own variable writes.
inline constexpr std::string_view kPublishProgressReason = "Publish Progress";

// From any thread: the heartbeat QORV_LastDelegateTick := the tick count, then the range and
// position (unless `position` is kProgressKeepNumbers) and the status line (unless `text` is
// kProgressKeepText). Each variable is written under the store's lock on its own.
void PublishProgress(Clock& clock, std::string_view text, std::int64_t minimum,
                     std::int64_t maximum, std::int64_t position);

// PublishProgress without the heartbeat: for the interpreter's own publications.
void WriteProgress(std::string_view text, std::int64_t minimum, std::int64_t maximum,
                   std::int64_t position);

// The interpreter's publication of the script's own progress: (PROGRESSTEXT, 0, 100, PROGRESS).
// It writes no heartbeat: QORV_LastDelegateTick belongs to the worker alone, or a stuck worker
// would look alive to its watchdog for as long as the interpreter keeps publishing for it.
// A PROGRESS that is not an integer shows as complete.
inline constexpr std::int64_t kScriptProgressMaximum = 100;
void PublishScriptProgress();

// Set while a worker started by the interpreter runs; the dialogs refresh their progress and
// pass a cancel on only then.
void SetWorkerActive(bool active);
bool WorkerActive();

// True when QORV_IsCancelled holds a true text: the user (or the script, through ABORT) asked to
// cancel.
bool CancelRequested();

// One turn of an interpreter wait: not silent, one blocking message step (a worker wakes the
// main thread whenever it reports); silent, waits until the worker's thread has ended (nothing
// when no worker is given).
void WaitStep(MessagePump& pump, bool silent, WorkerThread* worker);

}  // namespace kel
