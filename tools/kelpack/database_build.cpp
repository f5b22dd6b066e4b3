// Builds the installer database with wixl and msibuild (see database_build.h).
#include "tools/kelpack/database_build.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "tools/common/file_io.h"
#include "tools/kelpack/child_process.h"

namespace kel::tools {
namespace fs = std::filesystem;
namespace {

// The summary information's template: the platform and the language of the database.
constexpr const char* kTemplate = "Intel;1033";

// Appends one message per failure; a failing tool's output follows its line and is ended with a
// newline, so later messages start on their own line.
bool Ran(const ChildResult& run, const std::string& what, std::string& errors) {
    if (!run.started) {
        errors += "cannot run " + what + ": " + run.error + "\n";
        return false;
    }
    if (run.exitCode != 0) {
        errors += what + " failed (exit code " + std::to_string(run.exitCode) + "):\n" + run.output;
        if (!run.output.empty() && run.output.back() != '\n') errors += "\n";
        return false;
    }
    return true;
}

}  // namespace

bool BuildDatabase(const DatabaseSource& source, const std::string& payloadFolder,
                   const std::string& output, const DatabaseTools& tools, std::string& errors) {
    std::error_code failed;
    // The counter together with the process id gives each call within a process its own scratch
    // folder.
    static int counter = 0;
    const fs::path scratch =
        fs::temp_directory_path(failed) /
        ("kelpack-database-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // A folder left under the same name by an earlier run is cleared first.
    fs::remove_all(scratch, failed);
    fs::create_directories(scratch, failed);
    if (failed) {
        errors +=
            scratch.string() + ": cannot create the scratch folder: " + failed.message() + "\n";
        return false;
    }
    // Removes the scratch folder on every return from here on.
    struct Cleanup {
        fs::path folder;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{scratch};

    const fs::path wxs = scratch / "database.wxs";
    if (auto written = WriteWholeFile(wxs.string(), source.wix); !written.ok) {
        errors += written.error + "\n";
        return false;
    }
    // wixl runs in the payload folder, so a relative output path would resolve there; making it
    // absolute keeps it where the caller meant. An existing file is removed so that only a freshly
    // built one remains.
    const std::string absoluteOutput = fs::absolute(output, failed).string();
    fs::remove(absoluteOutput, failed);
    // Removes whatever a failing tool left at the output path.
    auto fail = [&]() {
        std::error_code ignored;
        fs::remove(absoluteOutput, ignored);
        return false;
    };
    // The payload folder as working folder lets the File sources, which are relative to it, be
    // found.
    if (!Ran(RunChildProcess({tools.wixl, "-o", absoluteOutput, wxs.string()}, payloadFolder),
             tools.wixl + " (from the wixl package)", errors)) {
        return fail();
    }
    std::vector<std::string> msibuild = {tools.msibuild, absoluteOutput};
    for (const std::string& query : source.queries) {
        msibuild.push_back("-q");
        msibuild.push_back(query);
    }
    // The summary information: title, author, template and the package code.
    msibuild.insert(msibuild.end(),
                    {"-s", source.title, source.author, kTemplate, source.packageCode});
    if (!Ran(RunChildProcess(msibuild, scratch.string()),
             tools.msibuild + " (from the msitools package)", errors)) {
        return fail();
    }
    return true;
}

}  // namespace kel::tools
