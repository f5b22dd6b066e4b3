// The interpreter's wait for a worker, shared by every command that runs one (archive
// extraction, and later program runs, plug-ins, downloads): WorkerActive on, start the worker,
// turn WaitStep until the worker has finished, answer a cancel by asking the worker to stop and
// arming the worker kind's watchdog, then disarm it, join the thread and turn WorkerActive off.
// What a cancel means to the statement (the "Setup cancelled" box and the rest) is the
// statement's own business afterwards. Portable core.
//
// The watchdogs are timers of the engine's main window, one per worker kind (worker_watchdog.h);
// WorkerWatchdogs is the seam through which the wait arms, disarms and asks them, with defaults
// that do nothing. Workers are never killed: a stop request is honoured by the worker at its next
// check and the wait joins the thread, unless the watchdog expired first: then the thread is left
// behind (WorkerThread::Abandon) and the wait ends as cancelled, so that a worker that never
// stops cannot hang the setup.
#pragma once

#include <string_view>

#include "engine/run/worker_exit_code.h"
#include "engine/run/worker_thread.h"
#include "engine/platform/clock.h"
#include "engine/platform/message_pump.h"

namespace kel {

enum class WorkerKind {
    kGrabMedia,
    kExtractMedia,
    kCopyMedia,
    kDirectExtractMedia,
    kFindAllFiles,
    kScriptThread,
    kRunApp,
    kRunAs,
};

// Heartbeat kinds publish progress regularly; their watchdog compares the heartbeat ticks.
bool IsHeartbeatKind(WorkerKind kind);

class WorkerWatchdogs {
  public:
    virtual ~WorkerWatchdogs() = default;
    virtual void Start(WorkerKind) {}
    virtual void Stop(WorkerKind) {}
    // The worker of this kind did not stop in time after a cancel.
    virtual bool Expired(WorkerKind) { return false; }
};

WorkerWatchdogs& NoWatchdogs();

struct WorkerWaitSettings {
    MessagePump& pump;
    Clock& clock;
    WorkerWatchdogs& watchdogs;
    bool silent = false;
    // Publish (PROGRESSTEXT, 0, 100, PROGRESS) before every step, for workers that report
    // nothing of their own (PublishScriptProgress: no heartbeat).
    bool publishScriptProgress = false;
    // Program runs: settled to -314 when the worker is left behind at its deadline (the worker
    // settles its program's own code when the program ends first).
    WorkerExitCode* exitCode = nullptr;
};

struct WorkerWaitResult {
    // A cancel was requested at some turn of the wait.
    bool cancelled = false;
    // The worker did not stop before its watchdog expired and was left behind.
    bool leftBehind = false;
};

// Runs `body` on `worker` and waits for its end (or its abandonment) as described above.
WorkerWaitResult RunAndWait(WorkerThread& worker, WorkerKind kind, WorkerThread::Body body,
                            const WorkerWaitSettings& settings);

}  // namespace kel
