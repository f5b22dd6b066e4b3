// The setup packer (see setup_packer.h).
#include "tools/kelpack/setup_packer.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/base/ansi_text.h"
#include "engine/base/pe_image.h"
#include "engine/script/compiled_script.h"
#include "engine/script/script_error.h"
#include "tools/common/file_io.h"
#include "tools/kelc/script_compiler.h"
#include "tools/kelc/script_dump.h"
#include "tools/kelpack/child_process.h"
#include "tools/kelpack/database_source.h"
#include "tools/kelpack/dialog_folder.h"

namespace kel::tools {
namespace fs = std::filesystem;
namespace {

// Both the output file name and the default file in out/win32.
constexpr const char* kArchiveLibraryName = "kel.lib";
constexpr const char* kBitmapName = "setup.bmp";

// Whether `inner` is `outer` or lies inside it (paths resolved as far as they exist).
bool Contains(const std::string& outer, const std::string& inner) {
    std::error_code failed;
    // weakly_canonical resolves the part of the path that exists. Any failure counts as "not
    // inside", which lets the input check pass.
    const fs::path outerPath = fs::weakly_canonical(outer, failed);
    if (failed) return false;
    const fs::path innerPath = fs::weakly_canonical(inner, failed);
    if (failed) return false;
    // Inner lies inside outer when every element of outer matches the start of inner. With "/a/b"
    // and "/a/b/out", outerEnd reaches the end; "/a/bc" differs from "/a/b" at "bc". With outer
    // "/a/b/", the mismatch falls on the trailing empty element, which the next line accepts.
    auto [outerEnd, innerAt] =
        std::mismatch(outerPath.begin(), outerPath.end(), innerPath.begin(), innerPath.end());
    (void)innerAt;
    // A trailing separator gives an empty last element.
    return outerEnd == outerPath.end() ||
           (std::next(outerEnd) == outerPath.end() && outerEnd->empty());
}

// Gathers every message in errors_ and stops at the next checkpoint in Run. It owns a temporary
// staging folder for the compiled dialogs; a copy would hold the same path and remove it a second
// time.
class Packer {
  public:
    Packer(const PackOptions& options, PackReport& report) : options_(options), report_(report) {}
    // The staging folder is removed whatever the outcome, since its files are needed only while
    // NAME.res is built.
    ~Packer() {
        std::error_code ignored;
        if (!staging_.empty()) fs::remove_all(staging_, ignored);
    }
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    // Everything that can fail on the inputs runs before the output folder is created: names,
    // files, script, engine, library, dialogs and the database source. A bad input therefore
    // leaves an earlier setup folder as it was.
    bool Run(std::string& errors) {
        // Both checks run before the first return, so all input problems are reported together.
        CheckName();
        CheckInputs();
        if (!errors_.empty()) return Fail(errors);
        std::string script;
        std::string engine;
        std::string library;
        // Short-circuits: the first read that fails stops the others.
        if (!ReadScript(script) || !ReadEngine(engine) || !ReadLibrary(library))
            return Fail(errors);
        if (options_.dialogs && !PrepareDialogs()) return Fail(errors);
        std::optional<DatabaseSource> madeDatabase;
        // An empty database means one is made from the script. A --msp always comes with a path,
        // so the made database is always the .msi.
        if (options_.database.empty()) {
            madeDatabase = MakeDatabase(script);
            if (!madeDatabase) return Fail(errors);
        }

        std::error_code failed;
        fs::create_directories(options_.outputFolder, failed);
        if (failed) {
            errors_ +=
                options_.outputFolder + ": cannot create the folder: " + failed.message() + "\n";
            return Fail(errors);
        }
        const std::string name = options_.name;
        // The script follows the engine directly; ReadEngine has made sure nothing else follows
        // the image.
        Write(name + ".exe", engine + script);
        // Keep the engine's permissions (executable bit) on the setup program.
        fs::permissions(OutputPath(name + ".exe"),
                        fs::status(options_.engine, failed).permissions(), failed);
        Write(kArchiveLibraryName, library);
        // The write errors gathered so far are checked here, before 7zz runs.
        if (!errors_.empty()) return Fail(errors);
        if (!PackPayload(OutputPath(name + ".res"))) return Fail(errors);
        const std::string database = name + (options_.databaseIsPatch ? ".msp" : ".msi");
        // The database of the other kind from an earlier pack is removed, so the folder never
        // holds both an .msi and an .msp.
        const std::string otherDatabase = name + (options_.databaseIsPatch ? ".msi" : ".msp");
        if (madeDatabase) {
            if (!BuildDatabase(*madeDatabase, options_.payload, OutputPath(database),
                               options_.databaseTools, errors_)) {
                return Fail(errors);
            }
            report_.written.push_back(OutputPath(database));
        } else {
            // Copy errors are gathered and checked at the end of Run.
            Copy(options_.database, database);
        }
        RemoveStale(otherDatabase);
        if (options_.bitmap) {
            Copy(*options_.bitmap, kBitmapName);
        } else {
            // Without --bmp, a setup.bmp left by an earlier pack is removed, since its presence
            // would change how the setup starts.
            RemoveStale(kBitmapName);
        }
        if (!errors_.empty()) return Fail(errors);
        return true;
    }

