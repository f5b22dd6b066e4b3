// The background-task exchange (see progress_protocol.h).
#include "engine/run/progress_protocol.h"

#include <atomic>
#include <string>

#include "engine/base/text_rules.h"
#include "engine/run/worker_thread.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Atomic, so the interpreter's writes and the dialogs' poll timers on other threads need no lock.
std::atomic<bool> gWorkerActive{false};

}  // namespace

void WriteProgress(std::string_view text, std::int64_t minimum, std::int64_t maximum,
                   std::int64_t position) {
    using namespace progress_var;
    std::string status(text);
    std::string positionText = std::to_string(position);
    std::string maximumText = std::to_string(maximum);
    std::string minimumText = std::to_string(minimum);
    // Each variable is read under its own lock, so a concurrent publisher may leave this with a
    // mix of old and new values.
    if (text == kProgressFromVariables) {
        // Republishes what is there, as it is there (texts are never reinterpreted).
        status = GetVariable(kProgressText);
        positionText = GetVariable(kProgress);
        maximumText = GetVariable(kMax);
        minimumText = GetVariable(kMin);
    }
    // The check is on the text: a position of -1, or with $QORV$ a stored "-1", keeps all three
    // numbers; otherwise the range is written before the position.
    if (positionText != std::to_string(kProgressKeepNumbers)) {
        SetVariable(kMax, maximumText, kPublishProgressReason);
        SetVariable(kMin, minimumText, kPublishProgressReason);
        SetVariable(kProgress, positionText, kPublishProgressReason);
    }
    if (status != kProgressKeepText) SetVariable(kProgressText, status, kPublishProgressReason);
}

void PublishProgress(Clock& clock, std::string_view text, std::int64_t minimum,
                     std::int64_t maximum, std::int64_t position) {
    // The heartbeat is written first, so a watchdog sees it even while the values are still being
    // written.
    SetVariable(progress_var::kLastDelegateTick, std::to_string(clock.TickCount()),
                kPublishProgressReason);
    WriteProgress(text, minimum, maximum, position);
}

void PublishScriptProgress() {
    // A PROGRESS such as "abc" that ParseInt64 rejects shows as 100, complete; a PROGRESS of "-1"
    // leaves the numbers unchanged.
    const std::int64_t position =
        ParseInt64(GetVariable(predefined::kProgress)).value_or(kScriptProgressMaximum);
    WriteProgress(GetVariable(predefined::kProgressText), 0, kScriptProgressMaximum, position);
}

void SetWorkerActive(bool active) { gWorkerActive.store(active); }

bool WorkerActive() { return gWorkerActive.load(); }

bool CancelRequested() { return IsTrueText(GetVariable(progress_var::kIsCancelled)); }

// When silent, blocks in Join until the worker's thread ends instead of pumping one message.
void WaitStep(MessagePump& pump, bool silent, WorkerThread* worker) {
    if (!silent) {
        pump.ProcessOne();
    } else if (worker != nullptr) {
        worker->Join();
    }
}

}  // namespace kel
