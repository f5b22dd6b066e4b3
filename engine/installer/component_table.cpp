// The component table (see component_table.h).
#include "engine/installer/component_table.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/ansi_text.h"
#include "engine/base/text_rules.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// 2^20 and 2^30 bytes: the thresholds and divisors of SizeText.
constexpr std::int64_t kMebibyte = 1048576;
constexpr std::int64_t kGibibyte = 1073741824;

// Gives the position of the first entry equal to name ignoring case, or list.size() when none
// matches; Contains and RemoveFirst rely on that sentinel.
std::size_t IndexIgnoringCase(const std::vector<std::string>& list, std::string_view name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (EqualsIgnoreCase(list[i], name)) return i;
    }
    return list.size();
}

bool Contains(const std::vector<std::string>& list, std::string_view name) {
    return IndexIgnoringCase(list, name) < list.size();
}

// Only the first match is erased, so a name listed twice stays listed once.
void RemoveFirst(std::vector<std::string>& list, std::string_view name) {
    const std::size_t at = IndexIgnoringCase(list, name);
    if (at < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
}

// A comma goes before each digit that has a multiple of three digits after it: "1234567" has seven
// digits, commas go before positions 1 and 4, giving "1,234,567".
std::string GroupedDigits(std::int64_t value) {
    const bool negative = value < 0;
    // Through the unsigned magnitude, so the most negative value has one too.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return negative ? "-" + grouped : grouped;
}

}  // namespace

// Clears names, states, descriptions and the deleted, hidden and fixed lists, then defines the
// predefined component selected, with its own name as original so no size is copied.
void ComponentTable::Reset() {
    names_.clear();
    states_.clear();
    descriptions_.clear();
    deleted_.clear();
    hidden_.clear();
    fixed_.clear();
    baseline_ = 0;
    Define(std::string(kPredefinedComponent), true, "", std::string(kPredefinedComponent));
}

// The index of the first case-insensitive match, or nullopt.
std::optional<std::size_t> ComponentTable::Find(std::string_view name) const {
    const std::size_t at = IndexIgnoringCase(names_, name);
    if (at == names_.size()) return std::nullopt;
    return at;
}

// Steps over name/size pairs, so only name positions are compared and a size text can never match;
// an unpaired last entry is ignored. Returns space_.size() when no name matches.
std::size_t ComponentTable::SpaceIndex(std::string_view name, bool exactCase) const {
    for (std::size_t i = 0; i + 1 < space_.size(); i += 2) {
        if (exactCase ? space_[i] == name : EqualsIgnoreCase(space_[i], name)) return i;
    }
    return space_.size();
}

void ComponentTable::Define(const std::string& name, bool selected, const std::string& description,
                            const std::string& originalName) {
    // Neither can be written to a selections file and read back.
    if (name.empty() || name == kSectionEnd) return;
    // For a translated name the original's size is appended under the new name first; the
    // exact-case check below then finds that pair and adds no "0". A size of 0 is not copied,
    // leaving the "0" default.
    if (originalName != name) {
        const std::int64_t size = SizeOf(originalName);
        if (size != 0) {
            space_.push_back(name);
            space_.push_back(std::to_string(size));
        }
    }
    std::optional<std::size_t> at = Find(name);
    if (!at) {
        names_.push_back(name);
        states_.emplace_back(BoolText(selected));
        at = names_.size() - 1;
    } else {
        // A redefinition undeletes the component and keeps an existing state, so a choice made
        // earlier survives; only a missing or empty state takes selected.
        RemoveFirst(deleted_, name);
        if (states_.size() <= *at) states_.resize(*at + 1);
        if (states_[*at].empty()) states_[*at] = BoolText(selected);
    }
    // Grown as needed, then overwritten: the last definition's description wins.
    if (descriptions_.size() <= *at) descriptions_.resize(*at + 1);
    descriptions_[*at] = description;
    // Exact case here: a name differing from an earlier pair only in case gets its own "0" pair,
    // which SizeOf and TotalSpace never reach because they take the first case-insensitive match.
    if (SpaceIndex(name, true) == space_.size()) {
        space_.push_back(name);
        space_.push_back("0");
    }
}

