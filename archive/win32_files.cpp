// Win32 files of kel.lib (see win32_files.h). Paths arrive in the ANSI code page and are turned
// into UTF-16 once, so that stored names the code page cannot show are still written as stored.
#include "archive/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "winsupport/text_conversion.h"
#include "winsupport/unique_handle.h"

namespace kel::archive {
namespace {

std::wstring Wide(const char* text) { return AnsiToWide(text); }

std::string Narrow(const std::wstring& text) {
    // Characters the ANSI code page cannot show become '?', so the result serves messages and
    // display, while file calls keep the wide path.
    return FromUtf16(text, CP_ACP, Unmappable::QuestionMark);
}

std::wstring FromStored(const std::u16string& name) {
    // Each UTF-16 unit becomes one wchar_t, which is 16 bits on Windows, so surrogate pairs pass
    // through unchanged.
    return std::wstring(name.begin(), name.end());
}

FILETIME ToFileTime(std::uint64_t value) {
    // Splits the 64-bit value into FILETIME's two halves; FindFile joins them back the same way.
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

// The message includes the thread's last error, so callers throw right after the failing call;
// MoveIntoPlace restores the error with SetLastError before calling.
[[noreturn]] void ThrowWriteFailed(const std::string& what, const std::wstring& path) {
    throw ArchiveError(KEL_ERROR_WRITE_FAILED, what + " " + Narrow(path) + " (error " +
                                                   std::to_string(GetLastError()) + ")");
}

// Reads the archive file by absolute offset; the size is fixed when the file is opened.
class Win32FileSource : public ByteSource {
  public:
    Win32FileSource(UniqueFile file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

    std::uint64_t Size() const override { return size_; }

    void ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        // Written as two comparisons so that offset + size is never computed and cannot overflow.
        if (offset > size_ || buffer.size() > size_ - offset) {
            ThrowCorruptData("the archive ends before its packed data");
        }
        // Each read names its offset, so that threads reading at once share no file position.
        std::size_t done = 0;
        while (done < buffer.size()) {
            // At most 16 MiB per request keeps each count within a DWORD.
            const DWORD wanted =
                static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 24));
            const std::uint64_t at = offset + done;
            OVERLAPPED position{};
            position.Offset = static_cast<DWORD>(at);
            position.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD got = 0;
            // With an offset, a read at the end fails with ERROR_HANDLE_EOF instead of reading 0.
            if (!ReadFile(file_.Get(), buffer.data() + done, wanted, &got, &position) &&
                GetLastError() != ERROR_HANDLE_EOF) {
                ThrowReadFailed();
            }
            // A read that returns nothing before the buffer is full means the file has shrunk
            // since its size was taken.
            if (got == 0) ThrowCorruptData("the archive file is shorter than it was");
            done += got;
        }
    }

  private:
    [[noreturn]] static void ThrowReadFailed() {
        throw ArchiveError(KEL_ERROR_READ_FAILED, "cannot read the archive (error " +
                                                      std::to_string(GetLastError()) + ")");
    }

    UniqueFile file_;
    std::uint64_t size_;
};

// Written under a temporary name in the target's folder (the same volume, so the final move is
// a rename) and moved into place only by Commit.
class Win32OutputFile : public OutputFile {
  public:
    Win32OutputFile(UniqueFile file, std::wstring temporary, std::wstring target)
        : file_(std::move(file)), temporary_(std::move(temporary)), target_(std::move(target)) {}
    // Without Commit the handle is closed first, since a file opened with share mode 0 cannot be
    // deleted while open.
    ~Win32OutputFile() override {
        if (committed_) return;
        file_.Reset();
        DeleteFileW(temporary_.c_str());
    }

    // WriteFile may write less than asked, so the rest is sent again; a write of 0 bytes is
    // treated as a failure so the loop cannot spin.
    void Write(std::span<const std::uint8_t> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const DWORD wanted =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
            DWORD written = 0;
            if (!WriteFile(file_.Get(), bytes.data() + done, wanted, &written, nullptr) ||
                written == 0) {
                ThrowWriteFailed("cannot write", target_);
            }
            done += written;
        }
    }

    void Commit(std::uint64_t modified, std::uint32_t attributes) override {
        // A time of 0 means none is stored, and the file keeps the time of its writing.
        if (modified != 0) {
            const FILETIME time = ToFileTime(modified);
            if (!SetFileTime(file_.Get(), nullptr, nullptr, &time))
                ThrowWriteFailed("cannot set the time of", target_);
        }
        // Release hands the handle over so file_ no longer owns it; it must be closed before the
        // temporary file can be moved.
        if (!CloseHandle(file_.Release())) ThrowWriteFailed("cannot close", target_);
        MoveIntoPlace();
        // From here the temporary name no longer exists, so the destructor must neither delete it
        // nor touch the released handle; a later attribute failure still leaves the file in place.
        committed_ = true;
        // A new file has the archive attribute already; anything else is set by name.
        const DWORD kept = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
        if (kept != FILE_ATTRIBUTE_NORMAL && kept != FILE_ATTRIBUTE_ARCHIVE &&
            !SetFileAttributesW(target_.c_str(), kept)) {
            ThrowWriteFailed("cannot set the attributes of", target_);
        }
    }

