// A helper program for the tests of program starts and window closing: "exit N" ends with N,
// "env NAME VALUE" ends with 0 when the environment holds NAME=VALUE (1 otherwise), "window TITLE"
// shows a visible top-level window of class KelHelperWindow until it is closed, "pause MS" ends
// with 0 after that many milliseconds, "endsession FILE [TRACE]" shows a window that appends
// "QUERYENDSESSION" and "ENDSESSION" lines to FILE when the session ends (with whether TRACE, a
// trace log, is complete by then), "sleep" never ends by itself.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

const char* gSessionLog = nullptr;
const char* gWatchedTrace = nullptr;  // a UTF-16 trace log whose end marker is looked for

bool TraceComplete() {
    HANDLE file = CreateFileA(gWatchedTrace, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    static char data[1 << 20];
    DWORD got = 0;
    ReadFile(file, data, sizeof data, &got, nullptr);
    CloseHandle(file);
    const wchar_t marker[] = L"</Tarnwick>";
    const DWORD markerBytes = sizeof marker - sizeof(wchar_t);
    for (DWORD i = 0; i + markerBytes <= got; ++i) {
        if (std::memcmp(data + i, marker, markerBytes) == 0) return true;
    }
    return false;
}

void LogLine(const char* line) {
    HANDLE file = CreateFileA(gSessionLog, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
}

LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (gSessionLog && message == WM_QUERYENDSESSION) {
        LogLine("QUERYENDSESSION");
        if (gWatchedTrace) LogLine(TraceComplete() ? "TRACE COMPLETE" : "TRACE INCOMPLETE");
        return TRUE;
    }
    if (gSessionLog && message == WM_ENDSESSION) {
        LogLine(w ? "ENDSESSION" : "ENDSESSION CANCELLED");
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

int ShowWindowUntilClosed(const char* title) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HelperProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KelHelperWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("KelHelperWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 2;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "env") == 0) {
        const char* value = std::getenv(argv[2]);
        return value && std::strcmp(value, argv[3]) == 0 ? 0 : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "window") == 0) return ShowWindowUntilClosed(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "endsession") == 0) {
        gSessionLog = argv[2];
        if (argc >= 4) gWatchedTrace = argv[3];
        LogLine("STARTED");
        return ShowWindowUntilClosed("Kel Session Watcher");
    }
    if (argc >= 3 && std::strcmp(argv[1], "pause") == 0) {
        Sleep(static_cast<DWORD>(std::atoi(argv[2])));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
        Sleep(INFINITE);
    }
    return 3;
}
