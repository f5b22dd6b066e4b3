// The installer database edits through the msi.dll adapter, on copies of a real database built
// by wixl and msibuild: the recorded properties (quotes, line breaks, long values, the last
// value of a name, an empty value), a new instance's codes, the platform template and the 64-bit
// component bit, the word count's no-elevation bit, shortcut texts and a ProgId rename. What
// was written is read back through msi.dll directly. A database that cannot be opened or edited
// is an error, never a silent success.
#include <gtest/gtest.h>

#include <windows.h>
// The installer headers need the Windows types first.
#include <msi.h>
#include <msiquery.h>

#include <string>
#include <vector>

#include "engine/installer/database_edits.h"
#include "engine/platform/win32_installer_database.h"

namespace kel {
namespace {

// GetTempPathA ends the path with a backslash, so names can be appended directly.
std::string TempFolder() {
    char buffer[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, buffer);
    return buffer;
}

// Reads with msi.dll directly, read-only: the texts of every row's first field.
std::vector<std::string> Column(const std::string& path, const std::string& sql) {
    std::vector<std::string> values;
    MSIHANDLE database = 0, view = 0, record = 0;
    if (MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_READONLY, &database) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot open " << path;
        return values;
    }
    if (MsiDatabaseOpenViewA(database, sql.c_str(), &view) == ERROR_SUCCESS &&
        MsiViewExecute(view, 0) == ERROR_SUCCESS) {
        while (MsiViewFetch(view, &record) == ERROR_SUCCESS) {
            // Two-call pattern: a zero-size call reports the needed length without the terminator.
            // The second call gets room for it, and the resize drops it. For "TRUE" that is 4, a
            // 5-byte buffer, then 4 again.
            DWORD size = 0;
            char none[1] = {};
            MsiRecordGetStringA(record, 1, none, &size);
            std::string text(size + 1, '\0');
            size = static_cast<DWORD>(text.size());
            MsiRecordGetStringA(record, 1, text.data(), &size);
            text.resize(size);
            values.push_back(text);
            // Each fetched record is closed inside the loop. On any failure the test is marked
            // failed, but the values gathered so far are still returned.
            MsiCloseHandle(record);
        }
        MsiViewClose(view);
    } else {
        ADD_FAILURE() << "cannot run " << sql;
    }
    MsiCloseHandle(view);
    MsiCloseHandle(database);
    return values;
}

std::string Property(const std::string& path, const std::string& name) {
    const auto values =
        Column(path, "SELECT `Value` FROM `Property` WHERE `Property` = '" + name + "'");
    // "<missing>" stands apart from any real value, so an absent row differs from an empty one.
    return values.empty() ? "<missing>" : values.front();
}

// Which field is filled depends on the property's type; the other keeps its default.
struct Summary {
    std::string text;
    int integer = 0;
};
Summary ReadSummary(const std::string& path, UINT property) {
    Summary summary;
    MSIHANDLE info = 0;
    // A zero database handle opens the summary by path, and an update count of 0 opens it
    // read-only. On failure both fields stay empty.
    if (MsiGetSummaryInformationA(0, path.c_str(), 0, &info) != ERROR_SUCCESS) return summary;
    UINT type = 0;
    FILETIME time{};
    // 2048 bytes leave room for the 400-character template read below.
    char text[2048] = {};
    DWORD size = sizeof text;
    MsiSummaryInfoGetPropertyA(info, property, &type, &summary.integer, &time, text, &size);
    summary.text = text;
    MsiCloseHandle(info);
    return summary;
}

class InstallerDatabaseEdits : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test edits its own copy, named after the test.
        path = TempFolder() + "kel-edit-" + test->name() + ".msi";
        // CopyFileA cannot overwrite a read-only file, so a leftover copy is made normal first.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(CopyFileA(KEL_EDITABLE_MSI, path.c_str(), FALSE)) << path;
    }
    void TearDown() override {
        // A read-only test may leave the copy read-only, and DeleteFileA refuses read-only files.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }

    std::string path;
    Win32InstallerDatabases databases;
    // The editor is initialised from databases, which is declared before it and so is constructed
    // first.
    DatabaseEditor editor{databases};
    InstallerLists lists;
    InstanceCodes instance;
};

