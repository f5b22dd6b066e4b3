// The web media block worker (see extract_media.h).
#include "engine/media/extract_media.h"

#include <utility>
#include <vector>

#include "engine/base/ansi_text.h"
#include "engine/base/path_text.h"
#include "engine/base/text_rules.h"
#include "engine/media/extract_progress.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Relocate steps through the table in rows of this many entries and ignores a trailing partial
// row; for example, a table of 7 entries gives rows at 0 and 3 only.
constexpr std::size_t kRelocationRowSize = 3;

std::string CannotMoveText(const std::string& from, const std::string& to) {
    return "Cannot move " + from + " to " + to;
}

}  // namespace

// The temp folder always gets a trailing backslash before the staging name, so a tempDir of
// "C:\Tmp" and one of "C:\Tmp\" give the same staging folder.
std::string TExtractMedia::StagingFolder() const {
    return WithTrailingBackslash(settings_.tempDir) + kStagingFolderName;
}

// The block name picks both the block's subfolder in staging and its subfolder in the cache
// folder.
std::string TExtractMedia::BlockName() const {
    return BaseNameWithoutExtension(inputs_.archivePath);
}

// The archive is unpacked into the whole staging folder, but only blockStaging is read afterwards.
// So Relocate and MoveRemainingFiles only see entries that lie under a top-level folder named like
// the block.
void TExtractMedia::Execute(WorkerSignals& thread) {
    FileSystem& files = ports_.files;
    const std::string staging = StagingFolder();
    const std::string blockStaging = staging + BlockName() + "\\";
    const std::string cacheFolder = WithTrailingBackslash(inputs_.cacheFolder);
    files.ForceFolders(cacheFolder);
    RemoveFolderTree(ports_.files, blockStaging);

    ArchiveExtractCallbacks callbacks;
    callbacks.progress = WorkerProgress(thread, ports_.clock, inputs_.progressTitle + "\r");
    // Both flags are passed as true; DirectExtractInputs records the first one as replacing
    // existing files without asking.
    const bool extracted =
        ExtractArchiveEntries(ports_.archives, inputs_.archivePath, inputs_.password, staging,
                              callbacks, nullptr, errorText_, true, true);
    // Only an error text equal to the cannot-open text marks the archive as bad; any other failure
    // leaves badArchive_ false.
    badArchive_ = errorText_ == kArchiveCannotOpenText;
    if (extracted) {
        // The copy is taken before the archive may be deleted on the next line; swapping the two
        // would copy a file that is already gone.
        const bool archiveIsTheCopy = KeepCopyOfArchive();
        if (!inputs_.localCopy && !archiveIsTheCopy) files.RemoveFile(inputs_.archivePath);
        // The && stops at a failed relocation, so no remaining files are moved. succeeded_ also
        // stays false when the extraction itself failed.
        succeeded_ =
            Relocate() && MoveRemainingFiles(blockStaging, cacheFolder + BlockName() + "\\");
    }
    RemoveFolderTree(ports_.files, blockStaging);
    files.RemoveFolder(staging);  // only when nothing else is in it
}

bool TExtractMedia::KeepCopyOfArchive() {
    const std::string variable = GetVariable(kCopyWebBlockVariable);
    // An unset or empty COPYWEBLOCK means no copy is made, so the archive may be deleted.
    if (variable.empty()) return false;
    FileSystem& files = ports_.files;
    const std::string folder = WithTrailingBackslash(variable);
    files.ForceFolders(folder);
    if (IsTrueText(GetVariable(kCompressCacheVariable))) files.CompressFolder(folder);
    const std::string copy = folder + FileNameOf(inputs_.archivePath);
    // The comparison ignores case, so an archive that already lies in the copy folder is never
    // copied onto itself. Returning true keeps Execute from deleting it.
    if (EqualsIgnoreCase(copy, inputs_.archivePath)) return true;
    // The copy is a convenience for later runs; the block itself does not depend on it.
    files.CopyTo(inputs_.archivePath, copy);
    return false;
}

bool TExtractMedia::Relocate() {
    FileSystem& files = ports_.files;
    const std::string block = BlockName();
    const std::string blockStaging = StagingFolder() + block + "\\";
    const std::string cacheFolder = WithTrailingBackslash(inputs_.cacheFolder);
    const StringList& table = settings_.mediaFileTable;
    // (source, target) of every move made, both lower-cased.
    std::vector<std::pair<std::string, std::string>> moved;
    bool inCodePage = false;
    // Writing the bound as row + 3 <= Count() avoids the unsigned wrap that Count() - 3 would give
    // for a table of fewer than 3 entries.
    for (std::size_t row = 0; row + kRelocationRowSize <= table.Count();
         row += kRelocationRowSize) {
        if (!EqualsIgnoreCase(table[row], block)) continue;
        const std::string& pathInBlock = table[row + 1];
        // The target folder is joined directly, so it must end in a backslash or be empty. For
        // example, the row ("fonts", "sub\a.ttf", "Fonts\") gives cache + "Fonts\a.ttf".
        const std::string target = cacheFolder + table[row + 2] + FileNameOf(pathInBlock);
        const std::string source = blockStaging + pathInBlock;
        files.ForceFolders(FolderOf(target));
        if (!files.FileExists(source)) {
            // Named by an earlier row too: take it back from there before the target is
            // cleared, which may be that very file.
            const std::string key = LowerCase(source);
            // The search runs newest first and compares lower-cased paths, so the latest move of
            // the same file is the one restored. With no earlier row, nothing is restored and the
            // move below fails.
            for (auto earlier = moved.rbegin(); earlier != moved.rend(); ++earlier) {
                if (earlier->first != key) continue;
                files.CopyTo(earlier->second, source);
                break;
            }
        }
        if (!inCodePage) {
            files.SetNormalAttributes(target);
            files.RemoveFile(target);
            // MoveTo fails when the target exists, which is why the target is made normal and
            // deleted first. Once a move fails, inCodePage stays true for this row and every later
            // one.
            inCodePage = !files.MoveTo(source, target);
        }
        // The code-page move replaces the target itself, so no delete is needed on this path. If
        // it fails, relocation stops with the error text.
        if (inCodePage && !files.MoveToInCodePage(source, target, settings_.scriptCodePage)) {
            errorText_ = CannotMoveText(source, target);
            return false;
        }
        moved.emplace_back(LowerCase(source), LowerCase(target));
    }
    return true;
}

bool TExtractMedia::MoveRemainingFiles(const std::string& from, const std::string& to) {
    FileSystem& files = ports_.files;
    // The recursion goes depth first and stops at the first failed move, leaving later entries in
    // staging for Execute's cleanup.
    for (const DirectoryEntry& entry : files.ListFolder(from)) {
        const std::string source = from + entry.name;
        const std::string target = to + entry.name;
        if (entry.isDirectory) {
            if (!MoveRemainingFiles(source + "\\", target + "\\")) return false;
            continue;
        }
        // The destination folder is only made when a file goes into it, so empty subfolders of the
        // block are not recreated in the cache.
        files.ForceFolders(to);
        files.SetNormalAttributes(target);
        files.RemoveFile(target);
        if (!files.MoveTo(source, target)) {
            errorText_ = CannotMoveText(source, target);
            return false;
        }
    }
    return true;
}

}  // namespace kel
