// The cache location rules (see cache_location.h).
#include "engine/startup/cache_location.h"

#include "engine/base/path_text.h"

namespace kel {
namespace {

// Read from the current-version key, and only on the 9x family.
constexpr const char* kCommonFilesValue = "CommonFilesDir";

}  // namespace

std::optional<std::string> CacheLocation::RegisteredCacheFolder(const std::string& productCode) {
    const std::string key = std::string(kIdentCacheKey) + productCode;
    // Reads the key's default value. The current user is asked only when the key is missing from
    // the local machine, so a found key with an empty value gives nothing.
    RegistryText value = registry_.ReadText(RegistryRoot::kLocalMachine, key, "", 0);
    if (!value.KeyFound()) value = registry_.ReadText(RegistryRoot::kCurrentUser, key, "", 0);
    if (!value.Found() || value.text.empty()) return std::nullopt;
    return value.text;
}

std::optional<std::string> CacheLocation::ShellFolder(int csidl) {
    // Failed lookups are kept too, as an empty optional, so an unavailable folder is never asked
    // for again.
    const auto known = shellFolderPaths_.find(csidl);
    if (known != shellFolderPaths_.end()) return known->second;
    std::optional<std::string> path = shellFolders_.FolderPath(csidl);
    // An empty path counts as unavailable.
    if (path && !path->empty()) {
        path = WithTrailingBackslash(*path);
    } else {
        path.reset();
    }
    shellFolderPaths_.emplace(csidl, path);
    return path;
}

std::string CacheLocation::ShellFolderBase(bool allUsers) {
    if (!system_.IsNtFamily()) {
        const RegistryText common = registry_.ReadText(
            RegistryRoot::kLocalMachine, kWindowsCurrentVersionKey, kCommonFilesValue, 0);
        // Whatever text was read is returned with a trailing backslash.
        return WithTrailingBackslash(common.text);
    }
    std::optional<std::string> folder;
    if (allUsers) {
        folder = ShellFolder(kFolderCommonAppData);
    } else {
        folder = ShellFolder(kFolderLocalAppData);
        if (!folder) folder = ShellFolder(kFolderAppData);
    }
    if (folder) return *folder;
    // The last resort is the folder above the desktop directory, plus "Application Data\".
    const std::optional<std::string> desktop = ShellFolder(kFolderDesktopDirectory);
    return ParentFolder(desktop.value_or("")) + std::string(kApplicationDataFolder);
}

std::string CacheLocation::CacheBase(bool allUsers, const SetupIdentity& identity,
                                     std::string_view overrideFolder) {
    if (!overrideFolder.empty()) return WithTrailingBackslash(overrideFolder);
    if (const std::optional<std::string> registered = RegisteredCacheFolder(identity.productCode)) {
        // Another build's folder is no base for this one.
        if (LastFolderName(*registered) == identity.revisionCode) {
            const std::string parent = ParentFolder(*registered);
            // An empty parent falls through to the shell folders.
            if (!parent.empty()) return parent;
        }
    }
    return ShellFolderBase(allUsers);
}

std::string CacheLocation::CacheDir(bool allUsers, const SetupIdentity& identity,
                                    std::string_view overrideFolder) {
    return CacheBase(allUsers, identity, overrideFolder) + identity.revisionCode + "\\";
}

}  // namespace kel
