// The current-directory port over Win32 (GetCurrentDirectory, SetCurrentDirectory).
#pragma once

#include "engine/dialogs/dialog_ports.h"

namespace kel {

class Win32CurrentDirectory final : public CurrentDirectory {
  public:
    std::string Get() override;
    bool Set(const std::string& folder) override;
    bool Exists(const std::string& folder) override;
};

}  // namespace kel
