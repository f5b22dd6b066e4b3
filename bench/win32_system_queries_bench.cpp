// The system queries' speed under Wine (or Windows). First "Find All Files" over a tree given on
// the command line, in its worker with the real file system and clock, beside a bare
// FindFirstFile walk of the same tree in the same run; then "Get System Settings" for every code,
// 1,000 times each, with the time of each code's first use and the slowest later use. Figures to
// report, never a pass or fail.
#include <windows.h>

#include <cstdio>
#include <string>

#include "engine/run/worker_thread.h"
#include "engine/platform/win32_clock.h"
#include "engine/platform/win32_file_system.h"
#include "engine/platform/win32_installer_query.h"
#include "engine/platform/win32_machine_info.h"
#include "engine/platform/win32_registry_reader.h"
#include "engine/platform/win32_shell_folders.h"
#include "engine/platform/win32_wow64.h"
#include "engine/script/find_all_files.h"
#include "engine/script/system_settings.h"

namespace {

double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::size_t BareWalk(const std::string& folder) {
    std::size_t files = 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            files += BareWalk(folder + name + "\\");
        } else {
            ++files;
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return files;
}

void FindFiles(const std::string& folder) {
    const double bareStart = Now();
    const std::size_t bare = BareWalk(folder);
    const double bareSeconds = Now() - bareStart;

    kel::Win32FileSystem files;
    kel::Win32Clock clock;
    kel::PlatformViews views;
    kel::NoThreadWaker waker;
    kel::TFindAllFilesThread search(files, clock, views, {folder, "*.*", true, false, "Win32"});
    kel::WorkerThread worker(waker, 0);
    const double start = Now();
    worker.Start([&search](kel::WorkerSignals& thread) { search.Execute(thread); });
    worker.Join();
    const double seconds = Now() - start;
    std::printf(
        "Find All Files: %zu files in %.3f s; bare FindFirstFile walk: %zu files in %.3f s; "
        "ratio %.2f\n",
        search.Found().size(), seconds, bare, bareSeconds, seconds / bareSeconds);
}

void SystemSettings() {
    kel::Win32RegistryReader registry;
    kel::Win32ShellFolders shell;
    kel::Win32MachineInfo machine;
    kel::Win32InstallerQuery installer;
    kel::Win32Wow64 wow64;
    kel::Wow64Views views(wow64);
    const kel::SystemQueryPorts ports{registry, shell, machine, installer, views};
    double slowest = 0;
    int slowestCode = 0;
    double firstSlowest = 0;
    int firstSlowestCode = 0;
    for (int code = 0; code < kel::kSystemSettingCount; ++code) {
        double start = Now();
        kel::SystemSetting(code, ports, 0);
        const double first = Now() - start;
        if (first > firstSlowest) {
            firstSlowest = first;
            firstSlowestCode = code;
        }
        start = Now();
        for (int i = 0; i < 1000; ++i) kel::SystemSetting(code, ports, 0);
        const double each = (Now() - start) / 1000;
        if (each > 0.001) std::printf("  code %d: %.4f ms per query\n", code, each * 1000);
        if (each > slowest) {
            slowest = each;
            slowestCode = code;
        }
    }
    std::printf(
        "Get System Settings: slowest first use code %d, %.3f ms; slowest later use code %d, "
        "%.4f ms per query\n",
        firstSlowestCode, firstSlowest * 1000, slowestCode, slowest * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::string folder = argv[1];
        if (folder.back() != '\\') folder += '\\';
        FindFiles(folder);
    }
    SystemSettings();
    return 0;
}
