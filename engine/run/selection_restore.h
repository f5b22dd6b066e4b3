// The seam through which the bootstrap restores what earlier runs saved in the setup cache: the
// component selections, the shortcut pin list and the recorded installer properties. The
// selection and property files belong to the component and installation-definition subsystems;
// until they take part, every call does nothing and a run starts with empty lists; a call that had
// saved data to restore says so in the trace log (gap_notes.h). Portable core.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run/gap_notes.h"

namespace kel {

// The files of the saved data beside the engine in a cache folder: engine name + extension.
inline constexpr std::string_view kSelectionFileExtension = ".dat";
inline constexpr std::string_view kPinListExtension = ".lnk";

inline constexpr std::string_view kSelectionRestoreGap =
    "restore of saved selections, pin lists and properties (SelectionRestore)";

class SelectionRestore : public GapNoting {
  public:
    ~SelectionRestore() override = default;

    // Maintenance run: the selections, the pin list and the recorded properties of the installed
    // build, from its cache folder; adds the sizes of its installed components to
    // `maintenanceSize`.
    virtual void LoadInstalledBuild(const std::string& /*cacheDir*/,
                                    std::int64_t& /*maintenanceSize*/) {
        NotBuilt(kSelectionRestoreGap);
    }
    // First install, before the bootstrap sets TARGETDIR, STARTMENU and ALLUSERS: the component
    // list holds only the predefined component and the recorded properties are cleared.
    virtual void ResetSelections() {}
    // First install, after those, when an earlier run of this build left a selection file in its
    // cache folder: the selections saved there.
    virtual void LoadSelections(const std::string& /*selectionFile*/) {
        NotBuilt(kSelectionRestoreGap);
    }
    // An upgrade that keeps the old choices: the selections an older build saved in its
    // registered cache folder, added without replacing the definitions already made.
    virtual void MergeOlderSelections(const std::string& /*selectionFile*/) {
        NotBuilt(kSelectionRestoreGap);
    }
    // The shortcut pin list an older build saved beside its selections.
    virtual void LoadPreviousPinList(const std::string& /*pinListFile*/) {
        NotBuilt(kSelectionRestoreGap);
    }
    // A patch run: the saved data of the installed build whose cache folder this is.
    virtual void LoadPatchedBuild(const std::string& /*cacheDir*/,
                                  std::int64_t& /*maintenanceSize*/) {
        NotBuilt(kSelectionRestoreGap);
    }
};

}  // namespace kel
