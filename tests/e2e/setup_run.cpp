// End-to-end setup runs under Wine (see setup_run.h).
#include "setup_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/script/compiled_script.h"

namespace kel::e2e {

// Streams the whole file through its buffer, so binary content, including NUL bytes, comes back
// unchanged; TraceLines, TextFileLines and the engine and library writers all read files through
// this function.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

namespace {

// Creates the parent folders first, so a payload entry such as "sub/file.txt" can be written into
// a folder that does not exist yet. Truncating replaces any earlier content, and a failed write
// throws so that a test never runs a half-written setup.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Wraps the text in single quotes for /bin/sh; an embedded quote closes the quoting, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// std::system returns a wait status, not the exit code; WEXITSTATUS extracts the 0–255 code, and a
// child killed by a signal yields -1, which every caller treats as failure because it is not 0.
int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Wine maps drive Z: to this machine's root. lexically_normal drops "." and ".." parts, so
// /tmp/w/dist/../a becomes Z:\tmp\w\a.
std::string WindowsPath(const fs::path& path) {
    std::string text = fs::absolute(path).lexically_normal().string();
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return "Z:" + text;
}

// Wiping the folder first means the logs, the exit file and the temp entries read later come only
// from this run; dist and temp start out empty.
SetupRun::SetupRun(const std::string& name) {
    work = fs::path(KEL_E2E_WORK_DIR) / name;
    fs::remove_all(work);
    dist = work / "dist";
    temp = work / "temp";
    fs::create_directories(dist);
    fs::create_directories(temp);
}

// The engine is the kelstub.exe bytes followed by the appended data; an empty string yields a bare
// stub with no script. The file name follows baseName at call time, so baseName must be set before
// writing.
void SetupRun::WriteEngine(const std::string& appended) {
    WriteBytes(Exe(), ReadBytes(fs::path(KEL_WIN32_OUT_DIR) / "kelstub.exe") + appended);
}

void SetupRun::WriteScript(const ScriptModel& model) { WriteEngine(WriteCompiledScript(model)); }

void SetupRun::WriteLibrary(const std::string& messageTable) {
    const fs::path library = fs::path(KEL_WIN32_OUT_DIR) / "kel.lib";
    WriteBytes(dist / "kel.lib", ReadBytes(library) + messageTable);
}

// The payload folder is rebuilt from scratch each time. The archive is deleted first because "7zz
// a" adds to an existing archive instead of replacing it, and archiving "." from inside the folder
// stores relative names such as readme.txt.
void SetupRun::WritePayload(const std::map<std::string, std::string>& files) {
    const fs::path folder = work / "payload";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, content] : files) WriteBytes(folder / name, content);
    const fs::path archive = dist / (baseName + ".res");
    fs::remove(archive);
    const std::string command = "cd " + ShellQuote(folder.string()) + " && 7zz a -bd -bso0 -bsp0 " +
                                ShellQuote(archive.string()) + " . >/dev/null";
    if (RunShell(command) != 0) throw std::runtime_error("7zz failed for " + archive.string());
}

void SetupRun::WriteDatabase() {
    fs::copy_file(fs::path(KEL_FIXTURE_DIR) / "minimal.msi", dist / (baseName + ".msi"),
                  fs::copy_options::overwrite_existing);
}

// Order matters only in that tests break one part afterwards (a bare engine, a removed .res or
// .msi), so every other part of the setup is complete.
void SetupRun::WriteCompleteSetup(const ScriptModel& model) {
    WriteScript(model);
    WriteLibrary();
    WritePayload({{"readme.txt", "payload file\r\n"}});
    WriteDatabase();
}

// osslsigncode writes to a separate ".signed" file, which then replaces the original by rename; if
// signing fails, the original file is left as it was and an exception is thrown.
void SetupRun::Sign(const fs::path& file) {
    const fs::path fixtures(KEL_FIXTURE_DIR);
    const fs::path signedFile = file.string() + ".signed";
    const std::string command = "osslsigncode sign -h sha256 -certs " +
                                ShellQuote((fixtures / "signing-cert.pem").string()) + " -key " +
                                ShellQuote((fixtures / "signing-key.pem").string()) + " -in " +
                                ShellQuote(file.string()) + " -out " +
                                ShellQuote(signedFile.string()) + " >/dev/null";
    if (RunShell(command) != 0)
        throw std::runtime_error("osslsigncode failed for " + file.string());
    fs::rename(signedFile, file);
}

// The launcher's arguments come in a fixed order: the --press options, --watch, the temp folder,
// the box log and the engine, then the engine's own arguments. Standard input comes from /dev/null
// so that Wine cannot wait on the terminal.
int SetupRun::Run(const std::vector<std::string>& arguments, bool withTrace) {
    std::string command =
        "wine " + ShellQuote((fs::path(KEL_WIN32_OUT_DIR) / "kel_launch.exe").string()) + " ";
    for (const std::string& press : presses) command += ShellQuote("--press=" + press) + " ";
    command += ShellQuote("--watch=" + WindowsPath(WatchLogPath())) + " " +
               ShellQuote(WindowsPath(temp)) + " " + ShellQuote(WindowsPath(BoxLogPath())) + " " +
               ShellQuote(WindowsPath(Exe()));
    // Wine quotes every argument that holds a blank when it builds the Windows command line.
    if (withTrace) command += " " + ShellQuote("/l=" + WindowsPath(TracePath()));
    for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
    command += " </dev/null";
    // Removing the old exit file keeps a code from an earlier Run of the same SetupRun from being
    // read when the launcher writes none this time.
    fs::remove(BoxLogPath().string() + ".exit");
    const int status = RunShell(command);
    // The launcher records the full code; the shell sees only its low eight bits.
    std::ifstream exitFile(BoxLogPath().string() + ".exit");
    long full = 0;
    // When no exit file can be read, the shell status is returned instead: 0–255, or -1.
    if (exitFile >> full) return static_cast<int>(full);
    return status;
}

