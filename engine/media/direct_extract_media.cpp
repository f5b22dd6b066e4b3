// The worker of "Extract 7Zip Archive" (see direct_extract_media.h).
#include "engine/media/direct_extract_media.h"

#include "engine/media/extract_progress.h"

namespace kel {
namespace {

// Redirection off for the calling worker thread for a scope (force: the thread's own setting).
class ThreadRedirection {
  public:
    ThreadRedirection(PlatformViews& views, const std::string& platformMode)
        : views_(views), platformMode_(platformMode) {
        views_.DisableRedirection(platformMode_, true);
    }
    ~ThreadRedirection() { views_.RevertRedirection(platformMode_, true); }
    ThreadRedirection(const ThreadRedirection&) = delete;
    ThreadRedirection& operator=(const ThreadRedirection&) = delete;

  private:
    PlatformViews& views_;
    const std::string& platformMode_;
};

}  // namespace

void TDirectExtractMedia::Execute(WorkerSignals& thread) {
    ThreadRedirection redirection(ports_.views, inputs_.platformMode);
    // A folder that cannot be made shows as the library's failure to write into it.
    ports_.files.ForceFolders(inputs_.targetFolder);
    ArchiveExtractCallbacks callbacks;
    callbacks.progress = WorkerProgress(thread, ports_.clock, "");
    succeeded_ = ExtractArchiveEntries(ports_.archives, inputs_.archivePath, inputs_.password,
                                       inputs_.targetFolder, callbacks, nullptr, errorText_,
                                       inputs_.answerFlag, inputs_.modeFlag);
}

}  // namespace kel
