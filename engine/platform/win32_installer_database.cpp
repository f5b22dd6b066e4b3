// Win32 adapter of the installer-database port (see win32_installer_database.h).
#include "engine/platform/win32_installer_database.h"

#include <windows.h>
// The installer headers need the Windows types first.
#include <msi.h>
#include <msiquery.h>

#include <mutex>

#include "winsupport/unique_handle.h"

namespace kel {
namespace {

// Runs SQL views against an installer database, and reads and writes its summary information,
// through a table of msi.dll entry points. Binding() fills that table and an error text once, and
// Msi() is the gate every call passes, throwing that error instead of handing out null pointers. A
// query opens a View, executes it with an optional parameter record built from a DatabaseRow, and
// reads the view's column types to know which fields are integers. It then fetches records one at
// a time, converting each between an MSI record and a DatabaseRow. The summary handle is opened on
// first use and closed again at each Commit.
constexpr const char* kInstallerLibrary = "\\msi.dll";
constexpr const char* kLibraryNotFound = "Library not found: msi.dll";
// Prefix of the binding error; Bind appends the first export name that GetProcAddress could not
// find, giving for example "Function not found: MsiViewFetch".
constexpr const char* kFunctionNotFound = "Function not found: ";
// Summary information properties changed in one transaction at most.
constexpr UINT kSummaryUpdates = 4;
// Value types of summary information properties (the variant types VT_I2, VT_I4, VT_LPSTR).
constexpr UINT kSummaryShort = 2;
constexpr UINT kSummaryInteger = 3;
// Type code that SummaryText requires and SetSummaryText stores; SummaryInteger accepts
// kSummaryShort or kSummaryInteger, while SetSummaryInteger always stores kSummaryInteger.
constexpr UINT kSummaryText = 30;

// One pointer per msi.dll export used below, filled by name in Binding; the string-taking ones are
// the ANSI (A) exports, so all text crosses as char strings.
struct MsiFunctions {
    UINT(WINAPI* openDatabase)(LPCSTR, LPCSTR, MSIHANDLE*);
    UINT(WINAPI* openView)(MSIHANDLE, LPCSTR, MSIHANDLE*);
    UINT(WINAPI* viewExecute)(MSIHANDLE, MSIHANDLE);
    UINT(WINAPI* viewFetch)(MSIHANDLE, MSIHANDLE*);
    UINT(WINAPI* viewModify)(MSIHANDLE, MSIMODIFY, MSIHANDLE);
    UINT(WINAPI* viewClose)(MSIHANDLE);
    UINT(WINAPI* viewColumnInfo)(MSIHANDLE, MSICOLINFO, MSIHANDLE*);
    MSIHANDLE(WINAPI* createRecord)(UINT);
    UINT(WINAPI* recordSetString)(MSIHANDLE, UINT, LPCSTR);
    UINT(WINAPI* recordSetInteger)(MSIHANDLE, UINT, int);
    UINT(WINAPI* recordGetString)(MSIHANDLE, UINT, LPSTR, LPDWORD);
    int(WINAPI* recordGetInteger)(MSIHANDLE, UINT);
    BOOL(WINAPI* recordIsNull)(MSIHANDLE, UINT);
    UINT(WINAPI* recordFieldCount)(MSIHANDLE);
    UINT(WINAPI* databaseCommit)(MSIHANDLE);
    UINT(WINAPI* closeHandle)(MSIHANDLE);
    UINT(WINAPI* summaryOpen)(MSIHANDLE, LPCSTR, UINT, MSIHANDLE*);
    UINT(WINAPI* summaryGet)(MSIHANDLE, UINT, PUINT, PINT, PFILETIME, LPSTR, LPDWORD);
    UINT(WINAPI* summarySet)(MSIHANDLE, UINT, UINT, INT, PFILETIME, LPCSTR);
    UINT(WINAPI* summaryPersist)(MSIHANDLE);
};

// The binding, made once; `error` says what was missing.
struct MsiBinding {
    // Value-initialised, so a pointer whose export was not found stays null.
    MsiFunctions functions{};
    std::string error;
};

// Stores GetProcAddress's result in target, converted through void* to the exact pointer type.
// Only the first failure is recorded: if MsiViewFetch and MsiCloseHandle were both absent, error
// names MsiViewFetch and the later miss leaves it unchanged. Binding ignores the returned flag and
// relies on error alone.
template <typename Function>
bool Bind(HMODULE library, const char* name, Function& target, std::string& error) {
    target = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    if (target == nullptr && error.empty()) error = std::string(kFunctionNotFound) + name;
    return target != nullptr;
}

// Returns the one process-wide binding, built by the first caller inside call_once; concurrent
// first callers wait for it, and every later call returns the same object, error included, without
// retrying the load.
const MsiBinding& Binding() {
    static MsiBinding binding;
    static std::once_flag once;
    std::call_once(once, [] {
        char folder[MAX_PATH + 1] = {};
        const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        // GetSystemDirectoryA reports a length above MAX_PATH when the buffer is too small; then
        // no folder text is taken and only the library name with its leading backslash remains.
        const std::string path =
            std::string(folder, length <= MAX_PATH ? length : 0) + kInstallerLibrary;
        // Kept loaded for the rest of the process: handles outlive any one database.
        HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        // With no library, every pointer stays null and the error is set, so every Msi() call
        // throws.
        if (!library) {
            binding.error = kLibraryNotFound;
            return;
        }
        MsiFunctions& f = binding.functions;
        std::string& e = binding.error;
        Bind(library, "MsiOpenDatabaseA", f.openDatabase, e);
        Bind(library, "MsiDatabaseOpenViewA", f.openView, e);
        Bind(library, "MsiViewExecute", f.viewExecute, e);
        Bind(library, "MsiViewFetch", f.viewFetch, e);
        Bind(library, "MsiViewModify", f.viewModify, e);
        Bind(library, "MsiViewClose", f.viewClose, e);
        Bind(library, "MsiViewGetColumnInfo", f.viewColumnInfo, e);
        Bind(library, "MsiCreateRecord", f.createRecord, e);
        Bind(library, "MsiRecordSetStringA", f.recordSetString, e);
        Bind(library, "MsiRecordSetInteger", f.recordSetInteger, e);
        Bind(library, "MsiRecordGetStringA", f.recordGetString, e);
        Bind(library, "MsiRecordGetInteger", f.recordGetInteger, e);
        Bind(library, "MsiRecordIsNull", f.recordIsNull, e);
        Bind(library, "MsiRecordGetFieldCount", f.recordFieldCount, e);
        Bind(library, "MsiDatabaseCommit", f.databaseCommit, e);
        Bind(library, "MsiCloseHandle", f.closeHandle, e);
        Bind(library, "MsiGetSummaryInformationA", f.summaryOpen, e);
        Bind(library, "MsiSummaryInfoGetPropertyA", f.summaryGet, e);
        Bind(library, "MsiSummaryInfoSetPropertyA", f.summarySet, e);
        Bind(library, "MsiSummaryInfoPersist", f.summaryPersist, e);
    });
    return binding;
}

// Every database operation fetches the table through here, so a partly bound library fails with
// the recorded message before any pointer is called.
const MsiFunctions& Msi() {
    const MsiBinding& binding = Binding();
    if (!binding.error.empty()) throw InstallerDatabaseError(binding.error);
    return binding.functions;
}

struct MsiHandleTraits {
    using Handle = MSIHANDLE;
    static Handle Empty() { return 0; }
    // Closes through Binding() rather than Msi(), so releasing a handle cannot throw the binding
    // error, which matters because it runs in destructors, also during unwinding.
    static void Close(Handle h) { Binding().functions.closeHandle(h); }
};
using UniqueMsiHandle = UniqueHandle<MsiHandleTraits>;

// One open database: path_ only feeds error messages, database_ is the handle from OpenForEdit,
// and summary_ with summaryChanged_ track the summary information between Commits. Every failed
// MSI call ends in InstallerDatabaseError through Check.
class Win32InstallerDatabase final : public InstallerDatabase {
  public:
    Win32InstallerDatabase(std::string path, UniqueMsiHandle database)
        : path_(std::move(path)), database_(std::move(database)) {}

