// The cancel watchdogs and what the wait does when one expires: a heartbeat worker that keeps
// reporting is watched on, one that goes quiet is given up at the next tick, a program run at
// the first tick; a worker that never stops is left behind, the wait ends as cancelled, and the
// thread keeps what it works on alive until it returns.
#include "engine/run/worker_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/run/progress_protocol.h"
#include "engine/run/worker_exit_code.h"
#include "engine/run/worker_thread.h"
#include "engine/run/worker_wait.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

using namespace progress_var;

class FixedClock : public Clock {
  public:
    std::atomic<std::uint32_t> tick{1000};
    std::uint32_t TickCount() override { return tick; }
    LocalTime Now() override { return {}; }
    std::string ShortDate(const LocalTime&) override { return {}; }
    std::string LongTime(const LocalTime&) override { return {}; }
};

class RecordingTimers : public WatchdogTimers {
  public:
    std::vector<std::string> calls;
    bool running = false;
    void Start(WorkerKind, std::uint32_t periodMs) override {
        calls.push_back("start " + std::to_string(periodMs));
        running = true;
    }
    void Stop(WorkerKind) override {
        calls.push_back("stop");
        running = false;
    }
};

class Watchdog : public ::testing::Test {
  protected:
    void SetUp() override {
        Variables().Clear();
        Variables().SetSilentMode(false);
        SetVariable(kIsCancelled, "FALSE", "test");
        SetVariable(kLastDelegateTick, "1000", "test");
        SetVariable(kLastActiveTick, "1000", "test");
    }
    void TearDown() override { SetWorkerActive(false); }

    FixedClock clock;
    RecordingTimers timers;
    WorkerWatchdogBank bank{timers};
};

// Each row: the worker kind, whether the worker reports between the arming and each tick, and
// at which tick (1-based) the watchdog expires (0: not within the ticks given).
struct TickCase {
    const char* label;
    WorkerKind kind;
    std::vector<bool> reportsBeforeTick;
    int expiresAtTick;
};

TEST_F(Watchdog, ExpiresWhenTheWorkerHasNotReportedSinceTheLastLook) {
    const TickCase cases[] = {
        {"heartbeat, keeps reporting", WorkerKind::kDirectExtractMedia, {true, true, true}, 0},
        {"heartbeat, quiet from the start", WorkerKind::kDirectExtractMedia, {false}, 1},
        {"heartbeat, goes quiet later", WorkerKind::kGrabMedia, {true, true, false}, 3},
        // Program runs have a fixed deadline: reports do not matter.
        {"immediate, reporting anyway", WorkerKind::kRunApp, {true}, 1},
        {"immediate, run as", WorkerKind::kRunAs, {false}, 1},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        bank.Start(c.kind);
        EXPECT_TRUE(timers.running);
        int expiredAt = 0;
        for (std::size_t i = 0; i < c.reportsBeforeTick.size() && expiredAt == 0; ++i) {
            if (c.reportsBeforeTick[i]) {
                clock.tick += 700;
                PublishProgress(clock, "$IGNORE$", 0, 0, -1);
            }
            bank.OnTimer(c.kind);
            if (bank.Expired(c.kind)) expiredAt = static_cast<int>(i) + 1;
        }
        EXPECT_EQ(expiredAt, c.expiresAtTick);
        // An expired watchdog leaves its timer off; a living one runs on.
        EXPECT_EQ(timers.running, expiredAt == 0);
        bank.Stop(c.kind);
        EXPECT_FALSE(bank.Expired(c.kind));
    }
}

TEST_F(Watchdog, ATickAfterTheWaitEndedFindsNothingToWatch) {
    bank.Start(WorkerKind::kRunApp);
    bank.Stop(WorkerKind::kRunApp);
    bank.OnTimer(WorkerKind::kRunApp);
    EXPECT_FALSE(bank.Expired(WorkerKind::kRunApp));
}

