// The installation definitions' working lists (see installer_lists.h).
#include "engine/installer/installer_lists.h"

#include <algorithm>
#include <unordered_set>

#include "engine/vars/variables.h"

namespace kel {

// The queue is created on the first recording, so QueueCreated tells whether anything was recorded
// since the last TakeQueue; the recorded list receives the name and then the value as two separate
// lines.
void InstallerLists::RecordProperty(std::string_view name, std::string_view value) {
    std::string storedName = NewlinesToMarker(name);
    std::string storedValue = NewlinesToMarker(value);
    if (!queue_) queue_.emplace();
    queue_->push_back({storedName, storedValue});
    recorded_.push_back(std::move(storedName));
    recorded_.push_back(std::move(storedValue));
}

void InstallerLists::RecordEnable(std::string_view header, bool enabled) {
    std::string name(kEnablePrefix);
    name += header;
    RecordProperty(name, enabled ? "TRUE" : "FALSE");
}

// For example, header "Install Files" with n = 2 gives the name "PInstall Files_2".
void InstallerLists::RecordParameter(std::string_view header, int n, std::string_view value) {
    std::string name(kParameterPrefix);
    name += header;
    name += '_';
    name += std::to_string(n);
    RecordProperty(name, value);
}

// With no queue, a static empty vector is returned, so callers can iterate without checking
// QueueCreated.
const std::vector<QueuedProperty>& InstallerLists::Queue() const {
    static const std::vector<QueuedProperty> kNone;
    return queue_ ? *queue_ : kNone;
}

std::vector<QueuedProperty> InstallerLists::TakeQueue() {
    std::vector<QueuedProperty> taken = queue_ ? std::move(*queue_) : std::vector<QueuedProperty>{};
    // Resetting the optional makes QueueCreated false again until the next recording.
    queue_.reset();
    return taken;
}

void InstallerLists::MarkExecuted(std::size_t statement) {
    // A missing list or an out-of-range index is ignored without error.
    if (executed_ && statement < executed_->size()) (*executed_)[statement] = "TRUE";
}

// The executed-statement pointer is left as it is, so a list attached by SetExecutedStatements
// stays attached.
void InstallerLists::Reset() {
    queue_.reset();
    recorded_.clear();
    shortcutTexts_.clear();
    fileTypeTexts_.clear();
    pinList_.clear();
    previousPinList_.clear();
    webMedia_ = WebMediaBlock{};
}

void QueueCommandHeaderProperties(const ScriptModel& script, InstallerLists& lists) {
    for (std::size_t i = 0; i < script.StatementCount(); ++i) {
        const std::string header = script.GetCommandHeader(i, false);
        // Statements without a command header get no enable property.
        if (!header.empty()) lists.RecordEnable(header, false);
    }
}

// The queue is walked backwards, the first sighting of each name is kept (its last entry), and the
// result is reversed: [a=1, b=2, a=3] gives [b=2, a=3]. The views in seen point into the queue's
// own strings, which outlive the set.
std::vector<QueuedProperty> LastEntryPerName(const std::vector<QueuedProperty>& queue) {
    std::vector<QueuedProperty> kept;
    std::unordered_set<std::string_view> seen;
    for (auto entry = queue.rbegin(); entry != queue.rend(); ++entry) {
        if (seen.insert(entry->name).second) kept.push_back(*entry);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

}  // namespace kel