TEST_F(InstallerDatabaseEdits, WritesTheLastValueOfEachRecordedProperty) {
    const std::string longValue(64 * 1024, 'x');
    // Only the last recording of a name counts: 00000001 ends true. Enable flags appear as
    // A-prefixed properties holding "TRUE" or "FALSE".
    lists.RecordEnable("00000001", false);
    lists.RecordEnable("00000002", false);
    lists.RecordEnable("00000001", true);
    lists.RecordProperty("P00000001_1", "it's \"quoted\"");
    lists.RecordProperty("P00000001_2", "one\r\ntwo");
    lists.RecordProperty("P00000001_3", longValue);
    lists.RecordProperty("P00000001_4", "Robert'); DROP TABLE `Property` --");
    lists.RecordProperty("EXISTING", "");
    lists.RecordProperty("P00000001_5", "\xE9\xFC\xA7");  // beyond ASCII, in the code page
    editor.WriteProperties(path, lists, instance);

    EXPECT_EQ(Property(path, "A00000001"), "TRUE");
    EXPECT_EQ(Property(path, "A00000002"), "FALSE");
    // A single quote is written as $QUOTE$ and double quotes stay as they are. The SQL-like text
    // is stored as plain data, and ProductName proves the Property table is intact.
    EXPECT_EQ(Property(path, "P00000001_1"), "it$QUOTE$s \"quoted\"");
    EXPECT_EQ(Property(path, "P00000001_2"), "one\r\ntwo");
    EXPECT_EQ(Property(path, "P00000001_3"), longValue);
    EXPECT_EQ(Property(path, "P00000001_4"), "Robert$QUOTE$); DROP TABLE `Property` --");
    EXPECT_EQ(Property(path, "P00000001_5"), "\xE9\xFC\xA7");
    // An empty value removes the row, which the installer reads as empty.
    EXPECT_EQ(Property(path, "EXISTING"), "<missing>");
    EXPECT_EQ(Property(path, "ProductName"), "Kel Editable Product");
    // A successful write leaves no queue behind.
    EXPECT_FALSE(lists.QueueCreated());
}

TEST_F(InstallerDatabaseEdits, ANewInstanceGetsNewCodes) {
    // Both reads use the same query, and the rows are compared index by index.
    const std::vector<std::string> oldComponents =
        Column(path, "SELECT `ComponentId` FROM `Component`");
    instance.newInstance = true;
    instance.productCode = "{11111111-2222-4333-8444-555555555555}";
    instance.packageCode = "{66666666-7777-4888-9999-AAAAAAAAAAAA}";
    lists.RecordEnable("00000001", true);
    editor.WriteProperties(path, lists, instance);

    const std::vector<std::string> newComponents =
        Column(path, "SELECT `ComponentId` FROM `Component`");
    ASSERT_EQ(newComponents.size(), oldComponents.size());
    for (std::size_t i = 0; i < newComponents.size(); ++i) {
        EXPECT_NE(newComponents[i], oldComponents[i]);
        // 38 is the length of a braced GUID text.
        EXPECT_EQ(newComponents[i].size(), 38u);
    }
    EXPECT_EQ(Property(path, "ProductCode"), instance.productCode);
    // The installer keeps the package code in the summary's revision number.
    EXPECT_EQ(ReadSummary(path, kSummaryRevisionNumber).text, instance.packageCode);
    EXPECT_TRUE(instance.codesRegenerated);
    EXPECT_EQ(instance.newInstanceDatabase, path);

    // Once per process: a second apply keeps the component codes.
    lists.RecordEnable("00000001", true);
    editor.WriteProperties(path, lists, instance);
    EXPECT_EQ(Column(path, "SELECT `ComponentId` FROM `Component`"), newComponents);
}

TEST_F(InstallerDatabaseEdits, PlatformModeSetsTheTemplateAndTheComponentBit) {
    // 256 is the installer's 64-bit component attribute. The template's platform changes while its
    // language list is kept.
    editor.SetPlatform(path, "x64");
    EXPECT_EQ(ReadSummary(path, kSummaryTemplate).text, "x64;1033");
    EXPECT_EQ(Column(path, "SELECT `Attributes` FROM `Component`"),
              (std::vector<std::string>{"256", "256"}));
    editor.SetPlatform(path, "Win32");
    EXPECT_EQ(ReadSummary(path, kSummaryTemplate).text, "Intel;1033");
    EXPECT_EQ(Column(path, "SELECT `Attributes` FROM `Component`"),
              (std::vector<std::string>{"0", "0"}));
}

