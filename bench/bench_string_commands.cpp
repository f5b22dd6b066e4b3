// Benchmarks of "Replace String" and "Parse String" over large values: the text functions alone
// at 1 to 8 MiB (with the fitted complexity, which must come out linear, near matches at every
// position included), and whole one-statement runs over a 10 MiB value as a script runs them (the
// value read from the store, cleaned as a path, changed and written back). Replace-all works on a
// value with 100,000 matches; the parse finds its delimiter at the far end of the search. Inputs
// are built deterministically.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/script/string_commands.h"
#include "interpreter_workloads.h"

namespace kel::bench {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kMatches = 100'000;
constexpr const char* kFind = "old-name";
constexpr const char* kReplacement = "the-new-name";

// `size` bytes holding `matches` evenly spread copies of kFind among filler letters.
std::string ValueWithMatches(std::size_t size, std::size_t matches) {
    const std::string find = kFind;
    const std::size_t chunk = size / matches;
    std::string value;
    value.reserve(size);
    for (std::size_t i = 0; i < matches; ++i) {
        for (std::size_t j = find.size(); j < chunk; ++j) value += static_cast<char>('a' + j % 26);
        value += find;
    }
    value.resize(size, 'z');
    return value;
}

// A value with "=" only as its last byte (or first, for the search from the right).
std::string ValueWithDelimiter(std::size_t size, bool atEnd) {
    std::string value(size, 'k');
    value[atEnd ? size - 1 : 0] = '=';
    return value;
}

void BM_ReplaceTextAll(benchmark::State& state, bool ignoreCase) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::string value = ValueWithMatches(size, kMatches * size / (10 * kMiB));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplaceText(value, kFind, kReplacement, ignoreCase, true));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_ReplaceTextAll, exact, false)
    ->RangeMultiplier(2)
    ->Range(1 * kMiB, 8 * kMiB)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_ReplaceTextAll, ignoring_case, true)
    ->RangeMultiplier(2)
    ->Range(1 * kMiB, 8 * kMiB)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A pattern that almost matches at every position of the text: the worst case of a plain search,
// which would take text length x pattern length steps.
void BM_ReplaceTextNearMatches(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::string value(size, 'a');
    const std::string find = std::string(1000, 'a') + "b";
    for (auto _ : state) benchmark::DoNotOptimize(ReplaceText(value, find, "x", false, true));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReplaceTextNearMatches)
    ->RangeMultiplier(2)
    ->Range(1 * kMiB, 8 * kMiB)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Mode 0 from the left to a delimiter at the end, mode 1 from the right to one at the start,
// and mode 0 ignoring case (a lower-cased copy is searched).
void BM_ParseStringParts(benchmark::State& state, int mode, bool ignoreCase) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::string value = ValueWithDelimiter(size, mode == 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseStringParts(value, "=", mode, false, ignoreCase));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    state.SetComplexityN(state.range(0));
}
#define KEL_PARSE_BENCHMARK(name, mode, ignoreCase)                \
    BENCHMARK_CAPTURE(BM_ParseStringParts, name, mode, ignoreCase) \
        ->RangeMultiplier(2)                                       \
        ->Range(1 * kMiB, 8 * kMiB)                                \
        ->Unit(benchmark::kMillisecond)                            \
        ->Complexity(benchmark::oN)
KEL_PARSE_BENCHMARK(first, 0, false);
KEL_PARSE_BENCHMARK(last, 1, false);
KEL_PARSE_BENCHMARK(first_ignoring_case, 0, true);
KEL_PARSE_BENCHMARK(last_ignoring_case, 1, true);

class FixedClock : public Clock {
  public:
    std::uint32_t TickCount() override { return 1000; }
    LocalTime Now() override { return {2024, 5, 17, 9, 30, 15}; }
    std::string ShortDate(const LocalTime&) override { return "17.05.2024"; }
    std::string LongTime(const LocalTime&) override { return "09:30:15"; }
};

// One statement run over V, given on the command line; the run's own preparation is included.
void RunOneStatement(benchmark::State& state, const std::string& command,
                     const std::vector<std::string>& parameters, const std::string& value) {
    ScriptBuilder script;
    script.Add(command, parameters);
    FixedClock clock;
    const std::vector<std::string> assignments = {"V", value};
    for (auto _ : state) RunWorkload(script.model, clock, assignments);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(value.size()));
}

void BM_ReplaceStringStatement10MiB(benchmark::State& state) {
    const char* ignoreCase = state.range(0) ? "TRUE" : "FALSE";
    RunOneStatement(state, kReplaceString, {"V", kFind, kReplacement, ignoreCase, "TRUE"},
                    ValueWithMatches(10 * kMiB, kMatches));
}
BENCHMARK(BM_ReplaceStringStatement10MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ParseStringStatement10MiB(benchmark::State& state) {
    const std::string mode = std::to_string(state.range(0));
    const char* ignoreCase = state.range(1) ? "TRUE" : "FALSE";
    RunOneStatement(state, kParseString, {"$V$", "=", "P1", "P2", mode, "FALSE", ignoreCase},
                    ValueWithDelimiter(10 * kMiB, mode == "0"));
}
BENCHMARK(BM_ParseStringStatement10MiB)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel::bench
