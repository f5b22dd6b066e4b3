// Registry port, reading side: one value of one key below any of the five roots, in a chosen
// registry view, either as text or as its stored type and bytes. The core decides which keys and
// values it asks for, what a missing key means and how a value reads as text
// (registry_value_text.h); the adapter (win32_registry_reader.cpp) opens the key with read access
// and the view flag, reads the value and closes the key. A key that cannot be opened, for whatever
// reason, counts as missing.
#pragma once

#include <string>

namespace kel {

enum class RegistryRoot { kLocalMachine, kCurrentUser, kClassesRoot, kUsers, kCurrentConfig };

enum class RegistryLookup {
    kNoKey,    // the key is missing or cannot be opened
    kNoValue,  // the key exists; the value is missing or holds no text
    kFound,
    kReadError,  // the value exists but could not be read
};

// Value types as the registry numbers them.
inline constexpr unsigned kRegistryString = 1;
inline constexpr unsigned kRegistryExpandString = 2;
inline constexpr unsigned kRegistryBinary = 3;
inline constexpr unsigned kRegistryDword = 4;
inline constexpr unsigned kRegistryMultiString = 7;

// A value as stored: its type and its bytes (texts in the system code page, with whatever
// terminating zeros the writer stored, or none).
struct RegistryValue {
    RegistryLookup lookup = RegistryLookup::kNoKey;
    unsigned type = 0;
    std::string data;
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
    // The value `valueName` of `key` below `root` with its type, whatever the type.
    virtual RegistryValue ReadValue(RegistryRoot root, const std::string& key,
                                    const std::string& valueName, unsigned viewFlag) = 0;
};

}  // namespace kel
