// Win32 adapter of the Windows Installer port (see win32_windows_installer.h).
#include "engine/platform/win32_windows_installer.h"

#include <windows.h>
// The installer headers need the Windows types first.
#include <msi.h>
#include <sddl.h>

#include <mutex>
#include <stdexcept>

#include "winsupport/unique_handle.h"

namespace kel {
namespace {

// Appended to the system folder, so the library is loaded by full path rather than through the
// search order.
constexpr const char* kInstallerLibrary = "\\msi.dll";
constexpr const char* kLibraryNotFound = "Library not found: msi.dll";
constexpr const char* kFunctionNotFound = "Function not found: ";
constexpr const char* kTempPackagesKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\TempPackages";
// Every log mode but the extra debugging output; appended, flushed after each line.
constexpr DWORD kLogModes = 0x3FDF;
constexpr DWORD kLogAppendAndFlush = 3;
// The message filter MsiSetExternalUIA applies to what ForwardMessage receives.
constexpr DWORD kMessageFilter = 0x7FDF;
// No user interface, source resolution only.
constexpr int kInternalUiLevel = 258;

using UiHandler = int(WINAPI*)(LPVOID, UINT, LPCSTR);

// Filled from msi.dll by export name. A missing export leaves its member null and sets the
// binding's error, so Msi never hands out an incomplete table.
struct MsiFunctions {
    INSTALLSTATE(WINAPI* queryProductState)(LPCSTR);
    UINT(WINAPI* enableLog)(DWORD, LPCSTR, DWORD);
    int(WINAPI* setInternalUi)(int, HWND*);
    UiHandler(WINAPI* setExternalUi)(UiHandler, DWORD, LPVOID);
    UINT(WINAPI* installProduct)(LPCSTR, LPCSTR);
};

struct MsiBinding {
    MsiFunctions functions{};
    std::string error;
};

template <typename Function>
void Bind(HMODULE library, const char* name, Function& target, std::string& error) {
    // Only the first missing export is recorded; binding still continues for the rest.
    target = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    if (target == nullptr && error.empty()) error = std::string(kFunctionNotFound) + name;
}

// Resolved once per process through call_once, which makes it thread-safe. A failure is cached
// too, so every later Msi call throws the same message without retrying.
const MsiBinding& Binding() {
    static MsiBinding binding;
    static std::once_flag once;
    std::call_once(once, [] {
        char folder[MAX_PATH + 1] = {};
        const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        const std::string path =
            std::string(folder, length <= MAX_PATH ? length : 0) + kInstallerLibrary;
        // Kept loaded for the rest of the process.
        HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!library) {
            binding.error = kLibraryNotFound;
            return;
        }
        MsiFunctions& f = binding.functions;
        std::string& e = binding.error;
        Bind(library, "MsiQueryProductStateA", f.queryProductState, e);
        Bind(library, "MsiEnableLogA", f.enableLog, e);
        Bind(library, "MsiSetInternalUI", f.setInternalUi, e);
        Bind(library, "MsiSetExternalUIA", f.setExternalUi, e);
        Bind(library, "MsiInstallProductA", f.installProduct, e);
    });
    return binding;
}

// Throws std::runtime_error with the cached message, so every public method that calls it can
// throw.
const MsiFunctions& Msi() {
    const MsiBinding& binding = Binding();
    if (!binding.error.empty()) throw std::runtime_error(binding.error);
    return binding.functions;
}

// The installer passes the sink as context. A null message reaches the sink as empty text, and the
// sink's return value goes back as the handler's answer.
int WINAPI ForwardMessage(LPVOID context, UINT type, LPCSTR message) {
    auto* sink = static_cast<InstallerMessageSink*>(context);
    return sink->OnInstallerMessage(type, message ? std::string(message) : std::string());
}

// The external handler for the duration of one installer call; the earlier one comes back after.
class ExternalUi {
  public:
    // previous_ is the handler MsiSetExternalUIA reports as set before; the destructor puts it
    // back even if the install call throws.
    ExternalUi(const MsiFunctions& msi, InstallerMessageSink& sink)
        : msi_(msi), previous_(msi.setExternalUi(ForwardMessage, kMessageFilter, &sink)) {}
    ~ExternalUi() { msi_.setExternalUi(previous_, 0, nullptr); }
    ExternalUi(const ExternalUi&) = delete;
    ExternalUi& operator=(const ExternalUi&) = delete;

