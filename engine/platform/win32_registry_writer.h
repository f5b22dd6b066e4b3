// The registry port's writing side over RegCreateKeyExA, RegSetValueExA, RegDeleteValueA and
// RegDeleteKeyExA (RegDeleteKeyA where the system lacks it), for all five roots and both views.
#pragma once

#include "engine/platform/registry_writer.h"

namespace kel {

class Win32RegistryWriter final : public RegistryWriter {
  public:
    bool CreateKey(RegistryRoot root, const std::string& key, unsigned viewFlag) override;
    bool WriteValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                    unsigned type, std::string_view data, unsigned viewFlag) override;
    bool DeleteValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                     unsigned viewFlag) override;
    bool DeleteKey(RegistryRoot root, const std::string& key, unsigned viewFlag) override;
    std::vector<std::string> ValueNames(RegistryRoot root, const std::string& key,
                                        unsigned viewFlag) override;
};

}  // namespace kel
