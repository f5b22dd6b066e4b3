// The archive wrappers (see archive_client.h).
#include "engine/media/archive_client.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

namespace kel {
namespace {

// One wrapper call's callback state; the library's callbacks find it through the thread.
struct CallState {
    // Null during a listing, so its progress, file-done and replace callbacks go on by default.
    const ArchiveExtractCallbacks* callbacks = nullptr;
    std::optional<std::string> password;  // the wrapper's password until it is handed out
    bool answerFlag = false;
    std::exception_ptr failure;  // the first exception a callback raised
};

// Points at the innermost active wrapper call on this thread; it is null outside any call.
thread_local CallState* tCall = nullptr;

// Installs a call's state on this thread for the scope, restoring the previous one (a callback
// may itself use the wrappers).
class ScopedCall {
  public:
    // The previous pointer is saved before the swap, so a nested wrapper call returns the outer
    // call's state to it when it ends.
    explicit ScopedCall(CallState& state) : previous_(tCall) { tCall = &state; }
    ~ScopedCall() { tCall = previous_; }
    ScopedCall(const ScopedCall&) = delete;
    ScopedCall& operator=(const ScopedCall&) = delete;

  private:
    CallState* previous_;
};

// Runs a callback body; an exception is kept for the wrapper and answers `onFailure`.
template <typename Body>
int32_t Shielded(int32_t onFailure, Body&& body) {
    // A callback that arrives with no wrapper call active gets the failure answer at once.
    CallState* call = tCall;
    if (call == nullptr) return onFailure;
    try {
        return body(*call);
    } catch (...) {
        // Only the first exception is kept; a later one from the same call is dropped, but it
        // still returns the failure answer.
        if (!call->failure) call->failure = std::current_exception();
        return onFailure;
    }
}

void CopyPassword(const std::string& password, char* buffer) {
    // A longer password is cut to KEL_PASSWORD_BUFFER_SIZE - 1 characters so the terminating zero
    // always fits.
    const std::size_t n = std::min<std::size_t>(password.size(), KEL_PASSWORD_BUFFER_SIZE - 1);
    std::memcpy(buffer, password.data(), n);
    buffer[n] = '\0';
}

int32_t KEL_ARCHIVE_CALL PasswordCallback(char* buffer) {
    return Shielded(0, [buffer](CallState& call) -> int32_t {
        // A caller's password callback takes over completely and is asked again on every request;
        // returning nothing answers 0.
        if (call.callbacks != nullptr && call.callbacks->password) {
            const auto password = call.callbacks->password();
            if (!password) return 0;
            CopyPassword(*password, buffer);
            return 1;
        }
        // The wrapper's own password is handed out once and then reset, so a second request in the
        // same call gets 0 rather than the same password again.
        if (!call.password) return 0;
        CopyPassword(*call.password, buffer);
        call.password.reset();
        return 1;
    });
}

int32_t KEL_ARCHIVE_CALL ProgressCallback(const char* path, uint64_t done, uint64_t total) {
    return Shielded(0, [&](CallState& call) -> int32_t {
        // Without a caller's progress callback, 1 lets the library go on.
        if (call.callbacks == nullptr || !call.callbacks->progress) return 1;
        return call.callbacks->progress(path != nullptr ? path : "", done, total) ? 1 : 0;
    });
}

int32_t KEL_ARCHIVE_CALL SecondCallback(const char* path, int32_t outcome) {
    return Shielded(0, [&](CallState& call) -> int32_t {
        if (call.callbacks == nullptr || !call.callbacks->second) return 1;
        return call.callbacks->second(path != nullptr ? path : "", outcome) ? 1 : 0;
    });
}

int32_t KEL_ARCHIVE_CALL QuestionCallback(const char*, uint32_t, uint32_t, uint32_t, uint32_t,
                                          const char*, uint32_t, uint32_t, uint32_t, uint32_t) {
    // The library's question details are ignored; a callback exception answers cancel, and the
    // default gives replace-all when the answer flag is set, otherwise skip.
    return Shielded(KEL_REPLACE_CANCEL, [](CallState& call) -> int32_t {
        if (call.callbacks != nullptr && call.callbacks->question)
            return call.callbacks->question();
        return call.answerFlag ? KEL_REPLACE_ALL : KEL_REPLACE_SKIP;
    });
}

void RethrowCallbackFailure(const CallState& call) {
    // Raises the kept callback exception in the wrapper, where its catch turns the message into
    // the error text.
    if (call.failure) std::rethrow_exception(call.failure);
}

std::string ListingErrorText(int32_t code) {
    switch (code) {
        // Codes other than these three get the general listing failure text.
        case KEL_ERROR_ARCHIVE_NOT_FOUND:
            return kArchiveNotFoundText;
        case KEL_ERROR_ILLEGAL_PATH:
            return kArchiveIllegalPathText;
        case KEL_ERROR_CANNOT_OPEN:
            return kArchiveCannotOpenText;
        default:
            return kArchiveGeneralFailureText;
    }
}

std::string ExceptionText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return kArchiveGeneralFailureText;
    }
}