    // Runs a statement that returns no rows; values fill the SQL's parameter markers in order, and
    // an empty row passes handle 0, meaning no parameters. The view is closed when view leaves
    // scope, also on a throw.
    void Execute(const std::string& sql, const DatabaseRow& values) override {
        View view = OpenView(sql);
        UniqueMsiHandle parameters = Record(values);
        Check(Msi().viewExecute(view.handle.Get(), parameters.Get()), "MsiViewExecute", sql);
    }

    // Same execution as Execute, then reads the column types once and converts each fetched
    // record; a view over one string column and one integer column yields rows like {"File1", 3}.
    std::vector<DatabaseRow> Select(const std::string& sql, const DatabaseRow& values) override {
        View view = OpenView(sql);
        UniqueMsiHandle parameters = Record(values);
        Check(Msi().viewExecute(view.handle.Get(), parameters.Get()), "MsiViewExecute", sql);
        const std::vector<bool> integers = IntegerColumns(view, sql);
        std::vector<DatabaseRow> rows;
        // The one record handle is reset by each Fetch to the newly fetched record; the loop ends
        // when Fetch sees ERROR_NO_MORE_ITEMS.
        for (UniqueMsiHandle record; Fetch(view, sql, record);)
            rows.push_back(Read(record, integers));
        return rows;
    }

