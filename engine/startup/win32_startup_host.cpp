// Win32 start-up host (see win32_startup_host.h).
#include "engine/startup/win32_startup_host.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "engine/installer/apply_changes.h"
#include "engine/installer/component_commands.h"
#include "engine/installer/component_feature_catalog.h"
#include "engine/installer/definition_commands.h"
#include "engine/installer/definition_phases.h"
#include "engine/installer/instance_commands.h"
#include "engine/installer/patch_command.h"
#include "engine/installer/saved_selections.h"
#include "engine/startup/cache_after_apply.h"
#include "engine/startup/engine_commands.h"
#include "engine/media/win32_archive_binding.h"
#include "winsupport/unique_handle.h"
#include "winsupport/text_conversion.h"
#include "engine/dialogs/engine_dialog_seam.h"
#include "engine/dialogs/message_commands.h"
#include "engine/dialogs/progress_refresh.h"
#include "engine/script/engine_messages.h"
#include "engine/startup/engine_run_phases.h"
#include "engine/script/interpreter.h"
#include "engine/script/languages.h"
#include "engine/run/engine_globals.h"
#include "engine/script/system_actions_commands.h"
#include "engine/script/system_queries.h"
#include "engine/script/dialog_commands.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// The engine's phases with the resume entry of "Reboot and Resume" removed at the start of a run.
class ResumingRunPhases final : public EngineRunPhases {
  public:
    // `restore` goes to the base phases, and `actions` is kept by reference, so it must outlive
    // this object.
    ResumingRunPhases(RunPhasePorts ports, TraceLog& trace, EngineGlobals& globals,
                      SystemActions& actions, SelectionRestore* restore)
        : EngineRunPhases(ports, trace, globals, restore), actions_(actions) {}
    // The kel:: qualification calls the free function; unqualified, the name would find this
    // member.
    void RemoveResumeEntry(const ScriptModel& script) override {
        kel::RemoveResumeEntry(actions_, script.productCode);
    }

  private:
    SystemActions& actions_;
};

}  // namespace

OsVersion Win32StartupHost::Version() {
    // Only the major and minor numbers are kept.
    const OSVERSIONINFOA info = SystemVersion();
    return {info.dwMajorVersion, info.dwMinorVersion};
}

// GetModuleFileNameA returns the buffer size when the path is cut short, so the buffer is doubled
// until the length fits. For example, a 300-character path gives 260 on the first pass, the buffer
// grows to 520, and the second pass fits. A failing call returns 0, which gives an empty text.
std::string Win32StartupHost::ModulePath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string Win32StartupHost::TempPath() {
    char buffer[MAX_PATH + 1] = {};
    // A length above MAX_PATH means the buffer was too small, and 0 means failure; both give an
    // empty text.
    const DWORD length = GetTempPathA(MAX_PATH, buffer);
    return std::string(buffer, length <= MAX_PATH ? length : 0);
}

std::string Win32StartupHost::RawCommandLine() { return GetCommandLineA(); }

std::vector<std::string> Win32StartupHost::Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    // Parsed from the wide command line. Entry 0 is the program itself and is skipped; each
    // remaining entry is converted to ANSI.
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    // Owns the list from here on; it holds null when parsing failed.
    const UniqueLocalMemory owner(list);
    if (!list) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(WideToAnsi(list[i]));
    return arguments;
}

// Reads the user's language id, for example "0409" gives 0x409, that is 1033. The lambda is handed
// to LanguageName: given an id, it asks the system for that language's English name with default
// sorting, or gives an empty text when the system has none.
std::string Win32StartupHost::UserLanguageName() {
    // The user's language id: locale information item 1, a hexadecimal text; 0 on any error.
    char id[16] = {};
    unsigned lcid = 0;
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, id, sizeof id)) {
        // strtoul gives 0 for a text without hexadecimal digits.
        lcid = static_cast<unsigned>(std::strtoul(id, nullptr, 16));
    }
    return LanguageName(lcid, [](unsigned unknown) {
        char name[128] = {};
        if (!GetLocaleInfoA(MAKELCID(unknown, SORT_DEFAULT), LOCALE_SENGLANGUAGE, name,
                            sizeof name)) {
            return std::string();
        }
        return std::string(name);
    });
}

