// TDirectExtractMedia: the worker of "Extract 7Zip Archive". On its own thread it switches
// file-system redirection off for that thread (64-bit platform modes only; redirection is a
// per-thread setting), creates the target folder tree and extracts the whole archive into it
// with the password, the two flags and the shared progress report, then puts redirection back.
// The outcome (success and error text) is read by the main thread once the thread has finished.
// Portable core.
#pragma once

#include <string>

#include "engine/run/worker_thread.h"
#include "engine/media/media_worker_ports.h"

namespace kel {

struct DirectExtractInputs {
    std::string archivePath;
    std::string targetFolder;
    std::string password;
    bool answerFlag = false;  // replace existing files without asking
    bool modeFlag = false;
    std::string platformMode;  // the run's platform mode when the statement started
};

class TDirectExtractMedia {
  public:
    TDirectExtractMedia(const MediaWorkerPorts& ports, DirectExtractInputs inputs)
        : ports_(ports), inputs_(std::move(inputs)) {}

    // The thread's body.
    void Execute(WorkerSignals& thread);

    // Read once the thread has finished. A failure the body raised counts as the error text.
    bool Succeeded() const { return succeeded_; }
    const std::string& ErrorText() const { return errorText_; }

  private:
    MediaWorkerPorts ports_;
    DirectExtractInputs inputs_;
    bool succeeded_ = false;
    std::string errorText_;
};

}  // namespace kel
