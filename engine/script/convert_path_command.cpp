// Handler of "Convert Path" (see convert_path_command.h).
#include "engine/script/convert_path_command.h"

#include "engine/base/text_rules.h"
#include "engine/platform/file_system.h"
#include "engine/script/command_table.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

constexpr char kBackslash = '\\';
constexpr std::string_view kSeparators = "\\/";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the path's root: drive, network share or a leading separator; npos for a network
// path that names no share (nothing in it can be looked up).
std::size_t RootLength(std::string_view path) {
    // The drive form is recognised by a colon in the second position alone: "C:\x" gives a root of
    // 3, while "C:x" and a bare "C:" give 2. The character before the colon is not checked.
    if (path.size() >= 2 && path[1] == ':') {
        return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
    }
    // For "\\server\share\dir", serverEnd is 8 and shareEnd is 14, so the root is the first 15
    // characters, including the separator after the share.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        const std::size_t serverEnd = path.find_first_of(kSeparators, 2);
        if (serverEnd == std::string_view::npos) return std::string_view::npos;
        const std::size_t shareEnd = path.find_first_of(kSeparators, serverEnd + 1);
        // LongPathForm has already dropped a trailing separator, so "\\server\share\" arrives as
        // "\\server\share" and ends here as npos.
        if (shareEnd == std::string_view::npos) return std::string_view::npos;
        return shareEnd + 1;
    }
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

// Parameters: 1 variable (variable name, read and written); 2 short-form flag (raw).
void ConvertPathCommand(CommandContext& context) {
    // The guard lives until the handler returns, so whichever lookup runs below runs while it is
    // in place.
    FileRedirectionGuard redirection(context);
    const std::string variable = context.VariableName(1);
    const std::string value = ExpandPath(GetVariable(variable));
    FileSystem& files = context.Ports().files;
    // A true raw second parameter picks the short form and anything else the long form. The result
    // replaces the value of the variable it was read from.
    context.SetResult(variable, IsTrueText(context.Raw(2)) ? files.ShortPathName(value)
                                                           : LongPathForm(value, files));
}

}  // namespace

std::string LongPathForm(std::string_view path, FileSystem& files) {
    std::string cleaned;
    cleaned.reserve(path.size());
    for (char c : path)
        if (c != '"') cleaned += c;
    if (!cleaned.empty() && IsSeparator(cleaned.back())) cleaned.pop_back();

    const std::size_t rootLength = RootLength(cleaned);
    // Nothing after the root means nothing to look up: "C:\" was cut to "C:", whose root length 2
    // equals its size.
    if (rootLength == std::string_view::npos || rootLength >= cleaned.size()) return cleaned;

    std::string built = cleaned.substr(0, rootLength);
    for (char& c : built)
        if (c == '/') c = kBackslash;
    // The loop ends only through the break below or an early return, so the last component (end ==
    // size) is processed before stopping.
    for (std::size_t start = rootLength; start <= cleaned.size();) {
        std::size_t end = cleaned.find_first_of(kSeparators, start);
        if (end == std::string::npos) end = cleaned.size();
        const std::string_view component = std::string_view(cleaned).substr(start, end - start);
        // A doubled separator such as "C:\\x" gives an empty component and falls back to the
        // cleaned text.
        if (component.empty()) return cleaned;
        if (component == "." || component == "..") {
            built += component;
        } else {
            // Each name is looked up under the prefix already rebuilt from reported names, so a
            // parent's spelling is settled before its child is asked for.
            const auto name = files.ReportedName(built + std::string(component));
            if (!name) return cleaned;
            built += *name;
        }
        if (end == cleaned.size()) break;
        built += kBackslash;
        start = end + 1;
    }
    return built;
}

void RegisterConvertPathCommand(CommandTable& table) {
    table.Add(kConvertPath, ConvertPathCommand);
}

}  // namespace kel
