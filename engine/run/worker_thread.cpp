// The worker thread (see worker_thread.h).
#include "engine/run/worker_thread.h"

#include <exception>
#include <system_error>

namespace kel {
namespace {

constexpr const char* kUnknownWorkerFailure = "Unknown error in a background task";

// The thread's own part: it owns the signals and the body, so both outlive an abandoned owner.
void RunBody(const std::shared_ptr<WorkerSignals>& signals, const WorkerThread::Body& body,
             std::string& errorText) {
    try {
        body(*signals);
    } catch (const std::exception& error) {
        errorText = error.what();
    } catch (...) {
        errorText = kUnknownWorkerFailure;
    }
}

}  // namespace

std::string WorkerSignals::ErrorText() const {
    std::lock_guard<std::mutex> lock(errorLock_);
    return errorText_;
}

void WorkerSignals::Finish(std::string errorText) {
    {
        std::lock_guard<std::mutex> lock(errorLock_);
        errorText_ = std::move(errorText);
    }
    // The flag is set before the wake-up, so the woken main thread sees the worker finished.
    finished_.store(true, std::memory_order_release);
    Wake();
}

WorkerThread::~WorkerThread() {
    if (abandoned_) return;
    RequestTerminate();
    Join();
}

void WorkerThread::Start(Body body) {
    try {
        thread_ = std::thread([signals = signals_, body = std::move(body)] {
            std::string errorText;
            RunBody(signals, body, errorText);
            signals->Finish(std::move(errorText));
        });
    } catch (const std::system_error& error) {
        signals_->Finish(error.what());
    }
}

void WorkerThread::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void WorkerThread::Abandon() {
    RequestTerminate();
    if (thread_.joinable()) thread_.detach();
    abandoned_ = true;
}

}  // namespace kel
