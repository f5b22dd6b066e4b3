// The setup cache folder on disk (see cache_folder.h).
#include "engine/startup/cache_folder.h"

#include "engine/base/ansi_text.h"
#include "engine/base/path_text.h"
#include "engine/startup/instance_data.h"

namespace kel {
namespace {

// How many "~" names are tried before the removal gives up.
constexpr int kAsideNameLimit = 1000;

// Schedules everything below `folder`, then the folder itself, for deletion at restart: the
// system performs the list in order, so files go before the folders that hold them.
void DeleteTreeAtRestart(FileSystem& files, FileMaintenance& maintenance,
                         const std::string& folder) {
    // The trailing backslash lets entry names be appended directly.
    const std::string prefix = WithTrailingBackslash(folder);
    for (const DirectoryEntry& entry : files.ListFolder(prefix)) {
        const std::string path = prefix + entry.name;
        // A linked folder is scheduled as one entry and never entered, so nothing behind the link
        // is scheduled.
        if (entry.isDirectory && !entry.isLink) {
            DeleteTreeAtRestart(files, maintenance, path);
        } else {
            maintenance.DeleteAtRestart(path);
        }
    }
    // The folder is queued after all of its contents, so it is already empty by the time its turn
    // comes.
    maintenance.DeleteAtRestart(WithoutTrailingBackslash(folder));
}

}  // namespace

bool IsCacheFolder(FileSystem& files, const std::string& folder, const std::string& cacheBase) {
    const std::string path = WithTrailingBackslash(folder);
    // An empty cache base refuses every folder, and so does a last folder name that is not a
    // braced GUID.
    if (cacheBase.empty() || !IsBracedGuid(LastFolderName(path))) return false;
    // Both sides end with a backslash and are compared ignoring case, so "C:\Base" and "c:\base\"
    // match.
    if (!EqualsIgnoreCase(ParentFolder(path), WithTrailingBackslash(cacheBase))) return false;
    // A ".." anywhere would put the folder somewhere else than its text says.
    if (path.find("\\..\\") != std::string::npos || path.find("\\.\\") != std::string::npos) {
        return false;
    }
    // The last test is that the instance file exists inside the folder.
    return files.FileExists(path + std::string(kInstanceFileName));
}

void RemoveTreeKeepingLinkTargets(FileSystem& files, const std::string& folder) {
    const std::string prefix = WithTrailingBackslash(folder);
    for (const DirectoryEntry& entry : files.ListFolder(prefix)) {
        const std::string path = prefix + entry.name;
        // A link is removed as an entry and its target is kept; real folders are recursed into; a
        // file's attributes are reset to normal before it is removed.
        if (entry.isLink) {
            files.RemoveFolder(path);
        } else if (entry.isDirectory) {
            RemoveTreeKeepingLinkTargets(files, path);
        } else {
            files.SetNormalAttributes(path);
            files.RemoveFile(path);
        }
    }
    // Failures are not reported here; callers find out by checking afterwards whether the folder
    // still exists.
    files.RemoveFolder(WithoutTrailingBackslash(folder));
}

CacheRemoval RemoveCacheFolder(FileSystem& files, FileMaintenance& maintenance,
                               const std::string& folder, const std::string& cacheBase) {
    const std::string path = WithoutTrailingBackslash(folder);
    // Existence is checked first, so a missing folder reports kMissing even when its path would
    // not pass as a cache folder.
    if (!files.FolderExists(path)) return CacheRemoval::kMissing;
    if (!IsCacheFolder(files, folder, cacheBase)) return CacheRemoval::kRefused;
    RemoveTreeKeepingLinkTargets(files, path);
    // Success is judged only by whether the folder is gone.
    if (!files.FolderExists(path)) return CacheRemoval::kRemoved;
    const std::string base = WithTrailingBackslash(cacheBase);
    // Tries base\~0, ~1, up to ~999, skipping any name already used by a folder or file. A failed
    // rename returns kFailed without trying the next name.
    for (int n = 0; n < kAsideNameLimit; ++n) {
        const std::string aside = base + "~" + std::to_string(n);
        if (files.FolderExists(aside) || files.FileExists(aside)) continue;
        if (!maintenance.RenameFolder(path, aside)) return CacheRemoval::kFailed;
        // The moved-aside tree is what gets scheduled for deletion at restart, under its new name.
        DeleteTreeAtRestart(files, maintenance, aside);
        return CacheRemoval::kMovedAside;
    }
    return CacheRemoval::kFailed;
}

void RemoveUncachedSources(FileSystem& files, const std::string& folder,
                           const std::string& cacheBase) {
    // A folder that is not a cache folder is skipped silently.
    if (!IsCacheFolder(files, folder, cacheBase)) return;
    const std::string prefix = WithTrailingBackslash(folder);
    for (const DirectoryEntry& entry : files.ListFolder(prefix)) {
        // Files in the cache folder stay; the two kept folder names are matched ignoring case.
        if (!entry.isDirectory || EqualsIgnoreCase(entry.name, kOfflineFolderName) ||
            EqualsIgnoreCase(entry.name, kAdvertisedFolderName)) {
            continue;
        }
        RemoveTreeKeepingLinkTargets(files, prefix + entry.name);
    }
}

}  // namespace kel
