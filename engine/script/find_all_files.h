// The file search of "Find All Files" and "Delete Files Recursive": a folder tree walked in the
// order the system lists each folder, each folder's contents (subfolders first, then the files that
// match) before the folder's own name. Files match the pattern by their long names only, so "*.txt"
// never finds "a.txtx" through a generated short name. A junction or symbolic link to a folder is
// listed as an item but never entered: the search never leaves the tree and ends on a link loop.
//
// TFindAllFilesThread runs the search as a worker of the progress protocol: a heartbeat counter
// per folder and the path of each file found as the status line. Both are throttled: a tree of
// many small files would otherwise wake the main thread once per file, and Windows drops messages
// beyond a queue's 10,000. Portable core over the file-system, clock and platform-view ports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run/worker_thread.h"
#include "engine/platform/clock.h"
#include "engine/platform/file_system.h"
#include "engine/script/run_seams.h"

namespace kel {

class CommandTable;

inline constexpr const char* kFindAllFiles = "Find All Files";
inline constexpr const char* kFindFilesCancelReason = "Cancel at Find-Files Time";
// At most one report (status line and wake-up) per this many milliseconds.
inline constexpr std::uint32_t kFoundReportInterval = 100;

// Whether a long file name matches a pattern of "*" and "?" (letters compared ignoring ASCII
// case); "*.*" and "*" match every name, a pattern ending in ".*" also matches the name without
// an extension.
bool MatchesFilePattern(std::string_view name, std::string_view pattern);

// The items joined by "|"; an item holding a space, a control character, a double quote or "|"
// stands in double quotes with its inner quotes doubled.
std::string JoinFoundItems(const std::vector<std::string>& items);

struct FindAllFilesInputs {
    std::string folder;  // with a trailing backslash, or empty
    std::string pattern;
    bool searchSubfolders = false;
    bool includeFolders = false;
    std::string platformMode;
};

class TFindAllFilesThread {
  public:
    TFindAllFilesThread(FileSystem& files, Clock& clock, PlatformViews& views,
                        FindAllFilesInputs inputs)
        : files_(files), clock_(clock), views_(views), inputs_(std::move(inputs)) {}

    // On the worker thread: the whole search with progress, ending early on a stop request.
    void Execute(WorkerSignals& thread);
    // On the calling thread, without progress or stop: the search of "Delete Files Recursive".
    void SearchQuietly();

    const std::vector<std::string>& Found() const { return found_; }
    // For each found item: whether it is a folder (or a link to one).
    const std::vector<bool>& FoundFolders() const { return foundFolders_; }

  private:
    void Search(const std::string& folder, const std::string& pattern, bool subfolders);
    bool Stopping() const { return thread_ && thread_->TerminateRequested(); }
    void ReportFolder();
    void ReportFile(const std::string& path);

    FileSystem& files_;
    Clock& clock_;
    PlatformViews& views_;
    const FindAllFilesInputs inputs_;
    WorkerSignals* thread_ = nullptr;
    std::vector<std::string> found_;
    std::vector<bool> foundFolders_;
    int counter_ = 0;
    std::uint32_t lastReport_ = 0;
    bool reported_ = false;
};

void RegisterFindAllFilesCommand(CommandTable& table);

}  // namespace kel