    // Fetches every row of the view without parameters, lets change edit its DatabaseRow copy,
    // writes the fields back into the same fetched record and updates the row in place. Write only
    // touches row.size() fields, so if change drops the last entry of a three-field row, field 3
    // keeps its fetched value.
    void UpdateRows(const std::string& sql,
                    const std::function<void(DatabaseRow&)>& change) override {
        View view = OpenView(sql);
        Check(Msi().viewExecute(view.handle.Get(), 0), "MsiViewExecute", sql);
        const std::vector<bool> integers = IntegerColumns(view, sql);
        for (UniqueMsiHandle record; Fetch(view, sql, record);) {
            DatabaseRow row = Read(record, integers);
            change(row);
            Write(record, row);
            Check(Msi().viewModify(view.handle.Get(), MSIMODIFY_UPDATE, record.Get()),
                  "MsiViewModify", sql);
        }
    }

    // Writes each row as a new record with MSIMODIFY_ASSIGN, which updates the table row with the
    // matching primary key or inserts one if none matches. Rows go in the given order, and the
    // first failure throws with earlier rows already applied in the open transaction.
    void AssignRows(const std::string& sql, const std::vector<DatabaseRow>& rows) override {
        View view = OpenView(sql);
        Check(Msi().viewExecute(view.handle.Get(), 0), "MsiViewExecute", sql);
        for (const DatabaseRow& row : rows) {
            UniqueMsiHandle record = Record(row);
            Check(Msi().viewModify(view.handle.Get(), MSIMODIFY_ASSIGN, record.Get()),
                  "MsiViewModify", sql);
        }
    }

    // Reads a text property, growing the buffer until it fits. Starting at MAX_PATH (260), a
    // 300-character value returns ERROR_MORE_DATA with size 300, the buffer becomes 301, and the
    // second call succeeds with size 300, the length kept. A property of any other type yields
    // nullopt after a successful call.
    std::optional<std::string> SummaryText(unsigned property) override {
        UINT type = 0;
        INT integer = 0;
        FILETIME time{};
        std::string text(MAX_PATH, '\0');
        for (;;) {
            DWORD size = static_cast<DWORD>(text.size());
            const UINT result =
                Msi().summaryGet(Summary(), property, &type, &integer, &time, text.data(), &size);
            // The template can be longer than any fixed buffer: ask again with its length.
            if (result == ERROR_MORE_DATA) {
                // size excludes the terminating zero, hence the extra character.
                text.assign(static_cast<std::size_t>(size) + 1, '\0');
                continue;
            }
            Check(result, "MsiSummaryInfoGetPropertyA", "");
            if (type != kSummaryText) return std::nullopt;
            text.resize(size);
            return text;
        }
    }

    // Reads a numeric property without a text buffer; both the short and the 32-bit integer types
    // come back in integer, and any other type gives nullopt.
    std::optional<std::int32_t> SummaryInteger(unsigned property) override {
        UINT type = 0;
        INT integer = 0;
        FILETIME time{};
        DWORD size = 0;
        Check(Msi().summaryGet(Summary(), property, &type, &integer, &time, nullptr, &size),
              "MsiSummaryInfoGetPropertyA", "");
        if (type != kSummaryInteger && type != kSummaryShort) return std::nullopt;
        return integer;
    }

