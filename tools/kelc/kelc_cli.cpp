// The kelc command line (see kelc_cli.h).
#include "tools/kelc/kelc_cli.h"

#include <functional>
#include <optional>

#include "tools/common/file_io.h"
#include "tools/kelc/script_compiler.h"
#include "tools/kelc/script_dump.h"
#include "tools/kelc/source_checks.h"
#include "engine/script/compiled_script.h"
#include "engine/script/script_error.h"
#include "engine/startup/engine_commands.h"

namespace kel::tools {
namespace {

// Exit codes that every subcommand returns and that RunKelc passes on unchanged.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
// A file that is no source at all would give a message for nearly every line.
constexpr std::size_t kMaxPrintedDiagnostics = 50;

// Both streams travel as one argument; RunKelc builds this with the error stream in both slots
// when it prints usage for an empty command line.
struct Streams {
    std::ostream& out;
    std::ostream& err;
};

// One input file and an optional "-o OUT", in any order.
struct FileArguments {
    std::string input;
    std::optional<std::string> output;
};

// Reads arguments left to right; "-o" or "--output" takes the next argument whatever it looks
// like, so "-o -x" names the output "-x", and a later -o replaces an earlier one. For example,
// {"a.src", "-o", "a.bin"} gives input "a.src" and output "a.bin". Every failure prints one
// message prefixed with the command and returns nullopt.
std::optional<FileArguments> ParseFileArguments(const std::vector<std::string>& args,
                                                const char* command, std::ostream& err) {
    FileArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o" || arg == "--output") {
            if (i + 1 == args.size()) {
                err << "kelc " << command << ": " << arg << " needs a file name\n";
                return std::nullopt;
            }
            parsed.output = args[++i];
        } else if (arg.size() > 1 && arg.front() == '-') {
            err << "kelc " << command << ": unknown option " << arg << "\n";
            return std::nullopt;
        } else if (parsed.input.empty()) {
            parsed.input = arg;
        } else {
            err << "kelc " << command << ": more than one input file (" << parsed.input << ", "
                << arg << ")\n";
            return std::nullopt;
        }
    }
    if (parsed.input.empty()) {
        err << "kelc " << command << ": no input file\n";
        return std::nullopt;
    }
    return parsed;
}

// Compile needs an output name even though the parser makes it optional. The output is written
// only when the compile succeeded, so a failed compile leaves any existing OUT untouched.
int Compile(const std::vector<std::string>& args, Streams io) {
    auto parsed = ParseFileArguments(args, "compile", io.err);
    if (!parsed) return kFailure;
    if (!parsed->output) {
        io.err << "kelc: no output file (kelc SOURCE -o OUT)\n";
        return kFailure;
    }
    DiskSourceFiles files;
    Diagnostics diagnostics;
    auto compiled = CompileScriptSource(parsed->input, files, diagnostics);
    const auto& all = diagnostics.All();
    // At most kMaxPrintedDiagnostics messages are printed; with 120 diagnostics, 50 are printed,
    // followed by "70 more messages not shown".
    for (std::size_t i = 0; i < all.size() && i < kMaxPrintedDiagnostics; ++i) {
        io.err << FormatDiagnostic(all[i]) << "\n";
    }
    if (all.size() > kMaxPrintedDiagnostics) {
        io.err << "kelc: " << all.size() - kMaxPrintedDiagnostics << " more messages not shown\n";
    }
    // The input is read again only to offer a hint. A read error is ignored because the compiler
    // has already reported it.
    if (!compiled) {
        std::string ignored;
        auto bytes = ReadWholeFile(parsed->input, &ignored);
        if (bytes && LooksLikeCompiledScript(*bytes)) {
            io.err << "kelc: " << parsed->input
                   << " looks like a compiled script, not a source; kelc dump turns it into one\n";
        }
        return kFailure;
    }
    if (auto written = WriteWholeFile(*parsed->output, compiled->bytes); !written.ok) {
        io.err << "kelc: " << written.error << "\n";
        return kFailure;
    }
    return kSuccess;
}

// Applies the same cap and tail line as Compile, for check's output.
void PrintDiagnostics(const Diagnostics& diagnostics, std::ostream& err) {
    const auto& all = diagnostics.All();
    for (std::size_t i = 0; i < all.size() && i < kMaxPrintedDiagnostics; ++i) {
        err << FormatDiagnostic(all[i]) << "\n";
    }
    if (all.size() > kMaxPrintedDiagnostics) {
        err << "kelc: " << all.size() - kMaxPrintedDiagnostics << " more messages not shown\n";
    }
}

// A warning for each command of the script that this build of the engine does not run yet, at its
// first statement; such a script is valid, it only does less than it says.
void ReportUnhandledCommands(const ScriptModel& script,
                             const std::function<SourceLocation(std::size_t)>& locationOf,
                             Diagnostics& diagnostics) {
    // Each command that has no handler gives one warning, placed at its first statement; the
    // statement count is added only when there is more than one, e.g. "(3 statements)".
    for (const UnhandledCommand& unhandled : UnhandledCommands(script)) {
        std::string message = "\"" + unhandled.command + "\" has no handler in this build";
        if (unhandled.statements > 1) {
            message += " (" + std::to_string(unhandled.statements) + " statements)";
        }
        diagnostics.Warning(locationOf(unhandled.firstStatement), message);
    }
}

