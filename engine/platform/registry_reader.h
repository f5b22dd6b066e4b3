// Registry port, reading side: one text value of one key, in a chosen registry view. The core
// decides which keys and values it asks for and what a missing key means; the adapter
// (win32_registry_reader.cpp) opens the key with read access and the view flag, reads the value and
// closes the key. A key that cannot be opened, for whatever reason, counts as missing.
#pragma once

#include <string>

namespace kel {

enum class RegistryRoot { kLocalMachine, kCurrentUser };

enum class RegistryLookup {
    kNoKey,    // the key is missing or cannot be opened
    kNoValue,  // the key exists; the value is missing or holds no text
    kFound,
};

struct RegistryText {
    RegistryLookup lookup = RegistryLookup::kNoKey;
    std::string text;

    bool Found() const { return lookup == RegistryLookup::kFound; }
    bool KeyFound() const { return lookup != RegistryLookup::kNoKey; }
};

// The key that holds the system's folders and its uninstall entries.
inline constexpr const char* kWindowsCurrentVersionKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

class RegistryReader {
  public:
    virtual ~RegistryReader() = default;

    // The value `valueName` (empty: the key's default value) of `key` below `root`, when it holds
    // text (REG_SZ or REG_EXPAND_SZ, returned unexpanded). `viewFlag` is added to the access
    // mask: 0, or the 64-bit or 32-bit view flag of wow64_views.h.
    virtual RegistryText ReadText(RegistryRoot root, const std::string& key,
                                  const std::string& valueName, unsigned viewFlag) = 0;
};

}  // namespace kel
