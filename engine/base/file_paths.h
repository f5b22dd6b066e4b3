// The engine's rules for taking Windows paths apart: the file name part (after the last "\", "/"
// or ":"), the folder part with its separator, the name without its extension, and the trailing
// backslash that every folder path kept by the engine ends with. Pure text rules, no file access.
// Portable core.
#pragma once

#include <string>
#include <string_view>

namespace kel {

std::string FileNamePart(std::string_view path);
// Everything up to and including the last separator; empty when there is none.
std::string FolderPart(std::string_view path);
// The file name part without its last extension ("block.7z" -> "block").
std::string BaseNameWithoutExtension(std::string_view path);
// The path with one "\" at its end (an empty path stays empty).
std::string WithTrailingBackslash(std::string_view path);

}  // namespace kel
