// The installer-query port over msi.dll, loaded from the system folder by its full path (never
// through the search path, where a planted copy could be found first) and bound by name.
#pragma once

#include <windows.h>

#include "engine/platform/installer_query.h"
#include "engine/platform/unique_handle.h"

namespace kel {

class Win32InstallerQuery final : public InstallerQuery {
  public:
    Win32InstallerQuery();

    // Whether msi.dll and the functions used here were found.
    bool Available() const { return queryState_ != nullptr && productInfo_ != nullptr; }

    std::optional<int> ProductState(const std::string& productCode) override;
    std::optional<std::string> PackageCode(const std::string& productCode) override;

  private:
    using QueryProductState = INT(WINAPI*)(LPCSTR);
    using GetProductInfo = UINT(WINAPI*)(LPCSTR, LPCSTR, LPSTR, LPDWORD);

    UniqueModule library_;
    QueryProductState queryState_ = nullptr;
    GetProductInfo productInfo_ = nullptr;
};

}  // namespace kel
