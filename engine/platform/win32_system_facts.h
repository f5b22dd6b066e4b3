// The system-facts port over the version information and the process token.
#pragma once

#include <windows.h>

#include "engine/platform/system_facts.h"

namespace kel {

// The version information of the system as GetVersionExA reports it.
OSVERSIONINFOA SystemVersion();

class Win32SystemFacts final : public SystemFacts {
  public:
    bool IsNtFamily() override;
    bool IsAdministrator() override;
};

}  // namespace kel
