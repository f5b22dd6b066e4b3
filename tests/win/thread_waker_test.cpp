// The thread waker against the real message queue: a worker thread's wake-up ends the main
// thread's blocking message step, with or without an owner window, and reaches the owner window
// itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "engine/run/worker_thread.h"
#include "engine/platform/win32_message_pump.h"
#include "engine/platform/win32_thread_waker.h"

namespace kel {
namespace {

// Without the wake-up the step would block for ever and the test would end by its time-out.
TEST(Win32ThreadWaker, AWorkerEndsTheMainThreadsBlockingStep) {
    Win32MessagePump pump;
    pump.ProcessPending();  // the queue exists and is empty
    Win32ThreadWaker waker;
    WorkerThread worker(waker, 0);
    worker.Start(
        [](WorkerSignals&) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    while (!worker.Finished()) pump.ProcessOne();
    worker.Join();
    EXPECT_TRUE(worker.Finished());
}

TEST(Win32ThreadWaker, TheOwnerWindowGetsAnEmptyMessage) {
    HWND window = CreateWindowExA(0, "STATIC", "owner", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Win32MessagePump().ProcessPending();
    Win32ThreadWaker waker;
    std::thread worker([&] { waker.Wake(reinterpret_cast<WindowHandle>(window)); });
    worker.join();
    MSG message;
    EXPECT_TRUE(PeekMessageA(&message, window, WM_NULL, WM_NULL, PM_REMOVE));
    // And the thread message for the main thread itself.
    EXPECT_TRUE(PeekMessageA(&message, reinterpret_cast<HWND>(-1), WM_NULL, WM_NULL, PM_REMOVE));
    DestroyWindow(window);
}

}  // namespace
}  // namespace kel
