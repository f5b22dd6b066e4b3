// The seam through which the setup cache saves the state of a run beside the engine in its cache
// folder: the component selections (ExeBaseName + ".dat"), the recorded installer properties
// (".par") and the shortcut pin list (".lnk"). The files belong to the component and
// installation-definition subsystems, which fill this interface; every save replaces its file
// whole, so a reader finds the old content or the new, never a part. Until they take part nothing
// is saved. Portable core.
#pragma once

#include <string>

namespace kel {

class SelectionSave {
  public:
    virtual ~SelectionSave() = default;

    // A full write of the selections; `dataFolderLine` is the file's data-folder line.
    virtual bool SaveSelections(const std::string& /*path*/, const std::string& /*dataFolderLine*/,
                                const std::string& /*platformMode*/) {
        return true;
    }
    // An existing selections file keeps its component lists and its four value lines and gets
    // this run's persisted variables, platform mode and cache override; a missing or damaged file
    // is left alone (true: there was nothing to do).
    virtual bool UpdateSelectionsTail(const std::string& /*path*/,
                                      const std::string& /*platformMode*/) {
        return true;
    }
    virtual bool SaveRecordedProperties(const std::string& /*path*/) { return true; }
    virtual bool SavePinList(const std::string& /*path*/) { return true; }
    // Whether some variable is stored with the selections.
    virtual bool HasPersistedVariables() { return false; }
};

}  // namespace kel
