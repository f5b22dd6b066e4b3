// The installed product's source list as Windows Installer keeps it in the registry, and its update
// before a removal: the installer refuses to remove (or repair, or patch) a product whose source
// it cannot find, and the engine's sources move between runs (the media, the data folder, the
// setup cache). The keys live under the packed product code, once per registration:
//   per user:    HKEY_CURRENT_USER  SOFTWARE\Microsoft\Installer\Products\<packed>\SourceList
//   per machine: HKEY_CLASSES_ROOT  Installer\Products\<packed>\SourceList
// The update, for each registration that exists (the user's first):
//  1. "LastUsedSource" keeps its type-and-index prefix (everything up to its last ";") and gets
//     the database folder;
//  2. "Media\MediaPackage", when it exists, gets the media folder;
//  3. "Net\" gets the database folder and the data folder as the next two numbered values, after
//     the highest number it holds (gaps are not filled).
// Keys are never created and a missing one is skipped; values are expandable strings on the NT
// family and plain ones on Windows 9x; write failures are ignored. Portable core over the
// registry ports.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/registry_reader.h"
#include "engine/platform/registry_writer.h"

namespace kel {

// The product code as the installer's registry keys name it: braces and dashes dropped, the
// characters of each of the first three groups reversed, the two characters of every pair in the
// last two groups swapped. Nothing for a text that is not a braced GUID.
std::optional<std::string> PackedProductCode(std::string_view productCode);

struct SourceListFolders {
    std::string databaseFolder;
    std::string dataFolder;
    std::string mediaFolder;
};

void UpdateSourceList(RegistryReader& reader, RegistryWriter& writer,
                      const std::string& productCode, const SourceListFolders& folders,
                      bool ntFamily);

}  // namespace kel
