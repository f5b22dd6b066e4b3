// Win32 adapter of the installer-patching port (see win32_installer_patching.h).
#include "engine/platform/win32_installer_patching.h"

#include <vector>

namespace kel {
namespace {

// Applies installer patches and registers source locations through three msi.dll exports bound
// once per object in Load, and reports the current account and system error text. Every public
// installer call runs Load first; a missing library or export leaves its pointer null, and the
// call returns kInstallerUnavailable instead of an MSI result. MsiSetInternalUI is optional:
// without it, patches still apply at the current UI level.
constexpr INT kInstallTypeDefault = 0;
constexpr INT kUiLevelNone = 2;
constexpr INT kUiLevelNoChange = 0;

template <typename Function>
Function Bind(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

void Win32InstallerPatching::Load() {
    std::call_once(loaded_, [this] {
        char folder[MAX_PATH + 1] = {};
        const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        // A failed or too-long system folder lookup leaves the library unloaded and all three
        // pointers null; call_once still counts as done, so it is not retried.
        if (length == 0 || length > MAX_PATH) return;
        const std::string path = std::string(folder, length) + "\\msi.dll";
        library_.Reset(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        if (!library_) return;
        addSource_ = Bind<AddSourceFunction>(library_.Get(), "MsiSourceListAddSourceA");
        applyPatch_ = Bind<ApplyPatchFunction>(library_.Get(), "MsiApplyPatchA");
        setInternalUi_ = Bind<SetInternalUiFunction>(library_.Get(), "MsiSetInternalUI");
    });
}

unsigned Win32InstallerPatching::AddSource(const std::string& productCode,
                                           const std::string& userName, const std::string& source) {
    Load();
    if (!addSource_) return kInstallerUnavailable;
    // An empty userName is passed as null; the result is the raw MSI status code.
    return addSource_(productCode.c_str(), userName.empty() ? nullptr : userName.c_str(), 0,
                      source.c_str());
}

unsigned Win32InstallerPatching::ApplyPatch(const std::string& patchPath,
                                            const std::string& commandLine) {
    Load();
    if (!applyPatch_) return kInstallerUnavailable;
    // No window of the installer's own; the level before is put back afterwards.
    INT previous = kUiLevelNoChange;
    // MsiSetInternalUI returns the previous level, which is restored after the patch whatever its
    // result.
    if (setInternalUi_) previous = setInternalUi_(kUiLevelNone, nullptr);
    const UINT result =
        applyPatch_(patchPath.c_str(), nullptr, kInstallTypeDefault, commandLine.c_str());
    if (setInternalUi_) setInternalUi_(previous, nullptr);
    return result;
}

// Looks up the process token's user SID and returns it as domain\name; any failure gives an empty
// string, including names or domains too long for the 256-byte buffers.
std::string Win32InstallerPatching::CurrentUserName() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    const UniqueKernelHandle token(raw);
    DWORD size = 0;
    // The first call only reports the buffer size.
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    char name[256] = {};
    char domain[256] = {};
    DWORD nameSize = sizeof name;
    DWORD domainSize = sizeof domain;
    SID_NAME_USE use;
    if (!LookupAccountSidA(nullptr, user->User.Sid, name, &nameSize, domain, &domainSize, &use)) {
        return {};
    }
    return std::string(domain) + "\\" + name;
}

// Returns the system message for code as returned, including any trailing line break; an unknown
// code gives an empty string. The API-allocated buffer is freed by owner.
std::string Win32InstallerPatching::ResultText(unsigned code) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    const UniqueLocalMemory owner(buffer);
    return length && buffer ? std::string(buffer, length) : std::string();
}

}  // namespace kel
