// WorkerThread: one background task of the engine (archive extraction, and later program runs,
// plug-ins, downloads). It runs a body on a thread of its own (std::thread, in the host and the
// Windows builds alike) and gives the main thread what the progress protocol needs: a finished
// flag, a terminate request the body polls, the text of anything the body raised, and the wake-up
// of the waiting main thread. Flags crossing threads are atomics. The thread is never killed:
// whoever owns a WorkerThread joins it, at the latest in the destructor, which first asks the
// body to stop. No exception leaves the thread. Portable core over the thread waker port.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "engine/platform/thread_waker.h"

namespace kel {

class WorkerThread {
  public:
    using Body = std::function<void(WorkerThread&)>;

    // `owner` is the window to wake besides the main thread (0: none).
    WorkerThread(ThreadWaker& waker, WindowHandle owner) : waker_(waker), owner_(owner) {}
    // Asks the body to stop and waits for it.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `body` on a new thread; once per WorkerThread. When the thread cannot be started, the
    // worker ends at once with that failure as its error text.
    void Start(Body body);

    // The body has ended (returned or raised); its results are then visible to the reader.
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // What the body raised, empty when it returned normally. Read it once Finished().
    const std::string& ErrorText() const { return errorText_; }

    // Main thread: asks the body to stop at its next check. Bodies poll TerminateRequested().
    void RequestTerminate() { terminate_.store(true); }
    bool TerminateRequested() const { return terminate_.load(); }

    // Waits until the thread has ended (returns at once when it never started or was joined).
    void Join();

    // Body: wakes the waiting main thread (and the owner window) after reporting.
    void Wake() { waker_.Wake(owner_); }
    WindowHandle Owner() const { return owner_; }

  private:
    void Run(const Body& body);

    ThreadWaker& waker_;
    const WindowHandle owner_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> terminate_{false};
    std::string errorText_;
};

}  // namespace kel
