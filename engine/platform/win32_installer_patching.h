// The installer-patching port over msi.dll (loaded from the system folder by its full path and
// bound by name, like the installer query) and the process token's account for the user name.
#pragma once

#include <windows.h>

#include <mutex>

#include "engine/platform/installer_patching.h"
#include "winsupport/unique_handle.h"

namespace kel {

class Win32InstallerPatching final : public InstallerPatching {
  public:
    unsigned AddSource(const std::string& productCode, const std::string& userName,
                       const std::string& source) override;
    unsigned ApplyPatch(const std::string& patchPath, const std::string& commandLine) override;
    std::string CurrentUserName() override;
    std::string ResultText(unsigned code) override;

  private:
    using AddSourceFunction = UINT(WINAPI*)(LPCSTR, LPCSTR, DWORD, LPCSTR);
    using ApplyPatchFunction = UINT(WINAPI*)(LPCSTR, LPCSTR, INT, LPCSTR);
    using SetInternalUiFunction = INT(WINAPI*)(INT, HWND*);

    void Load();

    std::once_flag loaded_;
    UniqueModule library_;
    AddSourceFunction addSource_ = nullptr;
    ApplyPatchFunction applyPatch_ = nullptr;
    SetInternalUiFunction setInternalUi_ = nullptr;
};

}  // namespace kel