// The trace is UTF-16LE: each pair of bytes forms one code unit, low byte first, so 3C 00 gives
// '<'. CR is dropped and LF ends a line, non-ASCII units become '?', and a trailing odd byte is
// ignored. A last line without LF is still kept when it is not empty.
std::vector<std::string> SetupRun::TraceLines() const {
    const std::string raw = ReadBytes(TracePath());
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const unsigned code =
            static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8);
        if (code == '\r') continue;
        if (code == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += code < 0x80 ? static_cast<char>(code) : '?';
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The steps file is named to the launcher through an environment variable that Wine passes on. It
// is unset afterwards so that a later plain Run on this object is not driven as well.
int SetupRun::RunDriven(const std::vector<std::string>& steps,
                        const std::vector<std::string>& arguments) {
    const fs::path stepsFile = work / "steps.txt";
    std::string text;
    for (const std::string& step : steps) text += step + "\n";
    WriteBytes(stepsFile, text);
    setenv("KEL_WIZARD_STEPS", WindowsPath(stepsFile).c_str(), 1);
    const int code = Run(arguments);
    unsetenv("KEL_WIZARD_STEPS");
    return code;
}

std::vector<std::string> SetupRun::PagesSeen() const {
    std::vector<std::string> pages;
    std::ifstream in(BoxLogPath().string() + ".pages");
    std::string line;
    while (std::getline(in, line)) {
        // A UTF-8 byte order mark is stripped wherever a line starts with one, in practice the
        // first line; blank lines are skipped.
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) pages.push_back(line);
    }
    return pages;
}

std::vector<MessageBoxSeen> SetupRun::Boxes() const {
    std::vector<MessageBoxSeen> boxes;
    std::ifstream in(BoxLogPath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Each box line is caption, tab, text; only the first tab splits the line, so the text may
        // hold tabs, and lines without a tab are skipped.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        boxes.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return boxes;
}

std::vector<std::pair<long, std::string>> SetupRun::WatchEvents() const {
    std::vector<std::pair<long, std::string>> events;
    std::ifstream in(WatchLogPath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        // std::stol throws when the part before the first blank is not a number.
        events.push_back({std::stol(line.substr(0, blank)), line.substr(blank + 1)});
    }
    return events;
}

std::vector<std::string> SetupRun::TempEntries() const {
    std::vector<std::string> entries;
    // temp must exist, which the constructor ensures; paths are made relative with forward slashes
    // and sorted, so comparisons do not depend on the directory iteration order.
    for (const auto& entry : fs::recursive_directory_iterator(temp)) {
        entries.push_back(fs::relative(entry.path(), temp).generic_string());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool SetupRun::WineAvailable() {
    const char* prefix = std::getenv("WINEPREFIX");
    // True only when WINEPREFIX is set and not empty and DISPLAY is set.
    return prefix && *prefix && std::getenv("DISPLAY");
}

std::vector<std::string> TextFileLines(const fs::path& file) {
    const std::string text = ReadBytes(file);
    std::vector<std::string> lines;
    // Lines are split on CR LF only, so a lone LF stays inside a line. "a\r\nb\r\n" gives
    // {"a","b"}, because a final CR LF moves start past the end, while "a\r\n\r\nb" gives
    // {"a","","b"}.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The command, id, state, media name and source map lists each grow by one entry per statement, so
// index n-1 refers to the same statement in all of them.
ScriptModel MakeScript(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& statements) {
    ScriptModel model;
    int n = 0;
    for (const auto& [command, parameters] : statements) {
        char id[40];
        // Statement 1 gets {00000001-0000-4000-8000-000000000000}, statement 2 gets
        // {00000002-...}, and so on.
        std::snprintf(id, sizeof id, "{%08X-0000-4000-8000-000000000000}", ++n);
        model.commands.Add(command);
        model.ids.Add(id);
        model.states.Add("");
        model.mediaNames.Add("");
        model.sourceMap.Add("C:\\project\\e2e.src*" + std::to_string(n - 1));
        // A parameter block is the statement's id followed by its encoded parameters; a statement
        // without parameters gets no block at all.
        if (parameters.empty()) continue;
        model.ParameterBlocks().Add(id);
        for (const std::string& parameter : parameters)
            model.ParameterBlocks().Add(EncodeListItem(parameter));
    }
    // These header values are defaults; tests such as the cache test overwrite the product code,
    // revision code and title afterwards.
    model.productCode = "{6E5B3F0A-8C1D-4B7E-9A2F-3D4C5B6A7E81}";
    model.projectTitle = "Kel Demo Product";
    model.revisionCode = "{3C0E7B62-5D1A-4F5E-8B3A-2A9C6D4E1F07}";
    model.defaultLanguage = "English";
    model.componentTable.Add("QORV-PREDEF-COMPONENT");
    model.componentTable.Add("0");
    return model;
}

}  // namespace kel::e2e
