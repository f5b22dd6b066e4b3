// Start-up sequence of the setup engine (see startup_sequence.h). The numbered comments follow the
// order in which a setup comes to life; the trace lines are what an administrator reads in the
// log to see how far a setup got.
#include "engine/startup/startup_sequence.h"

#include <exception>

#include "engine/base/pe_image.h"
#include "engine/script/compiled_script.h"
#include "engine/script/engine_messages.h"
#include "engine/script/script_error.h"
#include "engine/startup/command_line.h"
#include "engine/startup/setup_bootstrap.h"
#include "engine/startup/startup_trace.h"
#include "engine/startup/support_folder.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Compared exactly with script_.commands[i]. Only uncommented statements with this command are
// counted and preloaded.
constexpr const char* kDisplayDialog = "Display Dialog";
// Files in tempDir through which the appended script and the message table pass. Each is removed
// right after reading.
constexpr const char* kScriptCopyName = "kel.tmp";
constexpr const char* kMessageTableCopyName = "lang.loc";
constexpr const char* kArchiveLibraryName = "kel.lib";
constexpr const char* kSupportDirPrefix = "kel";
// Far beyond any number of setups that run side by side; ends a loop over an unwritable folder.
constexpr int kMaxSupportDirAttempts = 100000;

// Adds a backslash only when it is missing. For example, "C:\Temp" becomes "C:\Temp\", while
// "C:\Temp\" stays as it is.
std::string WithBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

}  // namespace

// Ends start-up with a fixed exit code after its message (codes 13-16).
class StartupSequence::EarlyExit {
  public:
    // Thrown only by Fail, after its message box, and caught in Run. It carries nothing but the
    // exit code.
    explicit EarlyExit(int code) : code(code) {}
    int code;
};

// Starts 50 right of the splash centre and 25 below its bottom, then clamps so the form keeps 45
// from the screen bottom and 25 from the right edge. For example, a splash at left 100, width 400,
// top 100, height 300 gives (350, 425). A 768-high screen with a 300-high form clamps top to 423.
Placement PlacePreparationForm(const Rect& splash, const Rect& screen, const Rect& form) {
    Placement place{splash.left + splash.width / 2 + 50, splash.top + splash.height + 25};
    if (place.top > screen.height - 45 - form.height) place.top = screen.height - 45 - form.height;
    if (place.left > screen.width - 25 - form.width) place.left = screen.width - 25 - form.width;
    return place;
}

int StartupSequence::Run() {
    // 1. Mark the engine as a host application so that the shell does not pin it.
    const OsVersion version = host_.Version();
    // Failures of the marking calls are swallowed, so they never stop start-up.
    try {
        // 6.1 and later get MarkAsHostApp with the file name only, exactly 6.0 gets the
        // compatibility assistant with the full path, and earlier versions get nothing.
        if (version.major > 6 || (version.major == 6 && version.minor > 0)) {
            const std::string path = host_.ModulePath();
            // Without a backslash, find_last_of returns npos, npos + 1 wraps to 0, and the whole
            // path is passed.
            host_.MarkAsHostApp(path.substr(path.find_last_of('\\') + 1));
        } else if (version.major == 6 && version.minor == 0) {
            host_.MarkCompatibilityAssistant(host_.ModulePath());
        }
    } catch (...) {
    }
    // 2.
    host_.RestrictToFirstProcessor();
    // 3.-5.
    PrepareGlobals();
    // Needs exeDir and tempDir from PrepareGlobals. ParseArguments likewise builds the payload
    // path from exeDir and exeBaseName.
    LoadMessageTable();
    ParseArguments();
    // 6.
    trace_.Write(startup_trace::kEngine);
    trace_.Write(startup_trace::kSetupSplash);
    // 7.
    ShowPreparationUi();

    // The inner catches turn any other exception into Fail with kExitRuntimeError, which throws an
    // EarlyExit. An EarlyExit from the steps is rethrown unchanged, so both reach the outer catch.
    try {
        try {
            LoadAppendedScript();                                                     // 8.-10.
            CreateSupportDir();                                                       // 11.
            UnpackPayload();                                                          // 12.
            CopyDatabase();                                                           // 13.
            globals_.sourceDataDir = globals_.exeDir + std::string(kDataFolderName);  // 14.
            PreloadDialogs();                                                         // 15.
            // 16.
            if (preparationUi_) host_.ClosePreparationUi();
            trace_.Write(startup_trace::kSetupSplashEnd);
            trace_.Write(startup_trace::kRunScript);
            // 17.
            globals_.exitCode =
                host_.RunScript(script_, globals_.supportDir + globals_.exeBaseName + ".msi");
            trace_.Write(startup_trace::kRunScriptEnd);
            trace_.Write(startup_trace::kFree);
            // The script is released before the support folder is cleaned.
            script_ = ScriptModel();
            trace_.Write(startup_trace::kFreeEnd);
        } catch (const EarlyExit&) {
            throw;
        } catch (const std::exception& e) {
            Fail(kExitRuntimeError,
                 Messages().Get(EngineMessages::kRuntimeErrorInInstall) + e.what());
        } catch (...) {
            Fail(kExitRuntimeError, Messages().Get(EngineMessages::kRuntimeErrorInInstall));
        }
    } catch (const EarlyExit& exit) {
        // Only kExitRuntimeError continues to the cleanup below, which removes the support folder.
        if (preparationUi_) host_.ClosePreparationUi();
        globals_.exitCode = exit.code;
        // A setup that lacks a piece leaves its support folder for inspection.
        if (exit.code != kExitRuntimeError) return globals_.exitCode;
    }

    // 18.
    trace_.Write(startup_trace::kCachedSupportDir);
    CleanSupportDir();
    trace_.Write(startup_trace::kCachedSupportDirEnd);
    trace_.Write(startup_trace::kEngineEnd);
    // 19.
    return globals_.exitCode;
}

