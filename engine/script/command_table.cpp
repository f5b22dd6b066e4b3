// The dispatch table and the list of built-in command families (see command_table.h).
#include "engine/script/command_table.h"

#include <algorithm>

#include "engine/script/convert_path_command.h"
#include "engine/script/find_all_files.h"
#include "engine/script/dialog_commands.h"
#include "engine/script/immediate_commands.h"
#include "engine/script/string_commands.h"
#include "engine/script/temporary_file_command.h"
#include "engine/script/variable_commands.h"

namespace kel {

void CommandTable::Add(std::string name, CommandHandler handler) {
    // Assignment through operator[] replaces a handler already there, so a later Add of the same
    // name wins.
    handlers_[std::move(name)] = std::move(handler);
}

const CommandHandler* CommandTable::Find(const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::Names() const {
    std::vector<std::string> names;
    // The map keeps no order, so the names are sorted to give a stable listing.
    names.reserve(handlers_.size());
    for (const auto& entry : handlers_) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

const CommandTable& BuiltInCommands() {
    // Built on the first call only, and C++ makes that first initialization run once even across
    // threads.
    static const CommandTable table = [] {
        CommandTable built;
        // Families register in this order, so a name that two families add keeps the handler of
        // the later one.
        RegisterImmediateCommands(built);
        RegisterVariableCommands(built);
        RegisterStringCommands(built);
        RegisterTemporaryFileCommand(built);
        RegisterConvertPathCommand(built);
        RegisterFindAllFilesCommand(built);
        RegisterDialogCommands(built);
        return built;
    }();
    return table;
}

}  // namespace kel
