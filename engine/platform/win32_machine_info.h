// The machine-information port over the version, memory, display, token, version-resource, disk,
// environment, profile-string, tool-help and service-manager calls.
#pragma once

#include "engine/platform/machine_info.h"

namespace kel {

// Every member is an override of MachineInfo and the class is final, so engine code reaches it
// only through that port. It declares no data members of its own.
class Win32MachineInfo final : public MachineInfo {
  public:
    SystemVersionFacts Version() override;
    std::uint32_t TotalPhysicalMemory() override;
    ScreenFacts Screen() override;
    int SystemMetric(int index) override;
    // The std::optional wrapper keeps "nothing could be read" apart from a result. Here an empty
    // vector and std::nullopt are distinct answers.
    std::optional<std::vector<BuiltinGroup>> TokenGroups() override;
    bool TokenElevated() override;
    // Wrapping the number in std::optional lets 0 remain a real language value rather than a
    // failure marker. NativeArchitecture and ServiceState below work the same way.
    std::optional<unsigned> SystemLanguage() override;
    std::string LanguageName(unsigned language) override;
    // Plain std::string returns carry no separate failure state, unlike the optional-returning
    // members.
    std::string UserName() override;
    std::string UserDomain() override;
    std::string ComputerName() override;
    std::optional<unsigned> NativeArchitecture() override;
    bool VmwareBackdoor() override;
    bool VirtualPcBackdoor() override;
    SystemFolders Folders() override;
    std::string FirstCdRomRoot() override;
    std::optional<FileVersionFields> FileVersion(const std::string& path) override;
    std::optional<DiskSpaceFacts> DiskSpace(const std::string& path) override;
    std::vector<std::string> EnvironmentEntries() override;
    std::string ExpandEnvironment(const std::string& text) override;
    std::string IniValue(const std::string& file, const std::string& section,
                         const std::string& key) override;
    std::vector<std::string> ProcessNames() override;
    // Takes a computer name alongside the service, so the query is not limited by its signature to
    // the local machine.
    std::optional<unsigned> ServiceState(const std::string& computer,
                                         const std::string& service) override;
};

}  // namespace kel
