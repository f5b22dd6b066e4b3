// Win32 adapter of the system facts. Administrator: CheckTokenMembership with the Administrators
// group, which is false for a token that holds the group only for denying (a user whose rights
// user account control has filtered); from Windows Vista on the token must also report elevation.
#include "engine/platform/win32_system_facts.h"

#include <windows.h>

#include "winsupport/unique_handle.h"

namespace kel {

// Asked once: the answer cannot change while the process runs, and the cache refresh before
// every statement asks for the system family.
OSVERSIONINFOA SystemVersion() {
    static const OSVERSIONINFOA version = [] {
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        GetVersionExA(&info);
#pragma GCC diagnostic pop
        return info;
    }();
    return version;
}

namespace {

struct SidTraits {
    using Handle = PSID;
    static Handle Empty() { return nullptr; }
    static void Close(Handle sid) { FreeSid(sid); }
};

bool MemberOfAdministrators() {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID raw = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &raw)) {
        return false;
    }
    UniqueHandle<SidTraits> administrators(raw);
    BOOL member = FALSE;
    return CheckTokenMembership(nullptr, administrators.Get(), &member) && member;
}

bool TokenElevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    UniqueKernelHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

}  // namespace

bool Win32SystemFacts::IsNtFamily() {
    return SystemVersion().dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool Win32SystemFacts::IsAdministrator() {
    const OSVERSIONINFOA version = SystemVersion();
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
    if (!MemberOfAdministrators()) return false;
    return version.dwMajorVersion < 6 || TokenElevated();
}

}  // namespace kel
