// Win32 thread waker (see win32_thread_waker.h). A thread message reaches the main thread even
// before any window exists; WaitMessage returns for it like for a window message.
#include "engine/platform/win32_thread_waker.h"

#include <windows.h>

namespace kel {

Win32ThreadWaker::Win32ThreadWaker() : mainThreadId_(GetCurrentThreadId()) {}

void Win32ThreadWaker::Wake(WindowHandle owner) {
    HWND window = reinterpret_cast<HWND>(owner);
    if (window != nullptr && IsWindow(window)) PostMessageA(window, WM_NULL, 0, 0);
    PostThreadMessageA(mainThreadId_, WM_NULL, 0, 0);
}

}  // namespace kel
