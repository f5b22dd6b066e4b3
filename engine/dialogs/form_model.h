// The portable content of one loaded dialog: what the form layer keeps of a dialog file once its
// stream is read. The host form's own properties (position, size, caption, font...) and, in
// stream order, every control of the dialog with its class, its parent (a control nested in
// another's record is shown inside it, yet owned by the form like every other) and its
// published properties. Properties are read and written by name as text, the way event code
// and the preparation pass use them. Portable core; the Win32 host form builds its windows from
// this model.
//
// Loading skips properties a class does not have, as the engine always did; a class outside
// the registered list, or two components of one name, make the file unusable (an error naming
// the file).
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dialogs/control_classes.h"
#include "engine/dialogs/event_code.h"
#include "engine/dialogs/form_stream.h"

namespace kel {

// How a property's text is read and written.
enum class PropertyType {
    kBoolean,     // "True" / "False"
    kInteger,     // decimal
    kString,      // as it is
    kIdentifier,  // an enumeration value or a component name
    kSet,         // "[a,b]"
    kStrings,     // lines (Items, Lines), joined by CR LF as one text
    kOther,       // pictures, collections, floats: kept, read as empty text, not written
};
PropertyType PropertyTypeOf(std::string_view property);

// The host form's own components, which a dialog's components may not be named after.
inline constexpr std::string_view kHostFormComponents[] = {"Designer", "ShellResources"};

// A node of a tree view: its text, its parent node (-1 at the top), its image (-1: none) and the
// number it carries (a feature tree: the component's 1-based index; 0: none).
struct TreeNode {
    std::string text;
    int parent = -1;
    int image = -1;
    std::size_t data = 0;
    bool operator==(const TreeNode&) const = default;
};

// What a control holds at run time beyond its published properties: the selection of each item
// of a list (a multi-selection too), the ticks of a check list, and the state the host form's
// handlers keep. The Win32 host form shows and reads back the item states.
struct ControlState {
    std::vector<bool> selected;   // list boxes: by item
    std::vector<bool> checked;    // check list boxes: by item
    std::vector<TreeNode> nodes;  // tree views, parents before their children
    int selectedNode = -1;
    // File and shell lists: the full path of the selected file; the change the window reports
    // is a new folder rather than a new selection.
    std::string selectedPath;
    bool folderChanged = false;
    bool handlersAttached = false;
    bool scrollWatched = false;     // the licence page's scroll-to-end watch
    bool disabledByCancel = false;  // a cancel control the user confirmed
};

struct DialogComponent {
    std::string name;
    const ControlClass* controlClass = nullptr;
    int parent = -1;  // index of the control it is shown inside; -1: the form itself
    std::vector<FormProperty> properties;
    ControlState state;
};

// A dialog file that loads but cannot be used.
class DialogLoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class DialogFormModel {
  public:
    // The form record's properties go to the form, nested records become its components.
    static DialogFormModel FromStream(const FormStream& stream, const std::string& fileName);

    static constexpr int kForm = -1;

    const std::string& Name() const { return name_; }
    const std::vector<FormProperty>& FormProperties() const { return formProperties_; }
    const std::vector<DialogComponent>& Components() const { return components_; }
    ControlState& State(int component) {
        return components_.at(static_cast<std::size_t>(component)).state;
    }
    const ControlState& State(int component) const {
        return components_.at(static_cast<std::size_t>(component)).state;
    }
    // Whether the component's class is `ancestor` or descends from it.
    bool Is(int component, std::string_view ancestor) const;

    // Index of the component of that name (ignoring case), none for the form or a missing one.
    std::optional<int> FindComponent(std::string_view name) const;
    std::vector<int> ChildrenOf(int parent) const;

    // The property's text; its class's default when the file does not set it; none when the
    // class has no such property. `component` is an index or kForm.
    std::optional<std::string> PropertyText(int component, std::string_view property) const;
    // False, and nothing changes, when the class has no such property or the text does not fit
    // its type.
    bool SetPropertyText(int component, std::string_view property, const std::string& text);
    // The stored value, none when the file does not set it.
    const FormValue* StoredValue(int component, std::string_view property) const;
    // Shortcuts for the binding conventions: Tag (0 when not set) and Hint.
    std::int64_t Tag(int component) const;
    std::string Hint(int component) const;

  private:
    const ControlClass* ClassOf(int component) const;
    std::vector<FormProperty>& PropertiesOf(int component);
    const std::vector<FormProperty>& PropertiesOf(int component) const;

    std::string name_;
    std::vector<FormProperty> formProperties_;
    std::vector<DialogComponent> components_;
};

// The event code's view of a dialog: its components by name, the form itself not among them.
// A write that changes a property is passed to `changed`, through which the host form updates
// the control's window (and so fires its change handler).
class DialogEventProperties : public EventCodeProperties {
  public:
    using ChangeListener = std::function<void(int component, std::string_view property)>;
    explicit DialogEventProperties(DialogFormModel& model, ChangeListener changed = {})
        : model_(model), changed_(std::move(changed)) {}
    std::optional<std::string> ReadProperty(std::string_view component,
                                            std::string_view property) override;
    void WriteProperty(std::string_view component, std::string_view property,
                       const std::string& text) override;

  private:
    DialogFormModel& model_;
    ChangeListener changed_;
};

// The text of a stored value as the property-editing interface gives it.
std::string ValueText(const FormValue& value);

}  // namespace kel