void ComponentTable::Delete(std::string_view name) {
    // Unknown names are ignored and a name is listed once.
    if (Find(name) && !Contains(deleted_, name)) deleted_.emplace_back(name);
}

void ComponentTable::SetState(std::string_view name, bool selected) {
    if (const auto at = Find(name)) {
        if (states_.size() <= *at) states_.resize(*at + 1);
        states_[*at] = BoolText(selected);
    }
}

void ComponentTable::SetChoice(std::string_view name, bool userMayChange) {
    // Making a component changeable removes only its own entry, so a fixed ancestor still fixes it
    // through IsFixed; a new entry is added only when neither the name nor an ancestor is listed
    // yet.
    if (userMayChange) {
        RemoveFirst(fixed_, name);
    } else if (Find(name) && !IsFixed(name)) {
        fixed_.emplace_back(name);
    }
}

void ComponentTable::SetVisibility(std::string_view name, bool visible) {
    if (visible) {
        RemoveFirst(hidden_, name);
    } else if (Find(name) && !IsHidden(name)) {
        hidden_.emplace_back(name);
    }
}

bool ComponentTable::SetSpace(std::string_view name, std::string_view size) {
    // The stored size is the parsed number's text; the first pair whose name matches ignoring case
    // is updated, else a pair is appended.
    const std::optional<std::int64_t> bytes = ParseInt64(size);
    if (!bytes || !Find(name)) return false;
    const std::size_t at = SpaceIndex(name, false);
    if (at < space_.size()) {
        space_[at + 1] = std::to_string(*bytes);
    } else {
        space_.emplace_back(name);
        space_.push_back(std::to_string(*bytes));
    }
    return true;
}

bool ComponentTable::IsSelected(std::string_view name) const {
    const auto at = Find(name);
    // The index check covers a loaded states list shorter than the names.
    return at && *at < states_.size() && IsTrueText(states_[*at]) && !IsDeleted(name);
}

bool ComponentTable::IsDeleted(std::string_view name) const { return Contains(deleted_, name); }

bool ComponentTable::ListedWithAncestors(const std::vector<std::string>& list,
                                         std::string_view name) const {
    // Walks up one level at a time: "Tools\Docs\Api" checks "Tools\Docs\Api", then "Tools\Docs",
    // then "Tools".
    for (;;) {
        if (Contains(list, name)) return true;
        const std::size_t cut = name.rfind('\\');
        if (cut == std::string_view::npos) return false;
        name = name.substr(0, cut);
    }
}

bool ComponentTable::IsHidden(std::string_view name) const {
    return ListedWithAncestors(hidden_, name);
}

bool ComponentTable::IsFixed(std::string_view name) const {
    return ListedWithAncestors(fixed_, name);
}

std::int64_t ComponentTable::SizeOf(std::string_view name) const {
    const std::size_t at = SpaceIndex(name, false);
    // 0 when the name has no pair or its size text does not parse.
    if (at == space_.size()) return 0;
    return ParseInt64(space_[at + 1]).value_or(0);
}

// One pass over each list, so that thousands of components cost no more than a few reads each.
std::int64_t ComponentTable::TotalSpace() const {
    // The keys are views into space_, deleted_ and names_, which this const call leaves unchanged.
    std::unordered_map<std::string_view, std::int64_t, CaseInsensitiveHash, CaseInsensitiveEqual>
        sizes;
    for (std::size_t i = 0; i + 1 < space_.size(); i += 2) {
        sizes.emplace(space_[i], ParseInt64(space_[i + 1]).value_or(0));  // the first one counts
    }
    const std::unordered_set<std::string_view, CaseInsensitiveHash, CaseInsensitiveEqual> deleted(
        deleted_.begin(), deleted_.end());
    std::unordered_set<std::string_view, CaseInsensitiveHash, CaseInsensitiveEqual> counted;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < names_.size() && i < states_.size(); ++i) {
        // A name listed twice in a loaded file counts once, with its first entry.
        if (!counted.insert(names_[i]).second) continue;
        // Deletion is checked by set lookup rather than IsDeleted, keeping the pass linear.
        if (!IsTrueText(states_[i]) || deleted.contains(names_[i])) continue;
        const auto size = sizes.find(names_[i]);
        if (size != sizes.end()) total += size->second;
    }
    // Example: an installed baseline of 500 and selected sizes now 300 give -200.
    return total - baseline_;
}

