// The component and feature commands over the run's component table: "Define Component",
// "Delete Component", the state, choice, visibility and space commands, "Get Component State",
// "Get Component Space", and "Save Feature Selections" / "Load Feature Selections" with the
// selections file (selections_file.h). Names are localized (text index 1) and then expanded.
// A saved file replaces the old one whole; a file that cannot be read as a whole is ignored and
// the run goes on with the choices it has. Portable core.
#pragma once

#include <string>
#include <string_view>

#include "engine/installer/component_table.h"
#include "engine/script/command_table.h"

namespace kel {

namespace component_command {
inline constexpr const char* kDefineComponent = "Define Component";
inline constexpr const char* kDeleteComponent = "Delete Component";
inline constexpr const char* kSetComponentState = "Set Component State";
inline constexpr const char* kSetComponentChoice = "Set Component Choice";
inline constexpr const char* kSetComponentVisibility = "Set Component Visibility";
inline constexpr const char* kSetComponentSpace = "Set Component Space";
inline constexpr const char* kGetComponentSpace = "Get Component Space";
inline constexpr const char* kGetComponentState = "Get Component State";
inline constexpr const char* kSaveFeatureSelections = "Save Feature Selections";
inline constexpr const char* kLoadFeatureSelections = "Load Feature Selections";
}  // namespace component_command

inline constexpr std::string_view kLoadComponentsReason = "LoadComponents";

// `components` must outlive the table.
void RegisterComponentCommands(CommandTable& table, ComponentTable& components);

// Sets the variables and the persisted-variable list of a loaded selections file; the platform
// pair sets `platformMode` (only to a mode the engine knows). Replace mode (maintenance
// start-up) replaces the lists; merge mode ("Load Feature Selections") merges the states.
void ApplySelections(const SelectionsFile& file, ComponentTable& components, bool replace,
                     std::string& platformMode, bool installed = true);

}  // namespace kel
