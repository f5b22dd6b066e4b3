// POSIX files for host programs (see posix_files.h).
#include "archive/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "archive/archive_error.h"
#include "archive/entry_path.h"

namespace kel::archive {
namespace {

// FILETIME counts 100 ns steps from 1601; the Unix epoch is 11644473600 s later.
constexpr std::uint64_t kEpochDifference = 11644473600ull;
// Ten million 100 ns ticks make one second, so dividing a FILETIME by this gives whole seconds and
// the remainder gives the fraction.
constexpr std::uint64_t kTicksPerSecond = 10000000ull;
// Commit looks only at this bit of the stored attributes; no other attribute bit changes the
// written file.
constexpr std::uint32_t kReadOnlyAttribute = 0x1;

// Whole seconds since 1601 are moved back by the epoch difference, and the leftover ticks times
// 100 give nanoseconds: 116444736000000005 ticks give 11644473600 s and 5 ticks, so tv_sec 0 and
// tv_nsec 500. The subtraction is done in time_t, so times before 1970 give a negative tv_sec.
timespec ToTimespec(std::uint64_t fileTime) {
    timespec time{};
    const std::uint64_t seconds = fileTime / kTicksPerSecond;
    time.tv_sec = static_cast<time_t>(seconds) - static_cast<time_t>(kEpochDifference);
    time.tv_nsec = static_cast<long>(fileTime % kTicksPerSecond * 100);
    return time;
}

// The inverse of ToTimespec, which drops any part below 100 ns: tv_sec 1 with tv_nsec 250 gives (1
// + 11644473600) * 10000000 + 2.
std::uint64_t ToFileTime(const timespec& time) {
    return (static_cast<std::uint64_t>(time.tv_sec) + kEpochDifference) * kTicksPerSecond +
           static_cast<std::uint64_t>(time.tv_nsec) / 100;
}

// The message takes errno when the exception is built, so this must be called straight after the
// failing call, before anything else can change errno.
[[noreturn]] void ThrowWriteFailed(const std::string& what, const std::string& path) {
    throw ArchiveError(KEL_ERROR_WRITE_FAILED,
                       what + " " + path + " (" + std::strerror(errno) + ")");
}

// Owns one descriptor, with -1 meaning none, and closes it when destroyed. Declaring the move
// constructor deletes the implicit copy, so a descriptor is never closed twice through copies.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    // The self-move check stops Reset from closing the descriptor that would then be taken back.
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = other.Release();
        }
        return *this;
    }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Hands the descriptor to the caller without closing it and leaves -1 behind, so a later Reset
    // or the destructor does nothing.
    int Release() { return std::exchange(fd_, -1); }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// pread reads at an absolute offset without moving a shared file position, so concurrent ReadAt
// calls do not disturb each other. The size is the one taken when the file was opened.
class HostFileSource : public ByteSource {
  public:
    HostFileSource(Descriptor file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

    std::uint64_t Size() const override { return size_; }

    void ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        // Written as two comparisons so that offset plus length cannot overflow: with size 100,
        // offset 90 and 20 bytes, 20 > 100 - 90 fails as corrupt data.
        if (offset > size_ || buffer.size() > size_ - offset) {
            ThrowCorruptData("the archive ends before its packed data");
        }
        std::size_t done = 0;
        while (done < buffer.size()) {
            // pread may return fewer bytes than asked; the loop resumes at offset + done until the
            // buffer is full.
            const ssize_t got = ::pread(file_.Get(), buffer.data() + done, buffer.size() - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                throw ArchiveError(KEL_ERROR_READ_FAILED, std::string("cannot read the archive (") +
                                                              std::strerror(errno) + ")");
            }
            // A zero-byte read inside the checked range means the file shrank after its size was
            // taken.
            if (got == 0) ThrowCorruptData("the archive file is shorter than it was");
            done += static_cast<std::size_t>(got);
        }
    }

  private:
    Descriptor file_;
    std::uint64_t size_;
};

// Data goes to a temporary file, and the target name appears only through Commit's rename. A file
// destroyed without Commit, including after an exception in Commit, is closed and its temporary
// unlinked, so a failed extraction leaves no partial target.
class HostOutputFile : public OutputFile {
  public:
    HostOutputFile(Descriptor file, std::string temporary, std::string target)
        : file_(std::move(file)), temporary_(std::move(temporary)), target_(std::move(target)) {}
    ~HostOutputFile() override {
        if (committed_) return;
        // Reset does nothing when Commit has already released the descriptor.
        file_.Reset();
        ::unlink(temporary_.c_str());
    }

