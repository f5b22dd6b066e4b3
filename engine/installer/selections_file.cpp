// The selections file's one reader and writer (see selections_file.h).
#include "engine/installer/selections_file.h"

#include "engine/base/text_lines.h"
#include "engine/base/text_rules.h"

namespace kel {
namespace {

// The six "$"-ended sections in file order (names, states, deleted, hidden, fixed, space), walked
// in the same order by the writer's pointer list and the reader's array, so the two cannot drift
// apart.
constexpr std::size_t kSections = 6;
constexpr std::size_t kValueLines = 4;  // TARGETDIR, ALLUSERS, STARTMENU, cache folder

// The match is exact and case-sensitive, so "true" or "TRUE " makes the whole file invalid.
bool IsStateText(const std::string& text) { return text == "TRUE" || text == "FALSE"; }

// Space is name and size pairs, so its length must be even and every odd index must parse as a
// 64-bit integer; the names are not checked, e.g. {"core", "1200"} passes while {"core"} or
// {"core", "12k"} fails.
bool SpaceIsValid(const std::vector<std::string>& space) {
    if (space.size() % 2 != 0) return false;
    for (std::size_t i = 1; i < space.size(); i += 2) {
        if (!ParseInt64(space[i])) return false;
    }
    return true;
}

}  // namespace

// Writes the fields as given, without checking them: each section's lines and then its "$", the
// four value lines, then each pair as a name line and a value line, so an empty SelectionsFile
// becomes six "$" lines and four empty lines.
std::string WriteSelectionsFile(const SelectionsFile& file) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>* section :
         {&file.names, &file.states, &file.deleted, &file.hidden, &file.fixed, &file.space}) {
        lines.insert(lines.end(), section->begin(), section->end());
        lines.emplace_back(kSectionEnd);
    }
    lines.push_back(file.targetDir);
    lines.push_back(file.allUsers);
    lines.push_back(file.startMenu);
    lines.push_back(file.cacheFolder);
    for (const auto& [name, value] : file.pairs) {
        lines.push_back(name);
        lines.push_back(value);
    }
    return JoinTextLines(lines);
}

std::optional<SelectionsFile> ReadSelectionsFile(std::string_view text) {
    // Every line the writer makes ends with CR LF; a file cut inside its last line is cut short.
    if (!text.empty() && !text.ends_with("\r\n")) return std::nullopt;
    // After the CR LF check, each line the writer made is one entry here, so the counts below
    // match what WriteSelectionsFile produced.
    const std::vector<std::string> lines = SplitTextLines(text);
    SelectionsFile file;
    std::vector<std::string>* sections[kSections] = {&file.names,  &file.states, &file.deleted,
                                                     &file.hidden, &file.fixed,  &file.space};
    std::size_t at = 0;
    for (std::vector<std::string>* section : sections) {
        while (at < lines.size() && lines[at] != kSectionEnd) section->push_back(lines[at++]);
        if (at == lines.size()) return std::nullopt;
        ++at;
    }
    // All four value lines must be there, even when they are empty.
    if (lines.size() - at < kValueLines) return std::nullopt;
    file.targetDir = lines[at++];
    file.allUsers = lines[at++];
    file.startMenu = lines[at++];
    file.cacheFolder = lines[at++];
    // What is left must split into whole name and value pairs; an odd count means the file lost a
    // line.
    if ((lines.size() - at) % 2 != 0) return std::nullopt;
    bool platformSeen = false;
    for (; at < lines.size(); at += 2) {
        // A seventh section would put its end mark among the pairs.
        if (lines[at] == kSectionEnd || lines[at].empty()) return std::nullopt;
        if (lines[at] == kPlatformPairName) platformSeen = true;
        file.pairs.emplace_back(lines[at], lines[at + 1]);
    }
    // The platform pair is required, so a file with no pairs at all is rejected.
    if (!platformSeen) return std::nullopt;
    // Every state must pair with the name at the same index.
    if (file.states.size() != file.names.size()) return std::nullopt;
    for (const std::string& state : file.states) {
        if (!IsStateText(state)) return std::nullopt;
    }
    if (!SpaceIsValid(file.space)) return std::nullopt;
    return file;
}

}  // namespace kel
