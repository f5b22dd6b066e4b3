// The installer-query port over msi.dll, loaded from the system folder by its full path (never
// through the search path, where a planted copy could be found first) and bound by name.
#pragma once

#include <windows.h>

#include <mutex>

#include "engine/platform/installer_query.h"
#include "winsupport/unique_handle.h"

namespace kel {

class Win32InstallerQuery final : public InstallerQuery {
  public:
    // Whether msi.dll and the functions used here were found.
    bool Available();

    std::optional<int> ProductState(const std::string& productCode) override;
    std::optional<std::string> PackageCode(const std::string& productCode) override;

  private:
    using QueryProductState = INT(WINAPI*)(LPCSTR);
    using GetProductInfo = UINT(WINAPI*)(LPCSTR, LPCSTR, LPSTR, LPDWORD);

    void Load();
    void LoadLibraryOnce();

    std::once_flag loaded_;
    UniqueModule library_;
    QueryProductState queryState_ = nullptr;
    GetProductInfo productInfo_ = nullptr;
};

}  // namespace kel
