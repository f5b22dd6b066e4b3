// Handler of "Get Temporary File" (see temporary_file_command.h).
#include "engine/script/temporary_file_command.h"

#include <cstdio>

#include "engine/script/command_table.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

constexpr std::string_view kTempDirVariable = "TEMPDIR";
// Count of numbers tried and the modulus that keeps each number within 1 to FFFF.
constexpr std::uint32_t kNumberCount = 0xFFFF;

// Parameter 1: the result variable (variable name).
void GetTemporaryFile(CommandContext& context) {
    FileRedirectionGuard redirection(context);
    const std::string variable = context.VariableName(1);
    std::string folder = GetVariable(kTempDirVariable);
    // An empty TEMPDIR variable falls back to the run's temporary folder; if that is empty too,
    // CreateTemporaryFile returns empty and the result variable gets the empty text.
    if (folder.empty()) folder = context.Globals().tempDir;
    const std::string path =
        CreateTemporaryFile(context.Ports().files, folder, context.Ports().clock.TickCount());
    context.SetResult(variable, path);
}

}  // namespace

std::string CreateTemporaryFile(FileSystem& files, std::string folder, std::uint32_t seed) {
    if (folder.empty()) return {};
    // The trailing backslash makes the name land inside the folder rather than being joined onto
    // its last part.
    if (folder.back() != '\\') folder += '\\';
    for (std::uint32_t attempt = 0; attempt < kNumberCount; ++attempt) {
        // Example: seed 0x12345 gives 0x12345 % 0xFFFF = 0x2346, plus 1 = 0x2347, so the first
        // name tried is kel2347.tmp.
        const std::uint32_t number = (seed + attempt) % kNumberCount + 1;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(number));
        const std::string path = folder + kTemporaryFilePrefix + digits + kTemporaryFileExtension;
        switch (files.CreateNewFile(path)) {
            case NewFileResult::Created:
                return path;
            case NewFileResult::AlreadyExists:
                continue;
            // A failure other than an existing name ends the search with an empty result, without
            // trying further names.
            case NewFileResult::Failed:
                return {};
        }
    }
    return {};
}

void RegisterTemporaryFileCommand(CommandTable& table) {
    table.Add(kGetTemporaryFile, GetTemporaryFile);
}

}  // namespace kel
