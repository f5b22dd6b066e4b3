// The interpreter's wait for a worker (see worker_wait.h).
#include "engine/dialogs/worker_wait.h"

#include "engine/base/text_rules.h"
#include "engine/dialogs/progress_protocol.h"
#include "engine/vars/predefined_variables.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

constexpr std::int64_t kScriptProgressMaximum = 100;

// Clears WorkerActive on every way out of the wait.
class ActiveWorker {
  public:
    ActiveWorker() { SetWorkerActive(true); }
    ~ActiveWorker() { SetWorkerActive(false); }
    ActiveWorker(const ActiveWorker&) = delete;
    ActiveWorker& operator=(const ActiveWorker&) = delete;
};

void PublishScriptProgress(Clock& clock) {
    const std::int64_t position = ParseInt64(GetVariable(predefined::kProgress)).value_or(0);
    PublishProgress(clock, GetVariable(predefined::kProgressText), 0, kScriptProgressMaximum,
                    position);
}

}  // namespace

bool IsHeartbeatKind(WorkerKind kind) {
    return kind != WorkerKind::kRunApp && kind != WorkerKind::kRunAs;
}

WorkerWatchdogs& NoWatchdogs() {
    static WorkerWatchdogs watchdogs;
    return watchdogs;
}

bool RunAndWait(WorkerThread& worker, WorkerKind kind, WorkerThread::Body body,
                const WorkerWaitSettings& settings) {
    ActiveWorker active;
    bool cancelled = false;
    worker.Start(std::move(body));
    while (!worker.Finished()) {
        if (settings.publishScriptProgress) PublishScriptProgress(settings.clock);
        WaitStep(settings.pump, settings.silent, &worker);
        if (CancelRequested()) {
            // The heartbeat is acknowledged on every turn while the cancel stands; the watchdog
            // is switched on once, so that its period runs from the cancel.
            if (IsHeartbeatKind(kind)) {
                SetVariable(progress_var::kLastActiveTick,
                            GetVariable(progress_var::kLastDelegateTick), kPublishProgressReason);
            }
            worker.RequestTerminate();
            if (!cancelled) settings.watchdogs.Start(kind);
            cancelled = true;
        }
    }
    settings.watchdogs.Stop(kind);
    worker.Join();
    return cancelled;
}

}  // namespace kel
