// Where the setup cache of a product lives. `CacheBase` is the folder under which the cache
// folders live; `CacheDir` is the cache folder of one build, CacheBase + revision code + "\".
//
// CacheBase, first that applies:
//  1. the override (the variable OVERRIDECACHE, handed in by the caller) when not empty;
//  2. the folder above the product's registered cache folder (the default value of the key
//     Ident.Cache\<product code>, read from HKEY_LOCAL_MACHINE, or from HKEY_CURRENT_USER when
//     the key is missing there), when that folder's last name is this build's revision code
//     (compared case-sensitively);
//  3. a shell folder: on the Windows NT family the application data of all users when the
//     all-users flag is set, otherwise the user's local application data, or the roaming one when
//     the local one is unavailable; when the chosen folder is unavailable, the folder above the
//     desktop + "Application Data\". On the Windows 9x family the common files folder of the
//     registry.
// Every result ends with a backslash. The shell folders are asked once per folder and kept: they do
// not move during a run. The registry is read on every call, since the run itself registers the
// cache folder; the refresh before every statement calls only when something the location follows
// may have changed (setup_bootstrap.h). Portable core over
// the registry, shell-folder and system-facts ports.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/registry_reader.h"
#include "engine/platform/shell_folders.h"
#include "engine/platform/system_facts.h"
#include "engine/startup/instance_data.h"

namespace kel {

// The key below which each product's cache folder is registered, by product code.
inline constexpr std::string_view kIdentCacheKey = "SOFTWARE\\Hollowmere\\Tarnwick\\Ident.Cache\\";
inline constexpr std::string_view kApplicationDataFolder = "Application Data\\";

class CacheLocation {
  public:
    CacheLocation(RegistryReader& registry, ShellFolders& shellFolders, SystemFacts& system)
        : registry_(registry), shellFolders_(shellFolders), system_(system) {}

    std::string CacheBase(bool allUsers, const SetupIdentity& identity,
                          std::string_view overrideFolder);
    std::string CacheDir(bool allUsers, const SetupIdentity& identity,
                         std::string_view overrideFolder);

    // The cache folder registered for a product (HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER when
    // the key is missing there); nothing when neither has it.
    std::optional<std::string> RegisteredCacheFolder(const std::string& productCode);

  private:
    std::string ShellFolderBase(bool allUsers);
    std::optional<std::string> ShellFolder(int csidl);

    RegistryReader& registry_;
    ShellFolders& shellFolders_;
    SystemFacts& system_;
    std::map<int, std::optional<std::string>> shellFolderPaths_;
};

}  // namespace kel
