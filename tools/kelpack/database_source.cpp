// The installer database made from the script (see database_source.h).
#include "tools/kelpack/database_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "engine/base/ansi_text.h"
#include "engine/base/text_rules.h"
#include "engine/installer/definition_commands.h"
#include "engine/installer/installer_lists.h"
#include "engine/script/script_error.h"
#include "tools/kelc/source_checks.h"
#include "tools/kelc/source_syntax.h"
#include "tools/kelc/stable_guid.h"

namespace kel::tools {
namespace fs = std::filesystem;
namespace {

namespace cmd = definition_command;

constexpr const char* kTargetDir = "TARGETDIR";
// Stripped from the front of an Install Files payload folder, ignoring case, before the folder is
// looked up in the payload.
constexpr const char* kSupportDirReference = "$SUPPORTDIR$";
// The product version written when the script's own cannot serve as one.
constexpr const char* kDefaultVersion = "1.0.0";
// The custom actions that restore saved properties run after AppSearch (50) and before
// CostFinalize (1000), which resolves the folders; the standard actions between keep theirs.
constexpr int kFirstRestoreSequence = 51;
// With 700, 800 and 900 passed over, 946 numbers are left in this range for restore and placement
// actions; more gives an error.
constexpr int kLastRestoreSequence = 999;
// How many folders above a statement's own folder are taken away at removal when empty.
constexpr int kParentLevels = 2;

// Escapes all five XML special characters, so the result fits in attributes and element text
// alike; other bytes, including those above 0x7F, pass unchanged, which is why script texts go
// through ScriptText first.
std::string XmlText(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A text of the script (code page 1252) as UTF-8, the encoding wixl reads.
std::string ScriptText(std::string_view text) {
    // Code page 1252 differs from Latin-1 in 0x80-0x9F; its five unassigned bytes stay U+FFFD.
    static const char16_t kHighControls[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Outside 0x80-0x9F each byte keeps its own value as code point.
        const char16_t code = byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
        // Every code is below 0x10000, so one to three UTF-8 bytes suffice: byte 0xE9 becomes 0xC3
        // 0xA9.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::string Attribute(const char* name, std::string_view value) {
    // The leading space lets attributes be chained; the value is escaped.
    return std::string(" ") + name + "=\"" + XmlText(value) + "\"";
}

// Quotes without escaping; fixed values holding "'" are stopped by Quotable before they reach
// here.
std::string SqlText(std::string_view text) { return "'" + std::string(text) + "'"; }

bool IsHeader(std::string_view header) {
    // Upper case only: "0000abcd" is rejected, as is any length but 8.
    return header.size() == 8 && std::all_of(header.begin(), header.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
           });
}

bool IsBracedGuid(std::string_view text) {
    // Dashes at 9, 14, 19 and 24, hexadecimal digits of either case elsewhere; callers upper-case
    // first.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The installer's product version: up to four dotted numbers, the first two below 256, the
// third below 65536. The leading such part of `version`, or empty.
std::string ProductVersion(std::string_view version) {
    // Example: "2.10.3 beta" stops at the space and gives "2.10.3"; "1.2." loses its trailing dot;
    // "300.1", "1..2", ".5" and five fields give empty.
    std::string numeric;
    for (char c : version) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') break;
        numeric += c;
    }
    while (!numeric.empty() && numeric.back() == '.') numeric.pop_back();
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The <= takes the field after the last dot: "1.2" gives "1", then "2".
    while (start <= numeric.size() && !numeric.empty()) {
        const std::size_t dot = std::min(numeric.find('.', start), numeric.size());
        fields.push_back(numeric.substr(start, dot - start));
        start = dot + 1;
    }
    if (fields.empty() || fields.size() > 4) return {};
    const long limits[] = {255, 255, 65535, 65535};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto value = ParseInt32(fields[i]);
        // The length limit turns away fields with many digits; a value above its limit, such as
        // 256 in first place, empties the result.
        if (fields[i].empty() || fields[i].size() > 5 || !value || *value > limits[i]) return {};
    }
    return numeric;
}

// `text` matches the wildcard `mask` ("*", "?"), ignoring case; "*.*" matches every name.
bool MatchesMask(std::string_view text, std::string_view mask) {
    // In the general loop "*.*" would need a dot; the shortcut lets names without one, such as
    // "README", match too.
    if (mask == "*.*") return true;
    std::size_t t = 0;
    std::size_t m = 0;
    std::size_t starMask = std::string_view::npos;
    std::size_t starText = 0;
    // Greedy matching that backtracks to the last "*": for "setup.exe" against "*.exe" the star
    // takes one more text character each time the rest fails, until ".exe" lines up.
    while (t < text.size()) {
        if (m < mask.size() && (mask[m] == '?' || FoldCase(mask[m]) == FoldCase(text[t]))) {
            ++t;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starText = t;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // Trailing stars have been skipped just above, so "a" matches "a*".
    return m == mask.size();
}

// One statement's component: where it goes, what it holds, the properties its rows use.
struct Component {
    std::string header;
    std::string directory = kTargetDir;  // or "P" + header + "_1", a folder the property places
    std::vector<std::string> elements;   // WiX elements inside the component
    // When true a File is the key path, and Finish gives no registry value the KeyPath.
    bool fileKeyPath = false;
    bool ownsFolder = false;  // made by the statement: removed at uninstall with empty parents
    std::vector<std::string> properties;  // "A" + header first
    // SQL that msibuild runs after wixl; Finish appends these after the tables they need are
    // created.
    std::vector<std::string> queries;
};

// Used once per Make: CheckProduct and FindOwnFolders first, then each statement adds at most one
// component, and Finish runs only when no error was reported.
class SourceMaker {
  public:
    SourceMaker(const ScriptModel& script, std::string payload, Diagnostics& diagnostics)
        : script_(script), payload_(std::move(payload)), diagnostics_(diagnostics) {}

    std::optional<DatabaseSource> Make() {
        CheckProduct();
        // Must see the whole script before any statement, since EditIniFile asks whether any
        // statement, later ones included, installs into its folder.
        FindOwnFolders();
        for (std::size_t i = 0; i < script_.StatementCount(); ++i) Statement(i);
        if (diagnostics_.HasErrors()) return std::nullopt;
        return Finish();
    }

  private:
    // --- the statements

    void Statement(std::size_t i) {
        if (script_.IsCommented(i)) return;
        const std::string& command = script_.commands[i];
        using Maker = void (SourceMaker::*)(std::size_t, Component&);
        static const std::pair<const char*, Maker> kFamilies[] = {
            {cmd::kInstallFiles, &SourceMaker::InstallFiles},
            {cmd::kWriteRegistry, &SourceMaker::WriteRegistry},
            {cmd::kCreateShortcut, &SourceMaker::CreateShortcut},
            {cmd::kCreateFolder, &SourceMaker::CreateFolder},
            {cmd::kEditIniFile, &SourceMaker::EditIniFile},
            {cmd::kSetEnvironment, &SourceMaker::SetEnvironment},
        };
        static const char* const kOtherDefinitions[] = {
            cmd::kInstallAssembly,    cmd::kInstallOdbcDriver,  cmd::kCreateOdbcDsn,
            cmd::kInstallService,     cmd::kControlService,     cmd::kCreateFileType,
            cmd::kAdvertisedFileType, cmd::kAdvertisedShortcut, cmd::kCopyMoveLocalFiles,
            cmd::kDeleteFiles};
        // These definition statements are warned about and get no component.
        for (const char* other : kOtherDefinitions) {
            if (command == other) {
                diagnostics_.Warning(Where(i),
                                     command +
                                         ": the generated database has no rows for this "
                                         "statement; give a database of your own (--msi)");
                return;
            }
        }
        for (const auto& [name, maker] : kFamilies) {
            if (command != name) continue;
            Component component;
            // Header also registers the header, so a duplicate is reported even when this
            // statement fails later.
            if (!Header(i, component.header)) return;
            component.properties.push_back(std::string(kEnablePrefix) + component.header);
            // The makers return nothing, so a rise in the error count tells that one failed: 3
            // errors before and 4 after drops the component.
            const int errorsBefore = ErrorCount();
            (this->*maker)(i, component);
            if (ErrorCount() == errorsBefore) components_.push_back(std::move(component));
            return;
        }
    }

    void InstallFiles(std::size_t i, Component& component) {
        std::string masks = Param(i, 1);
        // An empty mask takes every file.
        if (masks.empty()) masks = "*.*";
        std::string folder = Param(i, 2);
        // Example: "$SUPPORTDIR$\bin\x86\" ends up as "bin/x86" after the steps below.
        if (StartsWithIgnoreCase(folder, kSupportDirReference)) {
            folder.erase(0, std::string_view(kSupportDirReference).size());
        }
        std::replace(folder.begin(), folder.end(), '\\', '/');
        while (!folder.empty() && folder.front() == '/') folder.erase(0, 1);
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        if (!Fixed(i, "the payload folder (parameter 2)", folder) ||
            !Fixed(i, "the file mask (parameter 1)", masks)) {
            return;
        }
        // Any ".." part, anywhere, is refused, so the folder stays inside the payload.
        for (const fs::path& part : fs::path(folder)) {
            if (part == "..")
                return Error(i, "the payload folder \"" + folder + "\" leaves the payload");
        }
        const fs::path source = fs::path(payload_) / folder;
        std::error_code failed;
        if (!fs::is_directory(source, failed)) {
            return Error(i,
                         "the payload has no folder \"" + folder + "\" (" + source.string() + ")");
        }
        std::vector<std::string> names;
        // Not recursive: only regular files directly in the folder count.
        for (const auto& entry : fs::directory_iterator(source, failed)) {
            if (!entry.is_regular_file(failed)) continue;
            const std::string name = entry.path().filename().string();
            std::size_t start = 0;
            // Masks are split at ";" and trimmed, as in "*.exe; *.dll"; empty ones are skipped and
            // a name is taken once, at its first matching mask.
            while (start <= masks.size()) {
                const std::size_t end = std::min(masks.find(';', start), masks.size());
                const std::string mask(Trim(std::string_view(masks).substr(start, end - start)));
                if (!mask.empty() && MatchesMask(name, mask)) {
                    names.push_back(name);
                    break;
                }
                start = end + 1;
            }
        }
        if (names.empty()) {
            return Error(
                i, "no file of the payload folder \"" + folder + "\" matches \"" + masks + "\"");
        }
        // Sorting makes the numbering independent of directory order: the first name gets
        // File<header>_1 and the key path.
        std::sort(names.begin(), names.end());
        PlaceInFolder(component);
        for (std::size_t n = 0; n < names.size(); ++n) {
            const std::string& name = names[n];
            // Relative to the payload folder, where wixl runs.
            const std::string relative = folder.empty() ? name : folder + "/" + name;
            const std::string id = "File" + component.header + "_" + std::to_string(n + 1);
            component.elements.push_back("<File" + Attribute("Id", id) + Attribute("Name", name) +
                                         Attribute("Source", relative) +
                                         (n == 0 ? " KeyPath=\"yes\"" : "") + "/>");
        }
        component.fileKeyPath = true;
        RemoveFolderOnUninstall(component);
    }

    void WriteRegistry(std::size_t i, Component& component) {
        // The second member is the number written to the Root column; HKMU gets -1.
        static const std::pair<const char*, int> kRoots[] = {
            {"HKCR", 0}, {"HKEY_CLASSES_ROOT", 0},  {"HKCU", 1}, {"HKEY_CURRENT_USER", 1},
            {"HKLM", 2}, {"HKEY_LOCAL_MACHINE", 2}, {"HKU", 3},  {"HKEY_USERS", 3},
            {"HKMU", -1}};
        // The second member goes in front of the data in the Value column; no type is treated like
        // REG_SZ.
        static const std::pair<const char*, const char*> kTypes[] = {{"", ""},
                                                                     {"REG_SZ", ""},
                                                                     {"REG_EXPAND_SZ", "#%"},
                                                                     {"REG_DWORD", "#"},
                                                                     {"REG_BINARY", "#x"}};
        const std::string root = Param(i, 1);
        const std::string type = Param(i, 2);
        auto rootAt = std::find_if(std::begin(kRoots), std::end(kRoots),
                                   [&](const auto& r) { return EqualsIgnoreCase(r.first, root); });
        if (rootAt == std::end(kRoots)) {
            return Error(i, "unknown registry root \"" + root +
                                "\" (parameter 1: HKLM, HKCU, HKCR, HKU or HKMU)");
        }
        auto typeAt = std::find_if(std::begin(kTypes), std::end(kTypes),
                                   [&](const auto& t) { return EqualsIgnoreCase(t.first, type); });
        if (typeAt == std::end(kTypes)) {
            return Error(i, "unknown value type \"" + type +
                                "\" (parameter 2: REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_BINARY)");
        }
        // Parameters 3 to 5 (key, value name, data): the statement records a property for each
        // one that names a variable; the others are fixed here.
        std::string columns[3];
        // n counts the parameter properties 1 to 3 that fill the key, name and data columns.
        for (int n = 1; n <= 3; ++n) {
            const std::string raw = Param(i, static_cast<std::size_t>(n) + 2);
            // Any "$" makes the column a reference to the statement's property; FormattedLiteral
            // escapes the brackets of a fixed value so the installer does not format it.
            if (raw.find('$') != std::string::npos) {
                columns[n - 1] = UseParameter(component, n);
            } else if (!Quotable(i, raw)) {
                return;
            } else {
                columns[n - 1] = FormattedLiteral(raw);
                // A string that starts with "#" is told from a number by doubling it.
                if (n == 3 && typeAt->second[0] == '\0' && !raw.empty() && raw[0] == '#') {
                    // Example: REG_SZ data "#1" becomes "##1".
                    columns[n - 1].insert(0, "#");
                }
            }
        }
        // Checked after the columns, so an empty key is reported only when no earlier check
        // stopped the statement.
        if (Param(i, 3).empty()) return Error(i, "the registry key (parameter 3) is empty");
        // An empty value name is stored as NULL; the row and component keys derive from the
        // header.
        component.queries.push_back(
            "INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`) "
            "VALUES (" +
            SqlText("Reg" + component.header) + ", " + std::to_string(rootAt->second) + ", " +
            SqlText(columns[0]) + ", " + (columns[1].empty() ? "NULL" : SqlText(columns[1])) +
            ", " + SqlText(typeAt->second + columns[2]) + ", " + SqlText("C" + component.header) +
            ")");
    }

    // Parameter 1 is the folder, 2 the name, 3 the target, 4 the description; 5 and 6 add
    // arguments and a working folder only when given.
    void CreateShortcut(std::size_t i, Component& component) {
        const std::string name = Param(i, 2);
        const std::string description = Param(i, 4);
        if (name.empty()) return Error(i, "the shortcut has no name (parameter 2)");
        if (!Fixed(i, "the shortcut name (parameter 2)", name) ||
            !Fixed(i, "the description (parameter 4)", description)) {
            return;
        }
        PlaceInFolder(component);
        // Name and Description are script texts in code page 1252, hence ScriptText; the Target is
        // a property reference.
        std::string shortcut = "<Shortcut" + Attribute("Id", "Shortcut" + component.header) +
                               Attribute("Name", ScriptText(ShortcutFileName(name))) +
                               Attribute("Target", UseParameter(component, 2));
        if (!description.empty()) shortcut += Attribute("Description", ScriptText(description));
        if (!Param(i, 5).empty()) shortcut += Attribute("Arguments", UseParameter(component, 3));
        if (!Param(i, 6).empty()) {
            UseParameter(component, 4);
            // WorkingDirectory takes the property's name, not a bracketed reference; the call
            // above only registers the property.
            shortcut += Attribute("WorkingDirectory", ParameterName(component, 4));
        }
        component.elements.push_back(shortcut + "/>");
        RemoveFolderOnUninstall(component);
    }

    // The folder itself is the content: the component goes into the folder its first property
    // places, and owns it.
    void CreateFolder(std::size_t, Component& component) {
        PlaceInFolder(component);
        component.elements.push_back("<CreateFolder/>");
        RemoveFolderOnUninstall(component);
    }

    void EditIniFile(std::size_t i, Component& component) {
        const std::string file = Param(i, 2);
        const std::string action = Param(i, 3);
        if (file.empty()) return Error(i, "the INI file has no name (parameter 2)");
        // A separator in the name is refused: the folder comes only from parameter 1.
        if (file.find_first_of("\\/") != std::string::npos) {
            return Error(i,
                         "the INI file name (parameter 2) must not hold a folder: parameter 1 "
                         "is the folder");
        }
        if (!Fixed(i, "the INI file name (parameter 2)", file) || !Quotable(i, file)) return;
        int actionCode = 0;
        // An empty action means "add"; add, create and tag give the Action column values 0, 1 and
        // 3.
        if (action.empty() || EqualsIgnoreCase(action, "add")) {
            actionCode = 0;
        } else if (EqualsIgnoreCase(action, "create")) {
            actionCode = 1;
        } else if (EqualsIgnoreCase(action, "tag")) {
            actionCode = 3;
        } else {
            return Error(i,
                         "unknown INI action \"" + action + "\" (parameter 3: add, create or tag)");
        }
        PlaceInFolder(component);
        // A file in a folder of the product's own goes with the product; elsewhere (a shared
        // file) only the entry is taken back.
        if (ownFolders_.count(FolderKey(Param(i, 1)))) {
            // Folders match only after FolderKey: "C:\App\" and "c:\app" are one folder here, but
            // two other spellings of one folder are not.
            component.queries.push_back(
                "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, "
                "`InstallMode`) VALUES (" +
                SqlText("RemoveIni" + component.header) + ", " + SqlText("C" + component.header) +
                ", " + SqlText(file) + ", " + SqlText(ParameterName(component, 1)) + ", 2)");
        }
        std::string values;
        // Properties 2 to 4 fill the section, key and value columns in that order.
        for (int n = 2; n <= 4; ++n) values += ", " + SqlText(UseParameter(component, n));
        component.queries.push_back(
            "INSERT INTO `IniFile` (`IniFile`, `FileName`, `DirProperty`, `Section`, `Key`, "
            "`Value`, `Action`, `Component_`) VALUES (" +
            SqlText("Ini" + component.header) + ", " + SqlText(file) + ", " +
            SqlText(ParameterName(component, 1)) + values + ", " + std::to_string(actionCode) +
            ", " + SqlText("C" + component.header) + ")");
        // Makes Finish create the IniFile table and schedule its actions.
        usesIni_ = true;
    }

    void SetEnvironment(std::size_t i, Component& component) {
        const std::string name = Param(i, 1);
        const std::string mode = Param(i, 3);
        if (name.empty()) return Error(i, "the environment variable has no name (parameter 1)");
        // Names with "=", brackets or braces, or starting with "+", "-", "!" or "*", are refused;
        // the flags are put in front of the name below.
        if (name.find_first_of("=[]{}") != std::string::npos || name[0] == '+' || name[0] == '-' ||
            name[0] == '!' || name[0] == '*') {
            return Error(i, "\"" + name + "\" is not an environment variable name (parameter 1)");
        }
        if (!Fixed(i, "the variable name (parameter 1)", name) || !Quotable(i, name)) return;
        const std::string value = UseParameter(component, 1);
        std::string data;
        // An empty mode sets. For "append" the value goes after "[~];", for "prepend" before
        // ";[~]".
        if (mode.empty() || EqualsIgnoreCase(mode, "set")) {
            data = value;
        } else if (EqualsIgnoreCase(mode, "append")) {
            data = "[~];" + value;
        } else if (EqualsIgnoreCase(mode, "prepend")) {
            data = value + ";[~]";
        } else {
            return Error(i, "unknown mode \"" + mode + "\" (parameter 3: set, append or prepend)");
        }
        // "=": set at install, "-": removed at uninstall, "*": the machine's environment.
        const std::string flags = IsTrueText(Param(i, 4)) ? "=-" : "=-*";
        // A true parameter 4 leaves out "*", so the variable is not the machine's.
        component.queries.push_back(
            "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES (" +
            SqlText("Env" + component.header) + ", " + SqlText(flags + name) + ", " +
            SqlText(data) + ", " + SqlText("C" + component.header) + ")");
        // Makes Finish create the Environment table and schedule its actions.
        usesEnvironment_ = true;
    }

    // --- helpers of the statements

    // The folders the setup installs into ("Install Files" destinations, "Create Folder"),
    // as written, without trailing backslashes and in one letter case.
    void FindOwnFolders() {
        // Commented statements are skipped here too, so their folders do not count.
        for (std::size_t i = 0; i < script_.StatementCount(); ++i) {
            if (script_.IsCommented(i)) continue;
            if (script_.commands[i] == cmd::kInstallFiles)
                ownFolders_.insert(FolderKey(Param(i, 3)));
            if (script_.commands[i] == cmd::kCreateFolder)
                ownFolders_.insert(FolderKey(Param(i, 1)));
        }
    }

    // Trailing separators go and the case is folded, so "C:\App\" and "c:\app" give one key.
    static std::string FolderKey(std::string folder) {
        while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
            folder.pop_back();
        for (char& c : folder) c = FoldCase(c);
        return folder;
    }

    static std::string ParameterName(const Component& component, int n) {
        return std::string(kParameterPrefix) + component.header + "_" + std::to_string(n);
    }

    // The formatted reference to parameter property n, which the component now uses.
    static std::string UseParameter(Component& component, int n) {
        // Adds the name only on first use; the order of first use is the order of properties,
        // which Finish keeps for the saved registry values and the restore actions.
        const std::string name = ParameterName(component, n);
        if (std::find(component.properties.begin(), component.properties.end(), name) ==
            component.properties.end()) {
            component.properties.push_back(name);
        }
        return "[" + name + "]";
    }

    // The component goes into the folder that property P_1 places.
    static void PlaceInFolder(Component& component) {
        UseParameter(component, 1);
        component.directory = ParameterName(component, 1);
    }

    static void RemoveFolderOnUninstall(Component& component) {
        // Finish wraps an owning component in its parent folders.
        component.ownsFolder = true;
        component.elements.push_back(
            "<RemoveFolder" + Attribute("Id", "Remove" + component.header) + " On=\"uninstall\"/>");
    }

    bool Header(std::size_t i, std::string& header) {
        header = script_.GetCommandHeader(i, false);
        if (header.empty()) {
            Error(i, "the statement has no command header: give it one ([header=0000ABCD])");
            return false;
        }
        if (!IsHeader(header)) {
            Error(i, "the command header \"" + header +
                         "\" must be 8 hexadecimal digits in upper case (its properties are "
                         "public installer properties)");
            return false;
        }
        // headers_ holds every header accepted so far.
        if (!headers_.insert(header).second) {
            Error(i, "the command header " + header + " belongs to another statement too");
            return false;
        }
        return true;
    }

    // Values the database holds as written: no variables.
    bool Fixed(std::size_t i, const std::string& what, const std::string& value) {
        // Any "$" counts, as in "$TEMP$\x".
        if (value.find('$') == std::string::npos) return true;
        Error(i, what + " \"" + value +
                     "\" names a variable, but the database holds it as written when it is built");
        return false;
    }

    bool Quotable(std::size_t i, const std::string& value) {
        // Needed because SqlText does not escape quotes.
        if (value.find('\'') == std::string::npos) return true;
        Error(i, "\"" + value + "\": a fixed value of this statement cannot hold \"'\"");
        return false;
    }

    std::string Param(std::size_t i, std::size_t k) const {
        try {
            // A parameter that cannot be read gives an empty string, so callers treat missing and
            // empty alike.
            return script_.GetStatementParameter(script_.ids[i], k);
        } catch (const ScriptError&) {
            return {};
        }
    }

    SourceLocation Where(std::size_t i) const { return SourceMapLocation(script_, i); }
    void Error(std::size_t i, const std::string& message) {
        diagnostics_.Error(Where(i), script_.commands[i] + ": " + message);
    }
    // Counts every error in diagnostics, not only this maker's; Statement compares two counts, so
    // only the difference matters.
    int ErrorCount() const {
        return static_cast<int>(std::count_if(
            diagnostics_.All().begin(), diagnostics_.All().end(),
            [](const Diagnostic& d) { return d.severity == Diagnostic::Severity::kError; }));
    }

    // --- the product

    void CheckProduct() {
        // Statement 0's location stands for the product; with no statements SourceMapLocation
        // returns an empty one.
        const SourceLocation whole = Where(0);
        // Upper-casing first lets lower-case hex digits pass and keeps the codes upper case in the
        // database.
        productCode_ = UpperCase(script_.productCode);
        packageCode_ = UpperCase(script_.revisionCode);
        if (!IsBracedGuid(productCode_)) {
            diagnostics_.Error(
                whole, "the product code \"" + script_.productCode + "\" is not a GUID in braces");
        }
        if (!IsBracedGuid(packageCode_)) {
            diagnostics_.Error(whole, "the revision code \"" + script_.revisionCode +
                                          "\" is not a GUID in braces");
        }
        title_ = script_.projectTitle;
        // With no publisher the title is the manufacturer.
        maker_ = script_.Publisher().empty() ? title_ : script_.Publisher();
        // "2.5 beta" gives "2.5" with a warning; "beta" gives the default with a warning.
        version_ = ProductVersion(script_.ProductVersion());
        if (version_.empty()) {
            version_ = kDefaultVersion;
            diagnostics_.Warning(whole, "the version \"" + script_.ProductVersion() +
                                            "\" is no installer version (up to four numbers, "
                                            "255.255.65535.65535): the database says " +
                                            version_);
        } else if (version_ != script_.ProductVersion()) {
            diagnostics_.Warning(whole, "the database gives the version \"" +
                                            script_.ProductVersion() + "\" as " + version_);
        }
    }

    std::optional<DatabaseSource> Finish() {
        DatabaseSource source;
        source.title = title_;
        source.author = maker_;
        source.packageCode = packageCode_;
        // One registry key per product, under HKLM, holds the saved properties of all components.
        const std::string savedKey = kSavedPropertiesKey + productCode_;

        std::string folders;
        std::string components;
        std::string features;
        std::string searches;
        std::string sequence;
        // (action, condition): the restores, then the folders above the statements' own.
        std::vector<std::pair<std::string, std::string>> restores;
        std::vector<std::pair<std::string, std::string>> parents;
        for (const Component& component : components_) {
            const std::string id = "C" + component.header;
            std::string body = "<Component" + Attribute("Id", id) +
                               Attribute("Guid", StableGuid("component\n" + productCode_ + "\n" +
                                                            component.header)) +
                               ">\n";
            for (const std::string& element : component.elements) body += "  " + element + "\n";
            // Without a File key path the first registry value, the enable property's, is the key
            // path.
            bool keyPath = !component.fileKeyPath;
            // Each property is written to the saved key at install; a RegistrySearch reads it back
            // into SAVED<property>, and a custom action copies it into the property when the
            // property is not set, so removal and other later runs see the values of the install.
            for (const std::string& property : component.properties) {
                body += "  <RegistryValue Root=\"HKLM\"" + Attribute("Key", savedKey) +
                        Attribute("Name", property) + Attribute("Value", "[" + property + "]") +
                        " Type=\"string\"" + (keyPath ? " KeyPath=\"yes\"" : "") + "/>\n";
                keyPath = false;
                const std::string saved = "SAVED" + property;
                searches += "<Property" + Attribute("Id", saved) + "><RegistrySearch" +
                            Attribute("Id", "Find" + property) + " Root=\"HKLM\"" +
                            Attribute("Key", savedKey) + Attribute("Name", property) +
                            " Type=\"raw\"/></Property>\n";
                searches += "<CustomAction" + Attribute("Id", "Restore" + property) +
                            Attribute("Property", property) +
                            Attribute("Value", "[" + saved + "]") + "/>\n";
                restores.emplace_back("Restore" + property, "NOT " + property + " AND " + saved);
            }
            body += "</Component>\n";
            // Components with no folder of their own sit in TARGETDIR; others go in a Directory
            // named after their folder property, wrapped in parent folders when they own it.
            if (component.directory == kTargetDir) {
                components += body;
            } else if (!component.ownsFolder) {
                folders += "<Directory" + Attribute("Id", component.directory) +
                           Attribute("Name", component.directory) + ">\n" + body + "</Directory>\n";
            } else {
                folders += ParentFolders(component, body, searches, parents, source.queries);
            }
            // One feature per component, at level 1, so each is switched on its own by its
            // condition.
            features += "<Feature" + Attribute("Id", "F" + component.header) + " Level=\"1\"" +
                        Attribute("Title", component.header) + "><ComponentRef" +
                        Attribute("Id", id) + "/></Feature>\n";
            // The component installs only when its enable property is "TRUE".
            source.queries.push_back("UPDATE `Component` SET `Condition` = 'A" + component.header +
                                     " = \"TRUE\"' WHERE `Component` = " + SqlText(id));
        }
        int nextSequence = kFirstRestoreSequence;
        // Restores come first because the parent placements read the folder properties that the
        // restores may set.
        for (const auto& list : {restores, parents}) {
            for (const auto& [action, condition] : list) {
                while (nextSequence == 700 || nextSequence == 800 || nextSequence == 900) {
                    ++nextSequence;
                }
                // Worked count: 51 to 999 is 949 numbers, three of which are skipped, so the 947th
                // action fails.
                if (nextSequence > kLastRestoreSequence) {
                    diagnostics_.Error(Where(0),
                                       "too many properties to restore at removal: "
                                       "split the setup's definitions");
                    return std::nullopt;
                }
                sequence += "  <Custom" + Attribute("Action", action) +
                            Attribute("Sequence", std::to_string(nextSequence++)) + ">" +
                            XmlText(condition) + "</Custom>\n";
            }
        }
        if (!sequence.empty()) {
            // wixl marks a property-setting action as not impersonating; it is the plain type 51.
            source.queries.push_back("UPDATE `CustomAction` SET `Type` = 51");
        }
        // Both tables are made by query because wixl does not write them; the component inserts
        // into them come later.
        if (usesIni_) {
            source.queries.push_back(
                "CREATE TABLE `IniFile` (`IniFile` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT "
                "NULL LOCALIZABLE, `DirProperty` CHAR(72), `Section` CHAR(96) NOT NULL "
                "LOCALIZABLE, `Key` CHAR(128) NOT NULL LOCALIZABLE, `Value` CHAR(255) NOT NULL "
                "LOCALIZABLE, `Action` SHORT NOT NULL, `Component_` CHAR(72) NOT NULL PRIMARY KEY "
                "`IniFile`)");
            AddAction(source, "RemoveIniValues", 3100);
            AddAction(source, "WriteIniValues", 5100);
        }
        if (usesEnvironment_) {
            source.queries.push_back(
                "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT "
                "NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL "
                "PRIMARY KEY `Environment`)");
            AddAction(source, "RemoveEnvironmentStrings", 3300);
            AddAction(source, "WriteEnvironmentStrings", 5200);
        }
        // Component queries go last, after the CREATE TABLE statements they need.
        for (const Component& component : components_) {
            source.queries.insert(source.queries.end(), component.queries.begin(),
                                  component.queries.end());
        }

        // Texts from the script go through ScriptText to match the UTF-8 declaration; the
        // InstallExecuteSequence appears only when there are custom actions.
        std::string& wix = source.wix;
        wix =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<!-- Made by kelpack from the setup script: one feature and one component per "
            "definition statement. -->\n"
            "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
            "<Product" +
            Attribute("Id", productCode_) + Attribute("Name", ScriptText(title_)) +
            " Language=\"1033\" Codepage=\"1252\"" + Attribute("Version", version_) +
            Attribute("Manufacturer", ScriptText(maker_)) +
            Attribute("UpgradeCode", StableGuid("upgrade code\n" + productCode_)) + ">\n" +
            "<Package InstallerVersion=\"200\" Compressed=\"yes\" InstallScope=\"perMachine\"" +
            Attribute("Description", ScriptText(title_)) + "/>\n" +
            "<Media Id=\"1\" Cabinet=\"payload.cab\" EmbedCab=\"yes\"/>\n" + searches +
            (sequence.empty()
                 ? ""
                 : "<InstallExecuteSequence>\n" + sequence + "</InstallExecuteSequence>\n") +
            "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n" + folders + components +
            "</Directory>\n" + features + "</Product>\n</Wix>\n";
        return source;
    }

    // The statement's own folder inside the folders above it, kParentLevels of them, each placed
    // from the folder's property ("[PH_1]\..\" and so on) before the folders are resolved. The
    // component lists them as folders it creates: the removal then takes them away when they are
    // empty, so a destination such as C:\Vendor\Product leaves no empty C:\Vendor behind.
    static std::string ParentFolders(const Component& component, const std::string& body,
                                     std::string& actions,
                                     std::vector<std::pair<std::string, std::string>>& parents,
                                     std::vector<std::string>& queries) {
        std::string opening;
        std::string closing;
        std::string up;
        // Outermost first: for folder D, UP2D holds UP1D, which holds D.
        for (int level = kParentLevels; level >= 1; --level) {
            const std::string id = "UP" + std::to_string(level) + component.directory;
            opening += "<Directory" + Attribute("Id", id) + Attribute("Name", id) + ">\n";
            closing += "</Directory>\n";
        }
        // UP1D is placed at "[D]\..\" and UP2D at "[D]\..\..\"; each action's condition is D
        // itself, so it runs only when D is set.
        for (int level = 1; level <= kParentLevels; ++level) {
            const std::string id = "UP" + std::to_string(level) + component.directory;
            up += "..\\";
            actions += "<CustomAction" + Attribute("Id", "Place" + id) + Attribute("Property", id) +
                       Attribute("Value", "[" + component.directory + "]\\" + up) + "/>\n";
            parents.emplace_back("Place" + id, component.directory);
            // CreateFolder rows tie both parent folders to the component, so removal takes them
            // away when empty.
            queries.push_back("INSERT INTO `CreateFolder` (`Directory_`, `Component_`) VALUES (" +
                              SqlText(id) + ", " + SqlText("C" + component.header) + ")");
        }
        return opening + "<Directory" + Attribute("Id", component.directory) +
               Attribute("Name", component.directory) + ">\n" + body + "</Directory>\n" + closing;
    }

    // A standard action that wixl schedules only for the tables it writes itself.
    void AddAction(DatabaseSource& source, const char* action, int sequence) {
        // scheduled_ keeps each action to one row.
        if (!scheduled_.insert(action).second) return;
        source.queries.push_back(
            "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES (" +
            SqlText(action) + ", " + std::to_string(sequence) + ")");
    }

    const ScriptModel& script_;
    const std::string payload_;
    Diagnostics& diagnostics_;
    std::string productCode_;
    std::string packageCode_;
    std::string title_;
    std::string maker_;
    std::string version_;
    std::set<std::string> headers_;
    std::set<std::string> ownFolders_;
    std::set<std::string> scheduled_;
    std::vector<Component> components_;
    bool usesIni_ = false;
    bool usesEnvironment_ = false;
};

}  // namespace

std::string FormattedLiteral(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '[') {
            // Example: "a[b]" becomes "a[\[]b[\]]".
            out += "[\\[]";
        } else if (c == ']') {
            out += "[\\]]";
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<DatabaseSource> MakeDatabaseSource(const ScriptModel& script,
                                                 const std::string& payloadFolder,
                                                 Diagnostics& diagnostics) {
    // A fresh maker per call, so no state carries over between scripts.
    return SourceMaker(script, payloadFolder, diagnostics).Make();
}

}  // namespace kel::tools
