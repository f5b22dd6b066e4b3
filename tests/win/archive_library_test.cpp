// kel.lib as the engine meets it: loaded from out/win32 by name, its four undecorated exports
// called with the standard calling convention, listing and extracting 7zz-made archives onto the
// disk of the Wine prefix. Checks files, sizes, times and attributes on disk, the 48-byte
// records, the error codes and the callbacks.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "archive/kel_archive.h"
#include "tests/unit/archive/archive_test_support.h"

namespace kel::archive {
namespace {

using OpenListFn = decltype(&OpenListArchive);
using CloseListFn = decltype(&CloseListArchive);
using ExtractFn = decltype(&ExtractArchive);
using LastErrorFn = decltype(&GetLastArchiveError);

// Holds the loaded module and one function pointer per export. Every pointer stays null if the
// load fails, and a single pointer stays null if `GetProcAddress` cannot find that name; `SetUp`
// checks for both cases before each test.
struct Library {
    HMODULE module = nullptr;
    OpenListFn open = nullptr;
    CloseListFn close = nullptr;
    ExtractFn extract = nullptr;
    LastErrorFn lastError = nullptr;
};

// Returns the folder of the running test program, with its trailing backslash kept. `rfind` finds
// the last backslash, and the `+ 1` keeps it, so `C:\bin\tests.exe` yields `C:\bin\`. That lets
// callers append "kel.lib" directly.
std::string ModuleFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    return folder.substr(0, folder.rfind('\\') + 1);
}

// Looks up an export by its plain name. The cast goes through `void*` because `GetProcAddress`
// returns a generic `FARPROC`, and the typed pointer must come from that. A name that is not
// exported gives a null pointer of the requested type.
template <typename Function>
Function Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loads kel.lib once, on first use, from the test program's own folder. The lambda runs inside a
// function-local static initializer, so later calls and later tests reuse the same handle and
// pointers. If `LoadLibraryA` fails, the function returns early and every pointer stays null.
const Library& Lib() {
    static const Library library = [] {
        Library lib;
        lib.module = LoadLibraryA((ModuleFolder() + "kel.lib").c_str());
        if (lib.module == nullptr) return lib;
        lib.open = Resolve<OpenListFn>(lib.module, "OpenListArchive");
        lib.close = Resolve<CloseListFn>(lib.module, "CloseListArchive");
        lib.extract = Resolve<ExtractFn>(lib.module, "ExtractArchive");
        lib.lastError = Resolve<LastErrorFn>(lib.module, "GetLastArchiveError");
        return lib;
    }();
    return library;
}

// Maps a fixture archive name to its full path through the shared test support code.
std::string Fixture(const char* name) { return test::FixturePath(name); }

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TempFolder {
  public:
    // Builds a folder name from the process id and a counter that rises with each `TempFolder`.
    // The name therefore differs between tests run one after another and between test processes
    // running at once.
    TempFolder() {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        path_ = std::string(temp) + "kelarch" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++counter);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    // Deletes the whole tree, so nothing made by the library outlives the test. The narrow path is
    // widened one char at a time to feed the wide-name walk.
    ~TempFolder() { Remove(std::wstring(path_.begin(), path_.end())); }
    const std::string& Path() const { return path_; }
    // Joins a relative part with a backslash, for example `out / "a\\b"` gives `<path>\a\b`. The
    // part may itself hold several levels.
    std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

  private:
    // Wide names: entries may have names the code page cannot show.
    static void Remove(const std::wstring& path) {
        WIN32_FIND_DATAW data;
        // Walks the folder depth-first: each subfolder is emptied and removed before the folder
        // that holds it, because `RemoveDirectoryW` only removes empty folders.
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring child = path + L"\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(child);
                } else {
                    // Read-only files, which some fixtures carry and extraction reproduces, must
                    // lose that attribute before `DeleteFileW` will remove them.
                    SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(child.c_str());
                }
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        RemoveDirectoryW(path.c_str());
    }
    std::string path_;
};

// Reads a whole file as bytes. A missing file gives an empty vector rather than an error, so a
// comparison with the expected content then fails visibly.
std::vector<std::uint8_t> ReadDiskFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Any attribute value other than `INVALID_FILE_ATTRIBUTES` means a file or folder exists under
// that path.
bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Joins the two 32-bit halves of the last-write `FILETIME` into one 64-bit count, high half
// shifted by 32, so it compares directly with `test::kFixtureTime`. A path that cannot be queried
// yields 0.
std::uint64_t WriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