    // The value is held in the open summary handle only; it reaches the database at Commit, which
    // the flag requests.
    void SetSummaryText(unsigned property, const std::string& value) override {
        Check(Msi().summarySet(Summary(), property, kSummaryText, 0, nullptr, value.c_str()),
              "MsiSummaryInfoSetPropertyA", "");
        summaryChanged_ = true;
    }

    void SetSummaryInteger(unsigned property, std::int32_t value) override {
        Check(Msi().summarySet(Summary(), property, kSummaryInteger, value, nullptr, nullptr),
              "MsiSummaryInfoSetPropertyA", "");
        summaryChanged_ = true;
    }

    // Persists summary edits only when a setter ran since the last Commit, then resets the summary
    // handle in every case, so the next summary access reopens it from the database.
    void Commit() override {
        if (summaryChanged_) {
            Check(Msi().summaryPersist(summary_.Get()), "MsiSummaryInfoPersist", "");
            summaryChanged_ = false;
        }
        summary_.Reset();
        Check(Msi().databaseCommit(database_.Get()), "MsiDatabaseCommit", "");
    }

  private:
    // A view closes before its handle goes.
    struct View {
        UniqueMsiHandle handle;
        View() = default;
        // Declaring the move constructor deletes copying, so OpenView can return a View by move
        // but no copy can close the same view a second time.
        View(View&&) = default;
        ~View() {
            if (handle) Binding().functions.viewClose(handle.Get());
        }
    };

    // Builds the message, for example "The installer database C:\setup.msi cannot be edited:
    // MsiViewFetch failed with error 1627 (SELECT ...)"; calls passed an empty sql get no
    // parenthesised part.
    [[noreturn]] void Fail(UINT result, const char* call, const std::string& sql) const {
        std::string text = "The installer database " + path_ + " cannot be edited: " + call +
                           " failed with error " + std::to_string(result);
        if (!sql.empty()) text += " (" + sql + ")";
        throw InstallerDatabaseError(text);
    }
    void Check(UINT result, const char* call, const std::string& sql) const {
        if (result != ERROR_SUCCESS) Fail(result, call, sql);
    }

    // The handle goes into the View before the result is checked, so any handle returned with a
    // failure is still owned by the View when Check throws.
    View OpenView(const std::string& sql) {
        MSIHANDLE raw = 0;
        const UINT result = Msi().openView(database_.Get(), sql.c_str(), &raw);
        View view;
        view.handle.Reset(raw);
        Check(result, "MsiDatabaseOpenViewA", sql);
        return view;
    }

    // Resets record before looking at the result, so record always holds the latest fetch result
    // and is empty after the last row. Returns false only for ERROR_NO_MORE_ITEMS and throws on
    // other failures.
    bool Fetch(View& view, const std::string& sql, UniqueMsiHandle& record) {
        MSIHANDLE raw = 0;
        const UINT result = Msi().viewFetch(view.handle.Get(), &raw);
        record.Reset(raw);
        if (result == ERROR_NO_MORE_ITEMS) return false;
        Check(result, "MsiViewFetch", sql);
        return true;
    }

    // Asks the view for its column type strings and marks a column as integer when the type starts
    // with i or I; types {"s72", "I2", "i4"} give {false, true, true}. The vector's length is the
    // view's column count and fixes how many fields Read converts; every query here calls it after
    // execution.
    std::vector<bool> IntegerColumns(View& view, const std::string& sql) {
        MSIHANDLE raw = 0;
        const UINT result = Msi().viewColumnInfo(view.handle.Get(), MSICOLINFO_TYPES, &raw);
        UniqueMsiHandle types(raw);
        Check(result, "MsiViewGetColumnInfo", sql);
        std::vector<bool> integers;
        const UINT count = Msi().recordFieldCount(types.Get());
        for (UINT i = 1; i <= count; ++i) {
            const std::string type = GetString(types, i);
            integers.push_back(!type.empty() && (type[0] == 'i' || type[0] == 'I'));
        }
        return integers;
    }

