// Win32 adapter of the registry writer. A key is deleted depth first: its subkeys are listed
// through a handle opened in the same view, each is deleted, then the key itself goes through its
// parent. RegDeleteKeyExA is what deletes in a chosen view; it is resolved by name, since systems
// before Vista lack it and RegDeleteKeyA (which knows no view) then does the work.
#include "engine/platform/win32_registry_writer.h"

#include <windows.h>

#include "engine/platform/win32_registry_root.h"
#include "winsupport/unique_handle.h"

namespace kel {
namespace {

using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);

// Looks the function up by name in the already loaded advapi32 module. A null from either step
// makes DeleteOneKey fall back to RegDeleteKeyA.
DeleteKeyEx ResolveDeleteKeyEx() {
    HMODULE advapi = GetModuleHandleA("advapi32.dll");
    if (!advapi) return nullptr;
    return reinterpret_cast<DeleteKeyEx>(
        reinterpret_cast<void*>(GetProcAddress(advapi, "RegDeleteKeyExA")));
}

LONG DeleteOneKey(HKEY parent, const std::string& name, unsigned viewFlag) {
    // The static is resolved once, on the first deletion, and shared by every later one; C++ makes
    // that initialisation thread-safe.
    static const DeleteKeyEx deleteKeyEx = ResolveDeleteKeyEx();
    // viewFlag is passed as the REGSAM argument and the reserved argument as 0. On the fallback
    // path the view flag is not used.
    if (deleteKeyEx) return deleteKeyEx(parent, name.c_str(), viewFlag, 0);
    return RegDeleteKeyA(parent, name.c_str());
}

// Deletes `name` below `parent` with everything under it.
bool DeleteTree(HKEY parent, const std::string& name, unsigned viewFlag) {
    HKEY raw = nullptr;
    // Opening with enumerate and query rights plus the view lists the subkeys of the same view
    // that the final deletion targets.
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | viewFlag,
                      &raw) != ERROR_SUCCESS) {
        return false;
    }
    {
        // The inner block closes this handle before the key itself is deleted through its parent.
        UniqueRegistryKey key(raw);
        // Listing restarts at index 0 after each deletion; a subkey that cannot go ends the walk.
        for (;;) {
            // length goes in as the buffer size and comes back as the name's length without its
            // terminator. That is why the string is built from (subkey, length).
            char subkey[256];
            DWORD length = sizeof subkey;
            if (RegEnumKeyExA(key.Get(), 0, subkey, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            // Index 0 is read again each turn because removing a subkey shifts the rest down. A
            // failed child deletion returns false at once, so no key above it is deleted.
            if (!DeleteTree(key.Get(), std::string(subkey, length), viewFlag)) return false;
        }
    }
    // Reached whenever enumeration stops, including on an error rather than on running out of
    // subkeys. The result of this delete then decides success.
    return DeleteOneKey(parent, name, viewFlag) == ERROR_SUCCESS;
}

}  // namespace

bool Win32RegistryWriter::CreateKey(RegistryRoot root, const std::string& key, unsigned viewFlag) {
    HKEY raw = nullptr;
    // Opens the key if it exists or creates the missing keys along the path. The handle is kept
    // only to be closed, so just success is reported.
    if (RegCreateKeyExA(Win32RootKey(root), key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_CREATE_SUB_KEY | KEY_SET_VALUE | viewFlag, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    UniqueRegistryKey created(raw);
    return true;
}

bool Win32RegistryWriter::WriteValue(RegistryRoot root, const std::string& key,
                                     const std::string& valueName, unsigned type,
                                     std::string_view data, unsigned viewFlag) {
    HKEY raw = nullptr;
    // The key must already exist; WriteValue never creates it.
    if (RegOpenKeyExA(Win32RootKey(root), key.c_str(), 0, KEY_SET_VALUE | viewFlag, &raw) !=
        ERROR_SUCCESS) {
        return false;
    }
    UniqueRegistryKey opened(raw);
    // Data is stored byte for byte with data.size(), so any terminator a string type needs must
    // already be part of data. An empty name addresses the key's default value.
    return RegSetValueExA(opened.Get(), valueName.empty() ? nullptr : valueName.c_str(), 0, type,
                          reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool Win32RegistryWriter::DeleteValue(RegistryRoot root, const std::string& key,
                                      const std::string& valueName, unsigned viewFlag) {
    HKEY raw = nullptr;
    if (RegOpenKeyExA(Win32RootKey(root), key.c_str(), 0, KEY_SET_VALUE | viewFlag, &raw) !=
        ERROR_SUCCESS) {
        return false;
    }
    UniqueRegistryKey opened(raw);
    return RegDeleteValueA(opened.Get(), valueName.empty() ? nullptr : valueName.c_str()) ==
           ERROR_SUCCESS;
}

bool Win32RegistryWriter::DeleteKey(RegistryRoot root, const std::string& key, unsigned viewFlag) {
    std::string path = key;
    while (!path.empty() && path.back() == '\\') path.pop_back();
    const std::size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) {
        // A one-level path is deleted directly below the root. An empty path is refused rather
        // than passed on.
        return !path.empty() && DeleteTree(Win32RootKey(root), path, viewFlag);
    }
    HKEY raw = nullptr;
    // The parent is opened with the same rights and view that DeleteTree uses for its own keys.
    if (RegOpenKeyExA(Win32RootKey(root), path.substr(0, slash).c_str(), 0,
                      KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | viewFlag, &raw) != ERROR_SUCCESS) {
        return false;
    }
    UniqueRegistryKey parent(raw);
    return DeleteTree(parent.Get(), path.substr(slash + 1), viewFlag);
}

std::vector<std::string> Win32RegistryWriter::ValueNames(RegistryRoot root, const std::string& key,
                                                         unsigned viewFlag) {
    std::vector<std::string> names;
    HKEY raw = nullptr;
    if (RegOpenKeyExA(Win32RootKey(root), key.c_str(), 0, KEY_QUERY_VALUE | viewFlag, &raw) !=
        ERROR_SUCCESS) {
        return names;
    }
    UniqueRegistryKey opened(raw);
    DWORD count = 0;
    DWORD longest = 0;
    // Takes the value count and the longest value-name length. That length excludes the
    // terminator, hence the extra char in the buffer below.
    if (RegQueryInfoKeyA(opened.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return names;
    }
    std::string name(longest + 1, '\0');
    // Values are read by index up to the count taken above. One that fails to read is skipped
    // rather than ending the list.
    for (DWORD index = 0; index < count; ++index) {
        // Reset each turn, since RegEnumValueA overwrites length with the name's length.
        DWORD length = static_cast<DWORD>(name.size());
        if (RegEnumValueA(opened.Get(), index, name.data(), &length, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS) {
            continue;
        }
        names.emplace_back(name.data(), length);
    }
    return names;
}

}  // namespace kel
