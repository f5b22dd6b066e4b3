// Win32 adapter of the machine information. The two virtual-machine probes run one instruction
// that faults on a physical machine; a vectored exception handler, armed only on the probing
// thread for the length of the probe, steps over it the way the probe expects.
#include "engine/platform/win32_machine_info.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cstring>

#include "engine/base/path_text.h"
#include "winsupport/unique_handle.h"

namespace kel {
namespace {

// Answers questions about the running system, its user and its files through direct Win32 calls.
// Each method queries on its own, except that the version structure is read once per process and
// cached by VersionEx. The token helpers share a query-size-then-fill pattern and return empty
// results on failure. The traits types let UniqueHandle release service handles, SIDs and the
// screen DC. Failures come back as empty strings, nullopt or false.
struct ServiceHandleTraits {
    using Handle = SC_HANDLE;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { CloseServiceHandle(h); }
};
using UniqueServiceHandle = UniqueHandle<ServiceHandleTraits>;

// Frees the SIDs made by AllocateAndInitializeSid in TokenGroups.
struct SidTraits {
    using Handle = PSID;
    static Handle Empty() { return nullptr; }
    static void Close(Handle sid) { FreeSid(sid); }
};
using UniqueSid = UniqueHandle<SidTraits>;

// Releases the whole-screen DC obtained with GetDC(nullptr).
struct ScreenDcTraits {
    using Handle = HDC;
    static Handle Empty() { return nullptr; }
    static void Close(Handle dc) { ReleaseDC(nullptr, dc); }
};

// Fills the version structure on the first call only. When the extended size is refused, a second
// call uses the basic size, and dwOSVersionInfoSize then records which form was filled; Version
// checks it before trusting wProductType.
const OSVERSIONINFOEXA& VersionEx() {
    static const OSVERSIONINFOEXA version = [] {
        OSVERSIONINFOEXA info{};
        info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
            info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
            GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
        }
#pragma GCC diagnostic pop
        return info;
    }();
    return version;
}

// The thread's token, or the process token when the thread has none.
UniqueKernelHandle QueryToken() {
    HANDLE raw = nullptr;
    // TRUE opens the thread token under the process's own security context; a thread that is not
    // impersonating has no token, so the process token is used.
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &raw))
        return UniqueKernelHandle(raw);
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return UniqueKernelHandle(raw);
    return UniqueKernelHandle();
}

// Returns the token information as raw bytes in a string, sized by a first call that only reports
// the length; callers reinterpret data() as the matching structure. An empty result means failure.
std::string TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0) return "";
    std::string buffer(size, '\0');
    if (!GetTokenInformation(token, kind, buffer.data(), size, &size)) return "";
    return buffer;
}

// The account of the process token: name and domain.
bool TokenAccount(std::string& name, std::string& domain) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    UniqueKernelHandle token(raw);
    const std::string user = TokenInformation(token.Get(), TokenUser);
    if (user.empty()) return false;
    PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    DWORD nameSize = 0, domainSize = 0;
    SID_NAME_USE use;
    // With null buffers the call fails but reports both required sizes, terminator included.
    LookupAccountSidA(nullptr, sid, nullptr, &nameSize, nullptr, &domainSize, &use);
    if (nameSize == 0) return false;
    name.assign(nameSize, '\0');
    // domain gets one spare character beyond the reported size.
    domain.assign(domainSize + 1, '\0');
    if (!LookupAccountSidA(nullptr, sid, name.data(), &nameSize, domain.data(), &domainSize,
                           &use)) {
        return false;
    }
    // After success the sizes exclude the terminator: a 5-character name is sized 6 first, then
    // trimmed to 5.
    name.resize(nameSize);
    domain.resize(domainSize);
    return true;
}

// get is any function with GetSystemDirectoryA's signature; the text is empty when it fails or
// reports a length above MAX_PATH, as it does when the buffer is too small.
std::string SystemText(UINT(WINAPI* get)(LPSTR, UINT)) {
    char buffer[MAX_PATH + 1] = {};
    const UINT length = get(buffer, MAX_PATH);
    return length > 0 && length <= MAX_PATH ? std::string(buffer, length) : std::string();
}

// --- the virtual-machine probes
thread_local int tProbeSkip = 0;  // bytes to step over on a fault; 0: not probing
// When set, the handler also sets EBX to all ones, so the VirtualPC probe's EBX test fails after a
// fault.
thread_local bool tProbeMarkEbx = false;

