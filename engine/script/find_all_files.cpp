// The file search and "Find All Files" (see find_all_files.h).
#include "engine/script/find_all_files.h"

#include <memory>

#include "engine/base/path_text.h"
#include "engine/base/text_rules.h"
#include "engine/run/progress_protocol.h"
#include "engine/run/worker_wait.h"
#include "engine/script/cancel_outcome.h"
#include "engine/script/command_table.h"

namespace kel {
namespace {

// Only ASCII A-Z are lowered; every other byte, including non-ASCII letters, must match exactly.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Iterative wildcard match with backtracking to the last "*": linear in practice, never
// exponential.
bool Glob(std::string_view name, std::string_view pattern) {
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // A star first matches nothing; its pattern position and the name position are remembered
        // for retries.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Folded(pattern[p]) == Folded(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch after a star, the star takes one more name character and the pattern
            // resumes just after it. For "ab.txt" against "*.txt", "a" and "b" fail against "."
            // until the star has taken "ab".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars have been skipped above, so "a*" matches "a" but "a?" does not.
    return p == pattern.size();
}

bool NeedsQuotes(std::string_view item) {
    for (const char c : item) {
        if (c == ' ' || c == '"' || c == '|' || static_cast<unsigned char>(c) < 0x20) return true;
    }
    return false;
}

}  // namespace

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
    // These two patterns are accepted without scanning the name.
    if (pattern == "*.*" || pattern == "*") return true;
    if (Glob(name, pattern)) return true;
    // Only a name with no dot gets this second try: "readme" matches "readme.*" through "readme",
    // but "read.me" does not.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        return Glob(name, pattern.substr(0, pattern.size() - 2));
    }
    return false;
}

std::string JoinFoundItems(const std::vector<std::string>& items) {
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A "|" goes before every item but the first; an empty list gives an empty string.
        if (i) joined += '|';
        const std::string& item = items[i];
        if (!NeedsQuotes(item)) {
            joined += item;
            continue;
        }
        joined += '"';
        for (const char c : item) {
            // Each inner quote is written twice, so a"b becomes "a""b".
            if (c == '"') joined += '"';
            joined += c;
        }
        joined += '"';
    }
    return joined;
}

void TFindAllFilesThread::Execute(WorkerSignals& thread) {
    // Setting thread_ turns on both progress reports and stop checks; SearchQuietly clears it to
    // turn both off.
    thread_ = &thread;
    // Redirection is disabled for the whole tree walk and reverted before the final Wake.
    views_.DisableRedirection(inputs_.platformMode, true);
    Search(inputs_.folder, inputs_.pattern, inputs_.searchSubfolders);
    views_.RevertRedirection(inputs_.platformMode, true);
    thread.Wake();
}

void TFindAllFilesThread::SearchQuietly() {
    thread_ = nullptr;
    Search(inputs_.folder, inputs_.pattern, inputs_.searchSubfolders);
}

void TFindAllFilesThread::ReportFolder() {
    if (!thread_) return;
    // The heartbeat runs 1 to 100, then 0, staying inside the 0-100 range it is published on.
    counter_ = (counter_ + 1) % 101;
    PublishProgress(clock_, kProgressKeepText, 0, 100, counter_);
}

void TFindAllFilesThread::ReportFile(const std::string& path) {
    if (!thread_) return;
    const std::uint32_t now = clock_.TickCount();
    // Unsigned subtraction keeps the interval right across a tick-count wrap, and the first file
    // is always reported because reported_ starts false.
    if (reported_ && now - lastReport_ < kFoundReportInterval) return;
    reported_ = true;
    lastReport_ = now;
    PublishProgress(clock_, path, 0, 100, kProgressKeepNumbers);
    thread_->Wake();
}

void TFindAllFilesThread::Search(const std::string& folder, const std::string& pattern,
                                 bool subfolders) {
    ReportFolder();
    // An empty folder lists "." but keeps the empty prefix, so found paths stay relative.
    const std::vector<DirectoryEntry> entries = files_.ListFolder(folder.empty() ? "." : folder);
    for (const DirectoryEntry& entry : entries) {
        if (!entry.isDirectory) continue;
        // Links and, without subfolders, all folders are not entered; they can still be listed
        // below.
        if (subfolders && !entry.isLink) {
            // Folders are never matched against the pattern; only files are.
            Search(folder + entry.name + "\\", pattern, true);
            if (Stopping()) return;
        }
        // A folder's own entry is added after everything found inside it.
        if (inputs_.includeFolders) {
            found_.push_back(folder + entry.name);
            foundFolders_.push_back(true);
        }
    }
    for (const DirectoryEntry& entry : entries) {
        if (entry.isDirectory || !MatchesFilePattern(entry.name, pattern)) continue;
        const std::string path = folder + entry.name;
        ReportFile(path);
        found_.push_back(path);
        foundFolders_.push_back(false);
        // Stop requests are checked after each file as well as after each subfolder, so a cancel
        // ends the walk with a partial list.
        if (Stopping()) return;
    }
}

namespace {

void FindAllFiles(CommandContext& context) {
    FileRedirectionGuard redirection(context);
    RunState& run = context.Run();
    const std::string path = context.Path(1);
    FindAllFilesInputs inputs;
    // The path splits into the folder to walk and the file-name part used as the pattern.
    inputs.folder = FolderOf(path);
    inputs.pattern = FileNameOf(path);
    inputs.searchSubfolders = IsTrueText(context.Expanded(2));
    inputs.includeFolders = IsTrueText(context.Expanded(3));
    inputs.platformMode = run.platformMode;
    const std::string result = context.VariableName(4);

    // Shared with the thread: a search left behind after a cancel keeps its state alive.
    auto search = std::make_shared<TFindAllFilesThread>(run.ports.files, run.ports.clock,
                                                        run.seams.views, std::move(inputs));
    WorkerThread worker(*run.ports.waker, run.seams.dialogs.CurrentWindowHandle());
    WorkerWaitSettings wait{run.ports.messages, run.ports.clock, run.seams.watchdogs};
    wait.silent = run.globals.silentMode;
    const WorkerWaitResult waited = RunAndWait(
        worker, WorkerKind::kFindAllFiles,
        [search](WorkerSignals& thread) { search->Execute(thread); }, wait);

    // After a search is left behind, its results are not read; the shared pointer held by the
    // lambda keeps the object alive while the thread finishes.
    if (waited.leftBehind) {
        ApplyCancelOutcome(context, kFindFilesCancelReason);
        return;
    }
    // If a cancel is pending but ApplyCancelOutcome returns false, the items found are still
    // stored.
    if (CancelRequested() && ApplyCancelOutcome(context, kFindFilesCancelReason)) return;
    context.SetResult(result, JoinFoundItems(search->Found()));
}

}  // namespace

void RegisterFindAllFilesCommand(CommandTable& table) { table.Add(kFindAllFiles, FindAllFiles); }

}  // namespace kel