// Runs the validation pass on a source, a compiled script or a setup program and lists the
// commands this build does not handle; writes nothing.
int Check(const std::vector<std::string>& args, Streams io) {
    auto parsed = ParseFileArguments(args, "check", io.err);
    if (!parsed) return kFailure;
    std::string error;
    auto file = ReadWholeFile(parsed->input, &error);
    if (!file) {
        io.err << "kelc check: " << error << "\n";
        return kFailure;
    }
    Diagnostics diagnostics;
    std::string compiledError;
    // compiledError is not reported: a file that is not a compiled script (or does not look like
    // one) falls through to the source path below.
    auto text = CompiledScriptOf(*file, compiledError);
    if (text && LooksLikeCompiledScript(*text)) {
        ScriptModel script;
        try {
            LoadScript(*text, script);
            // Statement locations come from the script's own source map, because a compiled script
            // has no source lines of its own.
            const auto locationOf = [&](std::size_t i) { return SourceMapLocation(script, i); };
            CheckScript(script, locationOf, SourceLocation{parsed->input, 0}, diagnostics);
            ReportUnhandledCommands(script, locationOf, diagnostics);
        } catch (const ScriptError& e) {
            diagnostics.Error({parsed->input, 0}, e.what());
        }
    } else {
        DiskSourceFiles files;
        // Unhandled commands are reported only for a source that compiled; statementLocations
        // holds one entry per statement, in the same order as the model.
        if (auto compiled = CompileScriptSource(parsed->input, files, diagnostics)) {
            ReportUnhandledCommands(
                compiled->model, [&](std::size_t i) { return compiled->statementLocations.at(i); },
                diagnostics);
        }
    }
    PrintDiagnostics(diagnostics, io.err);
    // The exit code depends only on errors, so a script whose only diagnostics are warnings exits
    // with kSuccess.
    return diagnostics.HasErrors() ? kFailure : kSuccess;
}

int Dump(const std::vector<std::string>& args, Streams io) {
    auto parsed = ParseFileArguments(args, "dump", io.err);
    if (!parsed) return kFailure;
    std::string error;
    auto file = ReadWholeFile(parsed->input, &error);
    if (!file) {
        io.err << "kelc dump: " << error << "\n";
        return kFailure;
    }
    auto script = CompiledScriptOf(*file, error);
    if (!script) {
        io.err << "kelc dump: " << parsed->input << ": " << error << "\n";
        return kFailure;
    }
    DumpResult dump = DumpCompiledScript(*script, parsed->input);
    if (!dump.ok) {
        io.err << "kelc dump: " << parsed->input << ": " << dump.error << "\n";
        return kFailure;
    }
    if (!dump.inexact.empty())
        io.err << "kelc dump: note: " << parsed->input << ": " << dump.inexact << "\n";
    if (!parsed->output) {
        io.out << dump.source;
        return kSuccess;
    }
    if (auto written = WriteWholeFile(*parsed->output, dump.source); !written.ok) {
        io.err << "kelc dump: " << written.error << "\n";
        return kFailure;
    }
    return kSuccess;
}

// Declared ahead because kSubcommands refers to Help, while Help iterates kSubcommands.
int Help(const std::vector<std::string>&, Streams io);

struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(const std::vector<std::string>& args, Streams io);
};

// Names are matched exactly and case-sensitively by RunKelc; the table order is the order of the
// usage lines.
constexpr Subcommand kSubcommands[] = {
    {"compile", "kelc [compile] SOURCE -o OUT   compile a script source", Compile},
    {"dump", "kelc dump FILE [-o OUT]        compiled script or setup program -> source", Dump},
    {"check",
     "kelc check FILE                validate a source, compiled script or setup program;\n"
     "                                 list the commands this build does not handle yet",
     Check},
    {"help", "kelc help                      this text", Help},
};

int Help(const std::vector<std::string>&, Streams io) {
    io.out << "usage:\n";
    for (const Subcommand& subcommand : kSubcommands) io.out << "  " << subcommand.usage << "\n";
    io.out << "The source format is described in tools/kelc/SOURCE-FORMAT.md.\n";
    return kSuccess;
}

}  // namespace

// The first argument picks a subcommand, which receives the remaining arguments. Anything else,
// such as "kelc a.src -o a.bin", is passed whole to Compile, so an input file literally named
// "dump" or "check" is taken as a subcommand.
int RunKelc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Streams io{out, err};
    // An empty command line prints usage on the error stream and fails.
    if (args.empty()) {
        Help(args, {err, err});
        return kFailure;
    }
    if (args[0] == "-h" || args[0] == "--help") return Help(args, io);
    for (const Subcommand& subcommand : kSubcommands) {
        if (args[0] == subcommand.name) {
            return subcommand.run(std::vector<std::string>(args.begin() + 1, args.end()), io);
        }
    }
    // No subcommand named: the arguments are a compile's.
    return Compile(args, io);
}

}  // namespace kel::tools