  private:
    // Hands every gathered message to the caller at once.
    bool Fail(std::string& errors) {
        errors = errors_;
        return false;
    }

    std::string OutputPath(const std::string& fileName) const {
        return (fs::path(options_.outputFolder) / fileName).string();
    }

    // Rejects an empty name, any folder separator or drive colon, and "." or "..".
    void CheckName() {
        const std::string& name = options_.name;
        if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." ||
            name == "..") {
            errors_ += "--name \"" + name +
                       "\" must be a plain file name without folder or "
                       "extension\n";
        } else if (FindIgnoreCase(name, ".exe") != std::string::npos) {
            // The engine finds its companion files by cutting the first ".exe" from its own name.
            errors_ += "--name \"" + name +
                       "\" must not contain \".exe\": the setup would look "
                       "for its .res and .msi under a shorter name\n";
        }
    }

    void CheckInputs() {
        // An empty path reports "no ... given"; otherwise the path must name an existing regular
        // file, not a folder.
        auto needFile = [&](const std::string& path, const char* what) {
            std::error_code ignored;
            if (path.empty()) {
                errors_ += std::string("no ") + what + " given\n";
            } else if (!fs::is_regular_file(path, ignored)) {
                errors_ += path + ": " + what + " not found\n";
            }
        };
        needFile(options_.script, "script (--script)");
        // The database is checked when a path is given or a patch is requested, so a patch without
        // a path reports that none was given.
        if (!options_.database.empty() || options_.databaseIsPatch) {
            needFile(options_.database, "installer database (--msi or --msp)");
        }
        needFile(options_.engine, "engine (--engine)");
        needFile(options_.archiveLibrary, "archive library (--archive-lib)");
        if (options_.bitmap) needFile(*options_.bitmap, "splash picture (--bmp)");
        if (options_.messages) needFile(*options_.messages, "message table (--messages)");
        std::error_code ignored;
        if (options_.payload.empty()) {
            errors_ += "no payload folder (--payload) given\n";
        } else if (!fs::is_directory(options_.payload, ignored)) {
            errors_ += options_.payload + ": payload folder not found\n";
        }
        if (options_.outputFolder.empty()) {
            errors_ += "no output folder (-o) given\n";
        } else if (!options_.payload.empty() && Contains(options_.payload, options_.outputFolder)) {
            // The archive would take in the setup being written, the earlier setup with it.
            errors_ +=
                options_.outputFolder + ": the output folder lies inside the payload folder\n";
        }
    }

    // On failure, adds the reader's message and returns nullopt for the caller to stop.
    std::optional<std::string> Read(const std::string& path) {
        std::string error;
        auto bytes = ReadWholeFile(path, &error);
        if (!bytes) errors_ += error + "\n";
        return bytes;
    }

    // Accepts three forms. From a setup program, the compiled script appended to it is taken. A
    // compiled script is used as is. Anything else is compiled as source, and the compiler's
    // result is taken without the load check below.
    bool ReadScript(std::string& script) {
        auto bytes = Read(options_.script);
        if (!bytes) return false;
        std::string error;
        if (ReadPeLayout({reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()})) {
            auto appended = CompiledScriptOf(*bytes, error);
            if (!appended) {
                errors_ += options_.script + ": " + error + "\n";
                return false;
            }
            script = std::string(*appended);
        } else if (LooksLikeCompiledScript(*bytes)) {
            script = std::move(*bytes);
        } else {
            DiskSourceFiles files;
            Diagnostics diagnostics;
            auto compiled = CompileScriptSource(options_.script, files, diagnostics);
            errors_ += diagnostics.Text();
            if (!compiled) return false;
            script = std::move(compiled->bytes);
            return true;
        }
        // The extracted or given bytes are loaded the way the engine loads them, only as a check;
        // the model is thrown away.
        try {
            ScriptModel model;
            LoadScript(script, model);
        } catch (const ScriptError& e) {
            errors_ += options_.script + ": not a loadable compiled script: " + e.what() + "\n";
            return false;
        }
        return true;
    }

