// The cancel watchdogs (see worker_watchdog.h).
#include "engine/run/worker_watchdog.h"

#include "engine/run/progress_protocol.h"
#include "engine/vars/variables.h"

namespace kel {

// Clears a leftover expiry of this kind as well, so that an earlier wait's result cannot end the
// new wait at its first turn; the first look then comes one period (5000 ms) after the cancel.
void WorkerWatchdogBank::Start(WorkerKind kind) {
    Watch& watch = Of(kind);
    watch.armed = true;
    watch.expired = false;
    timers_.Start(kind, kWatchdogPeriodMs);
}

// Clears both flags along with the timer, so that Expired answers false once the wait has ended,
// and a tick still queued returns at the armed check.
void WorkerWatchdogBank::Stop(WorkerKind kind) {
    Watch& watch = Of(kind);
    watch.armed = false;
    watch.expired = false;
    timers_.Stop(kind);
}

bool WorkerWatchdogBank::Expired(WorkerKind kind) { return Of(kind).expired; }

void WorkerWatchdogBank::OnTimer(WorkerKind kind) {
    // The timer is switched off on every tick and started again only when a heartbeat worker has
    // reported, so each further look needs new proof of life.
    timers_.Stop(kind);
    Watch& watch = Of(kind);
    // A tick already queued when the wait ended finds nothing to watch.
    if (!watch.armed) return;
    if (IsHeartbeatKind(kind)) {
        const std::string delegateTick = GetVariable(progress_var::kLastDelegateTick);
        // The worker reported since the last look when the two ticks differ; for example, delegate
        // tick 7 against active tick 5 takes 7 over and waits another period.
        if (GetVariable(progress_var::kLastActiveTick) != delegateTick) {
            SetVariable(progress_var::kLastActiveTick, delegateTick, kPublishProgressReason);
            timers_.Start(kind, kWatchdogPeriodMs);
            return;
        }
    }
    // Reached at the first tick by the program-run kinds, and by heartbeat kinds whose ticks stood
    // still for a whole period.
    watch.armed = false;
    watch.expired = true;
}

}  // namespace kel
