// The installer database of a setup, made from its script (DATABASE.md beside this file): for
// every definition statement of the common families ("Install Files", "Write Registry", "Create
// Shortcut", "Create Folder", "Edit INI File", "Set Environment") the rows it can install, in a
// component of its own guarded by "A" + header = "TRUE", in a feature of its own named "F" +
// header, with the run-time values taken from the statement's "P" + header + "_" + n properties.
//
// The result is a WiX source for wixl plus the SQL statements that msibuild runs on wixl's
// output for what wixl cannot write (component conditions, registry rows of every value type,
// INI and environment rows, the sequence of their actions), and the summary information.
// Each component saves the properties its rows use under the product's key at install time, and
// the database reads them back when they are not given, so that a plain remove or repair finds
// the folders and keys the install used. Portable: building the file is database_build.h's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/script/script_model.h"
#include "tools/kelc/diagnostics.h"

namespace kel::tools {

// Where each component saves the properties its rows use (HKLM, 32-bit view) + product code.
inline constexpr const char* kSavedPropertiesKey =
    "SOFTWARE\\Hollowmere\\Tarnwick\\Ident.Properties\\";

struct DatabaseSource {
    std::string wix;                   // file sources relative to the payload folder
    std::vector<std::string> queries;  // for msibuild -q, in order, after wixl
    std::string title;                 // summary information: subject
    std::string author;
    std::string packageCode;  // the script's revision code
};

// The database source of `script` (as the engine loads it), its "Install Files" statements
// taking their files from `payloadFolder`. Statements of other families are left out with a
// warning. nullopt when `diagnostics` received an error.
std::optional<DatabaseSource> MakeDatabaseSource(const ScriptModel& script,
                                                 const std::string& payloadFolder,
                                                 Diagnostics& diagnostics);

// A text as a literal inside a formatted column: "[" and "]" escaped the installer's way.
std::string FormattedLiteral(const std::string& text);

}  // namespace kel::tools
