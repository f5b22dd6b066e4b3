// A helper program for the tests of program starts and window closing: "exit N" ends with N,
// "env NAME VALUE" ends with 0 when the environment holds NAME=VALUE (1 otherwise), "window TITLE"
// shows a visible top-level window of class KelHelperWindow until it is closed, "pause MS" ends
// with 0 after that many milliseconds, "sleep" never ends by itself.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM w, LPARAM l) {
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
    if (argc >= 3 && std::strcmp(argv[1], "pause") == 0) {
        Sleep(static_cast<DWORD>(std::atoi(argv[2])));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
        Sleep(INFINITE);
    }
    return 3;
}
