// The bootstrap's restore of saved selections, properties and pin lists (see saved_selections.h).
#include "engine/installer/saved_selections.h"

#include "engine/base/text_lines.h"
#include "engine/installer/component_commands.h"
#include "engine/vars/predefined_variables.h"
#include "engine/vars/variables.h"

namespace kel {

// Restores and saves the bootstrap's selection state through the file port: selection files are
// parsed and applied to the components, either replacing or merging, while recorded properties and
// pin lists are stored as plain line lists. The cached build's files share one base name and
// differ only by extension. Saving builds a selections file from the components plus choices read
// from variables; updating the tail keeps the old file's component lists and choices and refreshes
// the rest.
std::string WriteListFile(const std::vector<std::string>& lines) { return JoinTextLines(lines); }

std::vector<std::string> ReadListFile(std::string_view text) { return SplitTextLines(text); }

bool SavedSelections::Load(const std::string& path, bool replace, bool installed) {
    const std::optional<std::string> text = files_.ReadFile(path);
    // A missing or unparsable file applies nothing and reports false.
    if (!text) return false;
    const std::optional<SelectionsFile> file = ReadSelectionsFile(*text);
    if (!file) return false;
    ApplySelections(*file, components_, replace, platformMode_, installed);
    return true;
}

void SavedSelections::LoadBuild(const std::string& cacheDir, std::int64_t& maintenanceSize) {
    const std::string base = cacheDir + exeBaseName_;
    // The cached selections replace the current ones as installed; the installed baseline is added
    // to the size only when that file loaded.
    if (Load(base + std::string(kSelectionFileExtension), true, true)) {
        maintenanceSize += components_.InstalledBaseline();
    }
    // A missing pin-list file leaves the previous list as it was.
    LoadPreviousPinList(base + std::string(kPinListExtension));
    if (const auto text = files_.ReadFile(base + std::string(kPropertiesExtension))) {
        std::vector<std::string> properties = ReadListFile(*text);
        // Pairs only: a cut-off last name has no value to go with it.
        if (properties.size() % 2 != 0) properties.pop_back();
        // A missing properties file leaves the recorded properties unchanged.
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
    // The previous pin list is not reset here.
    lists_.RecordedProperties().clear();
}

void SavedSelections::LoadSelections(const std::string& selectionFile) {
    // Replaces the current selections, whereas the merge below keeps them and applies the file's
    // on top.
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

bool SavedSelections::SaveSelections(const std::string& path, const std::string& dataFolderLine,
                                     const std::string& platformMode) {
    SelectionChoices choices;
    choices.targetDir = GetVariable(predefined::kTargetDir);
    choices.allUsers = GetVariable(predefined::kAllUsers);
    choices.startMenu = GetVariable(predefined::kStartMenu);
    choices.cacheFolder = dataFolderLine;
    choices.platformMode = platformMode;
    choices.overrideCache = GetVariable(predefined::kOverrideCache);
    const SelectionsFile file =
        components_.ToFile(choices, [](const std::string& name) { return GetVariable(name); });
    return files_.ReplaceFileContent(path, WriteSelectionsFile(file));
}

bool SavedSelections::UpdateSelectionsTail(const std::string& path,
                                           const std::string& platformMode) {
    const std::optional<std::string> text = files_.ReadFile(path);
    // A missing file counts as success: there is nothing to update.
    if (!text) return true;
    const std::optional<SelectionsFile> old = ReadSelectionsFile(*text);
    // A damaged file is not mended here: a tail on it would not make it whole.
    if (!old) return true;
    // Target, all-users, Start menu and cache folder come from the old file; only the platform
    // mode and override-cache value are current.
    SelectionChoices choices{old->targetDir, old->allUsers,
                             old->startMenu, old->cacheFolder,
                             platformMode,   GetVariable(predefined::kOverrideCache)};
    SelectionsFile file =
        components_.ToFile(choices, [](const std::string& name) { return GetVariable(name); });
    // The old component lists overwrite what the current components produced, so only the
    // remaining fields come from the present state.
    file.names = old->names;
    file.states = old->states;
    file.deleted = old->deleted;
    file.hidden = old->hidden;
    file.fixed = old->fixed;
    file.space = old->space;
    return files_.ReplaceFileContent(path, WriteSelectionsFile(file));
}

bool SavedSelections::SaveRecordedProperties(const std::string& path) {
    return files_.ReplaceFileContent(path, WriteListFile(lists_.RecordedProperties()));
}

bool SavedSelections::SavePinList(const std::string& path) {
    return files_.ReplaceFileContent(path, WriteListFile(lists_.PinList()));
}

}  // namespace kel
