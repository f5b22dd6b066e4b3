// The engine's command table as kelstub runs it: the built-in families of the interpreter and the
// archive commands; kelstub adds the families over its working lists and the system's ports.
// HandledCommandNames names every command of that composition, which kelc's check reports
// against. Portable core.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/media/archive_client.h"
#include "engine/script/command_table.h"
#include "engine/script/script_model.h"

namespace kel {

// `archives` must outlive the table.
CommandTable EngineCommands(const ArchivePorts& archives);

// Every command name EngineCommands handles, sorted.
const std::vector<std::string>& HandledCommandNames();

// A command of a script that nothing in this build runs: no handler, and not one of the
// interpreter's own flow statements. Commented statements and "Ignore" never run and are left out.
struct UnhandledCommand {
    std::string command;
    std::size_t firstStatement = 0;  // index of its first statement
    std::size_t statements = 0;      // how many statements use it
};

// In the order of their first statement.
std::vector<UnhandledCommand> UnhandledCommands(const ScriptModel& script);

}  // namespace kel
