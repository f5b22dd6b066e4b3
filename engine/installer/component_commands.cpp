// The component and feature commands (see component_commands.h).
#include "engine/installer/component_commands.h"

#include "engine/base/ansi_text.h"
#include "engine/base/text_rules.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

namespace cmd = component_command;

// The three variables that "Save Feature Selections" writes and every loaded selections file sets.
constexpr std::string_view kTargetDir = "TARGETDIR";
constexpr std::string_view kAllUsers = "ALLUSERS";
constexpr std::string_view kStartMenu = "STARTMENU";
// The only values a platform pair may set; the comparison is exact, case included.
constexpr std::string_view kKnownPlatformModes[] = {"Win32", "ia64", "x64"};

std::string ComponentName(const CommandContext& context) {
    return ExpandVariables(context.Localized(1, 1));
}

// The second parameter goes through the engine's truth rule. The localized third text is expanded
// the same way as the name.
void DefineComponent(CommandContext& context, ComponentTable& components) {
    components.Define(ComponentName(context), IsTrueText(context.Expanded(2)),
                      ExpandVariables(context.Localized(3, 2)), context.Expanded(1));
}

// An empty name gives the whole table's space, any other name that component's size. The count is
// written as decimal text into the variable named by parameter 2.
void GetComponentSpace(CommandContext& context, const ComponentTable& components) {
    const std::string name = ComponentName(context);
    const std::int64_t bytes = name.empty() ? components.TotalSpace() : components.SizeOf(name);
    context.SetResult(context.VariableName(2), std::to_string(bytes));
}

// Besides the three fixed variables, the run's platform mode and the override pair, the lambda
// reads the current value of every persisted variable. The result replaces the file named by
// parameter 1.
void SaveSelections(CommandContext& context, const ComponentTable& components) {
    SelectionChoices choices;
    choices.targetDir = GetVariable(kTargetDir);
    choices.allUsers = GetVariable(kAllUsers);
    choices.startMenu = GetVariable(kStartMenu);
    choices.platformMode = context.Run().platformMode;
    choices.overrideCache = GetVariable(kOverrideCachePairName);
    const SelectionsFile file =
        components.ToFile(choices, [](const std::string& name) { return GetVariable(name); });
    context.Ports().files.ReplaceFileContent(context.Expanded(1), WriteSelectionsFile(file));
}

// A missing file or unparsable content ends the command quietly. Otherwise the states are merged
// and the run's platform mode may change.
void LoadSelections(CommandContext& context, ComponentTable& components) {
    const std::optional<std::string> text = context.Ports().files.ReadFile(context.Expanded(1));
    if (!text) return;
    const std::optional<SelectionsFile> file = ReadSelectionsFile(*text);
    if (!file) return;
    ApplySelections(*file, components, false, context.Run().platformMode);
}

}  // namespace

// `installed` is passed on only in replace mode; merge mode ignores it.
void ApplySelections(const SelectionsFile& file, ComponentTable& components, bool replace,
                     std::string& platformMode, bool installed) {
    if (replace) {
        components.ReplaceFrom(file, installed);
    } else {
        components.MergeFrom(file);
    }
    SetVariable(kTargetDir, file.targetDir, kLoadComponentsReason);
    SetVariable(kAllUsers, file.allUsers, kLoadComponentsReason);
    SetVariable(kStartMenu, file.startMenu, kLoadComponentsReason);
    // The platform pair never becomes a variable or a persisted name. An unknown value such as
    // "arm64" leaves `platformMode` as it was.
    for (const auto& [name, value] : file.pairs) {
        if (name == kPlatformPairName) {
            for (std::string_view mode : kKnownPlatformModes) {
                if (value == mode) platformMode = value;
            }
            continue;
        }
        // The override pair is written by every save on its own; kept as a persisted variable
        // it would be written twice.
        if (!EqualsIgnoreCase(name, kOverrideCachePairName)) components.PersistVariable(name);
        SetVariable(name, value, kLoadComponentsReason);
    }
}

// Each command captures a pointer to the table, so the table must outlive `table`.
void RegisterComponentCommands(CommandTable& table, ComponentTable& components) {
    ComponentTable* c = &components;
    table.Add(cmd::kDefineComponent, [c](CommandContext& x) { DefineComponent(x, *c); });
    table.Add(cmd::kDeleteComponent, [c](CommandContext& x) { c->Delete(ComponentName(x)); });
    table.Add(cmd::kSetComponentState,
              [c](CommandContext& x) { c->SetState(ComponentName(x), IsTrueText(x.Expanded(2))); });
    table.Add(cmd::kSetComponentChoice, [c](CommandContext& x) {
        c->SetChoice(ComponentName(x), IsTrueText(x.Expanded(2)));
    });
    table.Add(cmd::kSetComponentVisibility, [c](CommandContext& x) {
        c->SetVisibility(ComponentName(x), IsTrueText(x.Expanded(2)));
    });
    table.Add(cmd::kSetComponentSpace,
              [c](CommandContext& x) { c->SetSpace(ComponentName(x), x.Expanded(2)); });
    table.Add(cmd::kGetComponentSpace, [c](CommandContext& x) { GetComponentSpace(x, *c); });
    table.Add(cmd::kGetComponentState, [c](CommandContext& x) {
        x.SetResult(x.VariableName(2), BoolText(c->IsSelected(ComponentName(x))));
    });
    table.Add(cmd::kSaveFeatureSelections, [c](CommandContext& x) { SaveSelections(x, *c); });
    table.Add(cmd::kLoadFeatureSelections, [c](CommandContext& x) { LoadSelections(x, *c); });
}

}  // namespace kel
