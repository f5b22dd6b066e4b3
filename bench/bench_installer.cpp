// "Save Feature Selections" and "Load Feature Selections" for a large component table: the
// selections file written from 2,000 components, and read back and merged into the same table
// (the merge of "Load Feature Selections") or replacing it (a maintenance start-up).
#include <benchmark/benchmark.h>

#include "engine/installer/component_table.h"

namespace {

using namespace kel;

constexpr int kComponents = 2000;

ComponentTable LargeTable() {
    ComponentTable table;
    table.Reset();
    for (int i = 0; i < kComponents; ++i) {
        const std::string name =
            "Feature " + std::to_string(i / 50) + "\\Part " + std::to_string(i);
        table.Define(name, i % 3 != 0, "Description of part " + std::to_string(i), name);
        table.SetSpace(name, std::to_string(1000 + i));
        if (i % 40 == 0) table.SetVisibility(name, false);
    }
    return table;
}

std::string Value(const std::string& name) { return "value of " + name; }

void SaveSelections(benchmark::State& state) {
    const ComponentTable table = LargeTable();
    for (auto _ : state) {
        std::string text = WriteSelectionsFile(table.ToFile({}, Value));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(SaveSelections)->Unit(benchmark::kMillisecond);

void LoadSelectionsMerged(benchmark::State& state) {
    ComponentTable table = LargeTable();
    const std::string text = WriteSelectionsFile(table.ToFile({}, Value));
    for (auto _ : state) {
        const auto file = ReadSelectionsFile(text);
        table.MergeFrom(*file);
        benchmark::DoNotOptimize(table.TotalSpace());
    }
}
BENCHMARK(LoadSelectionsMerged)->Unit(benchmark::kMillisecond);

void LoadSelectionsReplacing(benchmark::State& state) {
    ComponentTable table = LargeTable();
    const std::string text = WriteSelectionsFile(table.ToFile({}, Value));
    for (auto _ : state) {
        const auto file = ReadSelectionsFile(text);
        table.ReplaceFrom(*file);
        benchmark::DoNotOptimize(table.InstalledBaseline());
    }
}
BENCHMARK(LoadSelectionsReplacing)->Unit(benchmark::kMillisecond);

}  // namespace
