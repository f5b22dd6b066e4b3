// Win32 adapter of the thread waker: WM_NULL posted to the owner window and to the thread that
// created the waker (the engine's main thread, whose queue also serves its hidden main window).
#pragma once

#include <cstdint>

#include "engine/platform/thread_waker.h"

namespace kel {

class Win32ThreadWaker final : public ThreadWaker {
  public:
    // Remembers the calling thread as the one to wake: create it on the main thread.
    Win32ThreadWaker();
    void Wake(WindowHandle owner) override;

  private:
    std::uint32_t mainThreadId_;
};

}  // namespace kel
