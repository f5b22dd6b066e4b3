// The interpreter's wait for a worker (see worker_wait.h).
#include "engine/run/worker_wait.h"

#include "engine/run/progress_protocol.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Clears WorkerActive on every way out of the wait.
class ActiveWorker {
  public:
    ActiveWorker() { SetWorkerActive(true); }
    ~ActiveWorker() { SetWorkerActive(false); }
    ActiveWorker(const ActiveWorker&) = delete;
    ActiveWorker& operator=(const ActiveWorker&) = delete;
};

}  // namespace

bool IsHeartbeatKind(WorkerKind kind) {
    return kind != WorkerKind::kRunApp && kind != WorkerKind::kRunAs;
}

WorkerWatchdogs& NoWatchdogs() {
    static WorkerWatchdogs watchdogs;
    return watchdogs;
}

WorkerWaitResult RunAndWait(WorkerThread& worker, WorkerKind kind, WorkerThread::Body body,
                            const WorkerWaitSettings& settings) {
    ActiveWorker active;
    WorkerWaitResult result;
    const auto answerCancel = [&] {
        if (!CancelRequested()) return;
        worker.RequestTerminate();
        if (!result.cancelled) {
            // The watchdog's first look compares against the heartbeat as it stood at the
            // cancel; from then on only the watchdog takes it over, so that every report the
            // worker makes between two ticks counts as a sign of life.
            if (IsHeartbeatKind(kind)) {
                SetVariable(progress_var::kLastActiveTick,
                            GetVariable(progress_var::kLastDelegateTick), kPublishProgressReason);
            }
            settings.watchdogs.Start(kind);
        }
        result.cancelled = true;
    };
    worker.Start(std::move(body));
    // A cancel that stands already arms the watchdog before the first blocking step: its timer is
    // then what ends that step when no dialog polls and the worker never reports. (A silent wait
    // joins the thread at its first step, so there the cancel comes too late, as it always did.)
    if (!settings.silent) answerCancel();
    while (!worker.Finished()) {
        if (result.cancelled && settings.watchdogs.Expired(kind)) {
            result.leftBehind = true;
            break;
        }
        if (settings.publishScriptProgress) PublishScriptProgress();
        WaitStep(settings.pump, settings.silent, &worker);
        answerCancel();
    }
    settings.watchdogs.Stop(kind);
    if (result.leftBehind) {
        if (settings.exitCode != nullptr) settings.exitCode->Settle(kCancelledProgramExitCode);
        worker.Abandon();
    } else {
        worker.Join();
    }
    return result;
}

}  // namespace kel
