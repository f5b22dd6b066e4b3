// The selections file: the component table and the install choices of a run, as "Save Feature
// Selections" writes it and the setup cache keeps it. Single-byte text, CR LF after every line:
//
//   six sections, each ended by a line "$": component names; their states ("TRUE"/"FALSE");
//     deleted names; hidden names; fixed names; space (alternating name and decimal size)
//   the values of TARGETDIR, ALLUSERS and STARTMENU, one line each
//   one line: empty, or the cache folder when the setup cache wrote the file
//   name and value lines to the end: the persisted variables (values with "$NEWLINE$" for line
//     breaks), then "QORV64WOW" with the platform mode, then "OVERRIDECACHE" with its value
//
// This is the one reader and writer of the format. A file that does not follow it (cut short,
// a section missing or added, states that do not pair with names, random bytes) is rejected as a
// whole, so a bad file never leaves half its choices behind. Portable core.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kel {

inline constexpr std::string_view kSectionEnd = "$";
inline constexpr std::string_view kPlatformPairName = "QORV64WOW";
inline constexpr std::string_view kOverrideCachePairName = "OVERRIDECACHE";

struct SelectionsFile {
    std::vector<std::string> names;
    std::vector<std::string> states;
    std::vector<std::string> deleted;
    std::vector<std::string> hidden;
    std::vector<std::string> fixed;
    std::vector<std::string> space;  // name, size, name, size ...
    std::string targetDir;
    std::string allUsers;
    std::string startMenu;
    std::string cacheFolder;
    std::vector<std::pair<std::string, std::string>> pairs;  // in file order, values as stored

    bool operator==(const SelectionsFile&) const = default;
};

std::string WriteSelectionsFile(const SelectionsFile& file);
// Nothing when the text is not a whole selections file.
std::optional<SelectionsFile> ReadSelectionsFile(std::string_view text);

}  // namespace kel