TEST_F(InstallerDatabaseEdits, ALongTemplateIsReadWhole) {
    std::string languages = "1033";
    while (languages.size() < 400) languages += ",1031";
    {
        // The braces close the database before SetPlatform reopens the file.
        auto database = databases.OpenForEdit(path);
        database->SetSummaryText(kSummaryTemplate, "Intel;" + languages);
        database->Commit();
    }
    editor.SetPlatform(path, "ia64");
    EXPECT_EQ(ReadSummary(path, kSummaryTemplate).text, "Intel64;" + languages);
}

TEST_F(InstallerDatabaseEdits, NoElevationKeepsTheCompressedBit) {
    // The word count's compressed bit is 2. Adding the no-elevation bit 8 gives 10, with 2 kept.
    ASSERT_EQ(ReadSummary(path, kSummaryWordCount).integer, 2);  // compressed
    editor.MarkNoElevation(path);
    EXPECT_EQ(ReadSummary(path, kSummaryWordCount).integer, 10);
}

TEST_F(InstallerDatabaseEdits, ShortcutTextsAreReplaced) {
    // The second entry matches no shortcut and changes nothing. Apostrophes are stored verbatim.
    editor.ReplaceShortcutTexts(path, {{"P00000001_1", "Lies m~1|Lies mich's", "Neuer 'Text'"},
                                       {"P00000009_1", "x~1|x", "no such folder"}});
    EXPECT_EQ(Column(path, "SELECT `Name` FROM `Shortcut`"),
              std::vector<std::string>{"Lies m~1|Lies mich's"});
    EXPECT_EQ(Column(path, "SELECT `Description` FROM `Shortcut`"),
              std::vector<std::string>{"Neuer 'Text'"});
}

TEST_F(InstallerDatabaseEdits, ARenamedProgIdTakesItsRowsAlong) {
    // The rename moves the ProgId row and keeps its IconIndex. Child ProgIds' parent and the
    // Extension rows follow it. The unknown ProgId is ignored.
    editor.ReplaceFileTypeTexts(path, {{"Kel.Doc", "Kel.Dokument", "Kel-Dokument"},
                                       {"Missing.Id", "Other", "nothing to rename"}});
    EXPECT_EQ(Column(path, "SELECT `Description` FROM `ProgId` WHERE `ProgId` = 'Kel.Dokument'"),
              std::vector<std::string>{"Kel-Dokument"});
    EXPECT_EQ(Column(path, "SELECT `IconIndex` FROM `ProgId` WHERE `ProgId` = 'Kel.Dokument'"),
              std::vector<std::string>{"3"});
    EXPECT_TRUE(Column(path, "SELECT `ProgId` FROM `ProgId` WHERE `ProgId` = 'Kel.Doc'").empty());
    EXPECT_EQ(Column(path, "SELECT `ProgId_Parent` FROM `ProgId` WHERE `ProgId` = 'Kel.Doc.1'"),
              std::vector<std::string>{"Kel.Dokument"});
    EXPECT_EQ(Column(path, "SELECT `ProgId_` FROM `Extension`"),
              std::vector<std::string>{"Kel.Dokument"});
}

