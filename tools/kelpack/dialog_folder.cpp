// Preparing a setup's dialogs folder (see dialog_folder.h).
#include "tools/kelpack/dialog_folder.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/base/ansi_text.h"
#include "tools/common/file_io.h"
#include "tools/dfmc/form_compiler.h"

namespace kel::tools {
namespace fs = std::filesystem;
namespace {

// Checks the size first, so the suffix never starts before the beginning of `text`. The last
// `ending.size()` characters are then compared without regard to case, so "MAIN.DFM" ends with
// ".dfm".
bool EndsWithIgnoreCase(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           EqualsIgnoreCase(std::string_view(text).substr(text.size() - ending.size()), ending);
}

}  // namespace

// Works in three passes over one sorted list of file names. The first compiles or checks each
// dialog, the second copies each event-code file, and the third writes an empty event-code file
// for each dialog that has none. The result lists only files whose write succeeded.
std::vector<std::string> PrepareDialogFolder(const std::string& dialogsFolder,
                                             const std::string& stagingFolder,
                                             Diagnostics& diagnostics) {
    std::vector<std::string> names;
    std::error_code failed;
    // The error_code form reports a folder that cannot be listed instead of throwing. The tool
    // then reports one error and returns an empty list.
    fs::directory_iterator entries(dialogsFolder, failed);
    if (failed) {
        diagnostics.Error({dialogsFolder, 0},
                          "cannot list the dialogs folder: " + failed.message());
        return {};
    }
    for (const auto& entry : entries) {
        // Folders and entries whose type cannot be read are left out of the list.
        if (entry.is_regular_file(failed)) names.push_back(entry.path().filename().string());
    }
    // Sorting fixes the order of processing, writes and diagnostics, whatever order the directory
    // listing gives.
    std::sort(names.begin(), names.end());

    // Upper-cased, so event-code files match their dialog regardless of case.
    std::set<std::string, std::less<>> dialogs;  // upper-cased NAME.dfm
    std::vector<std::string> written;
    // A name is recorded only after its bytes reach the staging folder, so the packer never
    // archives a file that was not written. Write errors are reported under the bare file name.
    auto write = [&](const std::string& name, const std::string& bytes) {
        if (const auto result = WriteWholeFile((fs::path(stagingFolder) / name).string(), bytes);
            !result.ok) {
            diagnostics.Error({name, 0}, result.error);
        } else {
            written.push_back(name);
        }
    };
    for (const std::string& name : names) {
        const std::string path = (fs::path(dialogsFolder) / name).string();
        // "NAME.dfm.kelf" does not end with ".dfm", so event-code files reach the else branch
        // here.
        if (EndsWithIgnoreCase(name, kDialogExtension)) {
            std::string error;
            const auto input = ReadWholeFile(path, &error);
            if (!input) {
                diagnostics.Error({path, 0}, error);
                continue;
            }
            std::optional<std::string> binary;
            // A binary form is kept byte for byte only when it decodes, while a text form is
            // replaced by its compiled stream.
            if (IsBinaryForm(*input)) {
                // Checked by reading it back to text: the same reader the engine uses.
                if (DecompileForm(*input, path, diagnostics)) binary = *input;
            } else {
                binary = CompileFormText(*input, path, diagnostics);
            }
            if (binary) write(name, *binary);
            // Recorded even when compiling failed, so that dialog's event-code file does not also
            // draw the warning below.
            dialogs.insert(UpperCase(name));
        } else if (!EndsWithIgnoreCase(name, std::string(kDialogExtension) + kEventCodeExtension)) {
            diagnostics.Error({path, 0},
                              "not a dialog file (NAME.dfm) or an event-code file "
                              "(NAME.dfm.kelf)");
        }
    }
    // Second pass: event-code files, which are taken after every dialog has been recorded.
    for (const std::string& name : names) {
        if (!EndsWithIgnoreCase(name, std::string(kDialogExtension) + kEventCodeExtension)) {
            continue;
        }
        const std::string path = (fs::path(dialogsFolder) / name).string();
        // Cuts ".kelf", so "Main.dfm.kelf" gives "Main.dfm", which is looked up as "MAIN.DFM".
        const std::string dialog =
            name.substr(0, name.size() - std::string(kEventCodeExtension).size());
        if (!dialogs.count(UpperCase(dialog))) {
            // Only a warning: the file is still copied below.
            diagnostics.Warning({path, 0}, "event code for a dialog that is not in the folder");
        }
        std::string error;
        if (const auto code = ReadWholeFile(path, &error)) {
            write(name, *code);
        } else {
            diagnostics.Error({path, 0}, error);
        }
    }
    // Third pass: the empty file takes the dialog's own spelling, so "Main.DFM" gets
    // "Main.DFM.kelf". A dialog that failed to compile still gets one.
    for (const std::string& dialog : names) {
        if (!EndsWithIgnoreCase(dialog, kDialogExtension)) continue;
        const bool hasCode = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return EqualsIgnoreCase(n, dialog + kEventCodeExtension);
        });
        if (!hasCode) write(dialog + kEventCodeExtension, "");
    }
    return written;
}

}  // namespace kel::tools
