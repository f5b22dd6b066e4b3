// The system-actions port over ShellExecuteExA, the process creation calls (plain, with a logon,
// with the desktop shell's token), the window list, the RunOnce keys and ExitWindowsEx.
#pragma once

#include "engine/platform/system_actions.h"

namespace kel {

class Win32SystemActions final : public SystemActions {
  public:
    StartOutcome ShellStart(const ShellStartRequest& request) override;
    StartOutcome StartWithLogon(const ProcessStartRequest& request, const std::string& user,
                                const std::string& domain, const std::string& password) override;
    StartOutcome StartPlain(const ProcessStartRequest& request) override;
    StartOutcome StartDeElevated(const ProcessStartRequest& request) override;
    std::string CurrentFolder() override;
    bool SetCurrentFolder(const std::string& folder) override;
    std::vector<TopLevelWindow> TopLevelWindows() override;
    void PostCancelAndClose(WindowHandle window) override;
    bool WriteRunOnce(RegistryRoot root, const std::string& name, const std::string& data) override;
    void DeleteRunOnce(RegistryRoot root, const std::string& name) override;
    void RequestRestart() override;
};

}  // namespace kel
