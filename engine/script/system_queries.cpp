// The system query commands (see system_queries.h).
#include "engine/script/system_queries.h"

#include <algorithm>

#include "engine/base/ansi_text.h"
#include "engine/base/text_rules.h"
#include "engine/script/command_table.h"
#include "engine/script/registry_value_text.h"
#include "engine/script/script_error.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Brackets a command's registry work in the registry view of the platform mode.
class RegistryViewGuard {
  public:
    // The constructor switches the registry view to the one of the run's platform mode, and the
    // destructor always switches it back, so the view stays changed only while the guard is in
    // scope.
    RegistryViewGuard(const CommandContext& context, Wow64Views& views) : views_(views) {
        views_.SelectRegistryView(context.Run().platformMode);
    }
    ~RegistryViewGuard() { views_.ResetRegistryView(); }
    // Copying is blocked so that only one guard resets the view for each switch.
    RegistryViewGuard(const RegistryViewGuard&) = delete;
    RegistryViewGuard& operator=(const RegistryViewGuard&) = delete;
    // The flag each registry read inside the guard's scope passes on, so that the read uses the
    // selected view.
    unsigned Flag() const { return views_.RegistryViewFlag(); }

  private:
    Wow64Views& views_;
};

// Reads parameter `n` after expansion as a yes/no switch.
bool Flag(const CommandContext& context, std::size_t n) { return IsTrueText(context.Expanded(n)); }

// The code is checked before either guard is made, so a non-integer raises the run-time error
// before redirection or the registry view change. The guards are then undone in reverse order on
// return.
void GetSystemSettings(CommandContext& context, const SystemQueryPorts& ports) {
    const int code = IntegerOrError(context.Raw(2));
    FileRedirectionGuard redirection(context);
    RegistryViewGuard view(context, ports.views);
    context.SetResult(context.Raw(1), SystemSetting(code, ports, view.Flag()));
}

// Parameter 2 chooses between the system name and the service pack number. For example, "Service
// Pack 3" with the switch off gives "3".
void GetOsOrSpLevel(CommandContext& context, const SystemQueryPorts& ports) {
    FileRedirectionGuard redirection(context);
    const SystemVersionFacts version = ports.machine.Version();
    context.SetResult(context.Raw(1),
                      Flag(context, 2)
                          ? SystemName(version)
                          : std::to_string(ServicePackNumber(version.servicePackText)));
}

// An empty name lists every environment entry, joined by the engine's newline marker. Otherwise
// the name is wrapped in percent signs and expanded.
void GetEnvironment(CommandContext& context, const SystemQueryPorts& ports) {
    const std::string name = context.Expanded(1);
    std::string value;
    if (name.empty()) {
        const std::vector<std::string> entries = ports.machine.EnvironmentEntries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i) value += kNewlineMarker;
            value += entries[i];
        }
    } else {
        value = ports.machine.ExpandEnvironment("%" + name + "%");
    }
    context.SetResult(context.VariableName(2), value);
}

void GetFileVersion(CommandContext& context, const SystemQueryPorts& ports) {
    FileRedirectionGuard redirection(context);
    context.SetResult(context.VariableName(2),
                      FileVersionText(ports.machine.FileVersion(context.Path(1))));
}

void CheckFileVersion(CommandContext& context, const SystemQueryPorts& ports) {
    FileRedirectionGuard redirection(context);
    const FileVersionFields version =
        ports.machine.FileVersion(context.Path(2)).value_or(FileVersionFields{});
    const FileVersionFields reference =
        Flag(context, 3) ? ports.machine.FileVersion(context.Path(4)).value_or(FileVersionFields{})
                         : ReferenceVersion(context.Expanded(5));
    context.SetResult(context.Raw(1), BoolText(version > reference));
}

// Parameter 3 on asks whether a file exists. Off, it asks whether a folder exists.
void DoesFileFolderExist(CommandContext& context) {
    FileRedirectionGuard redirection(context);
    const std::string path = context.Path(2);
    FileSystem& files = context.Ports().files;
    const bool exists = Flag(context, 3) ? files.FileExists(path) : files.FolderExists(path);
    context.SetResult(context.Raw(1), BoolText(exists));
}

// A failed query writes "0". Parameter 3 chooses the space free to the caller, otherwise the total
// size.
void CheckDiskSpace(CommandContext& context, const SystemQueryPorts& ports) {
    FileRedirectionGuard redirection(context);
    const auto space = ports.machine.DiskSpace(context.Path(2));
    std::uint64_t bytes = 0;
    if (space) bytes = Flag(context, 3) ? space->freeToCaller : space->total;
    context.SetResult(context.VariableName(1), std::to_string(bytes));
}

