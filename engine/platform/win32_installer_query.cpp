// Win32 adapter of the installer query (see win32_installer_query.h).
#include "engine/platform/win32_installer_query.h"

#include <string>

namespace kel {
namespace {

constexpr const char* kInstallerLibrary = "\\msi.dll";
constexpr const char* kPackageCodeProperty = "PackageCode";

std::string SystemFolder() {
    char buffer[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
    // Empty when the call fails or the folder would not fit MAX_PATH; LoadLibraryOnce then loads
    // nothing.
    return length > 0 && length <= MAX_PATH ? std::string(buffer, length) : std::string();
}

template <typename Function>
Function Bind(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

// msi.dll is loaded at the first query, not when the engine's ports are made at start-up.
void Win32InstallerQuery::Load() {
    std::call_once(loaded_, [this] { LoadLibraryOnce(); });
}

void Win32InstallerQuery::LoadLibraryOnce() {
    const std::string folder = SystemFolder();
    if (folder.empty()) return;
    const std::string path = folder + kInstallerLibrary;
    // The altered search path makes msi.dll's own imports resolve from the system folder too.
    library_.Reset(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!library_) return;
    queryState_ = Bind<QueryProductState>(library_.Get(), "MsiQueryProductStateA");
    productInfo_ = Bind<GetProductInfo>(library_.Get(), "MsiGetProductInfoA");
}

bool Win32InstallerQuery::Available() {
    Load();
    // True only when both exports bound; ProductState and PackageCode each check just their own
    // pointer.
    return queryState_ != nullptr && productInfo_ != nullptr;
}

std::optional<int> Win32InstallerQuery::ProductState(const std::string& productCode) {
    Load();
    if (queryState_ == nullptr) return std::nullopt;
    // The raw installer state value is returned unchanged.
    return queryState_(productCode.c_str());
}

std::optional<std::string> Win32InstallerQuery::PackageCode(const std::string& productCode) {
    Load();
    if (productInfo_ == nullptr) return std::nullopt;
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        const UINT status =
            productInfo_(productCode.c_str(), kPackageCodeProperty, buffer.data(), &size);
        // size excludes the terminator: a value reported as 38 characters makes a 39-character
        // buffer for the retry.
        if (status == ERROR_MORE_DATA) {
            buffer.assign(static_cast<std::size_t>(size) + 1, '\0');
            continue;
        }
        // Any other status, such as an unknown product, yields nullopt.
        if (status != ERROR_SUCCESS) return std::nullopt;
        buffer.resize(size);
        return buffer;
    }
}

}  // namespace kel