TEST_F(InstallerDatabaseEdits, DatabasesThatCannotBeEditedAreErrors) {
    lists.RecordEnable("00000001", true);
    EXPECT_THROW(editor.WriteProperties(path + ".missing.msi", lists, instance),
                 InstallerDatabaseError);
    // The first failure leaves the queue in place, so the same lists feed the next attempts.
    EXPECT_TRUE(lists.QueueCreated());  // kept for another attempt

    const std::string damaged = path + ".damaged.msi";
    HANDLE file =
        CreateFileA(damaged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char noise[] = "not an installer database, just bytes";
    DWORD written = 0;
    WriteFile(file, noise, sizeof noise, &written, nullptr);
    CloseHandle(file);
    EXPECT_THROW(editor.WriteProperties(damaged, lists, instance), InstallerDatabaseError);
    DeleteFileA(damaged.c_str());

    // Locked by another program that shares it with no one.
    HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_THROW(editor.WriteProperties(path, lists, instance), InstallerDatabaseError);
    CloseHandle(lock);
    // The failed write left nothing behind in the file.
    EXPECT_EQ(Property(path, "A00000001"), "<missing>");

    auto database = databases.OpenForEdit(path);
    // A statement against an unknown table throws instead of being ignored.
    EXPECT_THROW(database->Execute("UPDATE `NoSuchTable` SET `A` = ?", {std::string("x")}),
                 InstallerDatabaseError);
}

// One apply's edits in their order, with a language chosen: what the installer then reads.
TEST_F(InstallerDatabaseEdits, AnApplyWithALanguageEditsTextsPropertiesPlatformAndWordCount) {
    lists.RecordEnable("00000001", false);
    lists.ShortcutTexts().push_back({"P00000001_1", "Liesmi~1|Liesmich", "Zuerst lesen"});
    lists.FileTypeTexts().push_back({"Kel.Doc", "Kel.Doc", "Kel-Dokument"});
    lists.RecordEnable("00000001", true);
    // The "German" language is what makes ProductLanguage 1031.
    EditTextsBeforeApply(editor, lists, path, "German");
    EditForInstall(editor, lists, instance, path, false, "x64");

    EXPECT_EQ(Property(path, "ProductLanguage"), "1031");
    EXPECT_EQ(Property(path, "A00000001"), "TRUE");
    EXPECT_EQ(Column(path, "SELECT `Name` FROM `Shortcut`"),
              std::vector<std::string>{"Liesmi~1|Liesmich"});
    EXPECT_EQ(Column(path, "SELECT `Description` FROM `ProgId` WHERE `ProgId` = 'Kel.Doc'"),
              std::vector<std::string>{"Kel-Dokument"});
    EXPECT_EQ(ReadSummary(path, kSummaryTemplate).text, "x64;1033");
    EXPECT_EQ(ReadSummary(path, kSummaryWordCount).integer, 10);

    // Without a language nothing is translated; a patch keeps the queue for later.
    InstallerLists other;
    other.RecordEnable("00000002", true);
    EditTextsBeforeApply(editor, other, path, "");
    EditForInstall(editor, other, instance, path, true, "x64");
    EXPECT_EQ(Property(path, "A00000002"), "<missing>");
    EXPECT_TRUE(other.QueueCreated());
}

// The edited database still installs: its word count keeps the compressed bit, and the recorded
// enable property switches the guarded component on.
TEST_F(InstallerDatabaseEdits, TheEditedDatabaseInstalls) {
    // The product code built into the test database. No new instance is requested, so it stays
    // unchanged.
    constexpr const char* kProduct = "{3C9E2A61-7B4D-4F2E-9A15-6D8C0B1E2F31}";
    lists.RecordEnable("00000001", false);
    lists.RecordEnable("00000001", true);
    EditForInstall(editor, lists, instance, path, false, "Win32");
    // No user interface, so the install runs unattended.
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    ASSERT_EQ(MsiInstallProductA(path.c_str(), ""), ERROR_SUCCESS);
    char folder[MAX_PATH] = {};
    DWORD size = sizeof folder;
    MsiGetProductInfoA(kProduct, INSTALLPROPERTY_INSTALLLOCATION, folder, &size);
    char programFiles[MAX_PATH] = {};
    ExpandEnvironmentStringsA("%ProgramFiles%\\Kel Editable\\readme.txt", programFiles, MAX_PATH);
    EXPECT_NE(GetFileAttributesA(programFiles), INVALID_FILE_ATTRIBUTES) << programFiles;
    // Uninstalling leaves the machine without the product for later runs.
    EXPECT_EQ(MsiConfigureProductA(kProduct, INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT),
              ERROR_SUCCESS);
}

bool UnderWine() {
    // Wine's ntdll exports wine_get_version; Windows's does not.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST_F(InstallerDatabaseEdits, AReadOnlyDatabaseIsAnError) {
    // Wine's msi.dll commits into a read-only file as if it were writable; Windows refuses to
    // open it for a transaction.
    if (UnderWine()) GTEST_SKIP() << "Wine writes read-only databases";
    lists.RecordEnable("00000001", true);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_THROW(editor.WriteProperties(path, lists, instance), InstallerDatabaseError);
    // The copy is made writable again so that Property can read it and TearDown can delete it.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Property(path, "A00000001"), "<missing>");
}

}  // namespace
}  // namespace kel
