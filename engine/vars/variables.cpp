// Engine-level variable operations over the process-wide store (see variables.h).
#include "engine/vars/variables.h"

#include <atomic>
#include <vector>

#include "engine/base/ansi_text.h"
#include "engine/base/comma_text.h"

namespace kel {
namespace {

constexpr std::string_view kDoubleBackslash = "\\\\";
constexpr std::string_view kBackslash = "\\";
constexpr std::string_view kLineBreak = "\r\n";

// Start-up installs the port while other threads may already run ExpandPath, so the pointer is
// atomic; a reader sees either null, and calls nothing, or the whole installed pointer.
std::atomic<FileApisMode*> fileApisMode{nullptr};

}  // namespace

TVariableManager& Variables() {
    // Deliberately never destroyed: threads still running at process exit may use it.
    static TVariableManager* const store = new TVariableManager(/*caseSensitive=*/false,
                                                                /*lockReads=*/true);
    return *store;
}

void SetVariable(std::string_view name, std::string_view value, std::string_view reason) {
    // Only an exact, case-sensitive match of the reason counts as the injection; any other label,
    // even a differently cased one, is an ordinary guarded write.
    Variables().SetValueGuarded(name, value, reason == kInjectOverrideReason);
}

std::string GetVariable(std::string_view name) { return Variables().GetValue(name); }

bool VariableExists(std::string_view name) { return Variables().Exists(name); }

std::string ExpandVariables(std::string_view text) { return Variables().Expand(text); }

std::string ExpandVariablesQuoted(std::string_view text) { return Variables().ExpandQuoted(text); }

void UseFileApisMode(FileApisMode* mode) { fileApisMode.store(mode); }

std::string ExpandPath(std::string_view text) {
    if (FileApisMode* mode = fileApisMode.load()) mode->UseAnsiCodePage();
    return CollapseBackslashPairs(ExpandVariables(text));
}

// Example: `\\srv\\a` gives `\srv\a` from ReplaceAll, then the leading backslash is put back,
// giving `\\srv\a`.
std::string CollapseBackslashPairs(std::string_view text) {
    std::string collapsed = ReplaceAll(text, kDoubleBackslash, kBackslash);
    if (!text.starts_with(kDoubleBackslash)) return collapsed;
    std::string result(kBackslash);
    result.append(collapsed);
    return result;
}

std::string StripVariableReference(std::string_view text) {
    // Example: "$A$" gives "A"; "$$" is too short and "$A$B$" has an inner "$", so both give empty
    // text.
    if (text.size() < 3 || text.front() != '$' || text.back() != '$') return {};
    const std::string_view name = text.substr(1, text.size() - 2);
    if (name.find('$') != std::string_view::npos) return {};
    return std::string(name);
}

std::string ResolveVariableReference(std::string_view text, std::string_view missingMarker) {
    std::string name = StripVariableReference(text);
    // Any text that is not a single reference is taken as the bare name; an empty text looks up
    // the empty name, which Find reports missing, so the marker comes back.
    if (name.empty()) name = std::string(text);
    std::optional<std::string> value = Variables().Find(name);
    if (!value) return std::string(missingMarker);
    // Find, not GetValue, decides: a variable defined as empty returns empty text, not the marker,
    // and references inside the value are expanded too.
    return ExpandVariables(*value);
}

std::string NewlinesToMarker(std::string_view text) {
    return ReplaceAll(text, kLineBreak, kNewlineMarker);
}

std::string MarkerToNewlines(std::string_view text) {
    return ReplaceAll(text, kNewlineMarker, kLineBreak, /*ignoreCase=*/true);
}

std::string SnapshotVariables() {
    std::vector<std::string> items;
    Variables().ListAll(items);
    return WriteCommaText(items);
}

void RestoreVariables(std::string_view commaText) {
    // The restore does not apply the command-line protection: the override names and silent flag
    // are kept apart from the table and stay as they were.
    Variables().ReplaceContent(ParseCommaText(commaText));
}

}  // namespace kel