  private:
    const MsiFunctions& msi_;
    UiHandler previous_;
};

// Empty on any failure. The returned std::string is built from text before owned goes out of scope
// and frees the SID string.
std::string CurrentUserSid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    const UniqueKernelHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::string buffer(size, '\0');
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(user->User.Sid, &text)) return {};
    const UniqueLocalMemory owned(text);
    return text;
}

}  // namespace

// Empty when the user SID cannot be read, which makes WritePrivateFile refuse to write.
std::string PrivateFileSecurity() {
    const std::string user = CurrentUserSid();
    if (user.empty()) return {};
    // Protected (no inherited entries): full access for SYSTEM and the user, nobody else.
    return "D:P(A;;FA;;;SY)(A;;FA;;;" + user + ")";
}

// The INSTALLSTATE value returned as an int; negative values are the installer's unknown or
// invalid states.
int Win32WindowsInstaller::ProductState(const std::string& productCode) {
    return Msi().queryProductState(productCode.c_str());
}

// Deletes every value whose name contains the product code anywhere. Does nothing when the key
// cannot be opened with write access to the machine hive.
void Win32WindowsInstaller::ClearTemporaryPackages(const std::string& productCode) {
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTempPackagesKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      &raw) != ERROR_SUCCESS) {
        return;
    }
    const UniqueRegistryKey key(raw);
    DWORD count = 0;
    if (RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return;
    }
    // From last to first, so that a deletion does not move the names still to be read.
    for (DWORD index = count; index-- > 0;) {
        // Sized for the registry's value-name limit. length is in/out and is reset on every pass
        // because RegEnumValueA overwrites it.
        char name[16384] = {};
        DWORD length = sizeof name;
        if (RegEnumValueA(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            continue;
        }
        if (std::string(name, length).find(productCode) != std::string::npos) {
            RegDeleteValueA(key.Get(), name);
        }
    }
}

// The first call gives the size including the null, the second the length without it. length >=
// needed means the result grew in between. The path must exist, since short names are looked up on
// disk.
std::optional<std::string> Win32WindowsInstaller::ShortPath(const std::string& path) {
    const DWORD needed = GetShortPathNameA(path.c_str(), nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::string shortPath(needed, '\0');
    const DWORD length = GetShortPathNameA(path.c_str(), shortPath.data(), needed);
    if (length == 0 || length >= needed) return std::nullopt;
    shortPath.resize(length);
    return shortPath;
}

// Logging applies to later installer calls in this process.
void Win32WindowsInstaller::EnableLog(const std::string& path) {
    Msi().enableLog(kLogModes, path.c_str(), kLogAppendAndFlush);
}

// Internal UI is set first, then the external handler, which ui restores once the install returns.
// The result is the installer's error code, 0 on success; ErrorText gives its text.
unsigned Win32WindowsInstaller::InstallProduct(const std::string& packagePath,
                                               const std::string& commandLine,
                                               InstallerMessageSink& sink) {
    const MsiFunctions& msi = Msi();
    msi.setInternalUi(kInternalUiLevel, nullptr);
    const ExternalUi ui(msi, sink);
    return msi.installProduct(packagePath.c_str(), commandLine.c_str());
}

// Text from the system message table; empty when the code has none. The trailing line break is
// kept.
std::string Win32WindowsInstaller::ErrorText(unsigned code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return {};
    const UniqueLocalMemory owned(text);
    return std::string(text, length);
}

// CREATE_NEW fails when the file exists, so nothing is replaced, and share mode 0 keeps others out
// while writing. Writes go in chunks of at most 1 MiB, so 2.5 MiB takes three writes. A failed or
// zero-byte write removes the partial file.
bool Win32WindowsInstaller::WritePrivateFile(const std::string& path, std::string_view data) {
    const std::string security = PrivateFileSecurity();
    if (security.empty()) return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(security.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return false;
    }
    const UniqueLocalMemory ownedDescriptor(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::size_t written = 0;
    while (written < data.size()) {
        DWORD chunk = 0;
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(data.size() - written, 1u << 20));
        if (!WriteFile(file.Get(), data.data() + written, wanted, &chunk, nullptr) || chunk == 0) {
            // Closed first, because a file still open without delete sharing cannot be deleted.
            file.Reset();
            DeleteFileA(path.c_str());
            return false;
        }
        written += chunk;
    }
    return true;
}

bool Win32WindowsInstaller::RemovePrivateFile(const std::string& path) {
    return DeleteFileA(path.c_str()) != FALSE;
}

// Qualified with :: so it calls the system function, not this member.
void Win32WindowsInstaller::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

}  // namespace kel