// Acts only while the faulting thread is probing, so any other exception passes on to later
// handlers. On 32-bit x86 it moves EIP past the faulting instruction by tProbeSkip bytes,
// optionally marks EBX, and disarms itself so a second fault passes on. Other targets never handle
// anything.
LONG CALLBACK ProbeFault(EXCEPTION_POINTERS* pointers) {
    if (tProbeSkip == 0) return EXCEPTION_CONTINUE_SEARCH;
#if defined(__i386__)
    CONTEXT* context = pointers->ContextRecord;
    context->Eip += tProbeSkip;
    if (tProbeMarkEbx) context->Ebx = 0xFFFFFFFF;
    tProbeSkip = 0;
    return EXCEPTION_CONTINUE_EXECUTION;
#else
    (void)pointers;
    return EXCEPTION_CONTINUE_SEARCH;
#endif
}

class ProbeHandler {
  public:
    // Registers ProbeFault first in the handler chain, then arms this thread; the destructor
    // disarms before removing the handler, so no later fault is stepped over.
    ProbeHandler(int skip, bool markEbx) : handler_(AddVectoredExceptionHandler(1, ProbeFault)) {
        tProbeSkip = skip;
        tProbeMarkEbx = markEbx;
    }
    ~ProbeHandler() {
        tProbeSkip = 0;
        if (handler_) RemoveVectoredExceptionHandler(handler_);
    }
    // False when registration failed; the probes then return false without running their
    // instruction.
    bool Armed() const { return handler_ != nullptr; }

  private:
    void* handler_;
};

}  // namespace

SystemVersionFacts Win32MachineInfo::Version() {
    const OSVERSIONINFOEXA& info = VersionEx();
    SystemVersionFacts facts;
    facts.major = info.dwMajorVersion;
    facts.minor = info.dwMinorVersion;
    facts.build = info.dwBuildNumber;
    facts.ntFamily = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    facts.servicePackText = info.szCSDVersion;
    // Only the extended structure carries wProductType; anything but a workstation counts as a
    // server product.
    facts.serverProduct = info.dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA) &&
                          info.wProductType != VER_NT_WORKSTATION;
    return facts;
}

std::uint32_t Win32MachineInfo::TotalPhysicalMemory() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    // dwTotalPhys is cast to 32 bits.
    return static_cast<std::uint32_t>(status.dwTotalPhys);
}

ScreenFacts Win32MachineInfo::Screen() {
    ScreenFacts screen;
    screen.width = GetSystemMetrics(SM_CXSCREEN);
    screen.height = GetSystemMetrics(SM_CYSCREEN);
    UniqueHandle<ScreenDcTraits> dc(GetDC(nullptr));
    if (dc) {
        // Colour depth is bits per plane times planes, for example 32 × 1 = 32; if GetDC fails
        // only width and height are filled.
        screen.bitsPerPixel = GetDeviceCaps(dc.Get(), BITSPIXEL) * GetDeviceCaps(dc.Get(), PLANES);
        screen.dotsPerInch = GetDeviceCaps(dc.Get(), LOGPIXELSX);
    }
    return screen;
}

int Win32MachineInfo::SystemMetric(int index) { return GetSystemMetrics(index); }

// Builds each builtin alias SID (NT authority, builtin domain, the group's RID) and looks for it
// among the token's groups. The result follows kGroups' order with each group at most once. A
// missing token or group list gives nullopt, and a failed SID allocation just skips that group.
std::optional<std::vector<BuiltinGroup>> Win32MachineInfo::TokenGroups() {
    UniqueKernelHandle token = QueryToken();
    if (!token) return std::nullopt;
    const std::string buffer = TokenInformation(token.Get(), ::TokenGroups);
    if (buffer.empty()) return std::nullopt;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    static constexpr std::pair<BuiltinGroup, DWORD> kGroups[] = {
        {BuiltinGroup::kAdministrators, DOMAIN_ALIAS_RID_ADMINS},
        {BuiltinGroup::kPowerUsers, DOMAIN_ALIAS_RID_POWER_USERS},
        {BuiltinGroup::kUsers, DOMAIN_ALIAS_RID_USERS},
        {BuiltinGroup::kGuests, DOMAIN_ALIAS_RID_GUESTS},
    };
    std::vector<BuiltinGroup> held;
    for (const auto& [group, rid] : kGroups) {
        SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
        PSID raw = nullptr;
        if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, rid, 0, 0, 0, 0,
                                      0, 0, &raw)) {
            continue;
        }
        UniqueSid sid(raw);
        for (DWORD i = 0; i < groups->GroupCount; ++i) {
            if (EqualSid(groups->Groups[i].Sid, sid.Get())) {
                held.push_back(group);
                break;
            }
        }
    }
    return held;
}