// Creates or opens HKEY_CLASSES_ROOT\Applications\<exe file name> and sets its IsHostApp value to
// an empty string. When the key cannot be created or opened, nothing is written and no error is
// reported.
void Win32StartupHost::MarkAsHostApp(const std::string& exeFileName) {
    HKEY raw = nullptr;
    const std::string key = "Applications\\" + exeFileName;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    UniqueRegistryKey owned(raw);
    // A size of 1 counts the terminating null of the empty text.
    RegSetValueExA(owned.Get(), "IsHostApp", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
}

// Sets a DWORD value named by the full executable path under the current user's Persisted key.
// When the key cannot be opened, nothing is written.
void Win32StartupHost::MarkCompatibilityAssistant(const std::string& exePath) {
    HKEY raw = nullptr;
    const char* key =
        "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
        "Assistant\\Persisted";
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    UniqueRegistryKey owned(raw);
    const DWORD value = 32;
    RegSetValueExA(owned.Get(), exePath.c_str(), 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Looks SetProcessAffinityMask up at run time and calls it only when kernel32 exports it. Mask 1
// keeps only bit 0, the first processor. The call's result is not checked.
void Win32StartupHost::RestrictToFirstProcessor() {
    using SetAffinity = BOOL(WINAPI*)(HANDLE, DWORD_PTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto set = kernel ? reinterpret_cast<SetAffinity>(reinterpret_cast<void*>(
                            GetProcAddress(kernel, "SetProcessAffinityMask")))
                      : nullptr;
    if (set) set(GetCurrentProcess(), 1);
}

bool Win32StartupHost::ShowSplash(const std::string& bitmapPath, Rect& placed) {
    return ui_.ShowSplash(bitmapPath, placed);
}

// The primary screen's size, with its origin at 0,0.
Rect Win32StartupHost::Screen() {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void Win32StartupHost::ShowPreparationForm(int left, int top, bool centred) {
    const OsVersion version = Version();
    // True for 5.1 and every later version; only 5.0 gives false. Earlier major versions also give
    // false. The flag picks the form's icon.
    const bool xpOrLater = version.major > 5 || (version.major == 5 && version.minor != 0);
    ui_.ShowForm(left, top, centred, Messages().Get(EngineMessages::kPreparationCaption),
                 Messages().Get(EngineMessages::kPreparationText), xpOrLater);
}

void Win32StartupHost::SetPreparationProgress(int minimum, int maximum, int position) {
    ui_.SetProgress(minimum, maximum, position);
}

bool Win32StartupHost::UnpackPayload(const std::string& archivePath,
                                     const std::string& supportDir) {
    return kel::UnpackPayload(archivePath, supportDir);
}

// The main window comes first, then the dialogs are loaded (their windows are made at their
// first display); a silent run makes no dialog windows.
void Win32StartupHost::InitDialogs(const std::string& supportDir) {
    // The main window is made first because the minimize and close-refused callbacks below
    // dereference mainWindow_ without a check.
    CreateMainWindow();
    DialogServices services;
    services.boxes = &ports_.boxes;
    // The callbacks read messages, variables and globals each time they are called, so they see
    // values set later by the script.
    services.cancelQuestion = [] { return Messages().Get(EngineMessages::kCancelQuestion); };
    services.caption = [] {
        return StandardCaption(GetVariable("TITLE"), Globals().noBrandingFlag);
    };
    services.folders = &ports_.folderBrowser;
    services.minimized = [this](WindowHandle window) {
        mainWindow_->Tray().MinimizedWhileIconVisible(window);
    };
    services.closeRefused = [this] {
        if (mainWindow_->TrayIcon().IconVisible()) {
            mainWindow_->Tray().RestoreFromTray();
        } else {
            mainWindow_->Tray().RestoreWindow();
        }
    };
    // The captions are taken from the messages table in the order 114, 113, 115.
    ports_.featureMenu.SetCaptions(Messages().Get(114), Messages().Get(113), Messages().Get(115));
    services.featureMenu = &ports_.featureMenu;
    services.folderExists = [this](const std::string& folder) {
        return ports_.files.FolderExists(folder);
    };
    PreparationServices preparation;
    // Unlike the callbacks, this suffix is computed once, here, from an empty title with branding
    // shown.
    preparation.captionSuffix = " - " + StandardCaption("", false);
    preparation.noBranding = [] { return Globals().noBrandingFlag; };
    preparation.language = [] { return GetVariable("LANGUAGE"); };
    preparation.textSources = [] {
        TextSources sources;
        sources.expand = [](std::string_view text) { return ExpandVariables(text); };
        return sources;
    };
    // A silent run passes null to DialogApi, so no dialog windows are ever made.
    if (!Globals().silentMode) dialogWindows_ = std::make_unique<Win32DialogWindows>();
    dialogs_ =
        std::make_unique<DialogApi>(ports_.files, directory_, ports_.messages, std::move(services),
                                    std::move(preparation), dialogWindows_.get());
    dialogs_->InitDialogs(supportDir);
}

// InitDialogs must have run first; before it dialogs_ is null.
void Win32StartupHost::LoadDialog(const std::string& key, const std::string& path) {
    dialogs_->LoadDialog(key, path);
}

// Made at most once. The lambda returns 0 while no dialogs exist, and it captures `this`, so the
// pool must not outlive the host.
void Win32StartupHost::CreateMainWindow() {
    if (!mainWindow_) {
        mainWindow_ = std::make_unique<TImageListPool>(
            [this] { return dialogs_ ? dialogs_->CurrentWindowHandle() : WindowHandle{0}; });
    }
}

// Every table and phase of the run lives on this stack frame. Later objects hold earlier ones, and
// C++ destroys them in reverse order, so each is gone before what it refers to.
int Win32StartupHost::RunScript(ScriptModel& script, const std::string& databasePath) {
    InstallerLists installerLists;
    ComponentTable components;
    // Built on `components` and `installerLists`, so both must be declared before it, as they are.
    SavedSelections savedSelections(ports_.files, components, installerLists,
                                    Globals().exeBaseName);
    ResumingRunPhases phases(ports_.Phases(), trace_, Globals(), ports_.actions, &savedSelections);
    SetupCacheWriter setupCache(ports_.CacheWrite(), phases.Bootstrapper(), Globals(),
                                savedSelections, trace_);
    // The phases drive the cache writer during the run.
    phases.JoinSetupCache(setupCache);
    RunEnvironment environment{Globals(), trace_, ports_.Interpreter()};
    CommandTable commands = EngineCommands(Win32ArchivePorts());
    // The lists see which statements the phases have executed.
    installerLists.SetExecutedStatements(&phases.ExecutedStatements());
    DefinitionRunPhases definitionPhases(installerLists);
    phases.JoinDefinitions(definitionPhases);
    RegisterDefinitionCommands(commands, installerLists);
    RegisterComponentCommands(commands, components);
    RegisterPatchCommand(commands, ports_.patching);
    // The feature controls of the pages show this run's component table.
    ComponentFeatureCatalog features(
        components, [](const std::string& folder) -> std::optional<std::int64_t> {
            // `available` is the free space open to the calling user; a failed query gives no
            // value.
            ULARGE_INTEGER available{};
            if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr))
                return std::nullopt;
            return static_cast<std::int64_t>(available.QuadPart);
        });
    // Dialogs see this run's catalog only while this frame lives.
    if (dialogs_) dialogs_->SetFeatureCatalog(&features);
    // Clears the catalog pointer before `features` is destroyed, because it is declared after it.
    // This holds on every return path, but not when ExitProcess ends the process below, since no
    // destructor runs then.
    struct CatalogRelease {
        DialogApi* dialogs;
        ~CatalogRelease() {
            if (dialogs) dialogs->SetFeatureCatalog(nullptr);
        }
    } catalogRelease{dialogs_.get()};
    InstanceCodes instance;
    RegisterInstanceCommands(commands, instance);
    CacheAfterApply applySeam(setupCache);
    RegisterApplyCommands(commands, {ports_.windowsInstaller, ports_.databases, ports_.registry,
                                     installerLists, instance, applySeam});
    const SystemQueryPorts queries{ports_.registry, ports_.shellFolders, ports_.machine,
                                   ports_.installer, ports_.wow64Views};
    RegisterSystemQueryCommands(commands, queries);
    const SystemActionPorts actionPorts{ports_.actions, ports_.machine, ports_.shellFolders};
    RegisterSystemActionCommands(commands, actionPorts);
    environment.commands = &commands;
    environment.phases = &phases;
    // Does nothing when InitDialogs already made the main window; otherwise it makes it here,
    // because the tray, taskbar and watchdogs below need it.
    CreateMainWindow();
    RegisterMessageCommands(commands, mainWindow_->Tray());
    NoProgressPages pages;
    ProgressRefresher refresher(pages, mainWindow_->Taskbar(), {},
                                [] { return Globals().silentMode; });
    EngineDialogSeam dialogs(
        refresher, mainWindow_->Attention(), mainWindow_->TrayIcon(),
        [&pages] { return pages.CurrentWindowHandle(); }, dialogs_.get());
    environment.dialogs = &dialogs;
    environment.watchdogs = &mainWindow_->Watchdogs();
    // What a worker reaches lives as long as the process (the ports are made once in WinMain): a
    // worker left behind after a cancel may still use it after the run.
    static EnginePlatformViews views(ports_.wow64Views);
    environment.views = &views;
    const RunResult result = kel::RunScript(script, databasePath, environment);
    // The main window is destroyed before the process ends or this method returns; a later run
    // makes a new one through CreateMainWindow.
    mainWindow_.reset();
    // A rejected script ends the process here, leaving the support folder behind; so does a setup
    // whose medium was ejected, once its support folder is gone.
    if (result.endProcessNow) ExitProcess(static_cast<UINT>(result.exitCode));
    // The script's exit code, returned when the process is not ended here.
    return result.exitCode;
}

}  // namespace kel
