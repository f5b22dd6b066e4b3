// The system-setting, system-name and folder answers (see system_settings.h).
#include "engine/script/system_settings.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/path_text.h"
#include "engine/base/text_rules.h"

namespace kel {
namespace {

constexpr const char* kNtCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";
constexpr const char* kCurrentVersionKeySlash = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
constexpr const char* kBrowserKey = "SOFTWARE\\Microsoft\\Internet Explorer";
constexpr const char* kWebServerKey = "SOFTWARE\\Microsoft\\InetStp";
constexpr const char* kWebRootsKey =
    "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots\\";
constexpr const char* kShellFoldersKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
constexpr const char* kSetupKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";

constexpr std::uint32_t kSecondEditionBuild = 67766445;
constexpr unsigned kTabletMetric = 86;
constexpr unsigned kMediaCenterMetric = 87;

// A value that is missing and a value that is empty both give the empty string.
std::string Text(const SystemQueryPorts& ports, RegistryRoot root, const char* key,
                 const char* value, unsigned viewFlag) {
    RegistryText read = ports.registry.ReadText(root, key, value, viewFlag);
    return read.Found() ? read.text : std::string();
}

// A double word; nothing when the key is missing, 0 for a missing or unreadable value.
std::optional<std::uint32_t> Dword(const SystemQueryPorts& ports, const char* key,
                                   const char* value, unsigned viewFlag) {
    const RegistryValue read =
        ports.registry.ReadValue(RegistryRoot::kLocalMachine, key, value, viewFlag);
    // The value is assembled as a little-endian double word from its first four bytes. For
    // example, data 05 00 00 00 gives 5. A value of another type or fewer than four bytes gives 0.
    if (read.lookup == RegistryLookup::kNoKey) return std::nullopt;
    if (read.lookup != RegistryLookup::kFound || read.type != kRegistryDword ||
        read.data.size() < 4) {
        return 0u;
    }
    std::uint32_t number = 0;
    for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(read.data[i]);
    return number;
}

std::string WebServerAtLeast(const SystemQueryPorts& ports, unsigned viewFlag,
                             unsigned tenfoldThreshold) {
    const auto major = Dword(ports, kWebServerKey, "MajorVersion", viewFlag);
    if (!major) return BoolText(false);
    const std::uint32_t minor = Dword(ports, kWebServerKey, "MinorVersion", viewFlag).value_or(0);
    return BoolText(std::uint64_t{*major} * 10 + minor >= tenfoldThreshold);
}

std::string BrowserControlAtLeast(const SystemQueryPorts& ports, const FileVersionFields& least) {
    // The library's version is read once and cached in the ports, so later browser-control codes
    // reuse it. An unreadable file is cached as 0.0.0.0.
    if (!ports.browserControlVersion) {
        const std::string library =
            WithTrailingBackslash(ports.machine.Folders().system) + "shdocvw.dll";
        ports.browserControlVersion =
            ports.machine.FileVersion(library).value_or(FileVersionFields{});
    }
    return BoolText(VersionFieldsAtLeast(*ports.browserControlVersion, least));
}

// The version text is read leniently and always from the default view. A missing value reads as
// 0.0.0.0.
std::string BrowserAtLeast(const SystemQueryPorts& ports, const FileVersionFields& least) {
    const std::string text =
        Text(ports, RegistryRoot::kLocalMachine, kBrowserKey, "Version", kRegistryViewDefault);
    return BoolText(VersionFieldsAtLeast(VersionFieldsOf(text), least));
}

bool HoldsGroup(const std::vector<BuiltinGroup>& groups, BuiltinGroup group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Systems outside the NT family always give "ADMIN". Otherwise the groups are checked from most to
// least privileged, so an administrator who is also a user gives "ADMIN". "ERROR" is given when
// the groups cannot be read or none matches.
std::string GroupWord(const SystemQueryPorts& ports, const SystemVersionFacts& version) {
    if (!version.ntFamily) return "ADMIN";
    const auto groups = ports.machine.TokenGroups();
    if (!groups) return "ERROR";
    static constexpr std::pair<BuiltinGroup, const char*> kWords[] = {
        {BuiltinGroup::kAdministrators, "ADMIN"},
        {BuiltinGroup::kPowerUsers, "POWER"},
        {BuiltinGroup::kUsers, "USER"},
        {BuiltinGroup::kGuests, "GUEST"},
    };
    for (const auto& [group, word] : kWords) {
        if (HoldsGroup(*groups, group)) return word;
    }
    return "ERROR";
}

std::string ArchitectureWord(std::optional<unsigned> architecture) {
    // An unknown architecture counts as "X86". Numbers other than the three listed give "UNKNOWN".
    if (!architecture) return "X86";
    switch (*architecture) {
        case 0:
            return "X86";
        case 6:
            return "IA64";
        case 9:
            return "AMD64";
        default:
            return "UNKNOWN";
    }
}

// The screen matches in either orientation. For example, 768 by 1024 passes the 1024 by 768 check.
bool ScreenAtLeast(const ScreenFacts& screen, int width, int height) {
    return (screen.width >= width && screen.height >= height) ||
           (screen.width >= height && screen.height >= width);
}

}  // namespace

int ServicePackNumber(std::string_view servicePackText) {
    // Searches from 10 down, so "10" is found before the "1" inside it. Text with no digit 1 to 9
    // gives 0.
    for (int n = 10; n >= 1; --n) {
        if (servicePackText.find(std::to_string(n)) != std::string_view::npos) return n;
    }
    return 0;
}

bool VersionAtLeast(const SystemVersionFacts& version, unsigned major, unsigned minor) {
    unsigned ownMinor = version.minor;
    if (!version.ntFamily && version.major == 4 && version.minor == 10 &&
        version.build > kSecondEditionBuild) {
        ownMinor = 11;
    }
    return version.major > major || (version.major == major && ownMinor >= minor);
}

std::string SystemName(const SystemVersionFacts& version) {
    const unsigned major = version.major;
    const unsigned minor = version.minor;
    if (version.ntFamily) {
        if (major == 4 && minor == 0) return "NT4";
        if (major == 5 && minor == 0) return "2000";
        if (major == 5 && minor == 1) return "XP";
        if (major == 5 && minor == 2) return "2003";
        // 6.0 counts as "2008" only on a server product with service pack 1 or later. Otherwise it
        // is "VISTA".
        if (major == 6 && minor == 0) {
            const bool server2008 =
                ServicePackNumber(version.servicePackText) >= 1 && version.serverProduct;
            return server2008 ? "2008" : "VISTA";
        }
        if (major == 6 && minor == 1) return "SEVEN";
        return kUnknownSystemName;
    }
    if (major == 4 && minor == 0) return "95";
    if (major == 4 && minor == 10) {
        return version.build > kSecondEditionBuild ? "98SE" : "98";
    }
    if (major == 4 && minor == 90) return "ME";
    return kUnknownSystemName;
}

FileVersionFields VersionFieldsOf(std::string_view text) {
    // Unlike ReferenceVersion, this never raises. Each field that is not an integer reads as 0;
    // for example, "8.0.x.1" gives 8.0.0.1.
    FileVersionFields fields{};
    for (std::size_t i = 0; i < fields.size() && !text.empty(); ++i) {
        const std::size_t dot = text.find('.');
        const auto number = ParseInt32(text.substr(0, dot));
        fields[i] = number ? static_cast<std::uint32_t>(*number) : 0;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return fields;
}

// True when the version is not lexicographically below the threshold, which means equal counts.
// For example, 6.0.2800.1106 against 6.0.2600.0 is true.
bool VersionFieldsAtLeast(const FileVersionFields& version, const FileVersionFields& threshold) {
    return !std::lexicographical_compare(version.begin(), version.end(), threshold.begin(),
                                         threshold.end());
}

std::string SystemSetting(int code, const SystemQueryPorts& ports, unsigned viewFlag) {
    static constexpr std::uint32_t kMemory[] = {32, 64, 128, 256, 512, 1024, 2048};
    static constexpr std::pair<int, int> kScreens[] = {
        {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}, {1920, 1440}};
    static constexpr int kDepths[] = {8, 16, 24, 32};
    static constexpr std::pair<unsigned, unsigned> kVersions[] = {{4, 0}, {4, 10}, {4, 11}, {4, 90},
                                                                  {4, 0}, {5, 0},  {5, 1},  {5, 2}};
    static constexpr FileVersionFields kBrowserControls[] = {
        {6, 0, 2800, 1106}, {6, 0, 2600, 0},     {5, 5, 4807, 2300}, {5, 5, 4522, 1800},
        {5, 5, 4134, 100},  {5, 0, 3502, 5400},  {5, 0, 3314, 2100}, {5, 0, 2919, 6307},
        {5, 0, 2014, 213},  {4, 72, 3612, 1707}, {4, 72, 3110, 3},   {4, 72, 2106, 7},
        {4, 71, 1712, 5},   {4, 70, 1300, 0},    {4, 70, 1215, 0},   {4, 70, 1155, 0}};
    static constexpr unsigned kWebServers[] = {60, 51, 50, 40, 30, 20};

    MachineInfo& machine = ports.machine;
    // Codes outside the table give the empty string.
    if (code < 0 || code >= kSystemSettingCount) return "";
    if (code >= 1 && code <= 7) {
        // Each size is lowered by 2 MiB before it is compared. For example, code 3 asks for at
        // least 126 × 1048576 = 132120576 bytes.
        const std::uint64_t least = std::uint64_t{kMemory[code - 1] - 2} * 1048576;
        return BoolText(machine.TotalPhysicalMemory() >= least);
    }
    if (code >= 8 && code <= 12) {
        const auto [width, height] = kScreens[code - 8];
        return BoolText(ScreenAtLeast(machine.Screen(), width, height));
    }
    if (code >= 13 && code <= 16)
        return BoolText(machine.Screen().bitsPerPixel >= kDepths[code - 13]);
    // These ranges are answered before the version is read, so they never query it. Codes 37 to 52
    // index the descending thresholds of the browser-control table, and codes 53 to 58 those of
    // the web server table.
    if (code >= 37 && code <= 52) return BrowserControlAtLeast(ports, kBrowserControls[code - 37]);
    if (code >= 53 && code <= 58) return WebServerAtLeast(ports, viewFlag, kWebServers[code - 53]);

    const SystemVersionFacts version = machine.Version();
    if (code >= 19 && code <= 26) {
        const auto [major, minor] = kVersions[code - 19];
        return BoolText(VersionAtLeast(version, major, minor));
    }
    // Code 27 asks for service pack 1 or later, and each further code raises the level by one, up
    // to 6 for code 32.
    if (code >= 27 && code <= 32) {
        return BoolText(ServicePackNumber(version.servicePackText) >= code - 26);
    }
    switch (code) {
        case 0:
            // Outside the NT family, code 0 is always true. Otherwise, unreadable token groups
            // count as no groups and give false.
            if (!version.ntFamily) return BoolText(true);
            return BoolText(HoldsGroup(machine.TokenGroups().value_or(std::vector<BuiltinGroup>{}),
                                       BuiltinGroup::kAdministrators));
        case 17:
            return BoolText(!version.ntFamily);
        case 18:
            return BoolText(version.ntFamily);
        case 33:
        case 34: {
            // The language is cached in the ports after the first query, including an empty
            // answer, so a failed lookup is not repeated. Only the low 16 bits are used; for
            // example, 0x00010407 gives 0x0407 = 1031.
            if (!ports.systemLanguage) ports.systemLanguage = machine.SystemLanguage();
            const std::optional<unsigned> language = *ports.systemLanguage;
            if (!language) return "";
            const unsigned id = *language & 0xFFFF;
            return code == 33 ? std::to_string(id) : machine.LanguageName(id);
        }
        case 35:
        case 36:
            return Text(ports, RegistryRoot::kLocalMachine,
                        version.ntFamily ? kNtCurrentVersionKey : kCurrentVersionKeySlash,
                        code == 35 ? "RegisteredOwner" : "RegisteredOrganization", viewFlag);
        case 59:
            // With no anonymous-user function set, the answer is empty.
            return ports.webServerAnonymousUser ? ports.webServerAnonymousUser() : std::string();
        case 60:
            return machine.UserName();
        case 61:
            // The domain is asked for only on the NT family. Other systems give the empty string.
            return machine.ComputerName();
        case 62:
            return version.ntFamily ? machine.UserDomain() : std::string();
        case 63:
            return GroupWord(ports, version);
        case 64:
            return std::to_string(machine.Screen().dotsPerInch);
        case 65:
            return BoolText(ports.views.IsWow64());
        case 66:
            return BoolText(machine.SystemMetric(kTabletMetric) != 0);
        case 67:
            return BoolText(machine.SystemMetric(kMediaCenterMetric) != 0);
        case 68:
            return BoolText(version.serverProduct);
        case 69:
            return BoolText(VersionAtLeast(version, 6, 0));
        case 70:
            return BoolText(machine.VmwareBackdoor());
        case 71:
            return BoolText(machine.VirtualPcBackdoor());
        case 72:
            return BrowserAtLeast(ports, {7, 0, 5730, 11});
        case 73:
            return WebServerAtLeast(ports, viewFlag, 70);
        case 74:
            // True only when neither virtual-machine probe answers.
            return BoolText(!machine.VmwareBackdoor() && !machine.VirtualPcBackdoor());
        case 75:
            return ArchitectureWord(machine.NativeArchitecture());
        case 76:
            // Needs major version 6 or later, service pack 1 or later and a server product. All
            // three must hold.
            return BoolText(version.major >= 6 && ServicePackNumber(version.servicePackText) >= 1 &&
                            version.serverProduct);
        case 77:
            return BoolText(machine.TokenElevated());
        case 78:
            return BrowserAtLeast(ports, {8, 0, 6001, 18702});
        case 79:
            return BoolText(VersionAtLeast(version, 6, 1));
        case 80:
            return WebServerAtLeast(ports, viewFlag, 75);
        default:
            return "";
    }
}

std::string FolderLocation(int code, bool allUsers, const SystemQueryPorts& ports,
                           std::string_view platformMode, unsigned viewFlag) {
    // Shell folder numbers by code: current user, all users (-1: not a shell folder; the same
    // number twice: the folder has no all-users form).
    static constexpr std::pair<int, int> kShell[kFolderCodeCount] = {
        {32, 32}, {33, 33}, {5, 46},  {6, 31},  {13, 53}, {39, 54}, {14, 55},
        {19, 19}, {27, 27}, {-1, -1}, {-1, -1}, {48, 47}, {11, 22}, {7, 24},
        {2, 23},  {26, 35}, {59, 59}, {0, 25},  {20, 20}, {40, 62}, {-1, -1},
        {8, 8},   {9, 9},   {-1, -1}, {21, 21}, {-1, -1}, {-1, -1}, {-1, -1}};
    // Codes outside the table give the empty string.
    if (code < 0 || code >= kFolderCodeCount) return "";
    std::string path;
    // A code with a shell folder number asks the shell, taking the all-users number when
    // `allUsers` is set. A failed lookup gives an empty path. Codes marked -1 are answered by the
    // switch below.
    if (const auto [user, common] = kShell[code]; user >= 0) {
        path = ports.shell.FolderPath(allUsers ? common : user).value_or("");
    } else {
        switch (code) {
            case 9:
                path = Text(ports, RegistryRoot::kLocalMachine, kSetupKey, "BootDir", viewFlag);
                break;
            case 10:
                path = ports.machine.FirstCdRomRoot();
                break;
            case 20:
                // `allUsers` turns this code into the common-files folder instead of the
                // program-files folder.
                path = Text(ports, RegistryRoot::kLocalMachine, kWindowsCurrentVersionKey,
                            allUsers ? "CommonFilesDir" : "ProgramFilesDir", viewFlag);
                break;
            case 23: {
                const SystemFolders folders = ports.machine.Folders();
                // The WOW64 system folder is used only under WOW64, in the Win32 platform mode,
                // and when that folder is known. Otherwise the native system folder is used.
                const bool wow64Folder = ports.views.IsWow64() && platformMode == kPlatformWin32;
                path = wow64Folder && !folders.systemWow64.empty() ? folders.systemWow64
                                                                   : folders.system;
                break;
            }
            case 25:
                path = ports.machine.Folders().windows;
                break;
            case 26: {
                const std::string appData =
                    Text(ports, RegistryRoot::kCurrentUser, kShellFoldersKey, "AppData", viewFlag);
                // The suffix is added only when the application-data folder is known, so an
                // unknown folder leaves the path empty.
                if (!appData.empty()) {
                    path = WithTrailingBackslash(appData) +
                           "Microsoft\\Internet Explorer\\Quick Launch\\";
                }
                break;
            }
            case 27: {
                // Environment references in the configured web root are expanded. When the result
                // is empty, the virtual-root value "/" is tried and then "/,", and the text before
                // the first comma is kept.
                path = ports.machine.ExpandEnvironment(Text(
                    ports, RegistryRoot::kLocalMachine, kWebServerKey, "PathWWWRoot", viewFlag));
                if (path.empty()) {
                    RegistryText root = ports.registry.ReadText(RegistryRoot::kLocalMachine,
                                                                kWebRootsKey, "/", viewFlag);
                    if (!root.Found()) {
                        root = ports.registry.ReadText(RegistryRoot::kLocalMachine, kWebRootsKey,
                                                       "/,", viewFlag);
                    }
                    path = root.text.substr(0, root.text.find(','));
                }
                break;
            }
            default:
                break;
        }
    }
    // Every answer passes through here, including those from the switch.
    return WithTrailingBackslash(path);
}

}  // namespace kel
