// Registry port, writing side: keys created and deleted (with everything below them), values of
// every type written and deleted, and the names of a key's values, below any of the five roots
// and in a chosen registry view. Keys are created only by CreateKey: a value written to a key that
// does not exist fails, so that code which must never create a key (the installer's source
// lists) cannot do so by accident. The adapter (win32_registry_writer.cpp) opens the key with the
// access it needs plus the view flag and closes it again; every call reports only whether it
// worked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/registry_reader.h"

namespace kel {

class RegistryWriter {
  public:
    virtual ~RegistryWriter() = default;

    // Creates the key with every missing parent; true when it exists afterwards.
    virtual bool CreateKey(RegistryRoot root, const std::string& key, unsigned viewFlag) = 0;
    // Writes the value `valueName` (empty: the key's default value) of an existing key. `type` is
    // one of the registry's value types; `data` is stored as given (a text brings its own
    // terminating zero, see RegistryStringData).
    virtual bool WriteValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                            unsigned type, std::string_view data, unsigned viewFlag) = 0;
    virtual bool DeleteValue(RegistryRoot root, const std::string& key,
                             const std::string& valueName, unsigned viewFlag) = 0;
    // Deletes the key with its values and every key below it; false when it was not there or
    // could not go.
    virtual bool DeleteKey(RegistryRoot root, const std::string& key, unsigned viewFlag) = 0;
    // The names of the key's values (the default value as an empty name); nothing for a missing
    // key.
    virtual std::vector<std::string> ValueNames(RegistryRoot root, const std::string& key,
                                                unsigned viewFlag) = 0;
};

// The bytes of a text value as the registry stores it: the text and one terminating zero.
inline std::string RegistryStringData(std::string_view text) {
    std::string data(text);
    data.push_back('\0');
    return data;
}

// The bytes of a DWORD value (little-endian, as the registry stores it).
inline std::string RegistryDwordData(std::uint32_t value) {
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return data;
}

inline bool WriteRegistryText(RegistryWriter& registry, RegistryRoot root, const std::string& key,
                              const std::string& valueName, std::string_view text,
                              unsigned viewFlag, unsigned type = kRegistryString) {
    return registry.WriteValue(root, key, valueName, type, RegistryStringData(text), viewFlag);
}

inline bool WriteRegistryDword(RegistryWriter& registry, RegistryRoot root, const std::string& key,
                               const std::string& valueName, std::uint32_t value,
                               unsigned viewFlag) {
    return registry.WriteValue(root, key, valueName, kRegistryDword, RegistryDwordData(value),
                               viewFlag);
}

}  // namespace kel