// For example, "C:\Setup\setup.exe" gives exeDir "C:\Setup\" and the base name of "setup.exe".
// supportDir stays empty until CreateSupportDir sets it.
void StartupSequence::PrepareGlobals() {
    globals_.supportDir.clear();
    const std::string modulePath = host_.ModulePath();
    const std::size_t slash = modulePath.find_last_of('\\');
    globals_.exePath = modulePath;
    globals_.exeDir = modulePath.substr(0, slash + 1);
    globals_.exeBaseName = BaseNameOf(modulePath.substr(slash + 1));
    globals_.tempDir = WithBackslash(host_.TempPath());
    // Makes sure the temporary folder exists for the copies written there; the result is not
    // checked.
    files_.ForceFolders(globals_.tempDir);
}

// The table is the data appended to kel.lib beside the engine. If there is no library, no appended
// data, or the copy cannot be written, the message table is left as it was.
void StartupSequence::LoadMessageTable() {
    FileSystem& files = files_;
    const auto library = files.ReadFile(globals_.exeDir + kArchiveLibraryName);
    if (!library) return;
    const auto appended = AppendedData(*library);
    if (!appended || appended->empty()) return;
    // The table travels through a file in the temporary folder, removed right after reading.
    const std::string copy = globals_.tempDir + kMessageTableCopyName;
    if (files.WriteFile(copy, *appended)) {
        if (const auto text = files.ReadFile(copy)) {
            Messages().LoadMessageTable(*text, host_.UserLanguageName());
        }
        files.RemoveFile(copy);
    }
}

// The preparation UI is off for a silent run or an update.
void StartupSequence::ParseArguments() {
    globals_.payloadArchivePath = globals_.exeDir + globals_.exeBaseName + ".res";
    globals_.commandLineTail = CommandLineTail(host_.RawCommandLine());
    const CommandLineOptions options = ParseCommandLine(host_.Arguments());
    globals_.silentMode = options.silent;
    globals_.logFilePath = options.logFilePath;
    globals_.packageFolderOverride = options.packageFolderOverride;
    globals_.gpoPath = options.gpoPath;
    globals_.sfxPath = options.sfxPath;
    globals_.commandLineAssignments = options.assignments;
    preparationUi_ = !options.silent && !options.update;
    // The store protects command-line values in a silent run.
    Variables().SetCommandLineOverrides(globals_.commandLineAssignments);
    Variables().SetSilentMode(globals_.silentMode);
    trace_.SetPath(globals_.logFilePath);
}

// The splash is shown only when setup.bmp exists and ShowSplash places it. Otherwise the form is
// shown centred.
void StartupSequence::ShowPreparationUi() {
    if (!preparationUi_) return;
    const std::string bitmap = globals_.exeDir + "setup.bmp";
    Rect splash;
    if (files_.FileExists(bitmap) && host_.ShowSplash(bitmap, splash)) {
        const Placement place =
            PlacePreparationForm(splash, host_.Screen(), host_.PreparationFormSize());
        host_.ShowPreparationForm(place.left, place.top, false);
    } else {
        host_.ShowPreparationForm(0, 0, true);
    }
}

// The script is the data appended to the engine's own executable. An unreadable or non-Windows
// image throws a ScriptError. An empty appendix fails with kExitNoScript.
void StartupSequence::LoadAppendedScript() {
    trace_.Write(startup_trace::kStubSize);
    FileSystem& files = files_;
    const std::string exePath = host_.ModulePath();
    const auto image = files.ReadFile(exePath);
    if (!image) throw ScriptError("Unable to read the setup program " + exePath);
    const auto appended = AppendedData(*image);
    if (!appended) throw ScriptError("The setup program " + exePath + " is no Windows program");
    if (appended->empty()) Fail(kExitNoScript, kNoScriptMessage);
    trace_.Write(startup_trace::kStubSizeEnd);

    trace_.Write(startup_trace::kStubData);
    const std::string copy = globals_.tempDir + kScriptCopyName;
    if (!files.WriteFile(copy, *appended)) throw ScriptError("Unable to write " + copy);
    trace_.Write(startup_trace::kStubDataEnd);

    trace_.Write(startup_trace::kGlobalLists);
    const auto text = files.ReadFile(copy);
    // The copy is removed before the read result is checked, so it never stays behind.
    files.RemoveFile(copy);
    if (!text) throw ScriptError("Unable to read " + copy);
    // Reset so that LoadScript starts from an empty model.
    script_ = ScriptModel();
    LoadScript(*text, script_);
    trace_.Write(startup_trace::kGlobalListsEnd);
}

