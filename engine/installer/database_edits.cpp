// The installer database edits (see database_edits.h).
#include "engine/installer/database_edits.h"

#include <cstdio>
#include <random>

#include "engine/base/ansi_text.h"
#include "engine/script/languages.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// The ? marks are bound in order from the value lists passed to Select and Execute.
constexpr const char* kSelectComponentIds = "SELECT `ComponentId` FROM `Component`";
constexpr const char* kSelectComponentAttributes = "SELECT `Attributes` FROM `Component`";
constexpr const char* kSelectProperties = "SELECT `Property`, `Value` FROM `Property`";
constexpr const char* kDeleteProperty = "DELETE FROM `Property` WHERE `Property` = ?";
constexpr const char* kSetProductCode =
    "UPDATE `Property` SET `Value` = ? WHERE `Property` = 'ProductCode'";
constexpr const char* kUpdateShortcut =
    "UPDATE `Shortcut` SET `Name` = ?, `Description` = ? WHERE `Directory_` = ?";
// Column order matters: ReplaceFileTypeTexts writes the new key into column 0 and the description
// into column 3 of the selected row before inserting it again.
constexpr const char* kSelectProgId =
    "SELECT `ProgId`, `ProgId_Parent`, `Class_`, `Description`, `Icon_`, `IconIndex` "
    "FROM `ProgId` WHERE `ProgId` = ?";
constexpr const char* kUpdateProgIdDescription =
    "UPDATE `ProgId` SET `Description` = ? WHERE `ProgId` = ?";
constexpr const char* kDeleteProgId = "DELETE FROM `ProgId` WHERE `ProgId` = ?";
constexpr const char* kInsertProgId =
    "INSERT INTO `ProgId` (`ProgId`, `ProgId_Parent`, `Class_`, `Description`, `Icon_`, "
    "`IconIndex`) VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char* kTableExists = "SELECT `Name` FROM `_Tables` WHERE `Name` = ?";
constexpr std::string_view kSingleQuote = "'";

// The columns outside the ProgId table's key that name a ProgId.
struct ProgIdReference {
    const char* table;
    const char* column;
};
// The ProgId table's own parent column is listed, so child ProgIds follow a renamed parent.
constexpr ProgIdReference kProgIdReferences[] = {
    {"ProgId", "ProgId_Parent"},
    {"Class", "ProgId_Default"},
    {"Extension", "ProgId_"},
};

// Asked of the table catalogue so that UPDATEs run only against tables this database has.
bool TableExists(InstallerDatabase& database, const char* table) {
    return !database.Select(kTableExists, {std::string(table)}).empty();
}

// Each component row with a column gets a fresh code from the source; DatabaseEditor defaults it
// to NewGuidText.
void RegenerateComponentCodes(InstallerDatabase& database, const DatabaseEditor::GuidSource& guid) {
    database.UpdateRows(kSelectComponentIds, [&guid](DatabaseRow& row) {
        if (!row.empty()) row[0] = guid();
    });
}

}  // namespace

// Any mode other than "ia64" and "x64", an unknown text included, gives "Intel".
std::string TemplatePlatform(std::string_view platformMode) {
    if (platformMode == "ia64") return "Intel64";
    if (platformMode == "x64") return "x64";
    return "Intel";
}

std::string DatabasePropertyValue(std::string_view recorded) {
    // Newline markers become line breaks first, then each single quote becomes kQuoteMarker.
    return ReplaceAll(MarkerToNewlines(recorded), kSingleQuote, kQuoteMarker, true);
}

std::string NewGuidText() {
    // One generator per thread, seeded once from two 32-bit device draws joined into 64 bits, so
    // threads share no state.
    static thread_local std::mt19937_64 random{[] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }()};
    const std::uint64_t high = random();
    const std::uint64_t low = random();
    // 38 characters (8+4+4+4+12 hex digits, 4 dashes, 2 braces) plus the terminating zero; the
    // third group keeps 12 random bits under a top nibble of 4, the fourth keeps 14 random bits
    // under top bits 10.
    char text[39];
    // Version 4 (random), variant 1.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                  static_cast<unsigned>((high & 0x0FFF) | 0x4000),
                  static_cast<unsigned>(((low >> 48) & 0x3FFF) | 0x8000),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

void DatabaseEditor::WriteProperties(const std::string& path, InstallerLists& lists,
                                     InstanceCodes& instance) {
    // The new component codes get their own transaction, committed and flagged before anything
    // else, so a later failure here or another apply does not regenerate them.
    if (instance.newInstance && !instance.codesRegenerated) {
        std::unique_ptr<InstallerDatabase> database = databases_.OpenForEdit(path);
        RegenerateComponentCodes(*database, newGuid_);
        database->Commit();
        instance.codesRegenerated = true;
    }
    // Without a created queue nothing more is written, not even the new product and package codes.
    if (!lists.QueueCreated()) return;

    std::unique_ptr<InstallerDatabase> database = databases_.OpenForEdit(path);
    if (instance.newInstance) {
        database->SetSummaryText(kSummaryRevisionNumber, instance.packageCode);
        database->Execute(kSetProductCode, {instance.productCode});
    }
    std::vector<DatabaseRow> rows;
    std::vector<std::string> removed;
    // One row per name with its last queued value; a value empty after conversion deletes the row
    // instead.
    for (const QueuedProperty& entry : LastEntryPerName(lists.Queue())) {
        std::string value = DatabasePropertyValue(entry.value);
        if (value.empty()) {
            removed.push_back(entry.name);
        } else {
            rows.push_back({entry.name, std::move(value)});
        }
    }
    database->AssignRows(kSelectProperties, rows);
    for (const std::string& name : removed) database->Execute(kDeleteProperty, {name});
    database->Commit();
    // Recorded only once the commit returned.
    if (instance.newInstance) instance.newInstanceDatabase = path;
    // The queue is taken only after Commit: if an edit or the commit throws, it stays for the next
    // attempt.
    lists.TakeQueue();
}

