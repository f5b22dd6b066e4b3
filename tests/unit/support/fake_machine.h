// A machine of plain fields for host tests of the query and action commands: every fact the
// machine-information port answers is a member the test sets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/ansi_text.h"
#include "engine/platform/machine_info.h"

namespace kel::testing {

// Each override returns the matching public field, so a test sets facts directly. Lookups that
// miss return empty or nullopt rather than failing.
class FakeMachine : public MachineInfo {
  public:
    // Defaults describe version 6.1, build 7601 with "Service Pack 1".
    SystemVersionFacts version{6, 1, 7601, true, "Service Pack 1", false};
    // 512 MiB by default; the product must fit in 32 bits.
    std::uint32_t memory = 512u * 1048576;
    ScreenFacts screen{1024, 768, 32, 96};
    std::map<int, int> metrics;
    std::optional<std::vector<BuiltinGroup>> groups =
        std::vector<BuiltinGroup>{BuiltinGroup::kUsers, BuiltinGroup::kAdministrators};
    bool elevated = true;
    // Matches the one id that LanguageName names specially.
    std::optional<unsigned> language = 0x0409;
    std::string userName = "alice", domain = "OFFICE", computer = "DESK1";
    std::optional<unsigned> architecture = 9;
    bool vmware = false, virtualPc = false;
    SystemFolders folders{"C:\\windows", "C:\\windows\\system32", "C:\\windows\\syswow64"};
    std::string cdRom;
    // Keys must already be lower-cased, because FileVersion lower-cases the queried path before
    // the lookup.
    std::map<std::string, FileVersionFields> versions;  // by lower-cased path
    std::optional<DiskSpaceFacts> disk;
    std::vector<std::string> environment{"PATH=C:\\bin", "TEMP=C:\\temp"};
    // Keys join file, section and key with '|', exactly as IniValue builds them.
    std::map<std::string, std::string> ini;  // "file|section|key" -> value
    // Names are kept in mixed case so tests of case-insensitive matching have something to match.
    std::vector<std::string> processes{"explorer.exe", "Setup.EXE"};
    std::map<std::string, unsigned> services;
    std::vector<std::string> diskPaths;

    SystemVersionFacts Version() override { return version; }
    std::uint32_t TotalPhysicalMemory() override { return memory; }
    ScreenFacts Screen() override { return screen; }
    // An index with no entry in metrics reads as 0.
    int SystemMetric(int index) override { return metrics.count(index) ? metrics[index] : 0; }
    std::optional<std::vector<BuiltinGroup>> TokenGroups() override { return groups; }
    bool TokenElevated() override { return elevated; }
    std::optional<unsigned> SystemLanguage() override { return language; }
    std::string LanguageName(unsigned id) override {
        return id == 0x0409 ? "English (United States)" : "Language " + std::to_string(id);
    }
    std::string UserName() override { return userName; }
    std::string UserDomain() override { return domain; }
    std::string ComputerName() override { return computer; }
    std::optional<unsigned> NativeArchitecture() override { return architecture; }
    bool VmwareBackdoor() override { return vmware; }
    bool VirtualPcBackdoor() override { return virtualPc; }
    SystemFolders Folders() override { return folders; }
    std::string FirstCdRomRoot() override { return cdRom; }
    std::optional<FileVersionFields> FileVersion(const std::string& path) override {
        const auto found = versions.find(LowerCase(path));
        if (found == versions.end()) return std::nullopt;
        return found->second;
    }
    // Records every queried path even when disk is unset and nullopt is returned.
    std::optional<DiskSpaceFacts> DiskSpace(const std::string& path) override {
        diskPaths.push_back(path);
        return disk;
    }
    std::vector<std::string> EnvironmentEntries() override { return environment; }
    // Expands %NAME% from `environment`; an undefined name stays as it is.
    std::string ExpandEnvironment(const std::string& text) override {
        std::string out;
        std::size_t at = 0;
        while (at < text.size()) {
            // Works through pairs of '%'. An unpaired '%' ends the loop, and the rest is copied
            // verbatim, so "100%" stays "100%". With the default environment, "%temp%\x" becomes
            // "C:\temp\x".
            const std::size_t open = text.find('%', at);
            const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
            if (close == std::string::npos) break;
            out += text.substr(at, open - at);
            const std::string name = text.substr(open + 1, close - open - 1);
            std::string value = "%" + name + "%";
            // Names are compared without regard to case. The loop does not stop at a match, so a
            // later duplicate entry wins.
            for (const std::string& entry : environment) {
                if (EqualsIgnoreCase(entry.substr(0, entry.find('=')), name))
                    value = entry.substr(entry.find('=') + 1);
            }
            out += value;
            at = close + 1;
        }
        return out + text.substr(at);
    }
    std::string IniValue(const std::string& file, const std::string& section,
                         const std::string& key) override {
        // A missing key gives "", the same as a stored empty value.
        const auto found = ini.find(file + "|" + section + "|" + key);
        return found == ini.end() ? "" : found->second;
    }
    std::vector<std::string> ProcessNames() override { return processes; }
    std::optional<unsigned> ServiceState(const std::string& computer,
                                         const std::string& service) override {
        // A non-empty computer name or an unknown service gives nullopt; only services in the map
        // answer.
        if (!computer.empty()) return std::nullopt;
        const auto found = services.find(service);
        if (found == services.end()) return std::nullopt;
        return found->second;
    }
};

}  // namespace kel::testing
