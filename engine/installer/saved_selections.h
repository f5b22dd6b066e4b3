// What the setup cache's bootstrap restores from the files an earlier run saved, and what the
// cache write saves for a later run: the selections (ExeBaseName + ".dat", selections_file.h),
// the recorded property list (".par": alternating name and value lines) and the shortcut pin list
// (".lnk": one entry a line), all single-byte text with CR LF line ends. A file that is missing or
// not a whole selections file leaves the lists as they are. The platform mode a selections file
// carries is kept for the run to take. Every save replaces its file whole. Portable core.
#pragma once

#include <string>

#include "engine/installer/component_table.h"
#include "engine/installer/installer_lists.h"
#include "engine/platform/file_system.h"
#include "engine/run/selection_restore.h"
#include "engine/run/selection_save.h"

namespace kel {

// The recorded property list beside the selections (kSelectionFileExtension) and the pin list
// (kPinListExtension).
inline constexpr std::string_view kPropertiesExtension = ".par";

class SavedSelections final : public SelectionRestore, public SelectionSave {
  public:
    SavedSelections(FileSystem& files, ComponentTable& components, InstallerLists& lists,
                    std::string exeBaseName)
        : files_(files),
          components_(components),
          lists_(lists),
          exeBaseName_(std::move(exeBaseName)) {}

    void LoadInstalledBuild(const std::string& cacheDir, std::int64_t& maintenanceSize) override;
    void ResetSelections() override;
    void LoadSelections(const std::string& selectionFile) override;
    void MergeOlderSelections(const std::string& selectionFile) override;
    void LoadPreviousPinList(const std::string& pinListFile) override;
    void LoadPatchedBuild(const std::string& cacheDir, std::int64_t& maintenanceSize) override;

    // The selections with TARGETDIR, ALLUSERS, STARTMENU and OVERRIDECACHE as the variables hold
    // them now.
    bool SaveSelections(const std::string& path, const std::string& dataFolderLine,
                        const std::string& platformMode) override;
    bool UpdateSelectionsTail(const std::string& path, const std::string& platformMode) override;
    bool SaveRecordedProperties(const std::string& path) override;
    bool SavePinList(const std::string& path) override;
    bool HasPersistedVariables() override { return !components_.PersistedVariables().empty(); }

    // The platform mode of the last selections file read ("Win32" until one names another).
    const std::string& PlatformMode() const { return platformMode_; }

  private:
    bool Load(const std::string& path, bool replace, bool installed);
    void LoadBuild(const std::string& cacheDir, std::int64_t& maintenanceSize);

    FileSystem& files_;
    ComponentTable& components_;
    InstallerLists& lists_;
    std::string exeBaseName_;
    std::string platformMode_ = "Win32";
};

// The recorded property list and the pin list files: one entry a line.
std::string WriteListFile(const std::vector<std::string>& lines);
std::vector<std::string> ReadListFile(std::string_view text);

}  // namespace kel