void DatabaseEditor::SetPlatform(const std::string& path, std::string_view platformMode) {
    std::unique_ptr<InstallerDatabase> database = databases_.OpenForEdit(path);
    // The template reads "<platform>;<languages>": "Intel;1033" splits into "Intel" and "1033";
    // without ';' the whole text is the platform and the languages are empty.
    const std::string packageTemplate = database->SummaryText(kSummaryTemplate).value_or("");
    const std::size_t separator = packageTemplate.find(';');
    const std::string platform = packageTemplate.substr(0, separator);
    const std::string languages =
        separator == std::string::npos ? std::string() : packageTemplate.substr(separator + 1);
    const std::string target = TemplatePlatform(platformMode);
    // Already on the target platform: the transaction is committed unchanged and the component
    // bits are left alone.
    if (EqualsIgnoreCase(platform, target)) {
        database->Commit();
        return;
    }
    database->SetSummaryText(kSummaryTemplate, target + ";" + languages);
    // Every mode except "Win32" sets the 64-bit bit; attributes that are missing or not 32-bit
    // integers count as 0.
    const bool wide = platformMode != "Win32";
    database->UpdateRows(kSelectComponentAttributes, [wide](DatabaseRow& row) {
        if (row.empty()) return;
        const std::int32_t* attributes = std::get_if<std::int32_t>(&row[0]);
        const std::int32_t value = attributes ? *attributes : 0;
        row[0] = wide ? (value | kComponent64Bit) : (value & ~kComponent64Bit);
    });
    database->Commit();
}

void DatabaseEditor::MarkNoElevation(const std::string& path) {
    std::unique_ptr<InstallerDatabase> database = databases_.OpenForEdit(path);
    // A missing word count is taken as 0, so only the bit ends up set.
    const std::int32_t wordCount = database->SummaryInteger(kSummaryWordCount).value_or(0);
    database->SetSummaryInteger(kSummaryWordCount, wordCount | kWordCountNoElevation);
    database->Commit();
}

void DatabaseEditor::ReplaceShortcutTexts(const std::string& path,
                                          const std::vector<ShortcutText>& texts) {
    std::unique_ptr<InstallerDatabase> database = databases_.OpenForEdit(path);
    for (const ShortcutText& text : texts) {
        // Bound in order to Name, Description and the Directory_ key.
        database->Execute(kUpdateShortcut, {text.fileName, text.description, text.directoryKey});
    }
    database->Commit();
}

void DatabaseEditor::ReplaceFileTypeTexts(const std::string& path,
                                          const std::vector<FileTypeText>& texts) {
    std::unique_ptr<InstallerDatabase> database = databases_.OpenForEdit(path);
    for (const FileTypeText& text : texts) {
        // Without a different new name only the description changes, in place.
        if (text.newProgId == text.progId || text.newProgId.empty()) {
            database->Execute(kUpdateProgIdDescription, {text.description, text.progId});
            continue;
        }
        std::vector<DatabaseRow> rows = database->Select(kSelectProgId, {text.progId});
        // An unknown ProgId is skipped and its references are left as they are.
        if (rows.empty()) continue;
        DatabaseRow row = std::move(rows.front());
        row[0] = text.newProgId;
        row[3] = text.description;
        // The old row goes before the copy is inserted under the new key, both in this
        // transaction.
        database->Execute(kDeleteProgId, {text.progId});
        database->Execute(kInsertProgId, row);
        for (const ProgIdReference& reference : kProgIdReferences) {
            // Tables missing from this database are skipped rather than failing the UPDATE.
            if (!TableExists(*database, reference.table)) continue;
            const std::string sql = std::string("UPDATE `") + reference.table + "` SET `" +
                                    reference.column + "` = ? WHERE `" + reference.column + "` = ?";
            database->Execute(sql, {text.newProgId, text.progId});
        }
    }
    database->Commit();
}

void EditTextsBeforeApply(DatabaseEditor& editor, InstallerLists& lists, const std::string& path,
                          const std::string& language) {
    // Without a language nothing is recorded or replaced, not even ProductLanguage.
    if (language.empty()) return;
    lists.RecordProperty(kProductLanguageProperty, LanguageId(language));
    editor.ReplaceShortcutTexts(path, lists.ShortcutTexts());
    editor.ReplaceFileTypeTexts(path, lists.FileTypeTexts());
}

void EditForInstall(DatabaseEditor& editor, InstallerLists& lists, InstanceCodes& instance,
                    const std::string& path, bool patch, std::string_view platformMode) {
    // A patch skips WriteProperties, so neither the queue nor new instance codes reach the
    // database; platform and no-elevation still apply.
    if (!patch) editor.WriteProperties(path, lists, instance);
    editor.SetPlatform(path, platformMode);
    editor.MarkNoElevation(path);
}

bool PackageCodeMatches(InstallerQuery& installer, const std::string& productCode,
                        const std::string& packageCode) {
    // False when the installer reports no package code for the product.
    const std::optional<std::string> installed = installer.PackageCode(productCode);
    return installed && EqualsIgnoreCase(*installed, packageCode);
}

}  // namespace kel
