// The background-task protocol: what PublishProgress writes for each kind of call, the worker
// thread's hand-over (finished flag, error text, wake-up, stop request, join), WaitStep in both
// modes, and the interpreter's wait with its cancel handling and the WorkerActive flag.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/run/progress_protocol.h"
#include "engine/run/worker_thread.h"
#include "engine/run/worker_wait.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

using namespace progress_var;

class SteppingClock : public Clock {
  public:
    std::atomic<std::uint32_t> tick{5000};
    std::uint32_t TickCount() override { return tick.fetch_add(10); }
    LocalTime Now() override { return {}; }
    std::string ShortDate(const LocalTime&) override { return {}; }
    std::string LongTime(const LocalTime&) override { return {}; }
};

class CountingWaker : public ThreadWaker {
  public:
    std::atomic<int> wakes{0};
    std::atomic<WindowHandle> lastOwner{0};
    void Wake(WindowHandle owner) override {
        lastOwner = owner;
        ++wakes;
    }
};

// A pump that lets the test act on every step; it sleeps briefly, as a blocking step would.
class StepPump : public MessagePump {
  public:
    std::function<void(int)> onStep;
    std::atomic<int> steps{0};
    void ProcessPending() override {}
    void ProcessOne() override {
        ++steps;
        if (onStep) onStep(steps);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

class RecordingWatchdogs : public WorkerWatchdogs {
  public:
    std::vector<std::string> calls;
    void Start(WorkerKind) override { calls.push_back("start"); }
    void Stop(WorkerKind) override { calls.push_back("stop"); }
};

void SetReserved(std::string text, std::string position, std::string minimum, std::string maximum) {
    SetVariable(kProgressText, text, "test");
    SetVariable(kProgress, position, "test");
    SetVariable(kMin, minimum, "test");
    SetVariable(kMax, maximum, "test");
}

class WorkerProtocol : public ::testing::Test {
  protected:
    void SetUp() override {
        Variables().Clear();
        Variables().SetSilentMode(false);
        SetReserved("old text", "7", "1", "9");
        SetVariable(kIsCancelled, "FALSE", "test");
    }
    void TearDown() override { SetWorkerActive(false); }

    SteppingClock clock;
    CountingWaker waker;
    StepPump pump;
    RecordingWatchdogs watchdogs;
};

struct PublishCase {
    const char* label;
    std::string text;
    std::int64_t minimum, maximum, position;
    // Expected reserved values afterwards: text, position, minimum, maximum.
    std::string text2, position2, minimum2, maximum2;
};

TEST_F(WorkerProtocol, PublishProgressWritesWhatEachCallAsksFor) {
    const PublishCase cases[] = {
        {"plain", "copying", 0, 100, 42, "copying", "42", "0", "100"},
        {"keep the status line", "$IGNORE$", 0, 50, 5, "old text", "5", "0", "50"},
        {"keep the numbers", "new text", 0, 0, -1, "new text", "7", "1", "9"},
        {"clear the line, keep numbers", "", 0, 0, -1, "", "7", "1", "9"},
        {"republish the reserved values", "$QORV$", 0, 0, 0, "old text", "7", "1", "9"},
        // Ranges of large files need all 64 bits.
        {"64-bit range", "big", 0, 6000000000, 5999999999, "big", "5999999999", "0", "6000000000"},
    };
    for (const PublishCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetReserved("old text", "7", "1", "9");
        const std::uint32_t tick = clock.tick;
        PublishProgress(clock, c.text, c.minimum, c.maximum, c.position);
        EXPECT_EQ(GetVariable(kProgressText), c.text2);
        EXPECT_EQ(GetVariable(kProgress), c.position2);
        EXPECT_EQ(GetVariable(kMin), c.minimum2);
        EXPECT_EQ(GetVariable(kMax), c.maximum2);
        // Every publication is a heartbeat, even one that changes nothing.
        EXPECT_EQ(GetVariable(kLastDelegateTick), std::to_string(tick));
    }
}

TEST_F(WorkerProtocol, WorkerHandsBackFinishedFlagAndWhatItRaised) {
    {
        WorkerThread worker(waker, 77);
        worker.Start([](WorkerSignals&) { throw std::runtime_error("disk full"); });
        worker.Join();
        EXPECT_TRUE(worker.Finished());
        EXPECT_EQ(worker.ErrorText(), "disk full");
        EXPECT_GE(waker.wakes, 1);
        EXPECT_EQ(waker.lastOwner, 77u);
    }
    WorkerThread quiet(waker, 0);
    std::thread::id ranOn;
    quiet.Start([&](WorkerSignals&) { ranOn = std::this_thread::get_id(); });
    quiet.Join();
    EXPECT_TRUE(quiet.Finished());
    EXPECT_EQ(quiet.ErrorText(), "");
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

// A worker that only stops when asked must not outlive its owner: the destructor asks and joins.
TEST_F(WorkerProtocol, DestroyingAWorkerStopsAndJoinsIt) {
    std::atomic<bool> ended{false};
    {
        WorkerThread worker(waker, 0);
        worker.Start([&](WorkerSignals& self) {
            while (!self.TerminateRequested()) std::this_thread::yield();
            ended = true;
        });
    }
    EXPECT_TRUE(ended);
}

TEST_F(WorkerProtocol, WaitStepPumpsOneMessageOrJoinsTheThreadWhenSilent) {
    WaitStep(pump, false, nullptr);
    EXPECT_EQ(pump.steps, 1);

    WorkerThread worker(waker, 0);
    std::atomic<bool> release{false};
    worker.Start([&](WorkerSignals&) {
        while (!release) std::this_thread::yield();
    });
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    WaitStep(pump, true, &worker);
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(pump.steps, 1);  // silent: no message step
    releaser.join();
    WaitStep(pump, true, nullptr);  // silent without a worker: returns at once
}

TEST_F(WorkerProtocol, WaitRunsTheWorkerWithWorkerActiveAndEndsWhenItFinishes) {
    std::atomic<bool> activeInside{false};
    WorkerThread worker(waker, 0);
    const bool cancelled = RunAndWait(worker, WorkerKind::kDirectExtractMedia,
                                      [&](WorkerSignals&) {
                                          activeInside = WorkerActive();
                                          while (pump.steps == 0) std::this_thread::yield();
                                      },
                                      {pump, clock, watchdogs})
                               .cancelled;
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(activeInside);
    EXPECT_FALSE(WorkerActive());
    EXPECT_TRUE(worker.Finished());
    EXPECT_GE(pump.steps, 1);
    EXPECT_EQ(watchdogs.calls, std::vector<std::string>{"stop"});
}

// A cancel at a turn of the wait: the heartbeat is taken over, the worker is asked to stop, the
// watchdog armed once, however many turns the worker takes to stop; the wait still ends only
// when the worker has ended.
TEST_F(WorkerProtocol, CancelAsksTheWorkerToStopAndArmsTheWatchdog) {
    SetVariable(kLastDelegateTick, "1234", "test");
    SetVariable(kLastActiveTick, "0", "test");
    pump.onStep = [](int step) {
        if (step == 3) SetVariable(kIsCancelled, "TRUE", "test");
    };
    WorkerThread worker(waker, 0);
    std::atomic<bool> sawStop{false};
    const bool cancelled =
        RunAndWait(worker, WorkerKind::kDirectExtractMedia,
                   [&](WorkerSignals& self) {
                       while (!self.TerminateRequested())
                           std::this_thread::sleep_for(std::chrono::microseconds(200));
                       sawStop = true;
                       // A slow stop: a few more turns of the wait pass.
                       for (int i = 0; i < 5000 && pump.steps < 8; ++i)
                           std::this_thread::sleep_for(std::chrono::microseconds(200));
                   },
                   {pump, clock, watchdogs})
            .cancelled;
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(sawStop);
    EXPECT_GE(pump.steps, 3);
    EXPECT_EQ(GetVariable(kLastActiveTick), "1234");
    ASSERT_GE(watchdogs.calls.size(), 2u);
    EXPECT_EQ(watchdogs.calls.front(), "start");
    EXPECT_EQ(watchdogs.calls.back(), "stop");
    EXPECT_EQ(watchdogs.calls, (std::vector<std::string>{"start", "stop"}));
    EXPECT_FALSE(WorkerActive());
}

// The immediate kinds (program runs) keep no heartbeat: the active tick stays as it was.
TEST_F(WorkerProtocol, ImmediateKindsLeaveTheHeartbeatAlone) {
    SetVariable(kLastDelegateTick, "1234", "test");
    SetVariable(kLastActiveTick, "0", "test");
    SetVariable(kIsCancelled, "TRUE", "test");
    WorkerThread worker(waker, 0);
    RunAndWait(worker, WorkerKind::kRunApp,
               [](WorkerSignals& self) {
                   while (!self.TerminateRequested()) std::this_thread::yield();
               },
               {pump, clock, watchdogs});
    EXPECT_EQ(GetVariable(kLastActiveTick), "0");
}

TEST_F(WorkerProtocol, SilentWaitJoinsWithoutPumpingAndCanPublishTheScriptProgress) {
    SetVariable("PROGRESSTEXT", "Installing", "test");
    SetVariable("PROGRESS", "30", "test");
    WorkerThread worker(waker, 0);
    WorkerWaitSettings settings{pump, clock, watchdogs};
    settings.silent = true;
    settings.publishScriptProgress = true;
    RunAndWait(
        worker, WorkerKind::kRunApp,
        [](WorkerSignals&) {
            // Ends once the wait has published at its first turn.
            while (GetVariable(kProgressText) != "Installing") std::this_thread::yield();
        },
        settings);
    EXPECT_EQ(pump.steps, 0);
    // The heartbeat is the worker's alone; the interpreter's publication leaves it alone.
    EXPECT_EQ(GetVariable(kLastDelegateTick), "");
    EXPECT_EQ(GetVariable(kProgressText), "Installing");
    EXPECT_EQ(GetVariable(kProgress), "30");
    EXPECT_EQ(GetVariable(kMax), "100");
}

}  // namespace
}  // namespace kel
