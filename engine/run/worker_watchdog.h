// The cancel watchdogs over the interpreter's workers: one per worker kind, each driven by a
// timer of the engine's main window (5000 ms, off until a wait loop arms it after a cancel).
// A tick first switches its timer off. Heartbeat kinds: when the worker published since the
// last look (QORV_LastActiveTick differs from QORV_LastDelegateTick) the delegate tick is taken
// over and the timer runs again; otherwise the worker is stuck. Immediate kinds (program runs)
// are stuck at their first tick. A stuck worker's watchdog has expired: the wait loop stops
// waiting for it and leaves the thread behind (worker_thread.h); no thread is ever killed, since
// a thread killed while it holds the variable store's lock, the heap or the loader lock would
// take the whole setup with it.
//
// WorkerWatchdogBank is the portable state behind the timers; the main window implements the
// WatchdogTimers port and calls OnTimer from its timer messages. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "engine/run/worker_wait.h"

namespace kel {

inline constexpr std::uint32_t kWatchdogPeriodMs = 5000;

class WatchdogTimers {
  public:
    virtual ~WatchdogTimers() = default;
    virtual void Start(WorkerKind kind, std::uint32_t periodMs) = 0;
    virtual void Stop(WorkerKind kind) = 0;
};

class WorkerWatchdogBank final : public WorkerWatchdogs {
  public:
    explicit WorkerWatchdogBank(WatchdogTimers& timers) : timers_(timers) {}

    // A wait loop arms the watchdog of its kind once after a cancel, and disarms it at its end.
    void Start(WorkerKind kind) override;
    void Stop(WorkerKind kind) override;
    bool Expired(WorkerKind kind) override;

    // The timer of `kind` has fired.
    void OnTimer(WorkerKind kind);

  private:
    struct Watch {
        bool armed = false;
        bool expired = false;
    };
    static constexpr std::size_t kKinds = static_cast<std::size_t>(WorkerKind::kRunAs) + 1;

    Watch& Of(WorkerKind kind) { return watches_[static_cast<std::size_t>(kind)]; }

    WatchdogTimers& timers_;
    std::array<Watch, kKinds> watches_{};
};

}  // namespace kel
