// The setup cache's folder as a thing on disk: whether a folder is one (so that nothing else is
// ever deleted in its name), its removal at uninstall, and the clean-up of the sources a build
// does not keep. A cache folder is named by a braced GUID (the revision code), lies directly in
// the cache base and holds an "instance.dat"; a folder that fails any of these is left alone,
// whatever path a variable or a saved file made up. Removal never descends into a link (junction)
// inside the folder: the link goes, what it points at stays. A folder the running engine keeps
// busy is renamed aside and its remains are deleted at the next restart. Portable core over the
// file-system and file-maintenance ports.
#pragma once

#include <string>
#include <string_view>

#include "engine/platform/file_maintenance.h"
#include "engine/platform/file_system.h"

namespace kel {

// The marker folder of an advertised product and the folder of offline media, inside the cache.
inline constexpr std::string_view kAdvertisedFolderName = "__ad";
inline constexpr std::string_view kOfflineFolderName = "OFFLINE";

bool IsCacheFolder(FileSystem& files, const std::string& folder, const std::string& cacheBase);

enum class CacheRemoval {
    kRemoved,
    kMovedAside,  // renamed in the cache base; the rest goes at the next restart
    kRefused,     // not a cache folder
    kMissing,
    kFailed,  // still there and could not be renamed
};

CacheRemoval RemoveCacheFolder(FileSystem& files, FileMaintenance& maintenance,
                               const std::string& folder, const std::string& cacheBase);

// The folder's contents and then the folder, links removed without entering them; what cannot go
// stays.
void RemoveTreeKeepingLinkTargets(FileSystem& files, const std::string& folder);

// Build layout 2 without cached sources: every subfolder of the cache folder goes except the
// offline media and the advertised marker, which later runs still read. Nothing happens unless
// the folder is a cache folder.
void RemoveUncachedSources(FileSystem& files, const std::string& folder,
                           const std::string& cacheBase);

}  // namespace kel
