// The product's uninstall entry as the engine reads it back: the key named by the product title
// below the system's uninstall key, and its "UninstallString", a command line that starts the
// cached engine. Portable core over the registry port.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/registry_reader.h"

namespace kel {

inline constexpr std::string_view kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr std::string_view kUninstallStringValue = "UninstallString";

// The engine path of an uninstall command: its first double quote removed, then everything from
// the next double quote on cut off ("\"C:\x\setup.exe\" REMOVE=TRUE" gives C:\x\setup.exe).
std::string EnginePathOfUninstallCommand(std::string_view command);

// The "UninstallString" of the title's uninstall key under the first root that has one.
std::optional<std::string> ReadUninstallCommand(RegistryReader& registry, const std::string& title,
                                                std::initializer_list<RegistryRoot> roots);

}  // namespace kel