// Extracts a whole archive with path option 1, keeping its folders, into `folder`, with no target
// list and no password. It takes the replace callback before the file-done callback, but passes
// them to the export in the export's own order: progress, file-done, replace.
int32_t ExtractAll(const std::string& archive, const std::string& folder, int32_t mode = 0,
                   KelProgressCallback progress = nullptr, KelReplaceCallback replace = nullptr,
                   KelFileDoneCallback fileDone = nullptr) {
    return Lib().extract(archive.c_str(), 1, folder.c_str(), nullptr, mode, nullptr, nullptr,
                         progress, fileDone, replace);
}

class archive_dll : public testing::Test {
  protected:
    // `ASSERT` in `SetUp` stops the test body, so no test calls through a null export pointer.
    void SetUp() override {
        ASSERT_NE(Lib().module, nullptr) << "kel.lib did not load";
        ASSERT_TRUE(Lib().open && Lib().close && Lib().extract && Lib().lastError)
            << "an export is missing under its undecorated name";
    }
};

TEST_F(archive_dll, ListsRecordsOf48Bytes) {
    const KelArchiveEntry* entries = nullptr;
    uint32_t count = 0;
    KelListHandle handle = Lib().open(Fixture("lzma2_solid.7z").c_str(), 0, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, &entries, &count);
    ASSERT_NE(handle, nullptr) << Lib().lastError(0);
    EXPECT_EQ(Lib().lastError(0), KEL_ERROR_NONE);
    ASSERT_EQ(count, test::FixtureTree().size());
    // Read the records by their byte offsets, as the engine does.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(entries);
    bool sawGuide = false;
    for (uint32_t i = 0; i < count; ++i) {
        // Each record begins 48 bytes after the one before it. The fields are copied out with
        // `memcpy` at fixed offsets: the path pointer at 0, the 64-bit size at 8, the modification
        // time at 32 and the attributes at 40. This keeps the check independent of how
        // `KelArchiveEntry` is declared.
        const std::uint8_t* record = bytes + 48 * i;
        const char* path;
        std::uint64_t size, modified;
        std::uint32_t attributes;
        std::memcpy(&path, record + 0, sizeof path);
        std::memcpy(&size, record + 8, 8);
        std::memcpy(&modified, record + 32, 8);
        std::memcpy(&attributes, record + 40, 4);
        EXPECT_EQ(modified, test::kFixtureTime) << path;
        if (std::string(path) == "docs\\guide.txt") {
            sawGuide = true;
            EXPECT_EQ(size, 20u);
        }
        if (std::string(path) == "readonly.txt") {
            // `FILE_ATTRIBUTE_READONLY` is the lowest attribute bit, so the masked value is
            // exactly 1 when the record marks the file read-only.
            EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 1u);
        }
        if (std::string(path) == "docs\\emptydir") {
            EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        }
    }
    EXPECT_TRUE(sawGuide);
    Lib().close(handle);
    Lib().close(handle);  // a second close of the same handle is ignored
    // An address that `open` never returned must also be ignored by `close`, rather than
    // dereferenced.
    Lib().close(reinterpret_cast<KelListHandle>(0x1234));
}