void StartupSequence::CreateSupportDir() {
    trace_.Write(startup_trace::kSupportDir);
    FileSystem& files = files_;
    // The first folder that the create call itself makes is ours: a folder that another process
    // planted is never taken over.
    for (int n = 1;; ++n) {
        const std::string folder = globals_.tempDir + kSupportDirPrefix + std::to_string(n);
        if (files.CreateFolder(folder)) {
            globals_.supportDir = folder + "\\";
            break;
        }
        if (n >= kMaxSupportDirAttempts ||
            (!files.FolderExists(folder) && !files.FileExists(folder))) {
            throw ScriptError("Unable to create the support folder " + folder);
        }
    }
    trace_.Write(startup_trace::kSupportDirEnd);
}

void StartupSequence::UnpackPayload() {
    trace_.Write(startup_trace::kExtractArchive);
    // A missing archive and a failed unpack each end through Fail with their own code, so the
    // support folder stays.
    if (!files_.FileExists(globals_.payloadArchivePath)) {
        Fail(kExitNoPayload, Messages().Get(EngineMessages::kResourceNotFound));
    }
    if (!host_.UnpackPayload(globals_.payloadArchivePath, globals_.supportDir)) {
        Fail(kExitPayloadFailure, Messages().Get(EngineMessages::kResourceDecompressionFailure));
    }
    trace_.Write(startup_trace::kExtractArchiveEnd);
}

void StartupSequence::CopyDatabase() {
    trace_.Write(startup_trace::kExtractResource);
    FileSystem& files = files_;
    const std::string base = globals_.exeDir + globals_.exeBaseName;
    // Either an .msi or an .msp next to the engine is enough, and each one present is copied. A
    // failed copy throws a ScriptError and ends as a runtime error.
    if (!files.FileExists(base + ".msi") && !files.FileExists(base + ".msp")) {
        Fail(kExitNoDatabase, Messages().Get(EngineMessages::kDatabaseNotFound));
    }
    trace_.Write(startup_trace::kExtractResourceEnd);
    trace_.Write(startup_trace::kResourcePath);
    for (const char* extension : {".msi", ".msp"}) {
        const std::string from = base + extension;
        if (!files.FileExists(from)) continue;
        const std::string to = globals_.supportDir + globals_.exeBaseName + extension;
        if (!files.CopyTo(from, to)) throw ScriptError("Unable to copy " + from + " to " + to);
        // Normal attributes on the copy, so that a read-only source does not pass that attribute
        // into the support folder.
        files.SetNormalAttributes(to);
    }
    trace_.Write(startup_trace::kResourcePathEnd);
}

void StartupSequence::PreloadDialogs() {
    trace_.Write(startup_trace::kDialogs);
    // A first pass counts the dialogs to set the progress range 0..count, starting at 1, before
    // any dialog loads.
    int count = 0;
    for (std::size_t i = 0; i < script_.StatementCount(); ++i) {
        if (script_.commands[i] == kDisplayDialog && !script_.IsCommented(i)) ++count;
    }
    if (preparationUi_) host_.SetPreparationProgress(0, count, 1);
    host_.InitDialogs(globals_.supportDir);
    for (std::size_t i = 0; i < script_.StatementCount(); ++i) {
        if (script_.commands[i] != kDisplayDialog || script_.IsCommented(i)) continue;
        const std::string name = script_.GetStatementParameter(script_.ids[i], 1);
        // Keyed by statement index, with file parameter 1 plus ".dfm". For example, statement 7
        // naming "Welcome" loads key "7" from supportDir + "Welcome.dfm".
        host_.LoadDialog(std::to_string(i), globals_.supportDir + name + ".dfm");
        if (preparationUi_) host_.StepPreparationProgress();
    }
    trace_.Write(startup_trace::kDialogsEnd);
}

void StartupSequence::CleanSupportDir() { RemoveSupportFolder(files_, globals_.supportDir); }

// The box is shown only when not silent, with a caption built from TITLE and the no-branding flag.
// The throw happens in every case, so Fail never returns.
void StartupSequence::Fail(int exitCode, const std::string& message) {
    if (!globals_.silentMode) {
        // Codes 13-16 belong to the preparation form while it is up; 11 has no owner.
        const WindowHandle owner = exitCode != kExitRuntimeError ? host_.PreparationForm() : 0;
        boxes_.Show(message, StandardCaption(GetVariable("TITLE"), globals_.noBrandingFlag),
                    kBoxOk | kBoxIconError, owner);
    }
    throw EarlyExit(exitCode);
}

}  // namespace kel
