// Win32 adapter of the registry reader: the key is opened with query access plus the view flag;
// the value is read with a buffer that grows until it fits, since another process may lengthen
// the value between the size query and the read.
#include "engine/platform/win32_registry_reader.h"

#include <windows.h>

#include "winsupport/unique_handle.h"

namespace kel {
namespace {

HKEY RootKey(RegistryRoot root) {
    return root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

}  // namespace

RegistryText Win32RegistryReader::ReadText(RegistryRoot root, const std::string& key,
                                           const std::string& valueName, unsigned viewFlag) {
    RegistryText result;
    HKEY raw = nullptr;
    if (RegOpenKeyExA(RootKey(root), key.c_str(), 0, KEY_QUERY_VALUE | viewFlag, &raw) !=
        ERROR_SUCCESS) {
        return result;
    }
    UniqueRegistryKey opened(raw);
    result.lookup = RegistryLookup::kNoValue;
    const char* name = valueName.empty() ? nullptr : valueName.c_str();
    DWORD size = 0;
    DWORD type = 0;
    if (RegQueryValueExA(opened.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return result;
    }
    std::string buffer;
    for (;;) {
        if (type != REG_SZ && type != REG_EXPAND_SZ) return result;
        buffer.assign(size + 1, '\0');
        DWORD got = size;
        const LONG status = RegQueryValueExA(opened.Get(), name, nullptr, &type,
                                             reinterpret_cast<BYTE*>(buffer.data()), &got);
        if (status == ERROR_MORE_DATA) {
            size = got;
            continue;
        }
        if (status != ERROR_SUCCESS) return result;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return result;
        buffer.resize(got);
        break;
    }
    // The stored text may or may not end with its terminating zero.
    const std::size_t end = buffer.find('\0');
    if (end != std::string::npos) buffer.resize(end);
    result.lookup = RegistryLookup::kFound;
    result.text = std::move(buffer);
    return result;
}

}  // namespace kel
