// The Win32 binding of the archive wrappers (see win32_archive_binding.h).
#include "engine/media/win32_archive_binding.h"

#include <windows.h>

namespace kel {
namespace {

// The buffer holds 128 chars. A successful call counts the terminating null, hence n - 1; a result
// of 0 means failure and yields an empty text.
std::string FormatWith(int(WINAPI* format)(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int),
                       DWORD flags, const SYSTEMTIME& time) {
    char text[128];
    const int n = format(LOCALE_USER_DEFAULT, flags, &time, nullptr, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n - 1)) : std::string();
}

}  // namespace

std::string Win32FileTimeText(std::uint64_t fileTimeUtc) {
    FILETIME utc;
    // The 64-bit tick count is split into FILETIME's low and high 32-bit halves.
    utc.dwLowDateTime = static_cast<DWORD>(fileTimeUtc);
    utc.dwHighDateTime = static_cast<DWORD>(fileTimeUtc >> 32);
    SYSTEMTIME universal;
    SYSTEMTIME local;
    // A null time zone converts with the system's current time zone; if either conversion fails,
    // the result is an empty text.
    if (!FileTimeToSystemTime(&utc, &universal) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
        return std::string();
    }
    // The short date and the time are joined by one space, both formatted for the user's default
    // locale.
    return FormatWith(GetDateFormatA, DATE_SHORTDATE, local) + " " +
           FormatWith(GetTimeFormatA, 0, local);
}

namespace {

// Each override forwards its arguments to the archive library's exported function of the same
// purpose. OpenList passes nullptr for the three parameters the port does not expose.
class Win32ArchiveLibrary final : public ArchivePorts {
  public:
    KelListHandle OpenList(const char* archivePath, int32_t listOptions,
                           KelPasswordCallback passwordCallback, const char* password,
                           const KelArchiveEntry** entries, uint32_t* count) const override {
        return ::OpenListArchive(archivePath, listOptions, passwordCallback, nullptr, nullptr,
                                 nullptr, password, entries, count);
    }
    void CloseList(KelListHandle handle) const override { ::CloseListArchive(handle); }
    int32_t Extract(const char* archivePath, int32_t pathOptions, const char* outputFolder,
                    const KelTargetFiles* targets, int32_t mode, const char* password,
                    KelPasswordCallback passwordCallback, KelProgressCallback progressCallback,
                    KelFileDoneCallback fileDoneCallback,
                    KelReplaceCallback replaceCallback) const override {
        return ::ExtractArchive(archivePath, pathOptions, outputFolder, targets, mode, password,
                                passwordCallback, progressCallback, fileDoneCallback,
                                replaceCallback);
    }
    int32_t LastError() const override { return ::GetLastArchiveError(0); }
    std::string FileTimeText(std::uint64_t fileTimeUtc) const override {
        return Win32FileTimeText(fileTimeUtc);
    }
};

}  // namespace

const ArchivePorts& Win32ArchivePorts() {
    // The function-local static is built once, on the first call, and lives until the process
    // exits, so the returned reference stays valid.
    static const Win32ArchiveLibrary library;
    return library;
}

bool UnpackPayload(const std::string& archivePath, const std::string& supportDir) {
    // This overload binds UnpackPayload to the Win32 ports.
    return UnpackPayload(Win32ArchivePorts(), archivePath, supportDir);
}

}  // namespace kel
