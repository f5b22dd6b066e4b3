// The dispatch table: command handlers by exact, case-sensitive command name. The flow statements
// (If, Else If, Else, End, Wizard Loop, GoTo Label, Label) are the interpreter's own and never
// looked up here; a name without a handler does nothing but say so in the trace log. Each command
// family adds its handlers with a Register... function called from BuiltInCommands(); a family that
// needs more than the interpreter's ports (the archive commands need the archive library) is added
// by the host to its copy of the table. Portable core.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/script/command_context.h"

namespace kel {

using CommandHandler = std::function<void(CommandContext&)>;

class CommandTable {
  public:
    // Adds or replaces the handler of a command name.
    void Add(std::string name, CommandHandler handler);
    // Null when the name has no handler.
    const CommandHandler* Find(const std::string& name) const;
    // Every name with a handler, sorted.
    std::vector<std::string> Names() const;

  private:
    std::unordered_map<std::string, CommandHandler> handlers_;
};

// Every built-in command family; built once, shared by all runs.
const CommandTable& BuiltInCommands();

}  // namespace kel
