// The author's checks of a dialog file (see form_checks.h).
#include "tools/dfmc/form_checks.h"

#include <unordered_map>

#include "engine/base/ansi_text.h"
#include "engine/dialogs/control_classes.h"

namespace kel::tools {
namespace {

// Classes whose click ends a modal page by their Tag.
constexpr std::string_view kClickableClasses[] = {"TLabel", "TButton", "TSpeedButton",
                                                  "TImage", "TShape",  "TRzBmpButton"};
// Tag values that end a modal page when set on a clickable control: 1 next, 2 back, 3 cancel, 5
// custom.
constexpr std::int64_t kEndingTags[] = {1, 2, 3, 5};

// Walks one form's component tree depth-first and reports into the shared diagnostics. `names_`
// lives for the whole walk, so duplicate names are caught across nesting levels, not only among
// siblings.
class FormChecker {
  public:
    FormChecker(const std::string& file, Diagnostics& diagnostics)
        : file_(file), diagnostics_(diagnostics) {}

    // The root is checked as the host form class. It skips the registration and duplicate-name
    // checks, which apply only to its descendants. Children recurse with `isRoot` false.
    void Check(const FormComponent& component, const FormSourceLines& lines, bool isRoot) {
        const std::string_view className = isRoot ? kHostFormClass : component.className;
        if (!isRoot) {
            if (!IsRegisteredControlClass(component.className)) {
                diagnostics_.Error({file_, lines.line},
                                   "unknown control class " + component.className +
                                       ": the engine creates only its registered classes");
            }
            if (!component.name.empty()) {
                const auto [at, added] = names_.emplace(component.name, lines.line);
                if (!added) {
                    diagnostics_.Error({file_, lines.line}, "a second component named " +
                                                                component.name +
                                                                " (the first is on line " +
                                                                std::to_string(at->second) + ")");
                }
            }
        }
        // Property warnings need a class the lookup knows. An unregistered child class already got
        // an error above, so its properties are not flagged one by one.
        const bool knownClass = FindControlClass(className) != nullptr;
        for (std::size_t i = 0; i < component.properties.size(); ++i) {
            const FormProperty& property = component.properties[i];
            // When the source lines hold fewer entries than the properties, the component's own
            // line is used.
            const int line = i < lines.propertyLines.size() ? lines.propertyLines[i] : lines.line;
            if (knownClass && !ClassHasProperty(className, property.name)) {
                diagnostics_.Warning({file_, line}, std::string(className) + " has no property " +
                                                        property.name + "; the engine skips it");
            }
            CheckBinding(component, property, line, isRoot);
        }
        for (std::size_t i = 0; i < component.children.size(); ++i) {
            // Children without line information are checked against a default FormSourceLines.
            // That object is shared and never changed.
            static const FormSourceLines kNoLines;
            Check(component.children[i], i < lines.children.size() ? lines.children[i] : kNoLines,
                  false);
        }
    }

    // Call this after Check on the same root. It only warns, because a page without an ending
    // control is still valid to compile.
    void CheckEndingControl(const FormComponent& root, int line) {
        if (!HasEndingControl(root)) {
            diagnostics_.Warning(
                {file_, line},
                "no control ends this page (Tag 1 next, 2 back, 3 cancel or 5 custom on a "
                "label, button, image or shape): shown modal, the user cannot leave it");
        }
    }

  private:
    void CheckBinding(const FormComponent& component, const FormProperty& property, int line,
                      bool isRoot) {
        // The Tag rule also holds for the root, unlike the Hint rule below.
        if (EqualsIgnoreCase(property.name, "Tag") && !IsIntegerKind(property.value.kind)) {
            diagnostics_.Error({file_, line}, "the Tag of " + component.name +
                                                  " must be an integer (it selects the role)");
        }
        // Each of the four string kinds is accepted for a Hint; any other kind, such as an integer
        // or identifier, is an error.
        if (!isRoot && EqualsIgnoreCase(property.name, "Hint") &&
            property.value.kind != ValueKind::kString &&
            property.value.kind != ValueKind::kLString &&
            property.value.kind != ValueKind::kWString &&
            property.value.kind != ValueKind::kUtf8String) {
            diagnostics_.Error({file_, line}, "the Hint of " + component.name +
                                                  " must be a string (it names the variable)");
        }
    }

    // Searches the descendants, not the component itself. A child counts when it inherits from any
    // clickable class and has an integer Tag in kEndingTags. The first match ends the whole
    // search.
    static bool HasEndingControl(const FormComponent& component) {
        for (const auto& child : component.children) {
            bool clickable = false;
            for (const auto name : kClickableClasses) {
                clickable = clickable || InheritsFrom(child.className, name);
            }
            if (clickable) {
                for (const auto& property : child.properties) {
                    if (!EqualsIgnoreCase(property.name, "Tag") ||
                        !IsIntegerKind(property.value.kind)) {
                        continue;
                    }
                    for (const auto tag : kEndingTags) {
                        if (property.value.integer == tag) return true;
                    }
                }
            }
            // Nested children are searched as well, so an ending button inside a panel also
            // satisfies the check.
            if (HasEndingControl(child)) return true;
        }
        return false;
    }

    // A reference to the caller's string: the checker must not outlive the file name passed to
    // CheckForm.
    const std::string& file_;
    Diagnostics& diagnostics_;
    std::unordered_map<std::string, int, CaseInsensitiveHash, CaseInsensitiveEqual> names_;
};

}  // namespace

void CheckForm(const ParsedForm& form, const std::string& fileName, Diagnostics& diagnostics) {
    FormChecker checker(fileName, diagnostics);
    checker.Check(form.stream.root, form.lines, true);
    checker.CheckEndingControl(form.stream.root, form.lines.line);
}

}  // namespace kel::tools
