// The do-nothing waker (see thread_waker.h).
#include "engine/platform/thread_waker.h"

namespace kel {

NoThreadWaker& NoWaker() {
    static NoThreadWaker waker;
    return waker;
}

}  // namespace kel
