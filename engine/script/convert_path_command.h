// "Convert Path": a path held in a variable turned into the system's short (8.3) form or into its
// long form, spelled as the file system reports each name. Portable core; the names come from the
// file-system port, inside the command's redirection guard.
#pragma once

#include <string>
#include <string_view>

namespace kel {

class CommandTable;
class FileSystem;

inline constexpr const char* kConvertPath = "Convert Path";

// The long form of `path`: double quotes removed and one trailing separator dropped; then every
// component after the root ("C:\", "C:", "\\server\share\", "\" or nothing for a relative path)
// replaced by the name the file system reports for it, joined by backslashes. The root stays as
// written (its letter case too); "." and ".." are kept, never looked up. When any component cannot
// be found (an empty one or one with a wildcard included), the cleaned path as written.
std::string LongPathForm(std::string_view path, FileSystem& files);

void RegisterConvertPathCommand(CommandTable& table);

}  // namespace kel