// Pumps the wait; fires the watchdog's timer every `ticksEvery` steps once it runs.
class TickingPump : public MessagePump {
  public:
    TickingPump(WorkerWatchdogBank& bank, RecordingTimers& timers, WorkerKind kind)
        : bank_(bank), timers_(timers), kind_(kind) {}
    int steps = 0;
    int cancelAtStep = 2;
    int ticksEvery = 5;
    // Before each tick, wait until the worker has reported since the previous one.
    bool awaitReportBeforeTick = false;
    void ProcessPending() override {}
    void ProcessOne() override {
        ++steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (steps == cancelAtStep) SetVariable(kIsCancelled, "TRUE", "test");
        if (timers_.running && steps % ticksEvery == 0) {
            if (awaitReportBeforeTick) AwaitReport();
            bank_.OnTimer(kind_);
        }
    }

  private:
    void AwaitReport() {
        for (int i = 0; i < 5000 && GetVariable(kLastDelegateTick) == lastSeen_; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        lastSeen_ = GetVariable(kLastDelegateTick);
    }

    std::string lastSeen_ = GetVariable(kLastDelegateTick);
    WorkerWatchdogBank& bank_;
    RecordingTimers& timers_;
    WorkerKind kind_;
};

// The state a stubborn worker works on, shared with its thread.
struct StubbornTask {
    std::atomic<bool> release{false};
    std::atomic<int> reports{0};
};

TEST_F(Watchdog, AWorkerThatIgnoresTheCancelIsLeftBehindAndTheWaitEnds) {
    TickingPump pump(bank, timers, WorkerKind::kDirectExtractMedia);
    auto task = std::make_shared<StubbornTask>();
    std::weak_ptr<StubbornTask> watched = task;
    WorkerWaitResult result;
    {
        WorkerThread worker(NoWaker(), 0);
        result = RunAndWait(worker, WorkerKind::kDirectExtractMedia,
                            [task](WorkerSignals&) {
                                // Ignores every stop request and never reports.
                                while (!task->release)
                                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                            },
                            {pump, clock, bank});
        EXPECT_TRUE(worker.Abandoned());
        EXPECT_FALSE(worker.Finished());
        EXPECT_TRUE(worker.TerminateRequested());
    }  // the owner goes; the thread does not wait for it, nor it for the thread
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.leftBehind);
    EXPECT_FALSE(WorkerActive());
    EXPECT_EQ(timers.calls.back(), "stop");
    // Expired at the first tick after the cancel: the worker never reported.
    EXPECT_EQ(pump.steps, 5);
    task.reset();
    // The detached thread still holds its task until it returns.
    auto held = watched.lock();
    ASSERT_TRUE(held);
    held->release = true;
    held.reset();
    for (int i = 0; i < 2000 && !watched.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(watched.expired());
}

// A worker that reports between the ticks, more slowly than the wait turns, is not given up;
// it is waited for until it ends, however long after the cancel that is.
TEST_F(Watchdog, AWorkerThatKeepsReportingAfterTheCancelIsWaitedFor) {
    TickingPump pump(bank, timers, WorkerKind::kExtractMedia);
    pump.ticksEvery = 3;
    pump.awaitReportBeforeTick = true;
    WorkerThread worker(NoWaker(), 0);
    const WorkerWaitResult result =
        RunAndWait(worker, WorkerKind::kExtractMedia,
                   [&](WorkerSignals&) {
                       // Ignores the stop request for a while, reporting all along.
                       while (pump.steps < 40) {
                           clock.tick += 10;
                           PublishProgress(clock, "$IGNORE$", 0, 0, -1);
                           std::this_thread::sleep_for(std::chrono::microseconds(300));
                       }
                   },
                   {pump, clock, bank});
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.leftBehind);
    EXPECT_TRUE(worker.Finished());
    EXPECT_GE(pump.steps, 40);
}

