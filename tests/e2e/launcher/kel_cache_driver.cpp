// Drives the setup cache's write after an installer run for the end-to-end tests, with the
// engine's real Win32 adapters, until "Apply Changes" calls it from a script: it loads the script
// appended to a setup program, runs the bootstrap as the engine would, then writes the cache as
// after an install ("install") or a removal ("remove") and writes back as at the end of a run.
//
//   kel_cache_driver <setup.exe> install|remove [NAME=VALUE ...]
//
// The assignments set variables after the bootstrap (ALLUSERS, SAVEDATA, OVERRIDECACHE, ...).
// Exit code 0 when the write was complete; 1 with the error on standard error otherwise.
#include <cstdio>
#include <string>

#include "engine/base/path_text.h"
#include "engine/base/pe_image.h"
#include "engine/installer/component_table.h"
#include "engine/installer/installer_lists.h"
#include "engine/installer/saved_selections.h"
#include "engine/run/engine_globals.h"
#include "engine/script/compiled_script.h"
#include "engine/startup/setup_cache_writer.h"
#include "engine/startup/win32_engine_ports.h"
#include "engine/vars/predefined_variables.h"
#include "engine/vars/variables.h"

int main(int argc, char** argv) {
    using namespace kel;
    if (argc < 3) {
        std::fprintf(stderr, "usage: kel_cache_driver <setup.exe> install|remove [NAME=VALUE]\n");
        return 2;
    }
    static Win32EnginePorts ports;
    EngineGlobals& globals = Globals();
    globals.exePath = argv[1];
    globals.exeDir = FolderOf(globals.exePath);
    globals.exeBaseName = BaseNameOf(FileNameOf(globals.exePath));
    globals.sourceDataDir = globals.exeDir + "data\\";
    const std::string mode = argv[2];

    ScriptModel script;
    try {
        const auto image = ports.files.ReadFile(globals.exePath);
        const auto appended = image ? AppendedData(*image) : std::nullopt;
        if (!appended) throw std::runtime_error("no script in " + globals.exePath);
        LoadScript(*appended, script);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }

    ComponentTable components;
    InstallerLists lists;
    SavedSelections saved(ports.files, components, lists, globals.exeBaseName);
    SetupBootstrap bootstrap(ports.Setup(), globals, saved);
    bootstrap.Run(script);
    SetVariable(predefined::kTitle, bootstrap.Identity().title, kInitializationReason);
    SetVariable(kCompressCacheSwitchVariable, "TRUE", kInitializationReason);
    for (int i = 3; i < argc; ++i) {
        const std::string assignment = argv[i];
        const std::size_t equals = assignment.find('=');
        if (equals == std::string::npos) continue;
        SetVariable(assignment.substr(0, equals), assignment.substr(equals + 1), "Driver");
    }
    TraceLog trace(ports.files, ports.utf16);
    SetupCacheWriter writer(ports.CacheWrite(), bootstrap, globals, saved, trace);
    writer.SetScript(script);
    try {
        const CacheWriteOutcome outcome = writer.WriteCacheAfterApply(
            {std::string(kApplyComplete), mode == "install", mode == "remove", "Win32", ""});
        writer.WriteBackAfterRun("Win32");
        if (!outcome.complete) {
            std::fprintf(stderr, "%s\n", outcome.error.c_str());
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
