// The kelpack command line (see kelpack_cli.h).
#include "tools/kelpack/kelpack_cli.h"

#include "tools/kelpack/setup_packer.h"

namespace kel::tools {
namespace {

// Printed for -h or --help, and after each argument error.
constexpr const char* kUsage =
    "usage: kelpack --script SCRIPT --payload DIR [--msi FILE.msi | --msp FILE.msp] -o OUTDIR\n"
    "               [--dialogs DIR] [--bmp setup.bmp] [--messages TABLE.txt] [--engine "
    "kelstub.exe]\n"
    "               [--archive-lib kel.lib] [--name setup] [--7zz PROGRAM]\n"
    "  SCRIPT is a script source, a compiled script, or a setup program carrying one.\n"
    "  Without --msi or --msp, OUTDIR/NAME.msi is made from the script's definition statements\n"
    "  and the payload with wixl and msibuild (tools/kelpack/DATABASE.md).\n"
    "  DIR holds dialog pages (NAME.dfm, text form or binary) and their NAME.dfm.kelf files.\n"
    "  --engine and --archive-lib default to out/win32/ beside the tool's out/host/.\n";

}  // namespace

// Defaults for the engine and the library are set before parsing, so a later --engine or
// --archive-lib replaces them. Returns 0 for help or a finished pack, and 1 for any argument or
// packing error.
int RunKelpack(const std::vector<std::string>& args, const std::string& toolFolder,
               std::ostream& out, std::ostream& err) {
    PackOptions options;
    options.engine = DefaultEngine(toolFolder);
    options.archiveLibrary = DefaultArchiveLibrary(toolFolder);
    bool haveDatabase = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> value;
        // Only arguments starting with "--" are split at '=': "--name=demo" gives option "--name"
        // and value "demo", while "-o=x" stays whole and takes the next argument.
        if (const std::size_t equals = option.find('=');
            option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        // Checked before a value is required, so "-h" works as the last argument and ends parsing
        // at once.
        if (option == "-h" || option == "--help") {
            out << kUsage;
            return 0;
        }
        if (!value) {
            // With no '=' the value must come from the next argument. A last option with nothing
            // after it, or an argument that does not start with '-', stops parsing, so "kelpack
            // foo" reports "unexpected argument foo".
            if (i + 1 == args.size() || option.empty() || option.front() != '-') {
                err << "kelpack: "
                    << (option.front() == '-' ? option + " needs a value"
                                              : "unexpected argument " + option)
                    << "\n"
                    << kUsage;
                return 1;
            }
            // Takes the next argument whatever it is, so "--name -o" uses "-o" as the name.
            value = args[++i];
        }
        if (option == "--script") {
            options.script = *value;
        } else if (option == "--payload") {
            options.payload = *value;
        } else if (option == "--dialogs") {
            options.dialogs = *value;
        } else if (option == "--msi" || option == "--msp") {
            // A second database option is refused even when it is of the same kind.
            if (haveDatabase) {
                err << "kelpack: give one installer database (--msi or --msp)\n";
                return 1;
            }
            haveDatabase = true;
            options.database = *value;
            options.databaseIsPatch = option == "--msp";
        } else if (option == "--bmp") {
            options.bitmap = *value;
        } else if (option == "--messages") {
            options.messages = *value;
        } else if (option == "--engine") {
            options.engine = *value;
        } else if (option == "--archive-lib") {
            options.archiveLibrary = *value;
        } else if (option == "--name") {
            options.name = *value;
        } else if (option == "-o" || option == "--output") {
            options.outputFolder = *value;
        } else if (option == "--7zz") {
            options.sevenZip = *value;
        } else {
            err << "kelpack: unknown option " << option << "\n" << kUsage;
            return 1;
        }
    }
    PackReport report;
    std::string errors;
    // The packer's messages are one per line; each line is printed with the tool's prefix.
    if (!PackSetup(options, report, errors)) {
        std::size_t start = 0;
        // A trailing newline ends the loop, because start then equals the size, so no empty line
        // is printed.
        while (start < errors.size()) {
            std::size_t end = errors.find('\n', start);
            if (end == std::string::npos) end = errors.size();
            err << "kelpack: " << errors.substr(start, end - start) << "\n";
            start = end + 1;
        }
        return 1;
    }
    // Warnings are printed only when the pack succeeds; on failure only the errors are shown.
    for (const std::string& warning : report.warnings) err << "kelpack: " << warning << "\n";
    for (const std::string& path : report.removed) out << "removed " << path << "\n";
    for (const std::string& path : report.written) out << "wrote " << path << "\n";
    return 0;
}

}  // namespace kel::tools
