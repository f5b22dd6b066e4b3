// Writing 8,000 recorded properties into a copy of a real installer database through the
// msi.dll adapter under Wine (or Windows): the queue as a run records it (each enable property
// twice, "FALSE" then "TRUE", and its parameter), timed with the Win32 clock. Prints the time; a
// figure to report beside msibuild (bench/installer_wine.sh), never a pass or fail.
#include <windows.h>

#include <cstdio>
#include <string>

#include "engine/installer/database_edits.h"
#include "engine/platform/win32_installer_database.h"

namespace {

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: win32_installer_bench copy-of-database.msi\n");
        return 2;
    }
    constexpr int kStatements = 4000;  // 8,000 distinct properties
    kel::InstallerLists lists;
    for (int i = 0; i < kStatements; ++i) {
        char header[9];
        std::snprintf(header, sizeof header, "%08X", static_cast<unsigned>(i));
        lists.RecordEnable(header, false);
    }
    for (int i = 0; i < kStatements; ++i) {
        char header[9];
        std::snprintf(header, sizeof header, "%08X", static_cast<unsigned>(i));
        lists.RecordEnable(header, true);
        lists.RecordParameter(header, 1, "C:\\Program Files\\Kel\\part " + std::to_string(i));
    }
    kel::Win32InstallerDatabases databases;
    kel::DatabaseEditor editor(databases);
    kel::InstanceCodes instance;
    LARGE_INTEGER start, end;
    try {
        // msi.dll is loaded and bound once per process; that is timed on its own.
        QueryPerformanceCounter(&start);
        databases.OpenForEdit(argv[1]);
        QueryPerformanceCounter(&end);
        std::printf("msi.dll loaded and the database opened once: %.0f ms\n",
                    Milliseconds(start, end));
        QueryPerformanceCounter(&start);
        editor.WriteProperties(argv[1], lists, instance);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    QueryPerformanceCounter(&end);
    std::printf("8000 recorded properties (12000 queued) into the Property table: %.0f ms\n",
                Milliseconds(start, end));
    return 0;
}
