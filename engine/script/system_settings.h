// The answers of "Get System Settings" (codes 0 to 80), "Get OS or SP Level" and "Get Folder
// Location" (codes 0 to 27), computed from the facts of the machine-information, registry and
// shell-folder ports: thresholds of memory, screen, system, browser and web-server versions, the
// system names, the service-pack number, the user's group word and the folder of each code.
// Codes outside the tables answer an empty text. Portable core.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/installer_query.h"
#include "engine/platform/machine_info.h"
#include "engine/platform/registry_reader.h"
#include "engine/platform/shell_folders.h"
#include "engine/platform/wow64_views.h"

namespace kel {

// What the system query commands reach of the machine.
struct SystemQueryPorts {
    RegistryReader& registry;
    ShellFolders& shell;
    MachineInfo& machine;
    InstallerQuery& installer;
    Wow64Views& views;
    // The web server's anonymous user account; none: no web server administration available.
    std::function<std::string()> webServerAnonymousUser{};
    // The browser control library's version, read at its first use: reading a version resource
    // costs milliseconds, and the sixteen codes that compare it are asked again and again. A
    // setup that updates the library sees the version the run started with.
    mutable std::optional<FileVersionFields> browserControlVersion{};
    // The system language, read once from a version resource for the same reason.
    mutable std::optional<std::optional<unsigned>> systemLanguage{};
};

inline constexpr int kSystemSettingCount = 81;
inline constexpr int kFolderCodeCount = 28;
inline constexpr const char* kUnknownSystemName = "UNKNOWN";

// The largest n from 10 down to 1 whose decimal digits occur in the service-pack text; 0 when
// none does.
int ServicePackNumber(std::string_view servicePackText);
// Major.minor at least M.m, with the second edition of the 9x family (4.10 with a build above
// 67766445) counting as 4.11.
bool VersionAtLeast(const SystemVersionFacts& version, unsigned major, unsigned minor);
// "XP", "VISTA", "98SE", ... or "UNKNOWN".
std::string SystemName(const SystemVersionFacts& version);
// Four integers from a dotted text; missing or unreadable fields count as 0.
FileVersionFields VersionFieldsOf(std::string_view text);
bool VersionFieldsAtLeast(const FileVersionFields& version, const FileVersionFields& threshold);

// `viewFlag` is the registry view of the run's platform mode.
std::string SystemSetting(int code, const SystemQueryPorts& ports, unsigned viewFlag);
// `platformMode` decides the system folder under WOW64 (code 23).
std::string FolderLocation(int code, bool allUsers, const SystemQueryPorts& ports,
                           std::string_view platformMode, unsigned viewFlag);

}  // namespace kel
