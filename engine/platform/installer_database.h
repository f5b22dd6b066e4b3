// Installer-database port: edits of a Windows Installer database file through the installer's
// own database interface. A database is opened for editing in one transaction; nothing reaches
// the file before Commit. Every value travels as a parameter of a record (the "?" markers of a
// statement), never inside the statement's text. Every failure (a file that cannot be opened,
// a statement the installer rejects, a commit that fails) throws InstallerDatabaseError with a
// text that names the database and the call. The adapter (win32_installer_database.cpp) binds
// msi.dll from the system folder at run time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace kel {

// A field as the installer holds it: null, an integer or a text.
using DatabaseValue = std::variant<std::monostate, std::int32_t, std::string>;
using DatabaseRow = std::vector<DatabaseValue>;

// Summary information properties the engine edits.
inline constexpr unsigned kSummaryTemplate = 7;
inline constexpr unsigned kSummaryRevisionNumber = 9;
inline constexpr unsigned kSummaryWordCount = 15;

class InstallerDatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class InstallerDatabase {
  public:
    virtual ~InstallerDatabase() = default;

    // Runs one statement; `values` bind to its "?" markers in order.
    virtual void Execute(const std::string& sql, const DatabaseRow& values = {}) = 0;
    // Every row the query returns, fields in the query's column order.
    virtual std::vector<DatabaseRow> Select(const std::string& sql,
                                            const DatabaseRow& values = {}) = 0;
    // Fetches every row of the query and writes back what `change` made of it.
    virtual void UpdateRows(const std::string& sql,
                            const std::function<void(DatabaseRow&)>& change) = 0;
    // Writes the rows through one view of the query's columns (the table's key columns first):
    // a row whose key exists replaces it, any other row is added.
    virtual void AssignRows(const std::string& sql, const std::vector<DatabaseRow>& rows) = 0;

    // Summary information; nothing when the property is not set.
    virtual std::optional<std::string> SummaryText(unsigned property) = 0;
    virtual std::optional<std::int32_t> SummaryInteger(unsigned property) = 0;
    virtual void SetSummaryText(unsigned property, const std::string& value) = 0;
    virtual void SetSummaryInteger(unsigned property, std::int32_t value) = 0;

    // Writes the summary information changes and commits the transaction.
    virtual void Commit() = 0;
};

class InstallerDatabases {
  public:
    virtual ~InstallerDatabases() = default;
    // Opens the database file for editing (transacted); throws when it cannot be opened.
    virtual std::unique_ptr<InstallerDatabase> OpenForEdit(const std::string& path) = 0;
};

}  // namespace kel
