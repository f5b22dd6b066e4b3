// Process entry of the setup engine: make library loading safe, then run the start-up sequence
// and end the process with its exit code.
#include <windows.h>
#include <commctrl.h>

#include "engine/startup/startup_sequence.h"
#include "engine/startup/win32_startup_host.h"
#include "engine/vars/variables.h"

namespace {

// Setups are often started from a Downloads folder full of other files: libraries are looked up
// in the system folder only. Resolved by name, since older systems lack the function.
void RestrictLibrarySearch() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto set = kernel ? reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
                            GetProcAddress(kernel, "SetDefaultDllDirectories")))
                      : nullptr;
    if (set) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    // Made once: the sequence, the run and the exit all use these.
    kel::Win32EnginePorts ports;
    kel::UseFileApisMode(&ports.fileApis);
    kel::TraceLog trace(ports.files, ports.utf16);
    kel::Win32StartupHost host(ports, trace);
    kel::StartupSequence startup(host, ports.files, ports.boxes, kel::Globals(), trace);
    const int exitCode = startup.Run();
    // Asked last, so that the exit procedure and the setup cache are done before Windows ends
    // the session.
    if (kel::Globals().restartRequested) ports.actions.RequestRestart();
    ExitProcess(static_cast<UINT>(exitCode));
}
