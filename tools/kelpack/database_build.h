// Builds the installer database of a setup from its script: the source of database_source.h
// written to a scratch folder, compiled by wixl (with the payload folder as its working folder,
// where the file sources are), then completed by msibuild: the SQL statements, and the summary
// information with the script's revision code as the package code. Host build (runs wixl and
// msibuild from the msitools and wixl packages).
#pragma once

#include <string>

#include "tools/kelpack/database_source.h"

namespace kel::tools {

struct DatabaseTools {
    std::string wixl = "wixl";
    std::string msibuild = "msibuild";
};

// Writes `output`. False with `errors` (one message per line) when a tool fails; `output` is
// then removed.
bool BuildDatabase(const DatabaseSource& source, const std::string& payloadFolder,
                   const std::string& output, const DatabaseTools& tools, std::string& errors);

}  // namespace kel::tools
