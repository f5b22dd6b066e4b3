// The bootstrap's restore of saved selections, properties and pin lists (see saved_selections.h).
#include "engine/installer/saved_selections.h"

#include "engine/base/text_lines.h"
#include "engine/installer/component_commands.h"

namespace kel {

std::string WriteListFile(const std::vector<std::string>& lines) { return JoinTextLines(lines); }

std::vector<std::string> ReadListFile(std::string_view text) { return SplitTextLines(text); }

bool SavedSelections::Load(const std::string& path, bool replace, bool installed) {
    const std::optional<std::string> text = files_.ReadFile(path);
    if (!text) return false;
    const std::optional<SelectionsFile> file = ReadSelectionsFile(*text);
    if (!file) return false;
    ApplySelections(*file, components_, replace, platformMode_, installed);
    return true;
}

void SavedSelections::LoadBuild(const std::string& cacheDir, std::int64_t& maintenanceSize) {
    const std::string base = cacheDir + exeBaseName_;
    if (Load(base + std::string(kSelectionFileExtension), true, true)) {
        maintenanceSize += components_.InstalledBaseline();
    }
    LoadPreviousPinList(base + std::string(kPinListExtension));
    if (const auto text = files_.ReadFile(base + std::string(kPropertiesExtension))) {
        std::vector<std::string> properties = ReadListFile(*text);
        // Pairs only: a cut-off last name has no value to go with it.
        if (properties.size() % 2 != 0) properties.pop_back();
        lists_.RecordedProperties() = std::move(properties);
    }
}

void SavedSelections::LoadInstalledBuild(const std::string& cacheDir,
                                         std::int64_t& maintenanceSize) {
    LoadBuild(cacheDir, maintenanceSize);
}

void SavedSelections::LoadPatchedBuild(const std::string& cacheDir, std::int64_t& maintenanceSize) {
    LoadBuild(cacheDir, maintenanceSize);
}

void SavedSelections::ResetSelections() {
    components_.Reset();
    lists_.RecordedProperties().clear();
}

void SavedSelections::LoadSelections(const std::string& selectionFile) {
    Load(selectionFile, true, false);
}

void SavedSelections::MergeOlderSelections(const std::string& selectionFile) {
    Load(selectionFile, false, false);
}

void SavedSelections::LoadPreviousPinList(const std::string& pinListFile) {
    if (const auto text = files_.ReadFile(pinListFile)) {
        lists_.PreviousPinList() = ReadListFile(*text);
    }
}

}  // namespace kel
