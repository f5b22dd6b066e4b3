// The engine's rules for Windows paths held as text: the folder part and the name part of a path
// (split after its last "\", "/" or ":"), the name without its extension, and the trailing
// backslash that every folder the engine keeps ends with. Pure text rules: nothing here touches the
// file system. Portable core.
#pragma once

#include <string>
#include <string_view>

namespace kel {

// Everything up to and including the last "\", "/" or ":"; empty when there is none.
std::string FolderOf(std::string_view path);
// Everything after the last "\", "/" or ":".
std::string FileNameOf(std::string_view path);
// The file name without its last extension ("block.7z" gives "block").
std::string BaseNameWithoutExtension(std::string_view path);
// The text with one "\" added unless it is empty or already ends with one.
std::string WithTrailingBackslash(std::string_view folder);
// The text without its trailing backslashes.
std::string WithoutTrailingBackslash(std::string_view folder);
// The folder above a folder, with a trailing backslash ("C:\Users\me\" gives "C:\Users\"); a
// trailing backslash of the argument is ignored. Empty when the folder has no parent in the text.
std::string ParentFolder(std::string_view folder);
// The last folder name of a folder path, a trailing backslash ignored ("C:\a\b\" gives "b").
std::string LastFolderName(std::string_view folder);
// The drive of a path: "C:", or "\\server\share" of a network path (all of it when the share
// is missing); empty for a path without either.
std::string_view DrivePart(std::string_view path);

}  // namespace kel
