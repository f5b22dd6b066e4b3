// Thread waker port: how a worker thread wakes the main thread while it waits in a blocking
// message step (WaitStep). The main thread blocks until a message arrives; a worker that reports
// progress or ends posts an empty message to the owner window it was given and to the main
// thread itself, so that the waiting loop turns once more and sees the new state. Workers never
// touch windows in any other way. Win32 adapter: win32_thread_waker.cpp.
#pragma once

#include "engine/platform/message_boxes.h"

namespace kel {

class ThreadWaker {
  public:
    virtual ~ThreadWaker() = default;

    // Callable from any thread. `owner` may be 0 (no window): the main thread is woken anyway.
    virtual void Wake(WindowHandle owner) = 0;
};

// For hosts whose message pump never blocks (tests, silent runs): wakes nobody.
class NoThreadWaker final : public ThreadWaker {
  public:
    void Wake(WindowHandle) override {}
};

NoThreadWaker& NoWaker();

}  // namespace kel
