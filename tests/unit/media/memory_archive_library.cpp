// The archive library over a memory file system (see memory_archive_library.h).
#include "memory_archive_library.h"

#include <memory>
#include <span>

#include "archive/archive_error.h"
#include "archive/archive_library.h"
#include "archive/entry_path.h"

namespace kel::testing {
namespace {

using namespace kel::archive;

// The installed file system lives in a global because the library's C-style entry points carry no
// context. While it is null, Open throws KEL_ERROR_INTERNAL, so every call fails.
MemoryFileSystem* gFiles = nullptr;
// This is kept per thread so that a call made on a worker thread reports its own code through
// MemoryLastError. Guarded sets it on every call and resets it to KEL_ERROR_NONE on success.
thread_local int32_t tLastError = KEL_ERROR_NONE;

// An entry name that cannot be converted from UTF-16 becomes "?" instead of failing the call.
std::string Narrow(std::u16string_view name) { return Utf16ToUtf8(name).value_or("?"); }

// The bytes, the source, the password source and the context stay alive together with the archive
// built over them. Members are destroyed in reverse order of declaration, so the archive goes
// first.
struct OpenedArchive {
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<MemoryByteSource> source;
    std::shared_ptr<PasswordSource> passwords;
    DecodeContext context;
    std::unique_ptr<SevenZipArchive> archive;
};

// The file's bytes are copied out of the memory file system before they are wrapped. A missing
// file throws KEL_ERROR_ARCHIVE_NOT_FOUND, with the path as its text.
std::unique_ptr<OpenedArchive> Open(const char* path, std::shared_ptr<PasswordSource> passwords) {
    if (gFiles == nullptr) throw ArchiveError(KEL_ERROR_INTERNAL, "no memory file system");
    const auto data = gFiles->ReadFile(path);
    if (!data) throw ArchiveError(KEL_ERROR_ARCHIVE_NOT_FOUND, path);
    auto opened = std::make_unique<OpenedArchive>();
    opened->bytes.assign(data->begin(), data->end());
    opened->source = std::make_unique<MemoryByteSource>(opened->bytes);
    opened->passwords = std::move(passwords);
    opened->context.passwords = CallPasswords(opened->passwords.get(), Utf8Password);
    opened->archive = std::make_unique<SevenZipArchive>(*opened->source, opened->context);
    return opened;
}

// Each path is folder_ followed by the narrowed relative name. The constructor adds a missing
// backslash, so "C:\x" and "a.txt" give "C:\x\a.txt", and it creates the folder up front.
class MemoryOutput : public OutputFolder {
  public:
    explicit MemoryOutput(std::string folder) : folder_(std::move(folder)) {
        if (folder_.back() != '\\') folder_ += '\\';
        gFiles->ForceFolders(folder_);
    }
    std::string Path(const std::u16string& relative) const { return folder_ + Narrow(relative); }
    std::string DisplayPath(const std::u16string& relative) override { return Path(relative); }
    // Only the stored size is reported; the other field is always 0.
    std::optional<ExistingFile> FindFile(const std::u16string& relative) override {
        const std::string* data = gFiles->Find(Path(relative));
        if (data == nullptr) return std::nullopt;
        return ExistingFile{data->size(), 0};
    }
    void CreateFolders(const std::u16string& relative) override {
        gFiles->ForceFolders(Path(relative));
    }
    std::unique_ptr<OutputFile> NewFile(const std::u16string& relative) override;
    // Folder times are dropped.
    void SetFolderTime(const std::u16string&, std::uint64_t) override {}

