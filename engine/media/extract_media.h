// TExtractMedia: the worker that unpacks a downloaded web media block. It extracts the block's
// archive into the staging folder (TEMP + "qorv\"), keeps a copy of the archive where the script
// asks for one (COPYWEBLOCK), deletes the archive unless it is the user's own offline copy, moves
// the files that the script's relocation table names to their folders in the block's cache
// folder, and moves everything else of the block to cache folder + block name. All file work goes
// through the file-system port. Portable core.
//
// Relocation table rows (ScriptModel::mediaFileTable, triples): block name, path of a file inside
// the block, target folder relative to the cache folder. Rows of this block run in table order;
// a file named by several rows is copied back from where an earlier row moved it, before the
// target is cleared, so that a row can never delete the only copy. When a move fails (a name the
// system code page cannot carry), that row and every later row move through the file-system
// port's code-page move with the script's code page instead.
//
// The archive is deleted after a successful extraction unless it is the user's offline copy or
// itself the copy COPYWEBLOCK asks for (it already lies in that folder).
//
// The staging subtree of the block is removed before the extraction (leftovers of an earlier
// attempt must not reach the cache) and after the worker ends, whatever the outcome.
#pragma once

#include <string>

#include "engine/base/string_list.h"
#include "engine/run/worker_thread.h"
#include "engine/media/media_worker_ports.h"

namespace kel {

inline constexpr const char* kStagingFolderName = "qorv\\";
inline constexpr const char* kCopyWebBlockVariable = "COPYWEBLOCK";
inline constexpr const char* kCompressCacheVariable = "QORV_COMPRESS_INSTALLER_CACHE";

struct ExtractMediaInputs {
    std::string archivePath;
    std::string cacheFolder;  // the block's folder in the setup cache
    std::string password;
    std::string progressTitle;
    bool localCopy = false;  // the archive is the user's offline copy: never delete it
};

struct ExtractMediaSettings {
    std::string tempDir;               // the engine's temporary folder, with "\"
    const StringList& mediaFileTable;  // the script's relocation table; outlives the worker
    unsigned scriptCodePage = 1252;
};

class TExtractMedia {
  public:
    TExtractMedia(const MediaWorkerPorts& ports, const ExtractMediaSettings& settings,
                  ExtractMediaInputs inputs)
        : ports_(ports), settings_(settings), inputs_(std::move(inputs)) {}

    // The thread's body.
    void Execute(WorkerSignals& thread);

    // Read once the thread has finished.
    bool Succeeded() const { return succeeded_; }
    // The archive could not be opened (damaged, or a wrong password): downloading it again may
    // help.
    bool BadArchive() const { return badArchive_; }
    const std::string& ErrorText() const { return errorText_; }

  private:
    std::string StagingFolder() const;
    std::string BlockName() const;
    // True when the archive itself is the kept copy.
    bool KeepCopyOfArchive();
    bool Relocate();
    bool MoveRemainingFiles(const std::string& from, const std::string& to);

    MediaWorkerPorts ports_;
    ExtractMediaSettings settings_;
    ExtractMediaInputs inputs_;
    bool succeeded_ = false;
    bool badArchive_ = false;
    std::string errorText_;
};

}  // namespace kel
