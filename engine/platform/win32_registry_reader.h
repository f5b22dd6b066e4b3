// The registry port's reading side over RegOpenKeyExA and RegQueryValueExA, for all five roots.
#pragma once

#include "engine/platform/registry_reader.h"

namespace kel {

class Win32RegistryReader final : public RegistryReader {
  public:
    RegistryText ReadText(RegistryRoot root, const std::string& key, const std::string& valueName,
                          unsigned viewFlag) override;
    RegistryValue ReadValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                            unsigned viewFlag) override;
};

}  // namespace kel
