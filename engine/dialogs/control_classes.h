// The control classes a dialog file may contain, with their class hierarchy and the published
// properties the form layer knows. One table serves the engine (which classes it can create,
// which rows of the preparation pass apply to a class and its descendants) and dfmc (which
// class and property names it accepts). Portable core.
//
// The 39 registered classes sit below a few abstract bases (TControl, TWinControl,
// TGraphicControl, TCustomEdit, TCustomMemo, TCustomListBox, TCustomComboBox) that carry the
// properties they share; a bitmap button is a button, a rich edit is not a memo but both are
// custom memos. Dotted property names go through sub-objects: Font.Name is the Name of the
// TFont that the Font property holds.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

enum class ControlKind {
    kAbstract,   // a base class, never in a file
    kForm,       // the host form
    kWindowed,   // a control with a window of its own
    kGraphic,    // drawn by its parent, no window of its own
    kNonVisual,  // a component without a control; hidden on the form
};

struct ControlClass {
    std::string_view name;
    std::string_view parent;  // empty for the root of the hierarchy
    ControlKind kind;
    std::span<const std::string_view> properties;  // own properties, not the inherited ones
};

// The host form's class; the root record of a dialog file applies to it, whatever class name
// the file gives there.
inline constexpr std::string_view kHostFormClass = "TPoolTemplate";

// The classes a dialog file may name for its controls, in the order the host form registers
// them.
std::span<const std::string_view> RegisteredControlClasses();

// Every class of the hierarchy (bases, the host form and the registered classes), by name,
// compared ignoring case. None for an unknown name.
const ControlClass* FindControlClass(std::string_view name);
bool IsRegisteredControlClass(std::string_view name);

// Whether `name` is `ancestor` or descends from it (names compared ignoring case).
bool InheritsFrom(std::string_view name, std::string_view ancestor);

// Whether the class has the (possibly dotted) published property, its own or inherited.
bool ClassHasProperty(std::string_view className, std::string_view property);

// Every property name the class knows, dotted sub-object properties spelled out, for messages.
std::vector<std::string> ClassPropertyNames(std::string_view className);

}  // namespace kel
