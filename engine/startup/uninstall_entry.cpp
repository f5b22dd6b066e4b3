// Reading the uninstall entry back (see uninstall_entry.h).
#include "engine/startup/uninstall_entry.h"

namespace kel {

std::string EnginePathOfUninstallCommand(std::string_view command) {
    std::string path(command);
    const std::size_t first = path.find('"');
    if (first == std::string::npos) return path;
    path.erase(first, 1);
    const std::size_t next = path.find('"', first);
    if (next != std::string::npos) path.resize(next);
    return path;
}

std::optional<std::string> ReadUninstallCommand(RegistryReader& registry, const std::string& title,
                                                std::initializer_list<RegistryRoot> roots) {
    const std::string key = std::string(kUninstallKey) + title;
    for (RegistryRoot root : roots) {
        const RegistryText value =
            registry.ReadText(root, key, std::string(kUninstallStringValue), 0);
        if (value.Found()) return value.text;
    }
    return std::nullopt;
}

}  // namespace kel