SelectionsFile ComponentTable::ToFile(const SelectionChoices& choices,
                                      const VariableValue& valueOf) const {
    SelectionsFile file;
    file.names = names_;
    file.states = states_;
    // Pads missing states so each name has one; each state is then rewritten as the canonical text
    // of its truth value.
    file.states.resize(names_.size());
    for (std::string& state : file.states) state = BoolText(IsTrueText(state));
    file.deleted = deleted_;
    file.hidden = hidden_;
    file.fixed = fixed_;
    file.space = space_;
    file.targetDir = choices.targetDir;
    file.allUsers = choices.allUsers;
    file.startMenu = choices.startMenu;
    file.cacheFolder = choices.cacheFolder;
    for (const std::string& name : persisted_) {
        // These two names are skipped because the fixed pairs below always write them, so each
        // appears once and last.
        if (EqualsIgnoreCase(name, kPlatformPairName) ||
            EqualsIgnoreCase(name, kOverrideCachePairName)) {
            continue;
        }
        file.pairs.emplace_back(name, NewlinesToMarker(valueOf(name)));
    }
    file.pairs.emplace_back(kPlatformPairName, choices.platformMode);
    file.pairs.emplace_back(kOverrideCachePairName, NewlinesToMarker(choices.overrideCache));
    return file;
}

void ComponentTable::ReplaceFrom(const SelectionsFile& file, bool installed) {
    names_ = file.names;
    states_ = file.states;
    descriptions_.assign(names_.size(), "");
    deleted_ = file.deleted;
    hidden_ = file.hidden;
    fixed_ = file.fixed;
    space_ = file.space;
    // The baseline must be 0 before TotalSpace, which subtracts it; otherwise the new baseline
    // would be off by the old one.
    baseline_ = 0;
    if (installed) baseline_ = TotalSpace();
}

void ComponentTable::MergeFrom(const SelectionsFile& file) {
    // The last loaded entry of a name wins, as when the entries are applied in file order.
    std::unordered_map<std::string_view, std::string_view, CaseInsensitiveHash,
                       CaseInsensitiveEqual>
        loaded;
    // Entries beyond the shorter of names and states are ignored.
    for (std::size_t i = 0; i < file.names.size() && i < file.states.size(); ++i) {
        loaded.insert_or_assign(file.names[i], file.states[i]);
    }
    // Pads states so each defined name can take a loaded state; names in the file that the script
    // did not define are not added.
    if (states_.size() < names_.size()) states_.resize(names_.size());
    for (std::size_t j = 0; j < names_.size(); ++j) {
        const auto state = loaded.find(names_[j]);
        if (state != loaded.end()) states_[j] = std::string(state->second);
    }
    deleted_ = file.deleted;
    hidden_ = file.hidden;
    fixed_ = file.fixed;
}

void ComponentTable::PersistVariable(const std::string& name) {
    if (!Contains(persisted_, name)) persisted_.push_back(name);
}

std::string SizeText(std::int64_t bytes, std::string_view bytesUnit, std::string_view kbUnit,
                     std::string_view mbUnit) {
    // Values below 1 MiB, negative totals included, stay in bytes. Example: 5,000,000 is at least
    // 1 MiB and below 1 GiB, so 5000000 / 1024 = 4882 and the text is "4,882 " plus the KB unit.
    std::int64_t shown = bytes;
    std::string_view unit = bytesUnit;
    if (bytes >= kGibibyte) {
        shown = bytes / kMebibyte;
        unit = mbUnit;
    } else if (bytes >= kMebibyte) {
        shown = bytes / 1024;
        unit = kbUnit;
    }
    std::string text = GroupedDigits(shown);
    text += ' ';
    text += unit;
    return text;
}

}  // namespace kel
