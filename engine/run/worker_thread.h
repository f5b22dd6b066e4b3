// WorkerThread: one background task of the engine (archive extraction, and later program runs,
// plug-ins, downloads). It runs a body on a thread of its own (std::thread, in the host and the
// Windows builds alike) and gives the main thread what the progress protocol needs: a finished
// flag, a terminate request the body polls, the text of anything the body raised, and the wake-up
// of the waiting main thread. Flags crossing threads are atomics. No exception leaves the thread.
//
// The body sees WorkerSignals, a block shared by the thread and its owner, never the owner
// object itself. A thread is never killed: normally its owner joins it (at the latest in the
// destructor, which first asks the body to stop); a worker that ignores a cancel past its
// watchdog's deadline is abandoned instead, and the detached thread keeps its signals and its
// body (with everything the body captured) alive until it returns by itself, or the process ends.
// A body must therefore hold what it works on by value or shared ownership, and reach nothing
// that lives shorter than the process besides that. Portable core over the thread waker port.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/platform/thread_waker.h"

namespace kel {

class WorkerSignals {
  public:
    WorkerSignals(ThreadWaker& waker, WindowHandle owner) : waker_(waker), owner_(owner) {}

    // The body has ended (returned or raised); its results are then visible to the reader.
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // Asks the body to stop at its next check.
    void RequestTerminate() { terminate_.store(true); }
    bool TerminateRequested() const { return terminate_.load(); }
    // Body: wakes the waiting main thread (and the owner window) after reporting.
    void Wake() { waker_.Wake(owner_); }
    WindowHandle Owner() const { return owner_; }

    // What the body raised, empty when it returned normally (or has not ended).
    std::string ErrorText() const;

  private:
    friend class WorkerThread;
    void Finish(std::string errorText);

    ThreadWaker& waker_;
    const WindowHandle owner_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> terminate_{false};
    mutable std::mutex errorLock_;
    std::string errorText_;
};

class WorkerThread {
  public:
    using Body = std::function<void(WorkerSignals&)>;

    // `owner` is the window to wake besides the main thread (0: none).
    WorkerThread(ThreadWaker& waker, WindowHandle owner)
        : signals_(std::make_shared<WorkerSignals>(waker, owner)) {}
    // Asks the body to stop and waits for it, unless the worker was abandoned.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `body` on a new thread; once per WorkerThread. When the thread cannot be started, the
    // worker ends at once with that failure as its error text.
    void Start(Body body);

    bool Finished() const { return signals_->Finished(); }
    std::string ErrorText() const { return signals_->ErrorText(); }
    void RequestTerminate() { signals_->RequestTerminate(); }
    bool TerminateRequested() const { return signals_->TerminateRequested(); }
    WorkerSignals& Signals() { return *signals_; }

    // Waits until the thread has ended (returns at once when it never started, was joined or
    // was abandoned).
    void Join();
    // Gives up on a thread that does not stop: asks it once more, then detaches it. The thread
    // ends on its own time; nobody waits for it.
    void Abandon();
    bool Abandoned() const { return abandoned_; }

  private:
    std::shared_ptr<WorkerSignals> signals_;
    std::thread thread_;
    bool abandoned_ = false;
};

}  // namespace kel