    // Reads one field as text with the same grow-and-retry loop as SummaryText, starting at 64
    // bytes: a 100-character field returns ERROR_MORE_DATA with size 100, retries with 101 and
    // keeps 100 characters.
    std::string GetString(const UniqueMsiHandle& record, UINT field) const {
        std::string text(64, '\0');
        for (;;) {
            DWORD size = static_cast<DWORD>(text.size());
            const UINT result = Msi().recordGetString(record.Get(), field, text.data(), &size);
            if (result == ERROR_MORE_DATA) {
                text.assign(static_cast<std::size_t>(size) + 1, '\0');
                continue;
            }
            Check(result, "MsiRecordGetStringA", "");
            text.resize(size);
            return text;
        }
    }

    // Converts fields 1..N, numbered as MSI numbers them, into row entries 0..N-1. Null fields
    // become monostate whatever the column type, integer columns become int32 and all others text.
    // Given integers {false, true} and a record ("Setup", null), the row is {"Setup", monostate}.
    DatabaseRow Read(const UniqueMsiHandle& record, const std::vector<bool>& integers) const {
        DatabaseRow row;
        for (UINT i = 1; i <= integers.size(); ++i) {
            if (Msi().recordIsNull(record.Get(), i)) {
                row.emplace_back(std::monostate{});
            } else if (integers[i - 1]) {
                row.emplace_back(
                    static_cast<std::int32_t>(Msi().recordGetInteger(record.Get(), i)));
            } else {
                row.emplace_back(GetString(record, i));
            }
        }
        return row;
    }

    // Fills fields 1..row.size() from the row: strings as text, int32 as integers, and any other
    // value (monostate) as a null string, which leaves the field null.
    void Write(const UniqueMsiHandle& record, const DatabaseRow& row) const {
        for (UINT i = 1; i <= row.size(); ++i) {
            const DatabaseValue& value = row[i - 1];
            UINT result = ERROR_SUCCESS;
            if (const auto* text = std::get_if<std::string>(&value)) {
                result = Msi().recordSetString(record.Get(), i, text->c_str());
            } else if (const auto* integer = std::get_if<std::int32_t>(&value)) {
                result = Msi().recordSetInteger(record.Get(), i, *integer);
            } else {
                result = Msi().recordSetString(record.Get(), i, nullptr);
            }
            // One call name covers both setters in the error message.
            Check(result, "MsiRecordSet", "");
        }
    }

    // An empty row gives the empty handle 0, which the executes read as no parameters; otherwise a
    // record of exactly values.size() fields is created and filled. MsiCreateRecord returns 0 on
    // failure, which is reported as ERROR_OUTOFMEMORY.
    UniqueMsiHandle Record(const DatabaseRow& values) const {
        if (values.empty()) return UniqueMsiHandle();
        UniqueMsiHandle record(Msi().createRecord(static_cast<UINT>(values.size())));
        if (!record) Fail(ERROR_OUTOFMEMORY, "MsiCreateRecord", "");
        Write(record, values);
        return record;
    }

    // Opens the summary information on first use, allowing up to kSummaryUpdates property changes,
    // and reuses it until Commit resets it; the handle is stored before Check so a failure still
    // leaves it owned.
    MSIHANDLE Summary() {
        if (!summary_) {
            MSIHANDLE raw = 0;
            const UINT result = Msi().summaryOpen(database_.Get(), nullptr, kSummaryUpdates, &raw);
            summary_.Reset(raw);
            Check(result, "MsiGetSummaryInformationA", "");
        }
        return summary_.Get();
    }

    std::string path_;
    UniqueMsiHandle database_;
    UniqueMsiHandle summary_;
    // Set by the setters and cleared only after a successful persist, so a failed persist throws
    // with the edits still marked pending.
    bool summaryChanged_ = false;
};

}  // namespace

// Opens path so that nothing reaches the file until Commit. The handle is wrapped before the
// result is checked so it is owned on failure, and Msi() throws first if the binding failed.
std::unique_ptr<InstallerDatabase> Win32InstallerDatabases::OpenForEdit(const std::string& path) {
    MSIHANDLE raw = 0;
    const UINT result = Msi().openDatabase(path.c_str(), MSIDBOPEN_TRANSACT, &raw);
    UniqueMsiHandle database(raw);
    if (result != ERROR_SUCCESS) {
        throw InstallerDatabaseError("The installer database " + path +
                                     " cannot be opened: MsiOpenDatabaseA failed with error " +
                                     std::to_string(result));
    }
    return std::make_unique<Win32InstallerDatabase>(path, std::move(database));
}

}  // namespace kel
