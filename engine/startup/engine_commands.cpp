// The engine's command table and the names it handles (see engine_commands.h).
#include "engine/startup/engine_commands.h"

#include <algorithm>
#include <unordered_map>

#include "engine/dialogs/message_commands.h"
#include "engine/installer/apply_changes.h"
#include "engine/installer/component_commands.h"
#include "engine/installer/definition_commands.h"
#include "engine/installer/instance_commands.h"
#include "engine/installer/patch_command.h"
#include "engine/media/archive_commands.h"
#include "engine/script/flow_control.h"
#include "engine/script/system_actions_commands.h"
#include "engine/script/system_queries.h"

namespace kel {
namespace {

// Stands in for kel.lib where only the table's names are asked for: nothing calls it.
class NoArchiveLibrary final : public ArchivePorts {
  public:
    // Every call fails: no list handle, and -1 from every integer result.
    KelListHandle OpenList(const char*, int32_t, KelPasswordCallback, const char*,
                           const KelArchiveEntry**, uint32_t*) const override {
        return nullptr;
    }
    void CloseList(KelListHandle) const override {}
    int32_t Extract(const char*, int32_t, const char*, const KelTargetFiles*, int32_t, const char*,
                    KelPasswordCallback, KelProgressCallback, KelFileDoneCallback,
                    KelReplaceCallback) const override {
        return -1;
    }
    int32_t LastError() const override { return -1; }
    std::string FileTimeText(std::uint64_t) const override { return {}; }
};

// The statements the interpreter runs itself; "Display Dialog" goes to the table like any command.
bool InterpreterOwn(const std::string& command) {
    // Flow statements are the interpreter's own, except Display Dialog; Ignore is the
    // interpreter's too.
    const FlowKind kind = FlowKindOf(command);
    return (kind != FlowKind::kOther && kind != FlowKind::kDisplayDialog) ||
           command == flow_command::kIgnore;
}

}  // namespace

CommandTable EngineCommands(const ArchivePorts& archives) {
    // The built-in commands come first, then the archive commands are added over the given ports.
    CommandTable commands = BuiltInCommands();
    RegisterArchiveCommands(commands, archives);
    return commands;
}

const std::vector<std::string>& HandledCommandNames() {
    // Built once, on the first call. The lists, components and instance codes are throwaway
    // objects, used only so that their families register their names.
    static const std::vector<std::string> names = [] {
        static const NoArchiveLibrary noLibrary;
        InstallerLists lists;
        ComponentTable components;
        InstanceCodes instance;
        CommandTable table = EngineCommands(noLibrary);
        RegisterDefinitionCommands(table, lists);
        RegisterComponentCommands(table, components);
        RegisterInstanceCommands(table, instance);
        std::vector<std::string> all = table.Names();
        // The families over the system's ports name their commands themselves.
        for (const auto& family :
             {SystemQueryCommandNames(), SystemActionCommandNames(), MessageCommandNames(),
              std::vector<std::string>{kApplyChanges, kApplyPatch}}) {
            all.insert(all.end(), family.begin(), family.end());
        }
        // Sorting allows the binary_search below; unique drops names that several families
        // register.
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return names;
}

std::vector<UnhandledCommand> UnhandledCommands(const ScriptModel& script) {
    const std::vector<std::string>& handled = HandledCommandNames();
    std::vector<UnhandledCommand> unhandled;
    std::unordered_map<std::string, std::size_t> positions;
    for (std::size_t i = 0; i < script.StatementCount(); ++i) {
        const std::string& command = script.commands[i];
        // The name test is exact and case-sensitive; commented statements and the interpreter's
        // own statements never count.
        if (script.IsCommented(i) || InterpreterOwn(command) ||
            std::binary_search(handled.begin(), handled.end(), command)) {
            continue;
        }
        // Maps each command to its entry, so entries keep the order of first appearance. "Foo" at
        // statements 3 and 7 gives one entry with first statement 3 and a count of 2.
        const auto [position, added] = positions.emplace(command, unhandled.size());
        if (added) unhandled.push_back({command, i, 0});
        ++unhandled[position->second].statements;
    }
    return unhandled;
}

}  // namespace kel