  private:
    // Windows refuses to replace a read-only file (Wine does not): its attributes are cleared
    // first, and given back when the move fails.
    void MoveIntoPlace() {
        constexpr DWORD kBlocking =
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        const DWORD existing = GetFileAttributesW(target_.c_str());
        // Attributes are cleared only when the target exists, is not a folder, has a blocking bit
        // set, and the clear succeeds.
        const bool cleared = existing != INVALID_FILE_ATTRIBUTES &&
                             (existing & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                             (existing & kBlocking) != 0 &&
                             SetFileAttributesW(target_.c_str(), existing & ~kBlocking);
        if (MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
        const DWORD error = GetLastError();
        // The original attributes are put back, and the move's error is saved and restored so the
        // message reports it.
        if (cleared) SetFileAttributesW(target_.c_str(), existing);
        SetLastError(error);
        ThrowWriteFailed("cannot replace", target_);
    }

    UniqueFile file_;
    std::wstring temporary_;
    std::wstring target_;
    bool committed_ = false;
};

class Win32OutputFolder : public OutputFolder {
  public:
    // Trailing separators are dropped but a one-character root is kept: "C:\out\\" becomes
    // "C:\out", and "C:\" becomes "C:", to which Full adds the separator back.
    explicit Win32OutputFolder(std::wstring root) : root_(std::move(root)) {
        while (root_.size() > 1 && (root_.back() == L'\\' || root_.back() == L'/'))
            root_.pop_back();
    }

    std::string DisplayPath(const std::u16string& relative) override {
        return Narrow(Full(relative));
    }

    // Only regular files count: a missing path or a folder gives nullopt.
    std::optional<ExistingFile> FindFile(const std::u16string& relative) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(Full(relative).c_str(), GetFileExInfoStandard, &data))
            return std::nullopt;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
        ExistingFile file;
        file.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        file.modified = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                        data.ftLastWriteTime.dwLowDateTime;
        return file;
    }

    void CreateFolders(const std::u16string& relative) override {
        const std::wstring path = Full(relative);
        // Every prefix in turn; a prefix that cannot be made (a drive, a server share) may still
        // exist, so only the last one decides.
        for (std::size_t i = 1; i < path.size(); ++i) {
            // Creation errors are ignored here: for "C:\a\b" this tries "C:" and "C:\a", then the
            // full path below.
            if (path[i] == L'\\' || path[i] == L'/')
                CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
        }
        CreateDirectoryW(path.c_str(), nullptr);
        // Success is decided by whether the path is a folder now, so a folder that already existed
        // is fine.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            ThrowWriteFailed("cannot create the folder", path);
        }
    }

    std::unique_ptr<OutputFile> NewFile(const std::u16string& relative) override {
        const std::wstring target = Full(relative);
        // find_last_of returns npos when there is no backslash, and npos + 1 wraps to 0, giving an
        // empty folder part.
        const std::wstring folder = target.substr(0, target.find_last_of(L'\\') + 1);
        // A short name of our own, whatever the target's length; CREATE_NEW never reuses a
        // file that is there already.
        for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
            // For example "~kel1234_0.tmp": the process id keeps processes apart, and the counter
            // keeps apart names made by one output folder.
            const std::wstring temporary = folder + L"~kel" +
                                           std::to_wstring(GetCurrentProcessId()) + L"_" +
                                           std::to_wstring(nextTemporary_++) + L".tmp";
            UniqueFile file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file) {
                return std::make_unique<Win32OutputFile>(std::move(file), temporary, target);
            }
            // Only name collisions lead to another attempt; any other error, or 100 collisions,
            // ends in the exception below.
            if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
        ThrowWriteFailed("cannot create a temporary file for", target);
    }

    void SetFolderTime(const std::u16string& relative, std::uint64_t modified) override {
        // A folder keeps the time of its creation when this fails; the files are what matter.
        UniqueFile folder(CreateFileW(Full(relative).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder) return;
        const FILETIME time = ToFileTime(modified);
        SetFileTime(folder.Get(), nullptr, nullptr, &time);
    }

  private:
    static constexpr int kTemporaryAttempts = 100;

    std::wstring Full(const std::u16string& relative) const {
        // An empty relative path names the root itself.
        return relative.empty() ? root_ : root_ + L"\\" + FromStored(relative);
    }

    std::wstring root_;
    unsigned nextTemporary_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> OpenArchiveFile(const char* path) {
    UniqueFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        // Path errors are reported as a missing archive; all other open errors as a failure to
        // open.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME) {
            throw ArchiveError(KEL_ERROR_ARCHIVE_NOT_FOUND, std::string("no archive ") + path);
        }
        throw ArchiveError(KEL_ERROR_CANNOT_OPEN, std::string("cannot open ") + path + " (error " +
                                                      std::to_string(error) + ")");
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) {
        throw ArchiveError(KEL_ERROR_READ_FAILED, std::string("cannot read ") + path);
    }
    // The size is taken once here; every ReadAt checks its range against it.
    return std::make_unique<Win32FileSource>(std::move(file),
                                             static_cast<std::uint64_t>(size.QuadPart));
}

std::unique_ptr<OutputFolder> OpenOutputFolder(const char* path) {
    return std::make_unique<Win32OutputFolder>(Wide(path));
}

std::string AnsiName(std::u16string_view name) {
    // Units the ANSI code page cannot show become '?'.
    return Narrow(std::wstring(name.begin(), name.end()));
}

}  // namespace kel::archive
