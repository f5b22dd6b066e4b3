// The dfmc command line (see dfmc_cli.h).
#include "tools/dfmc/dfmc_cli.h"

#include <optional>

#include "tools/common/file_io.h"
#include "tools/dfmc/form_compiler.h"
#include "tools/kelc/diagnostics.h"

namespace kel::tools {
namespace {

// Process exit codes returned by RunDfmc: 0 for success, 1 for any refusal, read, compile or write
// failure.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr const char* kUsage =
    "usage: dfmc IN [-o OUT] [--strict]\n"
    "  a binary dialog file gives its text form, a text form gives the binary file;\n"
    "  without -o the input is only checked; --strict makes warnings errors.\n"
    "The text form is described in tools/dfmc/FORM-FORMAT.md.\n";

// An empty `input` means no input name has been seen yet, and ParseArguments treats it as a
// missing input at the end. `output` is absent unless -o or --output was given.
struct Arguments {
    std::string input;
    std::optional<std::string> output;
    bool strict = false;
};

// Options and the input may come in any order. Every refusal writes its message to `err` and
// returns nothing, so the caller only has to map nothing to a failure.
std::optional<Arguments> ParseArguments(const std::vector<std::string>& args, std::ostream& err) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o" || arg == "--output") {
            // A trailing -o with no name after it is refused rather than ignored.
            if (i + 1 == args.size()) {
                err << "dfmc: " << arg << " needs a file name\n";
                return std::nullopt;
            }
            // The next argument is always taken as the name, even if it starts with '-'. A later
            // -o replaces an earlier one.
            parsed.output = args[++i];
        } else if (arg == "--strict") {
            parsed.strict = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            err << "dfmc: unknown option " << arg << "\n" << kUsage;
            return std::nullopt;
        } else if (parsed.input.empty()) {
            parsed.input = arg;
        } else {
            err << "dfmc: more than one input file (" << parsed.input << ", " << arg << ")\n";
            return std::nullopt;
        }
    }
    if (parsed.input.empty()) {
        err << kUsage;
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

int RunDfmc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help is recognised only as the first argument; later, "--help" falls into ParseArguments and
    // is refused as an unknown option.
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
        out << kUsage;
        return kSuccess;
    }
    const auto parsed = ParseArguments(args, err);
    if (!parsed) return kFailure;
    std::string error;
    const auto input = ReadWholeFile(parsed->input, &error);
    if (!input) {
        err << "dfmc: " << error << "\n";
        return kFailure;
    }
    Diagnostics diagnostics;
    const auto result = IsBinaryForm(*input) ? DecompileForm(*input, parsed->input, diagnostics)
                                             : CompileFormText(*input, parsed->input, diagnostics);
    // Diagnostics are printed before the result is judged, so warnings appear even when the run
    // succeeds.
    err << diagnostics.Text();
    // `warned` is true for any diagnostic, errors included, so --strict fails on warnings alone.
    const bool warned = !diagnostics.All().empty();
    if (!result || (parsed->strict && warned)) return kFailure;
    // Without -o, nothing is written: the input was only parsed and checked.
    if (parsed->output) {
        if (const auto written = WriteWholeFile(*parsed->output, *result); !written.ok) {
            err << "dfmc: " << written.error << "\n";
            return kFailure;
        }
    }
    return kSuccess;
}

}  // namespace kel::tools
