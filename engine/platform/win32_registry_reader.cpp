// Win32 adapter of the registry reader: the key is opened with query access plus the view flag;
// the value is read with a buffer that grows until it fits, since another process may lengthen
// the value between the size query and the read.
#include "engine/platform/win32_registry_reader.h"

#include <windows.h>

#include "engine/platform/win32_registry_root.h"
#include "winsupport/unique_handle.h"

namespace kel {

RegistryText Win32RegistryReader::ReadText(RegistryRoot root, const std::string& key,
                                           const std::string& valueName, unsigned viewFlag) {
    RegistryText result;
    HKEY raw = nullptr;
    if (RegOpenKeyExA(Win32RootKey(root), key.c_str(), 0, KEY_QUERY_VALUE | viewFlag, &raw) !=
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

namespace kel {

RegistryValue Win32RegistryReader::ReadValue(RegistryRoot root, const std::string& key,
                                             const std::string& valueName, unsigned viewFlag) {
    RegistryValue result;
    HKEY raw = nullptr;
    if (RegOpenKeyExA(Win32RootKey(root), key.c_str(), 0, KEY_QUERY_VALUE | viewFlag, &raw) !=
        ERROR_SUCCESS) {
        return result;
    }
    UniqueRegistryKey opened(raw);
    const char* name = valueName.empty() ? nullptr : valueName.c_str();
    DWORD size = 0;
    DWORD type = 0;
    LONG status = RegQueryValueExA(opened.Get(), name, nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
        result.lookup = RegistryLookup::kNoValue;
        return result;
    }
    result.lookup = RegistryLookup::kReadError;
    if (status != ERROR_SUCCESS) return result;
    // The value may grow between the size query and the read: read until it fits.
    for (;;) {
        result.data.assign(size, '\0');
        DWORD got = size;
        status = RegQueryValueExA(opened.Get(), name, nullptr, &type,
                                  reinterpret_cast<BYTE*>(result.data.data()), &got);
        if (status == ERROR_MORE_DATA) {
            size = got > size ? got : size * 2 + 64;
            continue;
        }
        if (status != ERROR_SUCCESS) {
            result.data.clear();
            return result;
        }
        result.data.resize(got);
        break;
    }
    result.lookup = RegistryLookup::kFound;
    result.type = type;
    return result;
}

}  // namespace kel
