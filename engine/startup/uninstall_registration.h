// The registry entries that make an installed product modifiable and removable from the system's
// list of programs: the uninstall key named by the product title with the commands that start the
// cached engine and the product's descriptive values, the installer's own uninstall key of the
// product code (its "UninstallString" pointed at the cached engine), and the key that registers
// the product's cache folder (Ident.Cache). All values are computed before the first one is
// written: a product version whose fields cannot be read stops the write before the registry
// changes at all. Portable core over the registry writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/registry_writer.h"

namespace kel {

inline constexpr std::string_view kUninstallCommandSwitches = " REMOVE=TRUE MODIFY=FALSE";

// The first two fields of a dotted product version as integers: a missing field is 0, and so is a
// last field that is not a number. Throws ScriptError for a field that is not a number and is
// followed by another ("5.x.1").
std::array<std::uint32_t, 2> VersionMajorMinor(std::string_view version);

// A folder path with every run of backslashes made one, except the two of a network path's start.
std::string CollapseDoubledBackslashes(std::string_view path);

// What the entries are made of.
struct UninstallFacts {
    std::string productCode;
    std::string title;     // TITLE: names the uninstall key
    std::string cacheDir;  // ends with "\"
    std::string engineFileName;
    std::string exeBaseName;
    // Publisher, Contact, HelpLink, URLUpdateInfo, Comments, DisplayVersion (script header).
    std::array<std::string, 6> headerValues;
    std::string targetDir;
    bool allUsers = false;  // HKEY_LOCAL_MACHINE; otherwise HKEY_CURRENT_USER
    bool ntFamily = true;   // the installer's uninstall key is written on the NT family only
};

struct RegistryEntry {
    std::string key;
    std::string valueName;
    unsigned type = kRegistryString;
    std::string data;  // as stored

    bool operator==(const RegistryEntry&) const = default;
};

// Every value, in the order written (root: UninstallRoot). Throws ScriptError as
// VersionMajorMinor does.
std::vector<RegistryEntry> UninstallEntries(const UninstallFacts& facts);
RegistryRoot UninstallRoot(const UninstallFacts& facts);

// Writes the entries, creating their keys; false when one could not be written (the others are
// still tried). The list in `failed` names them for the trace log.
bool WriteRegistryEntries(RegistryWriter& registry, RegistryRoot root,
                          const std::vector<RegistryEntry>& entries, std::string& failed);

// The uninstall key of the title and the Ident.Cache key of the product, under both roots.
void DeleteUninstallEntries(RegistryWriter& registry, const std::string& title,
                            const std::string& productCode);

}  // namespace kel