void GetFolderLocation(CommandContext& context, const SystemQueryPorts& ports) {
    const int code = IntegerOrError(context.Raw(2));
    FileRedirectionGuard redirection(context);
    RegistryViewGuard view(context, ports.views);
    context.SetResult(context.Raw(1), FolderLocation(code, Flag(context, 3), ports,
                                                     context.Run().platformMode, view.Flag()));
}

// A root code that names no known root skips the read and keeps the no-key marker. "Read Registry"
// then turns any marker into an empty result, while "Check Registry" writes the marker itself. The
// view guard covers only the read.
void ReadRegistryValue(CommandContext& context, const SystemQueryPorts& ports, bool keepMarkers) {
    const int code = IntegerOrError(context.Raw(2));
    const std::string key = context.Path(3);
    const std::string name = context.Path(4);
    std::string text(kRegistryNoKey);
    RegistryRoot root;
    if (RegistryRootOfCode(code, root)) {
        RegistryViewGuard view(context, ports.views);
        text = RegistryValueText(ports.registry.ReadValue(root, key, name, view.Flag()));
    }
    if (!keepMarkers && IsRegistryMarker(text)) text.clear();
    context.SetResult(context.Raw(1), text);
}

// The INI source is asked only when both the section and the key are non-empty. Otherwise the
// result is empty.
void GetIniFileSettings(CommandContext& context, const SystemQueryPorts& ports) {
    const std::string file = context.Path(2);
    const std::string section = context.Path(3);
    const std::string key = context.Path(4);
    std::string value;
    if (!section.empty() && !key.empty()) value = ports.machine.IniValue(file, section, key);
    context.SetResult(context.Raw(1), value);
}

// Each call reads the next line of one open file, which is kept across calls. The "#READALL\"
// prefix asks for all remaining lines at once, joined by the newline marker.
void ReadFromTextFile(CommandContext& context) {
    FileRedirectionGuard redirection(context);
    std::string path = context.Path(1);
    const bool readAll = path.compare(0, kReadAllPrefix.size(), kReadAllPrefix) == 0;
    if (readAll) path.erase(0, kReadAllPrefix.size());
    const std::string lineVariable = context.Raw(2);
    const std::string endVariable = context.Raw(3);
    // The result variables are created first, so they exist even when the file cannot be read and
    // the command returns early.
    context.CreateResult(lineVariable);
    if (!endVariable.empty()) context.CreateResult(endVariable);

    OpenTextFile& open = context.TextFile();
    // A different path closes the file held open so far and loads the new one whole. An unreadable
    // file leaves the line variable as created and sets the end flag to true.
    if (!open.IsFile(path)) {
        open.Close();
        const auto content = context.Ports().files.ReadFile(path);
        if (!content) {
            if (!endVariable.empty()) context.SetResult(endVariable, BoolText(true));
            return;
        }
        open.Open(path, SplitTextLines(SingleByteText(*content)));
    }
    std::string line;
    if (open.ReadLine(line)) {
        if (readAll) {
            std::string next;
            while (open.ReadLine(next)) {
                line += kNewlineMarker;
                line += next;
            }
        }
        SetVariable(lineVariable, line, context.ActionReason());
    }
    const bool atEnd = open.AtEnd();
    // Closing at the end makes the next call for the same path start again from the first line.
    if (atEnd) open.Close();
    if (!endVariable.empty()) context.SetResult(endVariable, BoolText(atEnd));
}

// A process counts as running when any running process name equals the expanded name, ignoring
// case. A partial name does not match.
void CheckProcess(CommandContext& context, const SystemQueryPorts& ports) {
    const std::string program = context.Expanded(1);
    const std::vector<std::string> names = ports.machine.ProcessNames();
    const bool running = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return EqualsIgnoreCase(name, program);
    });
    context.SetResult(context.Raw(2), BoolText(running));
}

void CheckService(CommandContext& context, const SystemQueryPorts& ports) {
    const auto state = ports.machine.ServiceState(context.Expanded(1), context.Expanded(2));
    context.SetResult(context.Raw(3), ServiceStateWord(state));
}