bool Win32MachineInfo::TokenElevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    UniqueKernelHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // Also false where the token has no elevation information and GetTokenInformation fails.
    return GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

// Reads the language of winver.exe in the system folder from its version resource's first
// translation entry, whose low word is the language ID: a DWORD of 0x04B00409 yields 0x0409. No
// resource, or a short entry, gives nullopt.
std::optional<unsigned> Win32MachineInfo::SystemLanguage() {
    const std::string winver = WithTrailingBackslash(Folders().system) + "winver.exe";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(winver.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::string data(size, '\0');
    if (!GetFileVersionInfoA(winver.c_str(), 0, size, data.data())) return std::nullopt;
    void* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &translation, &length) ||
        length < sizeof(DWORD)) {
        return std::nullopt;
    }
    return *static_cast<const DWORD*>(translation) & 0xFFFF;
}

std::string Win32MachineInfo::LanguageName(unsigned language) {
    char name[256] = {};
    // Wine counts the terminating zero in the length it returns, Windows does not.
    if (VerLanguageNameA(language, name, sizeof name) == 0) return "";
    // Guarantees termination even if the name filled the whole buffer.
    name[sizeof name - 1] = '\0';
    return name;
}

std::string Win32MachineInfo::UserName() {
    std::string name, domain;
    // On the NT family the process token's account name wins; elsewhere, or if that lookup fails,
    // GetUserNameA names the user.
    if (Version().ntFamily && TokenAccount(name, domain)) return name;
    char buffer[257] = {};
    DWORD size = sizeof buffer;
    return GetUserNameA(buffer, &size) ? std::string(buffer) : std::string();
}

std::string Win32MachineInfo::UserDomain() {
    std::string name, domain;
    // No fallback: empty when the token account cannot be looked up.
    return TokenAccount(name, domain) ? domain : std::string();
}

std::string Win32MachineInfo::ComputerName() {
    char buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof buffer;
    // On success size holds the length without the terminator.
    return GetComputerNameA(buffer, &size) ? std::string(buffer, size) : std::string();
}

std::optional<unsigned> Win32MachineInfo::NativeArchitecture() {
    using GetNative = void(WINAPI*)(LPSYSTEM_INFO);
    // Looked up at run time, so a kernel32 without GetNativeSystemInfo gives nullopt; the result
    // is the PROCESSOR_ARCHITECTURE value.
    const auto get = reinterpret_cast<GetNative>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetNativeSystemInfo")));
    if (!get) return std::nullopt;
    SYSTEM_INFO info{};
    get(&info);
    return info.wProcessorArchitecture;
}

// 32-bit x86 only. If the IN instruction faults, the handler steps one byte past it, EBX stays 0
// and the result is false; it is true only when EBX comes back equal to the value loaded into EAX.
bool Win32MachineInfo::VmwareBackdoor() {
#if defined(__i386__)
    ProbeHandler handler(1, false);  // IN EAX, DX is one byte
    if (!handler.Armed()) return false;
    unsigned eax = 0x564D5868, ebx = 0, ecx = 10, edx = 0x5658;
    asm volatile("inl %%dx, %%eax" : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx) : : "memory");
    return ebx == 0x564D5868;
#else
    return false;
#endif
}

// 32-bit x86 only. The four bytes form one instruction; if it faults, the handler skips all four
// and sets EBX to all ones, so the result is true only when the instruction runs and leaves EBX at
// 0.
bool Win32MachineInfo::VirtualPcBackdoor() {
#if defined(__i386__)
    ProbeHandler handler(4, true);
    if (!handler.Armed()) return false;
    unsigned eax = 1, ebx = 0;
    asm volatile(".byte 0x0F, 0x3F, 0x07, 0x0B" : "+a"(eax), "+b"(ebx) : : "ecx", "edx", "memory");
    return ebx == 0;
#else
    return false;
#endif
}