    // The database source of the script's definition statements (`script` is checked already).
    std::optional<DatabaseSource> MakeDatabase(const std::string& script) {
        // Loads again because ReadScript keeps only the bytes. Warnings go to the report, and
        // every other severity to the errors.
        ScriptModel model;
        try {
            LoadScript(script, model);
        } catch (const ScriptError& e) {
            errors_ += options_.script + ": " + e.what() + "\n";
            return std::nullopt;
        }
        Diagnostics diagnostics;
        auto source = MakeDatabaseSource(model, options_.payload, diagnostics);
        for (const auto& diagnostic : diagnostics.All()) {
            if (diagnostic.severity == Diagnostic::Severity::kWarning) {
                report_.warnings.push_back(FormatDiagnostic(diagnostic));
            } else {
                errors_ += FormatDiagnostic(diagnostic) + "\n";
            }
        }
        // nullopt when an error was recorded, and Run then stops.
        return source;
    }

    // A bare engine: a PE image with nothing after it. Data after the image would be read as
    // (the start of) the script, and a certificate table would hide the appended script.
    bool ReadEngine(std::string& engine) {
        auto bytes = Read(options_.engine);
        if (!bytes) return false;
        const auto layout =
            ReadPeLayout({reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()});
        if (!layout) {
            errors_ += options_.engine + ": not a Windows program\n";
            return false;
        }
        // A certificate table marks a signed engine; a script appended to it would not be found.
        if (layout->certificateOffset) {
            errors_ += options_.engine +
                       ": the engine is signed; pack the unsigned engine and sign "
                       "the finished setup program afterwards\n";
            return false;
        }
        // The count says how much follows: a 1000-byte file whose image ends at 800 reports 200
        // bytes.
        if (layout->imageEnd != bytes->size()) {
            errors_ += options_.engine + ": " + std::to_string(bytes->size() - layout->imageEnd) +
                       " bytes follow the engine's image (a setup program already, or a build "
                       "that was not stripped); give the bare engine\n";
            return false;
        }
        engine = std::move(*bytes);
        return true;
    }

    // Without a message table the library is taken as is, once it reads as a PE image. With one,
    // the library must be unsigned with nothing after its image, and the table's bytes are
    // appended.
    bool ReadLibrary(std::string& library) {
        auto bytes = Read(options_.archiveLibrary);
        if (!bytes) return false;
        const auto layout =
            ReadPeLayout({reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()});
        if (!layout) {
            errors_ += options_.archiveLibrary + ": not a Windows library\n";
            return false;
        }
        if (options_.messages) {
            if (layout->certificateOffset) {
                errors_ += options_.archiveLibrary +
                           ": the library is signed; append the message "
                           "table to the unsigned library and sign it "
                           "afterwards\n";
                return false;
            }
            if (layout->imageEnd != bytes->size()) {
                errors_ += options_.archiveLibrary +
                           ": the library already carries a message "
                           "table; give the bare library\n";
                return false;
            }
            auto messages = Read(*options_.messages);
            if (!messages) return false;
            *bytes += *messages;
        }
        library = std::move(*bytes);
        return true;
    }

    // A path reaches the report only after a successful write.
    void Write(const std::string& fileName, const std::string& bytes) {
        const std::string path = OutputPath(fileName);
        if (auto written = WriteWholeFile(path, bytes); !written.ok) {
            errors_ += written.error + "\n";
            return;
        }
        report_.written.push_back(path);
    }

    // The source is copied byte for byte without checking its content; a read error is recorded by
    // Read.
    void Copy(const std::string& from, const std::string& fileName) {
        if (auto bytes = Read(from)) Write(fileName, *bytes);
    }

    // A file that is not there needs nothing; a successful removal is listed in the report's
    // removed files.
    void RemoveStale(const std::string& fileName) {
        const std::string path = OutputPath(fileName);
        std::error_code failed;
        if (!fs::exists(path, failed)) return;
        if (fs::remove(path, failed)) {
            report_.removed.push_back(path);
        } else {
            errors_ +=
                path + ": cannot remove this file of an earlier pack: " + failed.message() + "\n";
        }
    }

