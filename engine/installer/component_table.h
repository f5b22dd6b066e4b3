// The component table: the named components the user chooses from (a name is a path whose
// levels are separated by "\"), each with its selection state, description and size, and the
// deleted, hidden and fixed lists. Hidden and fixed reach down the tree: a component is hidden
// (fixed) when it or any ancestor is listed. Names compare ignoring letter case and always as
// whole names: "Tool" never matches "Toolbox", and the space list is searched only at its name
// lines. Also the persisted variables stored with the selections, the installed baseline of a
// maintenance run and the size texts of the feature dialogs. Portable core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/installer/selections_file.h"

namespace kel {

inline constexpr std::string_view kPredefinedComponent = "QORV-PREDEF-COMPONENT";

// The installation choices stored beside the components in a selections file.
struct SelectionChoices {
    std::string targetDir;
    std::string allUsers;
    std::string startMenu;
    std::string cacheFolder;  // empty for "Save Feature Selections"
    std::string platformMode;
    std::string overrideCache;
};

class ComponentTable {
  public:
    // A first installation: only the predefined component, selected; baseline 0.
    void Reset();

    std::optional<std::size_t> Find(std::string_view name) const;
    const std::vector<std::string>& Names() const { return names_; }
    const std::vector<std::string>& States() const { return states_; }
    const std::vector<std::string>& Descriptions() const { return descriptions_; }
    const std::vector<std::string>& Space() const { return space_; }
    const std::vector<std::string>& Deleted() const { return deleted_; }
    const std::vector<std::string>& Hidden() const { return hidden_; }
    const std::vector<std::string>& Fixed() const { return fixed_; }
    const std::vector<std::string>& PersistedVariables() const { return persisted_; }

    // Defines or redefines a component. With a translated name, `originalName` is the name the
    // script wrote: its size follows the translation.
    void Define(const std::string& name, bool selected, const std::string& description,
                const std::string& originalName);
    void Delete(std::string_view name);
    void SetState(std::string_view name, bool selected);
    void SetChoice(std::string_view name, bool userMayChange);
    void SetVisibility(std::string_view name, bool visible);
    // False when the size is not a 64-bit integer or the component does not exist.
    bool SetSpace(std::string_view name, std::string_view size);

    // Selected, existing and not deleted.
    bool IsSelected(std::string_view name) const;
    bool IsDeleted(std::string_view name) const;
    bool IsHidden(std::string_view name) const;
    bool IsFixed(std::string_view name) const;
    std::int64_t SizeOf(std::string_view name) const;
    // Selected, not deleted, minus the installed baseline (negative when the user deselected).
    std::int64_t TotalSpace() const;
    std::int64_t InstalledBaseline() const { return baseline_; }

    // The selections file of this table and these choices. Persisted variables are written with
    // their current values; the platform and cache override pairs come last, once each.
    using VariableValue = std::function<std::string(const std::string&)>;
    SelectionsFile ToFile(const SelectionChoices& choices, const VariableValue& valueOf) const;
    // The file's lists replace the table's. For an installed build (maintenance start-up) the
    // baseline becomes the size of what was selected; otherwise it is 0.
    void ReplaceFrom(const SelectionsFile& file, bool installed = true);
    // "Load Feature Selections": components the script defined take the loaded states; deleted,
    // hidden and fixed become the loaded lists; the space stays.
    void MergeFrom(const SelectionsFile& file);
    // A variable stored with the selections from now on (once, ignoring case).
    void PersistVariable(const std::string& name);

  private:
    std::size_t SpaceIndex(std::string_view name, bool exactCase) const;
    bool ListedWithAncestors(const std::vector<std::string>& list, std::string_view name) const;

    std::vector<std::string> names_;
    std::vector<std::string> states_;
    std::vector<std::string> descriptions_;
    std::vector<std::string> space_;
    std::vector<std::string> deleted_;
    std::vector<std::string> hidden_;
    std::vector<std::string> fixed_;
    std::vector<std::string> persisted_;
    std::int64_t baseline_ = 0;
};

// A byte count as the feature dialogs show it: bytes below 1 MiB, KB below 1 GiB, else MB
// (integer division), digits grouped by "," in threes, then a blank and the unit's text.
std::string SizeText(std::int64_t bytes, std::string_view bytesUnit, std::string_view kbUnit,
                     std::string_view mbUnit);

}  // namespace kel
