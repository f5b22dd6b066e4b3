// The system-facts port over the version information and the process token.
#pragma once

#include "engine/platform/system_facts.h"

namespace kel {

class Win32SystemFacts final : public SystemFacts {
  public:
    bool IsNtFamily() override;
    bool IsAdministrator() override;
};

}  // namespace kel
