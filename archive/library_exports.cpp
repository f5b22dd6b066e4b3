// The four exports of kel.lib (kel_archive.h): each one checks its arguments, runs the portable
// logic of archive_library over the Win32 files of win32_files, and turns every failure into the
// calling thread's error code. No exception leaves this file.
#include <windows.h>

#include <bit>
#include <cstdint>
#include <mutex>
#include <set>

#include "archive/archive_error.h"
#include "archive/archive_library.h"
#include "archive/kel_archive.h"
#include "archive/win32_files.h"
#include "winsupport/text_conversion.h"

// What a listing handle owns: the records and their names. The archive file is closed as soon
// as the listing is made.
struct KelArchiveListing {
    explicit KelArchiveListing(const kel::archive::SevenZipArchive& archive)
        : listing(archive, kel::archive::AnsiName) {}
    kel::archive::ArchiveListing listing;
};

namespace {

using namespace kel::archive;

thread_local std::int32_t tLastError = KEL_ERROR_NONE;

// Handles given out and not yet closed, so that a wrong handle is ignored instead of freed.
std::mutex gListingsLock;
std::set<KelListHandle> gListings;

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

[[noreturn]] void ThrowInvalid(const char* what) {
    throw ArchiveError(KEL_ERROR_INVALID_ARGUMENT, what);
}

// The 8-bit password is ANSI text, as every text of the interface.
std::u16string AnsiPassword(std::string_view password) {
    if (password.empty()) return std::u16string();
    const std::wstring wide = kel::AnsiToWide(password);
    if (wide.empty()) throw ArchiveError(KEL_ERROR_INVALID_ARGUMENT, "unreadable password");
    return std::u16string(wide.begin(), wide.end());
}

// The decoding threads for the processors of the process's affinity: none inside the engine,
// which restricts itself to its first processor.
std::uint32_t ProcessDecodeThreads() {
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
        return DefaultDecodeThreads();
    return DecodeThreadsFor(
        static_cast<unsigned>(std::popcount(static_cast<std::uintptr_t>(processMask))));
}

// `passwords` must outlive the context.
std::unique_ptr<DecodeContext> MakeContext(PasswordSource& passwords) {
    auto context = std::make_unique<DecodeContext>();
    context->passwords = CallPasswords(&passwords, AnsiPassword);
    context->decodeThreads = ProcessDecodeThreads();
    // A 32-bit process seldom finds more than this in one piece.
    context->memoryLimit = std::uint64_t{1} << 30;
    return context;
}

}  // namespace

extern "C" {

KelListHandle KEL_ARCHIVE_CALL OpenListArchive(const char* archivePath, int32_t listOptions,
                                               KelPasswordCallback passwordCallback, void*, void*,
                                               void*, const char* password,
                                               const KelArchiveEntry** entries, uint32_t* count) {
    KelListHandle handle = nullptr;
    Guarded([&] {
        if (archivePath == nullptr || entries == nullptr || count == nullptr)
            ThrowInvalid("null argument");
        if (listOptions != 0) ThrowInvalid("unknown list option");
        PasswordSource passwords(password, PasswordPrompt(passwordCallback));
        auto source = OpenArchiveFile(archivePath);
        auto context = MakeContext(passwords);
        SevenZipArchive archive(*source, *context);
        auto listing = std::make_unique<KelArchiveListing>(archive);
        *entries = listing->listing.Records();
        *count = listing->listing.Count();
        std::lock_guard lock(gListingsLock);
        gListings.insert(listing.get());
        handle = listing.release();
    });
    return handle;
}

// Leaves the thread's error code alone: it still tells about the last open or extraction.
void KEL_ARCHIVE_CALL CloseListArchive(KelListHandle handle) {
    try {
        {
            std::lock_guard lock(gListingsLock);
            if (gListings.erase(handle) == 0) return;
        }
        delete handle;
    } catch (...) {
        // Nothing to report: the call has no result.
    }
}

int32_t KEL_ARCHIVE_CALL ExtractArchive(const char* archivePath, int32_t pathOptions,
                                        const char* outputFolder, const KelTargetFiles* targets,
                                        int32_t mode, const char* password,
                                        KelPasswordCallback passwordCallback,
                                        KelProgressCallback progressCallback,
                                        KelFileDoneCallback fileDoneCallback,
                                        KelReplaceCallback replaceCallback) {
    const bool ok = Guarded([&] {
        if (archivePath == nullptr || outputFolder == nullptr || outputFolder[0] == '\0') {
            ThrowInvalid("null argument");
        }
        std::vector<std::string> targetPaths;
        if (targets != nullptr) {
            if (targets->count != 0 && targets->paths == nullptr) ThrowInvalid("null target list");
            for (uint32_t i = 0; i < targets->count; ++i) {
                if (targets->paths[i] == nullptr) ThrowInvalid("null target path");
                targetPaths.emplace_back(targets->paths[i]);
            }
        }
        PasswordSource passwords(password, PasswordPrompt(passwordCallback));
        auto source = OpenArchiveFile(archivePath);
        auto context = MakeContext(passwords);
        SevenZipArchive archive(*source, *context);
        ArchiveListing listing(archive, AnsiName);
        auto output = OpenOutputFolder(outputFolder);
        ExtractOptions options;
        options.keepFolders = pathOptions != 0;
        options.askBeforeReplace = mode != 0;
        options.targets = targets != nullptr ? &targetPaths : nullptr;
        ExtractEntries(archive, listing, *output, options,
                       CallbacksOfExports(progressCallback, fileDoneCallback, replaceCallback));
    });
    return ok ? 1 : 0;
}

int32_t KEL_ARCHIVE_CALL GetLastArchiveError(int32_t) { return tLastError; }

}  // extern "C"