// Reports on odd steps, ticks on even steps from the fourth: every tick follows a report and then
// a turn of the wait, as it does when a report wakes the wait at once.
class AlternatingPump : public MessagePump {
  public:
    AlternatingPump(WorkerWatchdogBank& bank, FixedClock& clock) : bank_(bank), clock_(clock) {}
    int steps = 0;
    void ProcessPending() override {}
    void ProcessOne() override {
        ++steps;
        if (steps == 1) SetVariable(kIsCancelled, "TRUE", "test");
        if (steps >= 3 && steps % 2 == 1) {
            clock_.tick += 10;
            PublishProgress(clock_, "$IGNORE$", 0, 0, -1);
        }
        if (steps >= 4 && steps % 2 == 0) bank_.OnTimer(WorkerKind::kCopyMedia);
    }

  private:
    WorkerWatchdogBank& bank_;
    FixedClock& clock_;
};

// The wait takes over the heartbeat only when it arms the watchdog: were it to do so at every
// turn, the turn after each report would hide that report from the next tick, and a worker that
// is still working would be given up.
TEST_F(Watchdog, AReportSeenByATurnOfTheWaitStillCountsAtTheNextTick) {
    AlternatingPump pump(bank, clock);
    WorkerThread worker(NoWaker(), 0);
    const WorkerWaitResult result =
        RunAndWait(worker, WorkerKind::kCopyMedia,
                   [&](WorkerSignals&) {
                       while (pump.steps < 20)
                           std::this_thread::sleep_for(std::chrono::microseconds(100));
                   },
                   {pump, clock, bank});
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.leftBehind);
    EXPECT_GE(pump.steps, 20);
}

// A program run that ignores the cancel reports -314 once its deadline passed; one that ends by
// itself within the deadline reports its own code, cancel or not.
TEST_F(Watchdog, AProgramRunLeftBehindReportsMinus314) {
    for (const bool endsInTime : {false, true}) {
        SCOPED_TRACE(endsInTime ? "ends in time" : "ignores the cancel");
        RecordingTimers runTimers;
        WorkerWatchdogBank runBank(runTimers);
        TickingPump pump(runBank, runTimers, WorkerKind::kRunApp);
        // A program that ends in time ends long before the deadline's tick.
        pump.ticksEvery = endsInTime ? 100000 : 4;
        SetVariable(kIsCancelled, "FALSE", "test");
        auto code = std::make_shared<WorkerExitCode>();
        auto release = std::make_shared<std::atomic<bool>>(false);
        WorkerThread worker(NoWaker(), 0);
        WorkerWaitSettings settings{pump, clock, runBank};
        settings.exitCode = code.get();
        const WorkerWaitResult result = RunAndWait(
            worker, WorkerKind::kRunApp,
            [code, release, endsInTime](WorkerSignals& self) {
                while (!*release && !(endsInTime && self.TerminateRequested()))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                code->Settle(3);  // the program's own exit code
            },
            settings);
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(result.leftBehind, !endsInTime);
        EXPECT_EQ(*code->Settled(), endsInTime ? 3 : kCancelledProgramExitCode);
        *release = true;
    }
}

// The program's own code and the deadline's -314 race from two threads: exactly one wins, and
// what is read afterwards is that one, whole.
TEST(WorkerExitCodeRace, TheFirstSettlementWins) {
    WorkerExitCode untouched;
    EXPECT_FALSE(untouched.Settled());
    for (int round = 0; round < 200; ++round) {
        WorkerExitCode code;
        std::atomic<int> wins{0};
        std::thread program([&] { wins += code.Settle(round % 2 ? 0 : 2147483647) ? 1 : 0; });
        wins += code.Settle(kCancelledProgramExitCode) ? 1 : 0;
        program.join();
        ASSERT_EQ(wins, 1);
        const int settled = *code.Settled();
        EXPECT_TRUE(settled == kCancelledProgramExitCode || settled == 0 || settled == 2147483647);
        EXPECT_FALSE(code.Settle(5));
        EXPECT_EQ(*code.Settled(), settled);
    }
}

}  // namespace
}  // namespace kel
