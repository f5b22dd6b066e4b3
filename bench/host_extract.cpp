// Extracts a whole archive on the host the way kel.lib's ExtractArchive does (the same reader,
// listing and extraction logic, with POSIX files in place of Win32 ones), for
// bench/extract_host_bench.sh to time beside 7zz:
//   host_extract [-p PASSWORD] [-t THREADS] ARCHIVE OUTPUT_FOLDER
// THREADS decode folders while the calling thread writes (0: the calling thread alone; by default
// one per processor, as in kel.lib). Prints the time of the extraction in milliseconds; on
// failure the error code and text.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/archive_error.h"
#include "archive/archive_library.h"
#include "archive/entry_path.h"
#include "archive/posix_files.h"

namespace {

using namespace kel::archive;

std::string Utf8Name(std::u16string_view name) { return Utf16ToUtf8(name).value_or("?"); }

int Usage() {
    std::fprintf(stderr, "usage: host_extract [-p PASSWORD] [-t THREADS] ARCHIVE OUTPUT_FOLDER\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* password = nullptr;
    std::uint32_t threads = DefaultDecodeThreads();
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; ++at) {
        if (std::strcmp(argv[at], "-p") == 0 && at + 1 < argc) {
            password = argv[++at];
        } else if (std::strcmp(argv[at], "-t") == 0 && at + 1 < argc) {
            threads = static_cast<std::uint32_t>(std::strtoul(argv[++at], nullptr, 10));
        } else {
            return Usage();
        }
    }
    if (argc - at != 2) return Usage();
    const auto start = std::chrono::steady_clock::now();
    try {
        PasswordSource passwords(password, nullptr);
        auto source = OpenHostArchiveFile(argv[at]);
        DecodeContext context;
        context.passwords = CallPasswords(&passwords, Utf8Password);
        context.decodeThreads = threads;
        SevenZipArchive archive(*source, context);
        ArchiveListing listing(archive, Utf8Name);
        auto output = OpenHostOutputFolder(argv[at + 1]);
        ExtractEntries(archive, listing, *output, ExtractOptions{}, ExtractCallbacks{});
    } catch (const ArchiveError& error) {
        std::fprintf(stderr, "host_extract: error %d: %s\n", error.Code(), error.what());
        return 1;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    return 0;
}
