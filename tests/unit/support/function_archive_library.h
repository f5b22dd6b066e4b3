// The archive port over four free functions with kel.lib's signatures and a time-text function:
// how host tests put their fake or in-memory library behind the port. The library's C callbacks
// carry no context, so those fakes keep their state in globals of their own test file.
#pragma once

#include <string>

#include "engine/media/archive_client.h"

namespace kel::testing {

class FunctionArchiveLibrary final : public ArchivePorts {
  public:
    using TimeText = std::string (*)(std::uint64_t);

    FunctionArchiveLibrary(decltype(&::OpenListArchive) open, decltype(&::CloseListArchive) close,
                           decltype(&::ExtractArchive) extract,
                           decltype(&::GetLastArchiveError) lastError, TimeText timeText)
        : open_(open),
          close_(close),
          extract_(extract),
          lastError_(lastError),
          timeText_(timeText) {}

    KelListHandle OpenList(const char* archivePath, int32_t listOptions,
                           KelPasswordCallback passwordCallback, const char* password,
                           const KelArchiveEntry** entries, uint32_t* count) const override {
        return open_(archivePath, listOptions, passwordCallback, nullptr, nullptr, nullptr,
                     password, entries, count);
    }
    void CloseList(KelListHandle handle) const override { close_(handle); }
    int32_t Extract(const char* archivePath, int32_t pathOptions, const char* outputFolder,
                    const KelTargetFiles* targets, int32_t mode, const char* password,
                    KelPasswordCallback passwordCallback, KelProgressCallback progressCallback,
                    KelFileDoneCallback fileDoneCallback,
                    KelReplaceCallback replaceCallback) const override {
        return extract_(archivePath, pathOptions, outputFolder, targets, mode, password,
                        passwordCallback, progressCallback, fileDoneCallback, replaceCallback);
    }
    int32_t LastError() const override { return lastError_(0); }
    std::string FileTimeText(std::uint64_t fileTimeUtc) const override {
        return timeText_(fileTimeUtc);
    }

  private:
    decltype(&::OpenListArchive) open_;
    decltype(&::CloseListArchive) close_;
    decltype(&::ExtractArchive) extract_;
    decltype(&::GetLastArchiveError) lastError_;
    TimeText timeText_;
};

}  // namespace kel::testing