    // The first 7zz run starts in the payload folder with "*", so stored paths are relative to it.
    // "--" ends the switches, so an archive path starting with '-' is not read as one. A second
    // run from the staging folder adds the dialogs at the archive's root, beside the payload
    // files.
    bool PackPayload(const std::string& archive) {
        std::error_code failed;
        // Made absolute because 7zz runs with the payload folder as its working folder, where a
        // relative output path would point elsewhere.
        const std::string absoluteArchive = fs::absolute(archive, failed).string();
        // 7zz adds to an existing archive; the payload must be exactly the folder's contents.
        fs::remove(absoluteArchive, failed);
        if (failed) {
            errors_ += archive + ": cannot replace: " + failed.message() + "\n";
            return false;
        }
        const ChildResult run = RunChildProcess(
            {options_.sevenZip, "a", "-t7z", "-m0=LZMA2", "-bd", "-y", "--", absoluteArchive, "*"},
            options_.payload);
        if (!run.started) {
            errors_ +=
                "cannot run " + options_.sevenZip + " (from the 7zip package): " + run.error + "\n";
            return false;
        }
        if (run.exitCode != 0) {
            errors_ += options_.sevenZip + " failed (exit code " + std::to_string(run.exitCode) +
                       ") packing " + options_.payload + ":\n" + run.output;
            if (!run.output.empty() && run.output.back() != '\n') errors_ += "\n";
            // A half-written archive is removed, so no NAME.res is left from a failed run.
            fs::remove(absoluteArchive, failed);
            return false;
        }
        // Runs only when the dialogs folder produced files.
        if (!stagedDialogs_.empty()) {
            std::vector<std::string> add = {
                options_.sevenZip, "a", "-t7z", "-m0=LZMA2", "-bd", "-y", "--", absoluteArchive};
            add.insert(add.end(), stagedDialogs_.begin(), stagedDialogs_.end());
            const ChildResult dialogs = RunChildProcess(add, staging_);
            if (!dialogs.started || dialogs.exitCode != 0) {
                errors_ += options_.sevenZip + " failed adding the dialogs:\n" + dialogs.output +
                           dialogs.error + "\n";
                fs::remove(absoluteArchive, failed);
                return false;
            }
        }
        report_.written.push_back(archive);
        return true;
    }

    // Compiles the dialogs folder into a staging folder of its own, before anything is written.
    bool PrepareDialogs() {
        std::error_code failed;
        if (!fs::is_directory(*options_.dialogs, failed)) {
            errors_ += *options_.dialogs + ": dialogs folder not found\n";
            return false;
        }
        // The process id plus a counter gives a different folder to each packer and each process,
        // for example "kelpack-dialogs-4242-1".
        static int counter = 0;
        staging_ =
            (fs::temp_directory_path(failed) /
             ("kelpack-dialogs-" + std::to_string(::getpid()) + "-" + std::to_string(++counter)))
                .string();
        // Clears whatever an earlier run left under the same name, so only this run's files are
        // staged.
        fs::remove_all(staging_, failed);
        fs::create_directories(staging_, failed);
        if (failed) {
            errors_ += staging_ + ": cannot create the staging folder: " + failed.message() + "\n";
            return false;
        }
        Diagnostics diagnostics;
        // These names are exactly what the second 7zz run adds.
        stagedDialogs_ = PrepareDialogFolder(*options_.dialogs, staging_, diagnostics);
        for (const auto& diagnostic : diagnostics.All()) {
            if (diagnostic.severity == Diagnostic::Severity::kWarning) {
                report_.warnings.push_back(FormatDiagnostic(diagnostic));
            } else {
                errors_ += FormatDiagnostic(diagnostic) + "\n";
            }
        }
        // A payload file of the same name would sit at the same archive path as a compiled dialog.
        for (const std::string& name : stagedDialogs_) {
            // The engine would find only one of the two under this name.
            if (fs::exists(fs::path(options_.payload) / name, failed)) {
                errors_ += (fs::path(options_.payload) / name).string() +
                           ": the dialogs folder has a file of this name too\n";
            }
        }
        // False on any dialog error and on any clash found above.
        return !diagnostics.HasErrors() && errors_.empty();
    }

    // The references point at PackSetup's arguments, which outlive the temporary Packer.
    const PackOptions& options_;
    PackReport& report_;
    std::string errors_;
    // Empty until PrepareDialogs runs; the destructor removes it only when set.
    std::string staging_;
    std::vector<std::string> stagedDialogs_;
};

}  // namespace

// The temporary Packer is destroyed once Run has returned, which removes its staging folder.
bool PackSetup(const PackOptions& options, PackReport& report, std::string& errors) {
    return Packer(options, report).Run(errors);
}

// Lexical only, with no links resolved: "out/host" gives "out/win32/kelstub.exe".
std::string DefaultEngine(const std::string& toolFolder) {
    return (fs::path(toolFolder) / ".." / "win32" / "kelstub.exe").lexically_normal().string();
}

// Built the same way as the engine path: "out/host" gives "out/win32/kel.lib".
std::string DefaultArchiveLibrary(const std::string& toolFolder) {
    return (fs::path(toolFolder) / ".." / "win32" / kArchiveLibraryName)
        .lexically_normal()
        .string();
}

}  // namespace kel::tools
