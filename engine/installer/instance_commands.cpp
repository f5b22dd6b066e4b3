// "Set 64 Bit Mode" and "Transform Instance" (see instance_commands.h).
#include "engine/installer/instance_commands.h"

#include "engine/base/text_rules.h"
#include "engine/run/engine_globals.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Registers two commands that only set state read later: one sets the run's platform mode from its
// three parameters, the other draws new product and package codes for a new instance and passes
// them to an optional rewrite callback.
constexpr std::string_view kNewInstanceVariable = "NEWINSTANCE";
constexpr std::string_view kDatabaseVariable = "MSIFILE";
constexpr const char* kModes[] = {"Win32", "ia64", "x64"};

void Set64BitMode(CommandContext& context) {
    // Each true parameter overwrites the mode in turn, so the last wins: parameters 1 and 3 true
    // give "x64"; none true leaves the mode unchanged.
    for (std::size_t n = 1; n <= 3; ++n) {
        if (IsTrueText(context.Expanded(n))) context.Run().platformMode = kModes[n - 1];
    }
}

std::string PatchBeside(const std::string& database) {
    const std::size_t dot = database.rfind('.');
    const std::size_t slash = database.rfind('\\');
    // A dot counts only after the last backslash, so "C:\v1.2\setup" keeps its whole name and gets
    // the extension appended.
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? database.substr(0, dot) : database) + std::string(kPatchExtension);
}

}  // namespace

void RegisterInstanceCommands(CommandTable& table, InstanceCodes& instance, InstanceRewrite rewrite,
                              DatabaseEditor::GuidSource newGuid) {
    table.Add(kSet64BitMode, [](CommandContext& context) { Set64BitMode(context); });
    table.Add(kTransformInstance, [&instance, rewrite = std::move(rewrite),
                                   newGuid = std::move(newGuid)](CommandContext& context) {
        if (!IsTrueText(GetVariable(kNewInstanceVariable))) return;
        if (context.Ports().files.FileExists(PatchBeside(GetVariable(kDatabaseVariable)))) return;
        instance.productCode = newGuid();
        instance.packageCode = newGuid();
        instance.newInstance = true;
        // An empty callback is skipped; the new codes stay in `instance` either way.
        if (rewrite) rewrite(instance);
    });
}

}  // namespace kel
