// The library's behaviour over ports (see archive_library.h).
#include "archive/archive_library.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "archive/archive_error.h"
#include "archive/entry_path.h"

namespace kel::archive {
namespace {

// Data progress is reported at most once per this many written bytes. Entry starts and skipped
// entries report regardless.
constexpr std::uint64_t kProgressStep = 1 << 20;

// The form in which MatchesEntryPattern compares: '\' for '/', ASCII letters in lower case.
std::string FoldedPath(std::string_view path) {
    std::string folded(path);
    for (char& c : folded) {
        if (c == '/') c = '\\';
        // Only ASCII letters are folded; other bytes stay as they are. For example, "Dir/File.TXT"
        // becomes "dir\file.txt".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return folded;
}

// Every callback that answers "stop", and a replace answer of cancel, ends the run through this
// exception.
[[noreturn]] void ThrowCancelled() {
    throw ArchiveError(KEL_ERROR_CANCELLED, "the extraction was stopped by a callback");
}

// A top-level name gives an empty parent, which EnsureFolder ignores. For example, "a\b\c" gives
// "a\b".
std::u16string ParentOf(const std::u16string& path) {
    const auto slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string LastComponent(const std::u16string& path) {
    const auto slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The run is used in this order: Choose fills outputPaths_ and total_, then CreateFolders runs.
// During archive.Extract, the engine calls BeginEntry, EntryData and EndEntry. SetFolderTimes and
// Finish close the run. Progress, the replace answers that are remembered, and the folders already
// made are shared across all entries.
class ExtractionRun : public ExtractSink {
  public:
    ExtractionRun(const SevenZipArchive& archive, const ArchiveListing& listing,
                  OutputFolder& output, const ExtractOptions& options,
                  const ExtractCallbacks& callbacks)
        : entries_(archive.Entries()),
          listing_(listing),
          output_(output),
          options_(options),
          callbacks_(callbacks) {}

    std::vector<bool> Choose() {
        // With no targets every entry starts selected; otherwise none does until a target matches
        // it.
        std::vector<bool> selected(entries_.size(), options_.targets == nullptr);
        if (options_.targets != nullptr) {
            // Plain paths are looked up; only patterns walk the whole listing (the engine asks
            // for every listed path at once).
            std::unordered_multimap<std::string, std::size_t> byName;
            for (std::size_t e = 0; e < entries_.size(); ++e) {
                // A multimap is used because several entries can fold to the same name, for
                // example names differing only in case. A plain target selects all of them.
                byName.emplace(FoldedPath(listing_.Name(e)), e);
            }
            for (const std::string& target : *options_.targets) {
                if (!IsSafeEntryPath(target, true)) {
                    throw ArchiveError(KEL_ERROR_ILLEGAL_PATH, "illegal requested path: " + target);
                }
                bool found = false;
                // A target without '?' or '*' is a single lookup. A pattern is tested against
                // every listed name.
                if (target.find_first_of("?*") == std::string::npos) {
                    auto [first, last] = byName.equal_range(FoldedPath(target));
                    for (auto it = first; it != last; ++it) selected[it->second] = found = true;
                } else {
                    for (std::size_t e = 0; e < entries_.size(); ++e) {
                        if (MatchesEntryPattern(listing_.Name(e), target))
                            selected[e] = found = true;
                    }
                }
                // Each target must match at least one entry. A missing target fails the call
                // before anything is written.
                if (!found) {
                    throw ArchiveError(KEL_ERROR_ENTRY_NOT_FOUND, "not in the archive: " + target);
                }
            }
        }
        outputPaths_.resize(entries_.size());
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            if (!selected[e]) continue;
            const ArchiveEntry& entry = entries_[e];
            // Every selected entry needs a UTF-8 name, and both its UTF-8 and listing forms must
            // pass. This runs for all entries before CreateFolders, so a bad path stops the run
            // before any write.
            if (!entry.utf8 || !IsSafeEntryPath(*entry.utf8) ||
                !IsSafeEntryPath(listing_.Name(e), true)) {
                throw ArchiveError(
                    KEL_ERROR_ILLEGAL_PATH,
                    "illegal path in the archive: " + entry.utf8.value_or(listing_.Name(e)));
            }
            // Without kept folders, folder entries are dropped and files go flat under their last
            // name component.
            if (entry.isFolder && !options_.keepFolders) {
                selected[e] = false;
                continue;
            }
            outputPaths_[e] = options_.keepFolders ? entry.name : LastComponent(entry.name);
            // Sizes come from the header: a forged one must not wrap the total around.
            if (!entry.isFolder) total_ += std::min(entry.size, ~std::uint64_t{0} - total_);
        }
        return selected;
    }

    void CreateFolders(const std::vector<bool>& selected) {
        // The output folder itself is created even when no entry is selected.
        output_.CreateFolders(std::u16string());
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            if (!selected[e] || !entries_[e].isFolder) continue;
            // EnsureFolder records each folder it makes, so BeginEntry's parent folders cost no
            // second CreateFolders call.
            EnsureFolder(outputPaths_[e]);
            Report(output_.DisplayPath(outputPaths_[e]), KEL_FILE_FOLDER_CREATED);
        }
    }

    void SetFolderTimes(const std::vector<bool>& selected) {
        // Deepest first, so that setting a folder's time is not undone by work inside it.
        std::vector<std::size_t> folders;
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            if (selected[e] && entries_[e].isFolder && entries_[e].modified != 0)
                folders.push_back(e);
        }
        // This sorts by the count of '\' separators, most first, so "a\b" (1) comes before "a"
        // (0).
        std::sort(folders.begin(), folders.end(), [&](std::size_t a, std::size_t b) {
            return std::count(outputPaths_[a].begin(), outputPaths_[a].end(), u'\\') >
                   std::count(outputPaths_[b].begin(), outputPaths_[b].end(), u'\\');
        });
        for (std::size_t e : folders) output_.SetFolderTime(outputPaths_[e], entries_[e].modified);
    }

    void Finish() {
        // The final report ignores the callback's answer, so it cannot cancel the run.
        if (callbacks_.progress) callbacks_.progress(lastEntryPath_, done_, total_);
    }

    bool BeginEntry(std::size_t e) override {
        const ArchiveEntry& entry = entries_[e];
        const std::u16string& path = outputPaths_[e];
        lastEntryPath_ = listing_.Name(e);
        EnsureFolder(ParentOf(path));
        // Looking up a file costs a directory scan on some file systems: only when asking.
        const bool mayAsk = options_.askBeforeReplace && !replaceAll_ && callbacks_.replace;
        // Without a possible question or a skip-all, `existing` stays empty and the file is simply
        // replaced.
        if (auto existing = mayAsk || skipAll_ ? output_.FindFile(path) : std::nullopt;
            existing && !MayReplace(e, *existing)) {
            // A kept entry still counts its size, so done_ can reach total_.
            done_ += entry.size;
            Progress(true);
            Report(output_.DisplayPath(path), KEL_FILE_KEPT);
            return false;
        }
        // Progress is forced here so that the callback sees the new entry's path. It may cancel
        // before the file is created.
        Progress(true);
        // If anything throws before EndEntry, file_ is destroyed with the run without Commit.
        file_ = output_.NewFile(path);
        return true;
    }

    void EntryData(std::span<const std::uint8_t> bytes) override {
        file_->Write(bytes);
        done_ += bytes.size();
        Progress(false);
    }

    void EndEntry(std::size_t e) override {
        const ArchiveEntry& entry = entries_[e];
        // Only the attribute bits in kKeptFileAttributes reach the written file.
        file_->Commit(entry.modified, entry.attributes & kKeptFileAttributes);
        // The file is closed before fileDone reports it.
        file_.reset();
        Report(output_.DisplayPath(outputPaths_[e]), KEL_FILE_WRITTEN);
    }

  private:
    void EnsureFolder(const std::u16string& folder) {
        // An empty path is the output folder, which CreateFolders has already made.
        if (folder.empty() || createdFolders_.count(folder) != 0) return;
        output_.CreateFolders(folder);
        createdFolders_.insert(folder);
    }

    bool MayReplace(std::size_t e, const ExistingFile& existing) {
        if (!options_.askBeforeReplace || replaceAll_) return true;
        if (skipAll_) return false;
        if (!callbacks_.replace) return true;
        ReplaceQuestion question;
        question.existingPath = output_.DisplayPath(outputPaths_[e]);
        question.existing = existing;
        question.entryPath = listing_.Name(e);
        question.entrySize = entries_[e].size;
        question.entryModified = entries_[e].modified;
        // Cancel throws, yes replaces once, and all and skip-all are remembered for later entries.
        // Any other answer keeps the existing file.
        switch (callbacks_.replace(question)) {
            case KEL_REPLACE_CANCEL:
                ThrowCancelled();
            case KEL_REPLACE_YES:
                return true;
            case KEL_REPLACE_ALL:
                replaceAll_ = true;
                return true;
            case KEL_REPLACE_SKIP_ALL:
                skipAll_ = true;
                return false;
            default:
                return false;
        }
    }

    void Progress(bool always) {
        if (!callbacks_.progress) return;
        // done_ only grows and lastReported_ is only set from it, so this unsigned difference
        // cannot wrap.
        if (!always && done_ - lastReported_ < kProgressStep) return;
        lastReported_ = done_;
        if (!callbacks_.progress(lastEntryPath_, done_, total_)) ThrowCancelled();
    }

    void Report(const std::string& outputPath, int outcome) {
        // An empty fileDone callback means go on.
        if (callbacks_.fileDone && !callbacks_.fileDone(outputPath, outcome)) ThrowCancelled();
    }

    // These are references: the run must not outlive the archive, listing, output, options or
    // callbacks it was given.
    const std::vector<ArchiveEntry>& entries_;
    const ArchiveListing& listing_;
    OutputFolder& output_;
    const ExtractOptions& options_;
    const ExtractCallbacks& callbacks_;
    std::vector<std::u16string> outputPaths_;
    std::set<std::u16string> createdFolders_;
    std::unique_ptr<OutputFile> file_;
    std::string lastEntryPath_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    std::uint64_t lastReported_ = 0;
    bool replaceAll_ = false;
    bool skipAll_ = false;
};

// Low and High split each 64-bit value into the two 32-bit halves the C replace callback takes.
std::uint32_t Low(std::uint64_t value) { return static_cast<std::uint32_t>(value); }
std::uint32_t High(std::uint64_t value) { return static_cast<std::uint32_t>(value >> 32); }

}  // namespace

// The buffer starts zeroed, and strnlen stops one byte short of its end, so the answer ends at its
// first NUL or at the buffer's last byte. A callback returning 0 means no password.
PasswordSource::Callback PasswordPrompt(KelPasswordCallback callback) {
    if (callback == nullptr) return nullptr;
    return [callback]() -> std::optional<std::string> {
        char buffer[KEL_PASSWORD_BUFFER_SIZE] = {};
        if (callback(buffer) == 0) return std::nullopt;
        return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
    };
}

KelArchiveError CurrentErrorCode() noexcept {
    try {
        // This rethrows the exception being handled. Outside a catch block, `throw;` calls
        // std::terminate.
        throw;
    } catch (const ArchiveError& error) {
        return error.Code();
    } catch (const std::bad_alloc&) {
        return KEL_ERROR_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        return KEL_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return KEL_ERROR_INTERNAL;
    }
}

// Each path is passed to C as c_str(), which is valid only during that call.
ExtractCallbacks CallbacksOfExports(KelProgressCallback progress, KelFileDoneCallback fileDone,
                                    KelReplaceCallback replace) {
    ExtractCallbacks callbacks;
    if (progress != nullptr) {
        callbacks.progress = [progress](const std::string& path, std::uint64_t done,
                                        std::uint64_t total) {
            return progress(path.c_str(), done, total) != 0;
        };
    }
    if (fileDone != nullptr) {
        callbacks.fileDone = [fileDone](const std::string& path, int outcome) {
            return fileDone(path.c_str(), outcome) != 0;
        };
    }
    if (replace != nullptr) {
        callbacks.replace = [replace](const ReplaceQuestion& q) {
            return static_cast<int>(replace(
                q.existingPath.c_str(), Low(q.existing.size), High(q.existing.size),
                Low(q.existing.modified), High(q.existing.modified), q.entryPath.c_str(),
                Low(q.entrySize), High(q.entrySize), Low(q.entryModified), High(q.entryModified)));
        };
    }
    return callbacks;
}

// All names are stored before any record takes a pointer to one, and names_ never changes
// afterwards. The records' path pointers therefore stay valid for the listing's life.
ArchiveListing::ArchiveListing(const SevenZipArchive& archive, NameEncoder encoder) {
    const auto& entries = archive.Entries();
    names_.reserve(entries.size());
    for (const auto& entry : entries) names_.push_back(encoder(entry.name));
    records_.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& entry = entries[i];
        KelArchiveEntry& record = records_[i];
        record.pathSlot = 0;
        record.path = names_[i].c_str();
        record.size = entry.size;
        record.packedSize = entry.packedSize;
        // A missing CRC is written as 0; KEL_ENTRY_HAS_CRC tells it apart from a real 0.
        record.crc = entry.crc.value_or(0);
        record.flags =
            (entry.isFolder ? KEL_ENTRY_FOLDER : 0u) | (entry.crc ? KEL_ENTRY_HAS_CRC : 0u);
        record.modified = entry.modified;
        record.attributes = entry.attributes;
        record.reserved = 0;
    }
}

// The argument is offered once if it is not empty, then the callback is asked once; after that
// there is nothing. An empty argument still counts as tried.
std::optional<std::string> PasswordSource::Next() {
    if (!passwordTried_) {
        passwordTried_ = true;
        if (!password_.empty()) return password_;
    }
    if (!callbackAsked_ && callback_) {
        callbackAsked_ = true;
        return callback_();
    }
    return std::nullopt;
}

bool PasswordSource::HasMore() const {
    // This answers true exactly when Next would still offer something.
    return (!passwordTried_ && !password_.empty()) || (!callbackAsked_ && callback_);
}

// Choose checks every path before CreateFolders writes anything. Folder times are set after all
// files, so writing inside a folder cannot change its time.
void ExtractEntries(SevenZipArchive& archive, const ArchiveListing& listing, OutputFolder& output,
                    const ExtractOptions& options, const ExtractCallbacks& callbacks) {
    ExtractionRun run(archive, listing, output, options, callbacks);
    const std::vector<bool> selected = run.Choose();
    run.CreateFolders(selected);
    archive.Extract(selected, run);
    run.SetFolderTimes(selected);
    run.Finish();
}

}  // namespace kel::archive
