// The interpreter's speed under Wine (or Windows): the GoTo loop of 10 million statements with the
// Win32 clock, so DATE and TIME come from GetLocalTime and the user's formats; then the same loop
// with the engine's own phases over the real system ports, whose refresh before every statement
// sets the setup cache variables (the registry and shell folders asked once). Prints statements per
// second of wall time and of CPU time; figures to report, never a pass or fail.
#include <windows.h>

#include <cstdio>

#include "engine/startup/win32_engine_ports.h"
#include "interpreter_workloads.h"

namespace {

double ProcessSeconds() {
    FILETIME creation, exit, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               1e7;
    };
    return seconds(kernel) + seconds(user);
}

// Runs the GoTo loop to `limit` and prints its speed under `label`.
void Measure(const char* label, kel::Clock& clock, const char* limit, kel::RunPhases* phases) {
    const kel::ScriptModel script = kel::bench::GoToLoop(phases != nullptr);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    const double cpuStart = ProcessSeconds();
    QueryPerformanceCounter(&start);
    const std::size_t statements = kel::bench::RunWorkload(script, clock, {"LIMIT", limit}, phases);
    QueryPerformanceCounter(&end);
    const double cpuSeconds = ProcessSeconds() - cpuStart;
    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) /
                           static_cast<double>(frequency.QuadPart);
    std::printf(
        "%s: %zu statements in %.3f s (%.3f s CPU): %.0f statements per second, "
        "%.0f per CPU second\n",
        label, statements, seconds, cpuSeconds, static_cast<double>(statements) / seconds,
        static_cast<double>(statements) / cpuSeconds);
}

}  // namespace

int main() {
    kel::Win32EnginePorts ports;
    Measure("GoTo loop", ports.clock, "2500000", nullptr);

    // The engine's phases: real registry, shell folders, system facts and installer; the files of
    // the run stay in memory and no box is shown.
    kel::testing::MemoryFileSystem files;
    kel::bench::NoBoxes boxes;
    kel::EngineGlobals globals;
    globals.silentMode = true;  // as the workload's run
    kel::TraceLog trace(files, kel::Latin1Utf16());
    kel::EngineRunPhases phases({{files, ports.registry, ports.shellFolders, ports.system,
                                  ports.installer, ports.wow64Views},
                                 boxes,
                                 ports.drives,
                                 ports.clock},
                                trace, globals);
    Measure("GoTo loop with the setup cache refresh", ports.clock, "2500000", &phases);
    return 0;
}
