// Path text rules (see path_text.h).
#include "engine/base/path_text.h"

namespace kel {
namespace {

// Gives the index one past the last separator, or 0 when there is none. FolderOf and FileNameOf
// split at this same point, so together they give the path back.
std::size_t NameStart(std::string_view path) {
    const std::size_t at = path.find_last_of("\\/:");
    return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace

std::string FolderOf(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string FileNameOf(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string BaseNameWithoutExtension(std::string_view path) {
    std::string name = FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string WithTrailingBackslash(std::string_view folder) {
    std::string result(folder);
    if (!result.empty() && result.back() != '\\') result += '\\';
    return result;
}

std::string WithoutTrailingBackslash(std::string_view folder) {
    while (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
    return std::string(folder);
}

std::string ParentFolder(std::string_view folder) {
    // For "C:\Users\me\", the trimmed text is "C:\Users\me", whose folder part is "C:\Users\". For
    // "C:\", the trimmed text is "C:", whose folder part is "C:" itself, so the result is empty. A
    // bare "me" has an empty folder part, and that is returned.
    const std::string trimmed = WithoutTrailingBackslash(folder);
    std::string parent = FolderOf(trimmed);
    // A drive ("C:") is its own folder part: it has no parent.
    if (parent == trimmed) return {};
    return parent;
}

std::string LastFolderName(std::string_view folder) {
    // "C:\a\b\" is trimmed to "C:\a\b", whose name part is "b".
    return FileNameOf(WithoutTrailingBackslash(folder));
}

std::string_view DrivePart(std::string_view path) {
    // Only the second character is checked, so any character before a colon counts as a drive
    // letter.
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    // substr(0, 2) on a shorter text gives the text itself, so "" and "x" return empty here.
    if (path.substr(0, 2) != "\\\\") return {};
    const std::size_t serverEnd = path.find('\\', 2);
    if (serverEnd == std::string_view::npos) return path;
    const std::size_t shareEnd = path.find('\\', serverEnd + 1);
    // For "\\srv\share\x", serverEnd is 5 and shareEnd is 11, giving "\\srv\share". When no
    // backslash follows the share, substr with npos keeps the rest of the path.
    return path.substr(0, shareEnd);
}

}  // namespace kel
