// Path text rules (see file_paths.h).
#include "engine/base/file_paths.h"

namespace kel {
namespace {

// The colon counts as a separator, so "C:file.txt" splits into "C:" and "file.txt".
constexpr std::string_view kSeparators = "\\/:";

}  // namespace

std::string FileNamePart(std::string_view path) {
    const std::size_t at = path.find_last_of(kSeparators);
    // When there is no separator, the whole path is the name; when the path ends with a separator,
    // the name is empty.
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string FolderPart(std::string_view path) {
    const std::size_t at = path.find_last_of(kSeparators);
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string BaseNameWithoutExtension(std::string_view path) {
    std::string name = FileNamePart(path);
    // The search runs on the name part only, so a dot in a folder does not count ("a.b\c" gives
    // "c"). A name such as ".ini" comes out empty.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string WithTrailingBackslash(std::string_view path) {
    std::string result(path);
    // Only a backslash counts as already present, so a path ending in "/" still gets a "\" added.
    if (!result.empty() && result.back() != '\\') result += '\\';
    return result;
}

}  // namespace kel
