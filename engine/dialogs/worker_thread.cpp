// The worker thread (see worker_thread.h).
#include "engine/dialogs/worker_thread.h"

#include <exception>
#include <system_error>

namespace kel {
namespace {

constexpr const char* kUnknownWorkerFailure = "Unknown error in a background task";

}  // namespace

WorkerThread::~WorkerThread() {
    RequestTerminate();
    Join();
}

void WorkerThread::Start(Body body) {
    try {
        thread_ = std::thread([this, body = std::move(body)] { Run(body); });
    } catch (const std::system_error& error) {
        errorText_ = error.what();
        finished_.store(true, std::memory_order_release);
        Wake();
    }
}

void WorkerThread::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void WorkerThread::Run(const Body& body) {
    try {
        body(*this);
    } catch (const std::exception& error) {
        errorText_ = error.what();
    } catch (...) {
        errorText_ = kUnknownWorkerFailure;
    }
    // The flag is set before the wake-up, so the woken main thread sees the worker finished.
    finished_.store(true, std::memory_order_release);
    Wake();
}

}  // namespace kel