SystemFolders Win32MachineInfo::Folders() {
    SystemFolders folders;
    folders.windows = SystemText(GetWindowsDirectoryA);
    folders.system = SystemText(GetSystemDirectoryA);
    using GetWow64 = UINT(WINAPI*)(LPSTR, UINT);
    const auto wow64 = reinterpret_cast<GetWow64>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemWow64DirectoryA")));
    // systemWow64 is filled only where kernel32 exports GetSystemWow64DirectoryA.
    if (wow64) folders.systemWow64 = SystemText(wow64);
    return folders;
}

// Scans the drive bitmask from A to Z, bit 0 being A: with mask 0x14 only C: and E: are tested,
// and the first reported as DRIVE_CDROM is returned, for example "E:\". None found gives an empty
// string.
std::string Win32MachineInfo::FirstCdRomRoot() {
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i))) continue;
        const std::string root = std::string(1, static_cast<char>('A' + i)) + ":\\";
        if (GetDriveTypeA(root.c_str()) == DRIVE_CDROM) return root;
    }
    return "";
}

std::optional<FileVersionFields> Win32MachineInfo::FileVersion(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::string data(size, '\0');
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return std::nullopt;
    void* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
        return std::nullopt;
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    // Each 32-bit half splits into two 16-bit parts: MS 0x00050001 and LS 0x0A280000 give
    // 5.1.2600.0.
    return FileVersionFields{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                             HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
}

std::optional<DiskSpaceFacts> Win32MachineInfo::DiskSpace(const std::string& path) {
    ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
    if (!GetDiskFreeSpaceExA(path.c_str(), &freeToCaller, &total, &totalFree)) return std::nullopt;
    // freeToCaller is the space available to this caller, which quotas can make smaller than the
    // volume's free space.
    return DiskSpaceFacts{freeToCaller.QuadPart, total.QuadPart};
}

std::vector<std::string> Win32MachineInfo::EnvironmentEntries() {
    std::vector<std::string> entries;
    char* block = GetEnvironmentStringsA();
    if (!block) return entries;
    // The block is consecutive zero-terminated strings ended by an empty one; the loop stops
    // there.
    for (const char* entry = block; *entry; entry += std::strlen(entry) + 1)
        entries.emplace_back(entry);
    FreeEnvironmentStringsA(block);
    return entries;
}

// Starts with room for the text plus 256. The API returns the size needed including the
// terminator: a 20-character expansion returns 21, which fits and is trimmed to 20, while a larger
// need regrows the buffer to exactly that size and retries. A return of 0 is failure, and the text
// comes back unexpanded.
std::string Win32MachineInfo::ExpandEnvironment(const std::string& text) {
    std::string buffer(text.size() + 256, '\0');
    for (;;) {
        const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), buffer.data(),
                                                       static_cast<DWORD>(buffer.size()));
        if (needed == 0) return text;
        if (needed <= buffer.size()) {
            buffer.resize(needed - 1);
            return buffer;
        }
        buffer.assign(needed, '\0');
    }
}

std::string Win32MachineInfo::IniValue(const std::string& file, const std::string& section,
                                       const std::string& key) {
    std::string buffer(26000, '\0');
    // A missing section or key yields the empty default; the returned length excludes the
    // terminator, and a longer value is cut to the buffer.
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), file.c_str());
    buffer.resize(length);
    return buffer;
}

std::vector<std::string> Win32MachineInfo::ProcessNames() {
    std::vector<std::string> names;
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return names;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.Get(), &entry); more;
         more = Process32Next(snapshot.Get(), &entry)) {
        // Each process's executable text is reduced with FileNameOf.
        names.push_back(FileNameOf(entry.szExeFile));
    }
    return names;
}

// An empty computer name addresses the local service manager. Failure to connect, open or query
// gives nullopt; otherwise the result is the SERVICE_* current-state code.
std::optional<unsigned> Win32MachineInfo::ServiceState(const std::string& computer,
                                                       const std::string& service) {
    UniqueServiceHandle manager(
        OpenSCManagerA(computer.empty() ? nullptr : computer.c_str(), nullptr, SC_MANAGER_CONNECT));
    if (!manager) return std::nullopt;
    UniqueServiceHandle handle(OpenServiceA(manager.Get(), service.c_str(), SERVICE_QUERY_STATUS));
    if (!handle) return std::nullopt;
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(handle.Get(), &status)) return std::nullopt;
    return status.dwCurrentState;
}

}  // namespace kel
