// The progress protocol under load: a worker doing 1,000,000 small steps, once publishing its
// position after every step and once publishing nothing, while the main thread waits with the
// interpreter's wait and a page polls every millisecond (a thousand times faster than the real
// one-second poll). Reports the run time of each and how far the polled position lagged behind
// the worker at the worst poll (units of work). The worker never waits for the page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/base/text_rules.h"
#include "engine/run/progress_protocol.h"
#include "engine/run/worker_thread.h"
#include "engine/run/worker_wait.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

constexpr std::int64_t kSteps = 1000000;

class SteadyClock : public Clock {
  public:
    std::uint32_t TickCount() override {
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    LocalTime Now() override { return {}; }
    std::string ShortDate(const LocalTime&) override { return {}; }
    std::string LongTime(const LocalTime&) override { return {}; }
};

// The page's poll: reads the published position and notes how far behind the worker it is.
class PollingPump : public MessagePump {
  public:
    explicit PollingPump(const std::atomic<std::int64_t>& done) : done_(done) {}
    std::int64_t worstLag = 0;
    void ProcessPending() override {}
    void ProcessOne() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::int64_t actual = done_.load();
        const std::int64_t shown = ParseInt64(GetVariable(progress_var::kProgress)).value_or(0);
        worstLag = std::max(worstLag, actual - shown);
    }

  private:
    const std::atomic<std::int64_t>& done_;
};

std::uint64_t Work(std::uint64_t seed) {
    return seed * 6364136223846793005ull + 1442695040888963407ull;
}

void RunWorker(benchmark::State& state, bool publish) {
    SteadyClock clock;
    std::int64_t worstLag = 0;
    for (auto _ : state) {
        Variables().Clear();
        SetVariable(progress_var::kProgress, "0", "bench");
        std::atomic<std::int64_t> done{0};
        PollingPump pump(done);
        WorkerThread worker(NoWaker(), 0);
        std::uint64_t sink = 1;
        RunAndWait(worker, WorkerKind::kCopyMedia,
                   [&](WorkerSignals&) {
                       for (std::int64_t i = 1; i <= kSteps; ++i) {
                           sink = Work(sink);
                           done.store(i, std::memory_order_relaxed);
                           if (publish) PublishProgress(clock, "$IGNORE$", 0, kSteps, i);
                       }
                   },
                   {pump, clock, NoWatchdogs()});
        benchmark::DoNotOptimize(sink);
        if (publish) worstLag = std::max(worstLag, pump.worstLag);
    }
    state.counters["worst_lag_units"] = static_cast<double>(worstLag);
}

void BM_WorkerPublishingEveryStep(benchmark::State& state) { RunWorker(state, true); }
void BM_WorkerPublishingNothing(benchmark::State& state) { RunWorker(state, false); }

BENCHMARK(BM_WorkerPublishingEveryStep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WorkerPublishingNothing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kel