// True only when the installer gives a state and that state is the installed one. A failed query
// gives false.
void IsMsiSetupInstalled(CommandContext& context, const SystemQueryPorts& ports) {
    const auto state = ports.installer.ProductState(context.Path(1));
    SetResultVariable(context.Raw(2), BoolText(state && *state == kProductInstalled),
                      kProductStateReason);
}

}  // namespace

std::string FileVersionText(const std::optional<FileVersionFields>& version) {
    const FileVersionFields fields = version.value_or(FileVersionFields{});
    return std::to_string(fields[0]) + "." + std::to_string(fields[1]) + "." +
           std::to_string(fields[2]) + "." + std::to_string(fields[3]);
}

FileVersionFields ReferenceVersion(std::string_view text) {
    FileVersionFields fields{};
    for (std::size_t i = 0; i < fields.size() && !text.empty(); ++i) {
        const std::size_t dot = text.find('.');
        const std::string_view field = text.substr(0, dot);
        if (dot == std::string_view::npos) {
            fields[i] = static_cast<std::uint32_t>(ParseInt32(field).value_or(0));
            break;
        }
        fields[i] = static_cast<std::uint32_t>(IntegerOrError(field));
        text.remove_prefix(dot + 1);
    }
    return fields;
}

std::string ServiceStateWord(std::optional<unsigned> state) {
    static constexpr const char* kWords[] = {"STOPPED", "STARTING",         "STOPPING",
                                             "RUNNING", "CONTINUE_PENDING", "PAUSE_PENDING",
                                             "PAUSED"};
    // State numbers 1 to 7 pick a word in order; for example, 4 gives "RUNNING". A missing state,
    // 0 or any number above 7 gives NOTINSTALLED.
    if (!state || *state < 1 || *state > 7) return kServiceNotInstalled;
    return kWords[*state - 1];
}

std::string SingleByteText(std::string_view bytes) {
    // Text without the FF FE mark, or shorter than two bytes, is returned unchanged.
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return std::string(bytes);
    std::string text;
    // Each pair of bytes is read low byte first. An odd last byte is dropped. For example, FF FE
    // 41 00 E9 00 gives "A?".
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned unit =
            static_cast<unsigned char>(bytes[i]) |
            (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8);
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

void RegisterSystemQueryCommands(CommandTable& table, const SystemQueryPorts& ports) {
    // The lambdas keep a pointer to `ports`, which is why it must outlive the table. The two
    // commands that need only the context's own ports are added without a capture.
    const SystemQueryPorts* p = &ports;
    table.Add(kGetSystemSettings, [p](CommandContext& c) { GetSystemSettings(c, *p); });
    table.Add(kGetOsOrSpLevel, [p](CommandContext& c) { GetOsOrSpLevel(c, *p); });
    table.Add(kGetEnvironment, [p](CommandContext& c) { GetEnvironment(c, *p); });
    table.Add(kGetFileVersion, [p](CommandContext& c) { GetFileVersion(c, *p); });
    table.Add(kCheckFileVersion, [p](CommandContext& c) { CheckFileVersion(c, *p); });
    table.Add(kDoesFileFolderExist, DoesFileFolderExist);
    table.Add(kCheckDiskSpace, [p](CommandContext& c) { CheckDiskSpace(c, *p); });
    table.Add(kGetFolderLocation, [p](CommandContext& c) { GetFolderLocation(c, *p); });
    table.Add(kReadRegistry, [p](CommandContext& c) { ReadRegistryValue(c, *p, false); });
    table.Add(kCheckRegistry, [p](CommandContext& c) { ReadRegistryValue(c, *p, true); });
    table.Add(kGetIniFileSettings, [p](CommandContext& c) { GetIniFileSettings(c, *p); });
    table.Add(kReadFromTextFile, ReadFromTextFile);
    table.Add(kCheckProcess, [p](CommandContext& c) { CheckProcess(c, *p); });
    table.Add(kCheckService, [p](CommandContext& c) { CheckService(c, *p); });
    table.Add(kIsMsiSetupInstalled, [p](CommandContext& c) { IsMsiSetupInstalled(c, *p); });
}

std::vector<std::string> SystemQueryCommandNames() {
    return {kGetSystemSettings, kGetOsOrSpLevel,      kGetEnvironment,     kGetFileVersion,
            kCheckFileVersion,  kDoesFileFolderExist, kCheckDiskSpace,     kGetFolderLocation,
            kReadRegistry,      kCheckRegistry,       kGetIniFileSettings, kReadFromTextFile,
            kCheckProcess,      kCheckService,        kIsMsiSetupInstalled};
}

}  // namespace kel
