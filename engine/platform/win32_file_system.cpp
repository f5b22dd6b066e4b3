// Win32 adapter of the file-system port: one API call per operation where possible.
#include "engine/platform/win32_file_system.h"

#include <windows.h>
#include <winioctl.h>

#include "winsupport/unique_handle.h"
#include "winsupport/text_conversion.h"

namespace kel {
namespace {

// Trailing backslashes or slashes are stripped, but never below three characters, so "C:\" keeps
// its root separator while "D:\setup\\" becomes "D:\setup".
std::string WithoutTrailingSeparator(const std::string& path) {
    std::string result = path;
    while (result.size() > 3 && (result.back() == '\\' || result.back() == '/')) result.pop_back();
    return result;
}

// WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 GiB. A call that
// reports zero bytes written counts as a failure; otherwise the loop could spin forever.
bool WriteAll(HANDLE file, std::string_view data) {
    while (!data.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
        data.remove_prefix(written);
    }
    return true;
}

}  // namespace

// The path is not stripped of a trailing separator here, and a folder never counts as a file.
bool Win32FileSystem::FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FileSystem::FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(WithoutTrailingSeparator(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FileSystem::CreateFolder(const std::string& path) {
    return ::CreateDirectoryA(WithoutTrailingSeparator(path).c_str(), nullptr) != 0;
}

// Parents are created first through recursion, and their own failures are not checked. A missing
// parent simply makes the final CreateDirectoryA fail. An empty path gives false; an existing
// folder gives true.
bool Win32FileSystem::ForceFolders(const std::string& path) {
    const std::string folder = WithoutTrailingSeparator(path);
    if (folder.empty() || FolderExists(folder)) return !folder.empty();
    const std::size_t parentEnd = folder.find_last_of("\\/");
    if (parentEnd != std::string::npos && parentEnd > 0) {
        const std::string parent = folder.substr(0, parentEnd);
        // "C:" and "\\server\share" roots are not folders to create.
        if (parent.size() > 2 && parent.substr(0, 2) != "\\\\") ForceFolders(parent);
    }
    // If the folder was created by someone else between the checks, CreateDirectoryA fails, but
    // the FolderExists check still reports success.
    return ::CreateDirectoryA(folder.c_str(), nullptr) != 0 || FolderExists(folder);
}

bool Win32FileSystem::RemoveFolder(const std::string& path) {
    return ::RemoveDirectoryA(WithoutTrailingSeparator(path).c_str()) != 0;
}

// The whole file is read into memory, and files larger than 0x7FFFFFFF bytes are refused. Other
// handles may keep writing, so a read that returns zero bytes before the known size is reached
// gives nothing rather than short data.
std::optional<std::string> Win32FileSystem::ReadFile(const std::string& path) {
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > 0x7FFFFFFF) return std::nullopt;
    std::string data(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        DWORD read = 0;
        if (!::ReadFile(file.Get(), data.data() + done, static_cast<DWORD>(data.size() - done),
                        &read, nullptr) ||
            read == 0) {
            return std::nullopt;
        }
        done += read;
    }
    return data;
}

bool Win32FileSystem::WriteFile(const std::string& path, std::string_view data) {
    // No sharing is allowed, and CREATE_ALWAYS empties an existing file or makes a new one.
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && WriteAll(file.Get(), data);
}

bool Win32FileSystem::AppendFile(const std::string& path, std::string_view data) {
    // OPEN_ALWAYS makes the file when it is missing. Readers may share it while the data is
    // appended.
    UniqueFile file(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    // The pointer is set to the end explicitly, on top of the append-only access.
    SetFilePointer(file.Get(), 0, nullptr, FILE_END);
    return WriteAll(file.Get(), data);
}

// CREATE_NEW fails when the name is taken, and both existence errors map to AlreadyExists. The
// handle closes at once, leaving an empty new file.
NewFileResult Win32FileSystem::CreateNewFile(const std::string& path) {
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return NewFileResult::Created;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
               ? NewFileResult::AlreadyExists
               : NewFileResult::Failed;
}

bool Win32FileSystem::ReplaceFileContent(const std::string& path, std::string_view data) {
    // The new content is written and flushed under a unique name in the same folder (so the final
    // move stays on one volume), then moved over the file with the move itself written through.
    const std::size_t slash = path.find_last_of("\\/");
    // The folder keeps its trailing separator; a bare name uses the current folder ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char temporary[MAX_PATH];
    // With 0 as the unique number, GetTempFileNameA creates the empty file itself, which reserves
    // the name before it is opened again below.
    if (!GetTempFileNameA(folder.c_str(), "kel", 0, temporary)) return false;
    bool written = false;
    {
        UniqueFile file(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        // The flush comes before the move, so the name never points at content that is not yet on
        // disk.
        written = file && WriteAll(file.Get(), data) && FlushFileBuffers(file.Get());
    }
    if (written &&
        MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    // DeleteFileA may overwrite the last error. Saving and restoring it lets the caller see the
    // error of the failed write or move.
    const DWORD error = GetLastError();
    DeleteFileA(temporary);
    SetLastError(error);
    return false;
}

bool Win32FileSystem::RemoveFile(const std::string& path) {
    return ::DeleteFileA(path.c_str()) != 0;
}

bool Win32FileSystem::CopyTo(const std::string& from, const std::string& to) {
    // FALSE lets the copy overwrite an existing target.
    return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

bool Win32FileSystem::MoveTo(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING, an existing target makes the move fail;
    // MOVEFILE_COPY_ALLOWED lets it cross volumes by copying and then deleting.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED) != 0;
}

bool Win32FileSystem::MoveToInCodePage(const std::string& from, const std::string& to,
                                       unsigned codePage) {
    // Both names are widened from the given code page, and a name that does not convert fails
    // before any file is touched.
    const std::optional<std::wstring> wideFrom = CodePageToWide(from, codePage);
    const std::optional<std::wstring> wideTo = CodePageToWide(to, codePage);
    if (!wideFrom || !wideTo) return false;
    // Windows refuses to replace a read-only file; Wine would not, so clear it either way.
    SetFileAttributesW(wideTo->c_str(), FILE_ATTRIBUTE_NORMAL);
    return MoveFileExW(wideFrom->c_str(), wideTo->c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

bool Win32FileSystem::CompressFolder(const std::string& path) {
    UniqueFile folder(CreateFileA(WithoutTrailingSeparator(path).c_str(),
                                  GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder) return false;
    // COMPRESSION_FORMAT_DEFAULT lets the file system choose its format.
    USHORT format = COMPRESSION_FORMAT_DEFAULT;
    DWORD returned = 0;
    return DeviceIoControl(folder.Get(), FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0,
                           &returned, nullptr) != 0;
}

bool Win32FileSystem::SetNormalAttributes(const std::string& path) {
    return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

// Entries come in the order FindNextFileA reports them, unsorted. A folder that cannot be listed
// gives an empty vector, just as an empty one does.
std::vector<DirectoryEntry> Win32FileSystem::ListFolder(const std::string& folder) {
    std::vector<DirectoryEntry> entries;
    std::string pattern = WithoutTrailingSeparator(folder) + "\\*";
    WIN32_FIND_DATAA data;
    UniqueFind find(FindFirstFileA(pattern.c_str(), &data));
    if (!find) return entries;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (FindNextFileA(find.Get(), &data));
    return entries;
}

// When the buffer is too small, the call returns the size it needs including the terminator, so
// the loop grows the buffer and asks again. A length below the buffer size is the finished name.
// Zero (failure) gives an empty string.
std::string Win32FileSystem::ShortPathName(const std::string& path) {
    // The needed size can change between the calls when the path is renamed meanwhile: ask again.
    std::string result(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetShortPathNameA(path.c_str(), result.data(), static_cast<DWORD>(result.size()));
        if (length == 0) return {};
        if (length < result.size()) {
            result.resize(length);
            return result;
        }
        result.resize(length);
    }
}

// Only the last component's name as stored is returned, for example its long name or its stored
// case, without the folder part.
std::optional<std::string> Win32FileSystem::ReportedName(const std::string& path) {
    // FindFirstFile would take a wildcard as a pattern and report whatever matches it.
    if (path.empty() || path.find_first_of("*?") != std::string::npos) return std::nullopt;
    WIN32_FIND_DATAA data;
    UniqueFind find(FindFirstFileA(path.c_str(), &data));
    if (!find) return std::nullopt;
    return std::string(data.cFileName);
}

}  // namespace kel