    void Write(std::span<const std::uint8_t> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Partial writes continue from where they stopped; EINTR is retried, while any other
            // failure or a zero-byte write throws.
            const ssize_t written = ::write(file_.Get(), bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) ThrowWriteFailed("cannot write", target_);
            done += static_cast<std::size_t>(written);
        }
    }

    // Order matters: time and mode are set on the open descriptor after the last write, then it is
    // closed, then renamed. committed_ is set only after the rename succeeds, so any earlier
    // failure lets the destructor remove the temporary.
    void Commit(std::uint64_t modified, std::uint32_t attributes) override {
        // Zero means the time is unknown; the file then keeps the time of its writing.
        if (modified != 0) {
            // The first element is the access time, which UTIME_OMIT leaves as it is; the second
            // is the modification time.
            const timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(modified)};
            if (::futimens(file_.Get(), times) != 0)
                ThrowWriteFailed("cannot set the time of", target_);
        }
        if ((attributes & kReadOnlyAttribute) != 0) {
            struct stat status {};
            if (::fstat(file_.Get(), &status) != 0 ||
                ::fchmod(file_.Get(), status.st_mode & ~mode_t{0222}) != 0) {
                ThrowWriteFailed("cannot set the attributes of", target_);
            }
        }
        // close can report failed delayed writes, so its result is checked; Release first keeps
        // the destructor from closing the descriptor again.
        if (::close(file_.Release()) != 0) ThrowWriteFailed("cannot close", target_);
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            ThrowWriteFailed("cannot replace", target_);
        committed_ = true;
    }

  private:
    Descriptor file_;
    std::string temporary_;
    std::string target_;
    bool committed_ = false;
};

class HostOutputFolder : public OutputFolder {
  public:
    // Trailing slashes are trimmed, but a lone "/" stays so that Full gives "/a" rather than
    // "//a"; "out//" becomes "out".
    explicit HostOutputFolder(std::string root) : root_(std::move(root)) {
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    }

    std::string DisplayPath(const std::u16string& relative) override { return Full(relative); }

    // Only a regular file counts; a failed stat or any other kind of object answers none.
    std::optional<ExistingFile> FindFile(const std::u16string& relative) override {
        struct stat status {};
        if (::stat(Full(relative).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return std::nullopt;
        return ExistingFile{static_cast<std::uint64_t>(status.st_size), ToFileTime(status.st_mtim)};
    }

    // Each ancestor is made in turn and mkdir failures are ignored, since the folder may already
    // exist; only the final stat decides. "/out/a/b" runs mkdir on "/out", "/out/a" and
    // "/out/a/b". Starting at 1 skips the leading '/'. Mode 0777 is reduced by the umask.
    void CreateFolders(const std::u16string& relative) override {
        const std::string path = Full(relative);
        for (std::size_t i = 1; i < path.size(); ++i) {
            if (path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0777);
        }
        ::mkdir(path.c_str(), 0777);
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            ThrowWriteFailed("cannot create the folder", path);
    }

    std::unique_ptr<OutputFile> NewFile(const std::u16string& relative) override {
        const std::string target = Full(relative);
        // The folder part keeps its trailing '/'; putting the temporary beside its target keeps
        // the later rename within one file system.
        const std::string folder = target.substr(0, target.rfind('/') + 1);
        // O_EXCL makes open fail on a name that exists; EEXIST moves on to the next number, while
        // any other error ends the attempts at once.
        for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
            const std::string temporary = folder + "~kel" + std::to_string(::getpid()) + "_" +
                                          std::to_string(nextTemporary_++) + ".tmp";
            Descriptor file(
                ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (file) return std::make_unique<HostOutputFile>(std::move(file), temporary, target);
            if (errno != EEXIST) break;
        }
        ThrowWriteFailed("cannot create a temporary file for", target);
    }

    void SetFolderTime(const std::u16string& relative, std::uint64_t modified) override {
        // As on Windows, a folder whose time cannot be set keeps the time of its creation.
        const timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(modified)};
        ::utimensat(AT_FDCWD, Full(relative).c_str(), times, 0);
    }

  private:
    static constexpr int kTemporaryAttempts = 100;

    // An empty name is the root itself. A name that is not valid UTF-16 becomes "?", and each '\'
    // becomes '/': u"a\\b.txt" gives root + "/a/b.txt".
    std::string Full(const std::u16string& relative) const {
        if (relative.empty()) return root_;
        std::string name = Utf16ToUtf8(relative).value_or("?");
        for (char& c : name) {
            if (c == '\\') c = '/';
        }
        return root_ + "/" + name;
    }

    std::string root_;
    // Counts up across all NewFile calls and failed attempts of this folder, so each process never
    // retries a name it has already tried.
    unsigned nextTemporary_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> OpenHostArchiveFile(const std::string& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw ArchiveError(KEL_ERROR_ARCHIVE_NOT_FOUND, "no archive " + path);
        throw ArchiveError(KEL_ERROR_CANNOT_OPEN,
                           "cannot open " + path + " (" + std::strerror(errno) + ")");
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw ArchiveError(KEL_ERROR_CANNOT_OPEN, "not a file: " + path);
    }
    return std::make_unique<HostFileSource>(std::move(file),
                                            static_cast<std::uint64_t>(status.st_size));
}

std::unique_ptr<OutputFolder> OpenHostOutputFolder(const std::string& path) {
    return std::make_unique<HostOutputFolder>(path);
}

}  // namespace kel::archive