TEST_F(archive_dll, ExtractsFilesWithTimesAndAttributes) {
    TempFolder out;
    // Neither "nested" nor "target" exists beforehand. Extraction has to create both levels of the
    // output folder.
    const std::string target = out / "nested\\target";  // created by the call
    ASSERT_EQ(ExtractAll(Fixture("lzma2_solid.7z"), target), 1) << Lib().lastError(0);
    for (const auto& entry : test::FixtureTree()) {
        const std::string path = target + "\\" + entry.path;
        const DWORD attributes = GetFileAttributesA(path.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, entry.folder) << path;
        EXPECT_EQ(WriteTime(path), test::kFixtureTime) << path;
        if (entry.folder) continue;
        // Stored names use backslashes, while `ReadTreeFile` takes forward slashes, so the name is
        // converted before the source file is read.
        std::string relative = entry.path;
        for (char& c : relative) {
            if (c == '\\') c = '/';
        }
        EXPECT_EQ(ReadDiskFile(path), test::ReadTreeFile(relative)) << path;
    }
    EXPECT_NE(GetFileAttributesA((target + "\\readonly.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
              0u);
    EXPECT_EQ(GetFileAttributesA((target + "\\readme.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

    // Mode 0 replaces what is there, read-only files included.
    ASSERT_EQ(ExtractAll(Fixture("lzma_nonsolid.7z"), target), 1) << Lib().lastError(0);
}

TEST_F(archive_dll, ErrorCodes) {
    TempFolder out;
    const KelArchiveEntry* entries = nullptr;
    uint32_t count = 0;
    struct ListCase {
        std::string archive;
        int32_t code;
    };
    // A missing file and a path under a folder that does not exist both count as "not found". A
    // cut-off archive and a plain text file both exist but do not parse, so they count as "cannot
    // open".
    const ListCase lists[] = {
        {Fixture("missing.7z"), KEL_ERROR_ARCHIVE_NOT_FOUND},
        {out / "no\\such\\folder.7z", KEL_ERROR_ARCHIVE_NOT_FOUND},
        {Fixture("truncated.7z"), KEL_ERROR_CANNOT_OPEN},
        {Fixture("tree/readme.txt"), KEL_ERROR_CANNOT_OPEN},
    };
    for (const auto& c : lists) {
        EXPECT_EQ(Lib().open(c.archive.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &entries, &count),
                  nullptr);
        EXPECT_EQ(Lib().lastError(0), c.code) << c.archive;
    }
    // A null archive name is rejected as an argument error before any file access.
    EXPECT_EQ(Lib().open(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &entries, &count),
              nullptr);
    EXPECT_EQ(Lib().lastError(0), KEL_ERROR_INVALID_ARGUMENT);

    struct ExtractCase {
        const char* archive;
        int32_t code;
    };
    const ExtractCase extracts[] = {
        {"ppmd.7z", KEL_ERROR_UNSUPPORTED_METHOD},
        {"corrupt_crc.7z", KEL_ERROR_CRC_MISMATCH},
        {"absolute.7z", KEL_ERROR_ILLEGAL_PATH},
        {"missing.7z", KEL_ERROR_ARCHIVE_NOT_FOUND},
    };
    for (const auto& c : extracts) {
        // Each case gets its own output folder, "x_" plus the archive name, so a file left behind
        // by one case cannot affect another.
        const std::string folder = out / (std::string("x_") + c.archive);
        EXPECT_EQ(ExtractAll(Fixture(c.archive), folder), 0) << c.archive;
        EXPECT_EQ(Lib().lastError(0), c.code) << c.archive;
    }
    EXPECT_FALSE(Exists(out / "x_corrupt_crc.7z\\bin\\random.bin"))
        << "a file failing its CRC is deleted";

    // A success clears the code; a failure on another thread does not touch this thread's code.
    ASSERT_EQ(ExtractAll(Fixture("copy.7z"), out / "ok"), 1);
    EXPECT_EQ(Lib().lastError(0), KEL_ERROR_NONE);
    // The failing extraction runs on its own thread, with an output folder outside the temporary
    // tree. The unchanged code on this thread shows that the error code is kept per thread.
    std::thread([] { ExtractAll(Fixture("ppmd.7z"), "C:\\kel_never"); }).join();
    EXPECT_EQ(Lib().lastError(0), KEL_ERROR_NONE);
}

void WriteDiskFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The paths of every file and folder under `folder`, relative to it.
std::vector<std::string> TreeUnder(const std::string& folder, const std::string& prefix = "") {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        names.push_back(prefix + name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            const auto inner = TreeUnder(folder + "\\" + name, prefix + name + "\\");
            names.insert(names.end(), inner.begin(), inner.end());
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(archive_dll, HostileNameWritesNothingOutside) {
    struct HostileCase {
        std::u16string stored;
        // Each hostile name has as many UTF-16 units as the stored name it replaces.
        // `ReplaceStoredName` swaps one name for the other inside the copy of the archive.
        std::u16string hostile;  // same length
        // The expected landing point is worked out from the target `out\a\b`. For example,
        // "../../guide.tx" climbs from `a\b` back to `out` and lands at `out\guide.tx`.
        const char* outside;     // where it would land, relative to the temporary folder
    };
    const HostileCase cases[] = {
        {u"docs/guide.txt", u"../../guide.tx", "guide.tx"},
        {u"docs/guide.txt", u"docs/..\\../x.t", "a\\x.t"},
        {u"readme.txt", u"...\\x.txtx", "a\\x.txtx"},
    };
    for (const auto& c : cases) {
        TempFolder out;
        const std::string archive = out / "hostile.7z";
        // The altered archive is written inside the same temporary folder, so it is the only entry
        // `TreeUnder` may report afterwards.
        WriteDiskFile(archive,
                      test::ReplaceStoredName(test::ReadFixture("copy.7z"), c.stored, c.hostile));
        const std::string target = out / "a\\b";
        EXPECT_EQ(ExtractAll(archive, target), 0) << c.outside;
        EXPECT_EQ(Lib().lastError(0), KEL_ERROR_ILLEGAL_PATH) << c.outside;
        EXPECT_FALSE(Exists(out / c.outside));
        // The target `a\b` does not exist beforehand. Because the tree holds only the archive, the
        // name check must fail before any folder is created.
        EXPECT_EQ(TreeUnder(out.Path()), (std::vector<std::string>{"hostile.7z"}))
            << "nothing at all is written, not even the target folder";
    }
}

// Returns 1 to go on and 0 to stop. With `1u << 20` = 1048576, the first report of at least
// 1048576 bytes done ends the extraction.
int32_t KEL_ARCHIVE_CALL StopAfterOneMiB(const char*, uint64_t done, uint64_t) {
    return done < (1u << 20) ? 1 : 0;
}

// A stopped or failed extraction leaves the file it would have replaced as it was, and neither a
// partial file nor a temporary one anywhere under the output folder.
TEST_F(archive_dll, FailureKeepsTheFileItWouldReplace) {
    TempFolder out;
    const std::string shortened = out / "shortened.7z";
    // Cut inside the first file's 20000 bytes.
    WriteDiskFile(shortened, test::ShortenFirstPackedStream(test::ReadFixture("copy.7z"), 16384));
    struct FailureCase {
        const char* why;
        std::string archive;
        const char* victim;
        int32_t code;
        KelProgressCallback progress;
    };
    const FailureCase cases[] = {
        {"a stop from the progress callback", Fixture("lzma2_small_dictionary.7z"), "numbers.txt",
         KEL_ERROR_CANCELLED, StopAfterOneMiB},
        {"a CRC mismatch", Fixture("corrupt_crc.7z"), "bin\\random.bin", KEL_ERROR_CRC_MISMATCH,
         nullptr},
        {"packed data that ends early", shortened, "bin\\random.bin", KEL_ERROR_CORRUPT_DATA,
         nullptr},
    };
    // A short, known content planted as the "victim" before each extraction. Any replacement or
    // truncation of the file then shows up as a byte mismatch.
    const std::vector<std::uint8_t> precious = {'k', 'e', 'e', 'p'};
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = out / ("case" + std::to_string(++n));
        CreateDirectoryA(folder.c_str(), nullptr);
        // "bin" is created so that the victim path "bin\random.bin" used by two of the cases can
        // be written beforehand.
        CreateDirectoryA((folder + "\\bin").c_str(), nullptr);
        const std::string victim = folder + "\\" + c.victim;
        WriteDiskFile(victim, precious);
        // Read-only is set too, so the test also checks that a failed extraction restores this
        // attribute along with the content.
        SetFileAttributesA(victim.c_str(), FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(ExtractAll(c.archive, folder, 0, c.progress), 0) << c.why;
        EXPECT_EQ(Lib().lastError(0), c.code) << c.why;
        EXPECT_EQ(ReadDiskFile(victim), precious) << c.why;
        EXPECT_NE(GetFileAttributesA(victim.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << c.why;
        // Any name containing "~kel" counts as a temporary file the library left behind.
        for (const std::string& name : TreeUnder(folder)) {
            EXPECT_EQ(name.find("~kel"), std::string::npos) << c.why << ": left " << name;
        }
    }
}

// BCJ2 in both folder layouts, through the 32-bit library; filters it does not decode fail with
// their own code.
TEST_F(archive_dll, Bcj2AndUnsupportedFilters) {
    TempFolder out;
    // Both archives must decode to files byte-identical to the two reference executables.
    for (const char* archive : {"bcj2_lzma.7z", "bcj2_ultra.7z"}) {
        const std::string folder = out / archive;
        ASSERT_EQ(ExtractAll(Fixture(archive), folder), 1) << archive << " " << Lib().lastError(0);
        EXPECT_TRUE(ReadDiskFile(folder + "\\bash") == test::ReadFixture("exe/bash")) << archive;
        EXPECT_TRUE(ReadDiskFile(folder + "\\gzip") == test::ReadFixture("exe/gzip")) << archive;
    }
    // These two use methods the library does not decode. Each must fail with
    // `KEL_ERROR_UNSUPPORTED_METHOD` instead of writing garbage.
    for (const char* archive : {"arm64.7z", "bzip2.7z"}) {
        EXPECT_EQ(ExtractAll(Fixture(archive), out / archive), 0) << archive;
        EXPECT_EQ(Lib().lastError(0), KEL_ERROR_UNSUPPORTED_METHOD) << archive;
    }
}

// Shared state for the callbacks below. The callbacks take no context pointer, so they record into
// this global. Tests reset it with `gLog = {}` before each extraction and then set only the fields
// they need.
struct CallbackLog {
    int replaceQuestions = 0;
    int32_t replaceAnswer = KEL_REPLACE_SKIP;
    std::uint64_t existingSize = 0;
    int progressCalls = 0;
    // `~0ull` is the largest 64-bit value, so `StoppingProgress` never stops unless a test lowers
    // this limit.
    std::uint64_t stopAfter = ~0ull;
    int filesDone = 0;
};
CallbackLog gLog;

// Counts each replace question and records the existing file's size, rebuilt from two 32-bit
// halves. For example, `sizeHigh` 1 and `sizeLow` 5 give 4294967301. It then returns whatever
// answer the test stored in `gLog`.
int32_t KEL_ARCHIVE_CALL CountingReplace(const char*, uint32_t sizeLow, uint32_t sizeHigh, uint32_t,
                                         uint32_t, const char*, uint32_t, uint32_t, uint32_t,
                                         uint32_t) {
    ++gLog.replaceQuestions;
    gLog.existingSize = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    return gLog.replaceAnswer;
}

// Counts each call and stops once `done` reaches `gLog.stopAfter`. With the default limit, every
// call returns 1.
int32_t KEL_ARCHIVE_CALL StoppingProgress(const char*, uint64_t done, uint64_t) {
    ++gLog.progressCalls;
    return done < gLog.stopAfter ? 1 : 0;
}

// A file counts as done only when the outcome is `KEL_FILE_WRITTEN` and the file is already
// present on disk when the callback runs.
int32_t KEL_ARCHIVE_CALL CountingFileDone(const char* path, int32_t outcome) {
    if (outcome == KEL_FILE_WRITTEN && Exists(path)) ++gLog.filesDone;
    return 1;
}

TEST_F(archive_dll, ReplaceQuestionInModeOne) {
    TempFolder out;
    // The first extraction fills the folder, so the second extraction in mode 1 finds every file
    // already there.
    ASSERT_EQ(ExtractAll(Fixture("lzma2_solid.7z"), out.Path()), 1);
    const std::string readme = out / "readme.txt";
    {
        // "changed" is 7 bytes, so the 7-byte size checked below shows that the edited file was
        // kept.
        std::ofstream file(readme, std::ios::binary | std::ios::trunc);
        file << "changed";
    }
    gLog = {};
    gLog.replaceAnswer = KEL_REPLACE_SKIP;
    ASSERT_EQ(ExtractAll(Fixture("lzma2_solid.7z"), out.Path(), 1, nullptr, CountingReplace), 1);
    EXPECT_EQ(gLog.replaceQuestions, 6) << "one question per existing file";
    EXPECT_EQ(ReadDiskFile(readme).size(), 7u) << "answer 1 keeps the file";

    gLog = {};
    gLog.replaceAnswer = KEL_REPLACE_ALL;
    ASSERT_EQ(ExtractAll(Fixture("lzma2_solid.7z"), out.Path(), 1, nullptr, CountingReplace), 1);
    EXPECT_EQ(gLog.replaceQuestions, 1) << "answer 4 replaces all without more questions";
    EXPECT_EQ(ReadDiskFile(readme), test::ReadTreeFile("readme.txt"));
}

TEST_F(archive_dll, ProgressStopDeletesThePartialFile) {
    TempFolder out;
    gLog = {};
    // `1 << 20` = 1048576, so the run stops after its first report of at least 1 MiB done.
    // `progressCalls` of at least 2 shows that progress was reported more than once before the
    // stop.
    gLog.stopAfter = 1 << 20;
    EXPECT_EQ(ExtractAll(Fixture("lzma2_small_dictionary.7z"), out.Path(), 0, StoppingProgress), 0);
    EXPECT_EQ(Lib().lastError(0), KEL_ERROR_CANCELLED);
    EXPECT_GE(gLog.progressCalls, 2);
    EXPECT_FALSE(Exists(out / "numbers.txt"));

    gLog = {};
    // With `stopAfter` reset to the default, `StoppingProgress` never stops this run.
    ASSERT_EQ(ExtractAll(Fixture("lzma2_nonsolid.7z"), out.Path(), 0, StoppingProgress, nullptr,
                         CountingFileDone),
              1);
    EXPECT_EQ(gLog.filesDone, 6) << "the file-done callback sees each written file on disk";
}

// Callbacks that count the calls that do not come on the calling thread.
DWORD gCallingThread = 0;
int gCallsOnOtherThreads = 0;

// Records whether the library invoked this callback on a thread other than the one that called the
// extraction, then defers to `StoppingProgress`.
int32_t KEL_ARCHIVE_CALL ThreadCheckingProgress(const char* path, uint64_t done, uint64_t total) {
    if (GetCurrentThreadId() != gCallingThread) ++gCallsOnOtherThreads;
    return StoppingProgress(path, done, total);
}

// Same thread check as above, for the file-done callback, before counting through
// `CountingFileDone`.
int32_t KEL_ARCHIVE_CALL ThreadCheckingFileDone(const char* path, int32_t outcome) {
    if (GetCurrentThreadId() != gCallingThread) ++gCallsOnOtherThreads;
    return CountingFileDone(path, outcome);
}

// An archive of four folders, decoded on worker threads: every callback comes on the calling
// thread, and a stop in the middle leaves the files before it and nothing else, not even a
// temporary file of the folders decoded ahead.
TEST_F(archive_dll, SeveralFoldersDecodedOnWorkerThreads) {
    TempFolder out;
    // The test relies on each partN.txt being `kPartSize` bytes, which is 1600000. The stop value
    // below follows from that.
    constexpr std::uint64_t kPartSize = 1600000;  // blocks.7z: eight files, two to a folder
    struct FoldersCase {
        std::uint64_t stopAfter;
        int32_t result;
        int filesWritten;
        const char* why;
    };
    const FoldersCase cases[] = {
        {~0ull, 1, 8, "the whole archive"},
        {3 * kPartSize + kPartSize / 2, 0, 3, "a stop in the middle of the second folder"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = out / ("case" + std::to_string(++n));
        gLog = {};
        gLog.stopAfter = c.stopAfter;
        // Records the current thread as the calling thread, so the callbacks can spot calls from
        // the decoding worker threads.
        gCallingThread = GetCurrentThreadId();
        gCallsOnOtherThreads = 0;
        EXPECT_EQ(ExtractAll(Fixture("blocks.7z"), folder, 0, ThreadCheckingProgress, nullptr,
                             ThreadCheckingFileDone),
                  c.result)
            << c.why;
        EXPECT_EQ(gCallsOnOtherThreads, 0) << c.why;
        EXPECT_GT(gLog.progressCalls, 0) << c.why;
        EXPECT_EQ(gLog.filesDone, c.filesWritten) << c.why;
        std::vector<std::string> expected;
        for (int k = 1; k <= c.filesWritten; ++k)
            expected.push_back("part" + std::to_string(k) + ".txt");
        // `TreeUnder` sorts the names, and part1 to part8 sort in numeric order because each
        // number is one digit. The listing must therefore equal `expected` exactly.
        EXPECT_EQ(TreeUnder(folder), expected) << c.why;
        for (const std::string& name : expected) {
            EXPECT_EQ(ReadDiskFile(folder + "\\" + name), test::ReadFixture("blocks/" + name))
                << c.why << ": " << name;
        }
    }
}

TEST_F(archive_dll, ChosenTargetsOnly) {
    TempFolder out;
    const char* paths[] = {"docs\\guide.txt", "README.TXT"};
    // The second name differs in case from the stored "readme.txt", yet it still matches: target
    // names are compared without regard to case.
    KelTargetFiles targets{paths, 2};
    // Path option 0 writes each chosen entry directly into the output folder, without its folders.
    ASSERT_EQ(Lib().extract(Fixture("lzma2_solid.7z").c_str(), 0, out.Path().c_str(), &targets, 0,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
              1);
    EXPECT_TRUE(Exists(out / "guide.txt")) << "path option 0 drops the folders";
    EXPECT_TRUE(Exists(out / "readme.txt"));
    EXPECT_FALSE(Exists(out / "docs"));
    EXPECT_FALSE(Exists(out / "empty.txt"));

    const char* missing[] = {"nothere.txt"};
    KelTargetFiles none{missing, 1};
    // A target list that matches no entry makes the call fail with `KEL_ERROR_ENTRY_NOT_FOUND`,
    // rather than succeed with nothing written.
    EXPECT_EQ(Lib().extract(Fixture("lzma2_solid.7z").c_str(), 1, out.Path().c_str(), &none, 0,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(Lib().lastError(0), KEL_ERROR_ENTRY_NOT_FOUND);
}

// Stored names are UTF-16: the listing shows them in the ANSI code page (a character it lacks as
// '?'), the files on disk get the stored name itself.
TEST_F(archive_dll, NamesBeyondTheCodePage) {
    // Code page 1252 is the Western ANSI code page, whose é byte appears in the expected names
    // below.
    if (GetACP() != 1252) GTEST_SKIP() << "the expectations are for the Western code page";
    const KelArchiveEntry* entries = nullptr;
    uint32_t count = 0;
    KelListHandle handle = Lib().open(Fixture("unicode.7z").c_str(), 0, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, &entries, &count);
    ASSERT_NE(handle, nullptr);
    std::vector<std::string> names;
    // Reads the records through the declared struct here, in contrast to the byte offsets used in
    // `ListsRecordsOf48Bytes`.
    for (uint32_t i = 0; i < count; ++i) names.emplace_back(entries[i].path);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"?.txt", "caf\xE9.txt"}));

    // The listed names find their entries again, '?' included.
    std::vector<const char*> paths;
    // The pointers refer to the strings in `names`, which must stay alive and unchanged until the
    // extract call below has returned.
    for (const auto& name : names) paths.push_back(name.c_str());
    KelTargetFiles targets{paths.data(), static_cast<uint32_t>(paths.size())};
    TempFolder out;
    ASSERT_EQ(Lib().extract(Fixture("unicode.7z").c_str(), 1, out.Path().c_str(), &targets, 0,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
              1)
        << Lib().lastError(0);
    Lib().close(handle);
    const std::wstring folder(out.Path().begin(), out.Path().end());
    // A wide-name check, because the first file's stored character cannot be written in the ANSI
    // code page.
    EXPECT_NE(GetFileAttributesW((folder + L"\\\u0416.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((folder + L"\\caf\u00e9.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Encrypted archives through kel.lib, with the key derived and the data decrypted by CryptoAPI.
const char kPassword[] = "kel-secret";
int gPasswordQuestions = 0;

// Writes the test password into the library's buffer, counts each request and returns 1.
int32_t KEL_ARCHIVE_CALL GivePassword(char* buffer) {
    ++gPasswordQuestions;
    std::strcpy(buffer, kPassword);
    return 1;
}

TEST_F(archive_dll, EncryptedArchives) {
    TempFolder out;
    // Calls the export with path option 1, mode 0, and an optional password and password callback.
    // No progress, file-done or replace callbacks are given.
    auto extract = [&](const char* archive, const std::string& folder, const char* password,
                       KelPasswordCallback callback = nullptr) {
        return Lib().extract(Fixture(archive).c_str(), 1, folder.c_str(), nullptr, 0, password,
                             callback, nullptr, nullptr, nullptr);
    };
    // Both layouts: names in the clear, and names encrypted too.
    for (const char* archive : {"aes_solid.7z", "aes_header.7z"}) {
        const std::string folder = out / archive;
        ASSERT_EQ(extract(archive, folder, kPassword), 1) << archive << ": " << Lib().lastError(0);
        EXPECT_EQ(ReadDiskFile(folder + "\\docs\\guide.txt"), test::ReadTreeFile("docs/guide.txt"));
        EXPECT_EQ(ReadDiskFile(folder + "\\bin\\random.bin"), test::ReadTreeFile("bin/random.bin"));
    }

    struct Failure {
        const char* archive;
        const char* password;
        int32_t code;
    };
    // When names are encrypted, a wrong or missing password makes the header itself unreadable.
    // Those cases therefore report "cannot open" rather than a password error.
    const Failure failures[] = {
        {"aes_solid.7z", "wrong", KEL_ERROR_WRONG_PASSWORD},
        {"aes_solid.7z", nullptr, KEL_ERROR_PASSWORD_REQUIRED},
        {"aes_header.7z", "wrong", KEL_ERROR_CANNOT_OPEN},
        {"aes_header.7z", nullptr, KEL_ERROR_CANNOT_OPEN},
    };
    for (const auto& f : failures) {
        const std::string folder = out / (std::string("failed_") + f.archive);
        EXPECT_EQ(extract(f.archive, folder, f.password), 0) << f.archive;
        EXPECT_EQ(Lib().lastError(0), f.code)
            << f.archive << " " << (f.password ? "wrong" : "none");
        // Beyond the return code, a failed decryption must leave no decrypted file on disk.
        EXPECT_FALSE(Exists(folder + "\\bin\\random.bin")) << "nothing decrypted is left";
    }

    // The callback alone, asked once for six encrypted blocks; and after a wrong argument.
    gPasswordQuestions = 0;
    ASSERT_EQ(extract("aes_nonsolid.7z", out / "callback", nullptr, GivePassword), 1)
        << Lib().lastError(0);
    EXPECT_EQ(gPasswordQuestions, 1);
    EXPECT_EQ(ReadDiskFile(out / "callback\\readme.txt"), test::ReadTreeFile("readme.txt"));
    gPasswordQuestions = 0;
    // A wrong password passed as an argument still lets the callback supply the right one. The
    // callback is asked once, and the call succeeds.
    ASSERT_EQ(extract("aes_solid.7z", out / "corrected", "wrong", GivePassword), 1)
        << Lib().lastError(0);
    EXPECT_EQ(gPasswordQuestions, 1);
}

// Calls may run on several threads at once; the CryptoAPI provider is shared by all of them.
TEST_F(archive_dll, EncryptedArchivesOnSeveralThreads) {
    TempFolder out;
    // Each thread writes only its own slot in `results`. The slots are read after every thread has
    // been joined.
    int32_t results[3] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        // Thread 0 extracts the archive whose names are encrypted, and threads 1 and 2 the
        // non-solid one. All three need the key at the same time.
        threads.emplace_back([&, i] {
            results[i] =
                Lib().extract(Fixture(i == 0 ? "aes_header.7z" : "aes_nonsolid.7z").c_str(), 1,
                              (out / std::to_string(i)).c_str(), nullptr, 0, kPassword, nullptr,
                              nullptr, nullptr, nullptr);
        });
    }
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i], 1) << "thread " << i;
        EXPECT_EQ(ReadDiskFile(out / (std::to_string(i) + "\\bin\\random.bin")),
                  test::ReadTreeFile("bin/random.bin"))
            << "thread " << i;
    }
}

TEST_F(archive_dll, EncryptedNamesNeedThePasswordToList) {
    const KelArchiveEntry* entries = nullptr;
    uint32_t count = 0;
    const std::string archive = Fixture("aes_header.7z");
    // With encrypted names, listing without a password, or with a wrong one, fails at the open
    // step.
    EXPECT_EQ(Lib().open(archive.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, &entries,
                         &count),
              nullptr);
    EXPECT_EQ(Lib().lastError(0), KEL_ERROR_CANNOT_OPEN);
    EXPECT_EQ(Lib().open(archive.c_str(), 0, nullptr, nullptr, nullptr, nullptr, "wrong", &entries,
                         &count),
              nullptr);
    EXPECT_EQ(Lib().lastError(0), KEL_ERROR_CANNOT_OPEN);

    // The password callback alone is enough to list the archive. The third argument of `open`
    // takes the callback, and the seventh takes a password.
    KelListHandle handle = Lib().open(archive.c_str(), 0, GivePassword, nullptr, nullptr, nullptr,
                                      nullptr, &entries, &count);
    ASSERT_NE(handle, nullptr) << Lib().lastError(0);
    EXPECT_EQ(count, test::FixtureTree().size());
    Lib().close(handle);
}

// The password is ANSI text: "Pässwört" in the Western code page opens an archive that 7zz
// encrypted with the same characters.
TEST_F(archive_dll, PasswordInTheAnsiCodePage) {
    if (GetACP() != 1252) GTEST_SKIP() << "the password bytes are for the Western code page";
    TempFolder out;
    // The bytes `\xe4` and `\xf6` are passed through as ANSI text. The library must convert them
    // as characters of the code page before deriving the key.
    ASSERT_EQ(Lib().extract(Fixture("aes_umlaut.7z").c_str(), 1, out.Path().c_str(), nullptr, 0,
                            "P\xe4ssw\xf6rt", nullptr, nullptr, nullptr, nullptr),
              1)
        << Lib().lastError(0);
    EXPECT_EQ(ReadDiskFile(out / "code.bin"), test::ReadFixture("filters/code.bin"));
    // The same word as UTF-8 bytes is a different string in the ANSI code page, so the derived key
    // does not match.
    EXPECT_EQ(Lib().extract(Fixture("aes_umlaut.7z").c_str(), 1, (out / "utf8").c_str(), nullptr, 0,
                            "P\xc3\xa4ssw\xc3\xb6rt", nullptr, nullptr, nullptr, nullptr),
              0)
        << "UTF-8 bytes are other characters in the ANSI code page";
    EXPECT_EQ(Lib().lastError(0), KEL_ERROR_WRONG_PASSWORD);
}

// The engine's message table travels appended to kel.lib; the library must load and work so.
TEST_F(archive_dll, LoadsWithDataAppended) {
    TempFolder out;
    // Another name, so that the loader cannot hand back the kel.lib this program imports.
    const std::string copy = out / "kel_with_tail.lib";
    // `FALSE` lets `CopyFileA` overwrite a copy left at the same path.
    ASSERT_TRUE(CopyFileA((ModuleFolder() + "kel.lib").c_str(), copy.c_str(), FALSE));
    {
        std::ofstream file(copy, std::ios::binary | std::ios::app);
        // Appends 5000 filler bytes and a text tail after the end of the image, so the file no
        // longer ends where its headers say it does.
        file << std::string(5000, '\x5A') << "message table";
    }
    // `LOAD_WITH_ALTERED_SEARCH_PATH` makes the loader look for the copy's own dependencies
    // starting in the copy's folder.
    HMODULE module = LoadLibraryExA(copy.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_NE(module, Lib().module);
    auto lastError = Resolve<LastErrorFn>(module, "GetLastArchiveError");
    ASSERT_NE(lastError, nullptr);
    // A freshly loaded copy answers its export calls, and the calling thread's error code starts
    // at "none".
    EXPECT_EQ(lastError(0), KEL_ERROR_NONE);
    FreeLibrary(module);
}

}  // namespace
}  // namespace kel::archive
