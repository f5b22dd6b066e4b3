// Machine-information port: what the query commands ask about the system, its screen, the user's
// token, files, disks, processes and services. Each call answers one plain fact; every rule that
// turns facts into a script's answer (thresholds, names, markers, folder choices) is the core's
// (system_settings.h, system_queries.h). The Win32 adapter is win32_machine_info.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kel {

struct SystemVersionFacts {
    unsigned major = 0;
    unsigned minor = 0;
    std::uint32_t build = 0;  // the whole 32-bit build field, as the 9x family fills it
    bool ntFamily = true;
    std::string servicePackText;  // "Service Pack 1", empty when none
    bool serverProduct = false;   // the product type is not workstation
};

struct ScreenFacts {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int dotsPerInch = 0;
};

// Built-in groups that the user's token may hold, in the order the group word asks for them.
enum class BuiltinGroup { kAdministrators, kPowerUsers, kUsers, kGuests };

using FileVersionFields = std::array<std::uint32_t, 4>;  // major, minor, release, build

struct DiskSpaceFacts {
    std::uint64_t freeToCaller = 0;
    std::uint64_t total = 0;
};

// Where the system keeps its own folders, each with or without a trailing backslash.
struct SystemFolders {
    std::string windows;
    std::string system;
    std::string systemWow64;  // empty outside 64-bit Windows
};

class MachineInfo {
  public:
    virtual ~MachineInfo() = default;

    virtual SystemVersionFacts Version() = 0;
    // The 32-bit total of physical memory as the old memory status call reports it.
    virtual std::uint32_t TotalPhysicalMemory() = 0;
    virtual ScreenFacts Screen() = 0;
    virtual int SystemMetric(int index) = 0;
    // The built-in groups the thread's token holds (the process token when the thread has
    // none); nothing when the token cannot be read.
    virtual std::optional<std::vector<BuiltinGroup>> TokenGroups() = 0;
    virtual bool TokenElevated() = 0;
    // The language of the first translation of the system's winver.exe, and the system's name
    // of a language.
    virtual std::optional<unsigned> SystemLanguage() = 0;
    virtual std::string LanguageName(unsigned language) = 0;
    // The account and its domain of the process token (NT family), or the logon name.
    virtual std::string UserName() = 0;
    virtual std::string UserDomain() = 0;
    virtual std::string ComputerName() = 0;
    // The processor architecture number of the system; nothing when the system cannot say.
    virtual std::optional<unsigned> NativeArchitecture() = 0;
    // The probes of the two virtual machines' back doors; false on a physical machine.
    virtual bool VmwareBackdoor() = 0;
    virtual bool VirtualPcBackdoor() = 0;

    virtual SystemFolders Folders() = 0;
    // The root ("D:\") of the first CD-ROM drive; empty when there is none.
    virtual std::string FirstCdRomRoot() = 0;

    // The fixed file version of a file's version resource; nothing without one.
    virtual std::optional<FileVersionFields> FileVersion(const std::string& path) = 0;
    virtual std::optional<DiskSpaceFacts> DiskSpace(const std::string& path) = 0;

    // The environment block's entries (NAME=VALUE) in block order, and one expansion.
    virtual std::vector<std::string> EnvironmentEntries() = 0;
    virtual std::string ExpandEnvironment(const std::string& text) = 0;
    // The profile-string lookup of an INI file with an empty default.
    virtual std::string IniValue(const std::string& file, const std::string& section,
                                 const std::string& key) = 0;

    // The file names (no folder) of the running processes' executables.
    virtual std::vector<std::string> ProcessNames() = 0;
    // The current state number of a service (1 stopped ... 7 paused); nothing when the manager or
    // the service cannot be opened or queried. `computer` empty: this computer.
    virtual std::optional<unsigned> ServiceState(const std::string& computer,
                                                 const std::string& service) = 0;
};

}  // namespace kel