void ClearReceivers(const ArchiveListReceivers& receivers) {
    for (StringList* list : {receivers.paths, receivers.sizes, receivers.packedSizes,
                             receivers.times, receivers.attributes}) {
        // Receivers the caller left null are skipped, here and when entries are added.
        if (list != nullptr) list->Clear();
    }
}

// Closes a listing handle on every way out.
class ListingHandle {
  public:
    ListingHandle(const ArchivePorts& library, KelListHandle handle)
        : library_(library), handle_(handle) {}
    ~ListingHandle() {
        // A null handle is never closed.
        if (handle_ != nullptr) library_.CloseList(handle_);
    }
    ListingHandle(const ListingHandle&) = delete;
    ListingHandle& operator=(const ListingHandle&) = delete;

  private:
    const ArchivePorts& library_;
    KelListHandle handle_;
};

}  // namespace

bool ListArchive(const ArchivePorts& ports, const std::string& archivePath,
                 const std::string& password, const ArchiveListReceivers& receivers,
                 std::string& errorText) {
    errorText.clear();
    try {
        // The receivers are cleared before the library is called, so a failed listing leaves them
        // empty.
        ClearReceivers(receivers);
        CallState state;
        // OpenList also receives the password directly; the callback hands the same text out only
        // once.
        state.password = password;
        ScopedCall scope(state);
        const KelArchiveEntry* entries = nullptr;
        uint32_t count = 0;
        KelListHandle handle = ports.OpenList(archivePath.c_str(), 0, PasswordCallback,
                                              password.c_str(), &entries, &count);
        // A callback exception takes precedence over the library's result and its code.
        RethrowCallbackFailure(state);
        if (handle == nullptr) {
            errorText = ListingErrorText(ports.LastError());
            return false;
        }
        // The entries array is read only while the handle is open; it is closed when this scope
        // ends, including after an exception.
        ListingHandle closer(ports, handle);
        for (uint32_t i = 0; i < count; ++i) {
            const KelArchiveEntry& entry = entries[i];
            // A null entry path is added as an empty line, so the receivers stay index-aligned.
            if (receivers.paths) receivers.paths->Add(entry.path != nullptr ? entry.path : "");
            if (receivers.sizes) receivers.sizes->Add(std::to_string(entry.size));
            if (receivers.packedSizes) receivers.packedSizes->Add(std::to_string(entry.packedSize));
            if (receivers.times) receivers.times->Add(ports.FileTimeText(entry.modified));
            if (receivers.attributes) receivers.attributes->Add(std::to_string(entry.attributes));
        }
        return true;
    } catch (const std::exception& error) {
        errorText = error.what();
        return false;
    }
}

bool ExtractArchiveEntries(const ArchivePorts& ports, const std::string& archivePath,
                           const std::string& password, const std::string& outputFolder,
                           const ArchiveExtractCallbacks& callbacks, const StringList* entries,
                           std::string& errorText, bool answerFlag, bool modeFlag) {
    errorText.clear();
    try {
        StringList listed;
        // With no entry list, the listing fills `listed`, which must live until the extraction
        // returns because `paths` points into its strings.
        if (entries == nullptr) {
            ArchiveListReceivers receivers;
            receivers.paths = &listed;
            // The listing uses the same password and returns its own error text; it finishes, with
            // its own call state, before this call's state is installed.
            if (!ListArchive(ports, archivePath, password, receivers, errorText)) return false;
            entries = &listed;
        }
        // The library reads the paths during the call only.
        std::vector<const char*> paths;
        paths.reserve(entries->Count());
        for (const std::string& path : entries->Lines()) paths.push_back(path.c_str());
        const KelTargetFiles targets{paths.data(), static_cast<uint32_t>(paths.size())};

        CallState state;
        state.callbacks = &callbacks;
        state.password = password;
        state.answerFlag = answerFlag;
        ScopedCall scope(state);
        // The flag maps in reverse: set gives 0, clear gives 1.
        const int32_t mode = modeFlag ? 0 : 1;
        const int32_t ok = ports.Extract(archivePath.c_str(), 1, outputFolder.c_str(), &targets,
                                         mode, password.c_str(), PasswordCallback, ProgressCallback,
                                         SecondCallback, QuestionCallback);
        // A callback exception comes before the library's result, so its message wins even if the
        // library reported success.
        if (state.failure) {
            errorText = ExceptionText(state.failure);
            return false;
        }
        if (ok == 0) {
            // The library's code is given in decimal after "#", e.g. code 5 gives "#5".
            errorText = "#" + std::to_string(ports.LastError());
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        errorText = error.what();
        return false;
    }
}

bool UnpackPayload(const ArchivePorts& ports, const std::string& archivePath,
                   const std::string& supportDir) {
    std::string ignoredErrorText;
    // With the answer flag set, the default question callback answers replace-all, and the set
    // mode flag gives mode 0.
    return ExtractArchiveEntries(ports, archivePath, "", supportDir, ArchiveExtractCallbacks{},
                                 nullptr, ignoredErrorText, true, true);
}

}  // namespace kel
