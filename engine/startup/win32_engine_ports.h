// The composition root of the Windows engine: every Win32 adapter of the platform ports, made
// once per process, and the groups of them that start-up, the run phases and the interpreter
// take. kelstub and the Windows benchmarks compose the engine from it; nothing else wires
// adapters together.
#pragma once

#include "engine/dialogs/win32_feature_menu.h"
#include "engine/dialogs/win32_folder_browser.h"
#include "engine/platform/win32_clock.h"
#include "engine/platform/win32_code_page.h"
#include "engine/platform/win32_drive_types.h"
#include "engine/platform/win32_file_maintenance.h"
#include "engine/platform/win32_file_system.h"
#include "engine/platform/win32_installer_patching.h"
#include "engine/platform/win32_installer_database.h"
#include "engine/platform/win32_installer_query.h"
#include "engine/platform/win32_machine_info.h"
#include "engine/platform/win32_message_boxes.h"
#include "engine/platform/win32_message_pump.h"
#include "engine/platform/win32_registry_reader.h"
#include "engine/platform/win32_registry_writer.h"
#include "engine/platform/win32_shell_folders.h"
#include "engine/platform/win32_system_actions.h"
#include "engine/platform/win32_system_facts.h"
#include "engine/platform/win32_thread_waker.h"
#include "engine/platform/win32_windows_installer.h"
#include "engine/platform/win32_wow64.h"
#include "engine/platform/wow64_views.h"
#include "engine/script/command_context.h"
#include "engine/startup/engine_run_phases.h"

namespace kel {

struct Win32EnginePorts {
    Win32FileSystem files;
    Win32Clock clock;
    Win32MessagePump messages;
    Win32MessageBoxes boxes;
    Win32DriveTypes drives;
    Win32Wow64 wow64;
    Wow64Views wow64Views{wow64};
    Win32RegistryReader registry;
    Win32RegistryWriter registryWriter;
    Win32FileMaintenance maintenance;
    Win32ShellFolders shellFolders;
    Win32SystemFacts system;
    Win32InstallerQuery installer;
    Win32InstallerPatching patching;
    Win32WindowsInstaller windowsInstaller;
    Win32InstallerDatabases databases;
    Win32MachineInfo machine;
    Win32SystemActions actions;
    Win32ThreadWaker waker;
    Win32CodePage codePage;
    Win32AnsiUtf16 utf16;
    Win32FileApisMode fileApis;
    Win32FolderBrowser folderBrowser;
    Win32FeatureMenu featureMenu;

    SetupPorts Setup() { return {files, registry, shellFolders, system, installer, wow64Views}; }
    CacheWritePorts CacheWrite() { return {files, maintenance, registryWriter, system}; }
    RunPhasePorts Phases() { return {Setup(), boxes, drives, clock}; }
    InterpreterPorts Interpreter() { return {files, clock, messages, boxes, &waker, &codePage}; }
};

}  // namespace kel
