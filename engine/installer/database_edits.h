// The edits that adapt the prebuilt installer database to this run before the installer runs
// it: the recorded properties written into its `Property` table, a new product instance (new
// component, product and package codes), the platform in its template with the 64-bit component
// bit, the "no elevation" mark in the word count, and the localized shortcut and file-type
// texts. Every edit opens the database in one transaction of the database port and commits it
// at its end, so a failed edit changes nothing and is reported by InstallerDatabaseError.
//
// Property values go in as the installer's custom actions expect them: "$NEWLINE$" becomes a
// real line break, a single quote becomes "$QUOTE$". An empty value removes the property's row:
// the table takes no empty text, and the installer reads a missing property as empty.
// Portable core.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/installer/installer_lists.h"
#include "engine/platform/installer_database.h"
#include "engine/platform/installer_query.h"

namespace kel {

inline constexpr std::string_view kQuoteMarker = "$QUOTE$";
inline constexpr std::int32_t kComponent64Bit = 256;
inline constexpr std::int32_t kWordCountNoElevation = 8;

// The new product instance that "Transform Instance" asked for.
struct InstanceCodes {
    bool newInstance = false;
    bool codesRegenerated = false;  // once per process, whatever the number of applies
    std::string productCode;
    std::string packageCode;
    std::string newInstanceDatabase;  // the database that received the new codes
};

// "Win32" -> "Intel", "ia64" -> "Intel64", "x64" -> "x64".
std::string TemplatePlatform(std::string_view platformMode);
// The value as the database's custom actions read it.
std::string DatabasePropertyValue(std::string_view recorded);
// A fresh random code in the installer's form: upper case, in braces.
std::string NewGuidText();

class DatabaseEditor {
  public:
    using GuidSource = std::function<std::string()>;
    explicit DatabaseEditor(InstallerDatabases& databases, GuidSource newGuid = NewGuidText)
        : databases_(databases), newGuid_(std::move(newGuid)) {}

    // Writes the queue (one row per name, the last value) and empties it once committed; with a
    // new instance, first new component codes, then the package and product codes.
    void WriteProperties(const std::string& path, InstallerLists& lists, InstanceCodes& instance);
    // The template's platform for the mode; the 64-bit bit of every component follows it when
    // the platform changes.
    void SetPlatform(const std::string& path, std::string_view platformMode);
    // Sets the no-elevation bit on the word count that is there.
    void MarkNoElevation(const std::string& path);
    void ReplaceShortcutTexts(const std::string& path, const std::vector<ShortcutText>& texts);
    // A ProgId that gets a new name is deleted and inserted again under it (the installer cannot
    // change a key in place), and the rows that name it follow.
    void ReplaceFileTypeTexts(const std::string& path, const std::vector<FileTypeText>& texts);

  private:
    InstallerDatabases& databases_;
    GuidSource newGuid_;
};

inline constexpr std::string_view kProductLanguageProperty = "ProductLanguage";

// The edits of one "Apply Changes", in its order. Before the installer worker starts, and only
// with a language chosen: "ProductLanguage" is recorded with the language's id (1033 for a name
// the engine does not know), then the shortcut and file-type texts are replaced.
void EditTextsBeforeApply(DatabaseEditor& editor, InstallerLists& lists, const std::string& path,
                          const std::string& language);
// In the worker: the recorded properties (not when a patch is applied), the platform, the
// no-elevation mark.
void EditForInstall(DatabaseEditor& editor, InstallerLists& lists, InstanceCodes& instance,
                    const std::string& path, bool patch, std::string_view platformMode);

// Whether the installed product came from the package with this code (ignoring case).
bool PackageCodeMatches(InstallerQuery& installer, const std::string& productCode,
                        const std::string& packageCode);

}  // namespace kel