  private:
    std::string folder_;
};

// Written bytes collect in data_ and reach the file system only at Commit, so a file that is never
// committed is never stored. Commit ignores both of its arguments, and a refused write throws
// KEL_ERROR_WRITE_FAILED.
class MemoryOutputFile : public OutputFile {
  public:
    explicit MemoryOutputFile(std::string path) : path_(std::move(path)) {}
    void Write(std::span<const std::uint8_t> bytes) override {
        data_.append(bytes.begin(), bytes.end());
    }
    void Commit(std::uint64_t, std::uint32_t) override {
        if (!gFiles->WriteFile(path_, data_)) throw ArchiveError(KEL_ERROR_WRITE_FAILED, path_);
    }

  private:
    std::string path_;
    std::string data_;
};

std::unique_ptr<OutputFile> MemoryOutput::NewFile(const std::u16string& relative) {
    return std::make_unique<MemoryOutputFile>(Path(relative));
}

// This is how the C interface fails: any exception becomes a false return, with CurrentErrorCode()
// recorded for MemoryLastError.
template <typename Body>
bool Guarded(Body&& body) {
    try {
        body();
        tLastError = KEL_ERROR_NONE;
        return true;
    } catch (...) {
        tLastError = CurrentErrorCode();
    }
    return false;
}

KelListHandle KEL_ARCHIVE_CALL MemoryOpenList(const char* path, int32_t,
                                              KelPasswordCallback callback, void*, void*, void*,
                                              const char* password, const KelArchiveEntry** entries,
                                              uint32_t* count) {
    // The listing starts null, so a failed open returns a null handle and leaves entries and count
    // unwritten.
    ArchiveListing* listing = nullptr;
    Guarded([&] {
        auto opened =
            Open(path, std::make_shared<PasswordSource>(password, PasswordPrompt(callback)));
        listing = new ArchiveListing(*opened->archive, Narrow);
        *entries = listing->Records();
        *count = listing->Count();
    });
    return reinterpret_cast<KelListHandle>(listing);
}

void KEL_ARCHIVE_CALL MemoryCloseList(KelListHandle handle) {
    // This frees the ArchiveListing that MemoryOpenList allocated.
    delete reinterpret_cast<ArchiveListing*>(handle);
}

int32_t KEL_ARCHIVE_CALL MemoryExtract(const char* path, int32_t pathOptions, const char* folder,
                                       const KelTargetFiles* targets, int32_t mode,
                                       const char* password, KelPasswordCallback passwordCallback,
                                       KelProgressCallback progress, KelFileDoneCallback fileDone,
                                       KelReplaceCallback replace) {
    return Guarded([&] {
        auto opened = Open(
            path, std::make_shared<PasswordSource>(password, PasswordPrompt(passwordCallback)));
        ArchiveListing listing(*opened->archive, Narrow);
        std::vector<std::string> paths;
        // A null targets pointer selects every entry; otherwise the given paths are copied into
        // strings for the options.
        for (uint32_t i = 0; targets != nullptr && i < targets->count; ++i)
            paths.emplace_back(targets->paths[i]);
        MemoryOutput output(folder);
        ExtractOptions options;
        // Any nonzero pathOptions keeps folders, and any nonzero mode asks before replacing.
        options.keepFolders = pathOptions != 0;
        options.askBeforeReplace = mode != 0;
        options.targets = targets != nullptr ? &paths : nullptr;
        ExtractEntries(*opened->archive, listing, output, options,
                       CallbacksOfExports(progress, fileDone, replace));
    })
               ? 1
               : 0;
}

// The argument is ignored; the code returned is the last call's on this thread.
int32_t KEL_ARCHIVE_CALL MemoryLastError(int32_t) { return tLastError; }

// A time is shown as its raw decimal number.
std::string TimeText(std::uint64_t time) { return std::to_string(time); }

}  // namespace

void UseMemoryArchiveFiles(MemoryFileSystem* files) { gFiles = files; }

// None of these functions works until UseMemoryArchiveFiles has installed a file system.
FunctionArchiveLibrary MemoryArchivePorts() {
    return {MemoryOpenList, MemoryCloseList, MemoryExtract, MemoryLastError, TimeText};
}

}  // namespace kel::testing
