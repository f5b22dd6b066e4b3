// The Win32 key handle of each registry root of the registry ports.
#pragma once

#include <windows.h>

#include "engine/platform/registry_reader.h"

namespace kel {

inline HKEY Win32RootKey(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::kLocalMachine:
            return HKEY_LOCAL_MACHINE;
        case RegistryRoot::kCurrentUser:
            return HKEY_CURRENT_USER;
        case RegistryRoot::kClassesRoot:
            return HKEY_CLASSES_ROOT;
        case RegistryRoot::kUsers:
            return HKEY_USERS;
        case RegistryRoot::kCurrentConfig:
            return HKEY_CURRENT_CONFIG;
    }
    return HKEY_LOCAL_MACHINE;
}

}  // namespace kel
