// The start-up sequence against a recording host: exit codes, trace lines, what is left on disk,
// who owns the error boxes. The same paths run for real under Wine in the end-to-end tests.
#include "engine/startup/startup_sequence.h"

#include <gtest/gtest.h>

#include "engine/script/compiled_script.h"
#include "engine/script/engine_messages.h"
#include "support/fake_pe.h"
#include "support/memory_file_system.h"

namespace kel {
namespace {

// Module path the host reports. SetScript writes the fake image plus script here, and the normal
// run expects exeDir "C:\dist\", exeBaseName "setup" and sourceDataDir "C:\dist\data\" to be
// derived from it.
constexpr const char* kExe = "C:\\dist\\setup.exe";
// Temp path, with its trailing backslash. Support folders kel1, kel2, … are created under it, and
// the normal run checks that kel1 and kel.tmp are gone afterwards.
constexpr const char* kTemp = "C:\\temp\\";

// One recorded box. ownedByForm holds whether the owner handle was the preparation form's window
// when the box was shown.
struct ErrorBox {
    std::string text;
    std::string caption;
    bool ownedByForm;
};

// Handle that RecordingHost::PreparationForm returns only while formShown is true. After
// ClosePreparationUi it returns 0, so a later box records ownedByForm as false.
constexpr WindowHandle kPreparationFormWindow = 0x1234;

// The error boxes of start-up, with whether the preparation form owned them.
class RecordingErrorBoxes : public MessageBoxes {
  public:
    // A reference to the host's list, so boxes recorded during Run survive the RecordingErrorBoxes
    // object that Run builds on its stack.
    std::vector<ErrorBox>& errors;
    explicit RecordingErrorBoxes(std::vector<ErrorBox>& list) : errors(list) {}
    int Show(const std::string& text, const std::string& caption, unsigned style,
             WindowHandle owner) override {
        // Every start-up box must be OK-only with the error icon. A box with another style fails
        // the test but is still recorded.
        EXPECT_EQ(style, kBoxOk | kBoxIconError);
        errors.push_back({text, caption, owner == kPreparationFormWindow});
        return 1;
    }
};

// Fields set before Run steer the sequence: unpackSucceeds, runScriptExitCode, arguments and
// languageName. The other fields capture what the sequence did so the tests can check it
// afterwards.
class RecordingHost : public StartupHost {
  public:
    testing::MemoryFileSystem files;
    std::vector<std::string> arguments;
    std::string rawCommandLine = "setup.exe";
    std::vector<ErrorBox> errors;
    std::vector<std::string> loadedDialogs;
    bool unpackSucceeds = true;
    bool formShown = false;
    // Stays -1 unless SetPreparationProgress was called.
    int progressMaximum = -1;
    int runScriptExitCode = 0;
    int runScriptCalls = 0;
    std::string runScriptDatabase;
    std::string languageName = "English";

    OsVersion Version() override { return {6, 1}; }
    std::string ModulePath() override { return kExe; }
    std::string TempPath() override { return kTemp; }
    std::string RawCommandLine() override { return rawCommandLine; }
    std::vector<std::string> Arguments() override { return arguments; }
    std::string UserLanguageName() override { return languageName; }
    void MarkAsHostApp(const std::string& name) override { hostAppName = name; }
    void MarkCompatibilityAssistant(const std::string&) override {}
    void RestrictToFirstProcessor() override {}
    // The splash is always placed at left 100, top 100, width 400, height 300. These are the same
    // numbers the PlacePreparationForm test traces.
    bool ShowSplash(const std::string&, Rect& placed) override {
        placed = {100, 100, 400, 300};
        return true;
    }
    Rect Screen() override { return {0, 0, 1024, 768}; }
    Rect PreparationFormSize() override { return {0, 0, 369, 89}; }
    void ShowPreparationForm(int, int, bool) override { formShown = true; }
    void SetPreparationProgress(int, int maximum, int) override { progressMaximum = maximum; }
    void StepPreparationProgress() override {}
    void ClosePreparationUi() override { formShown = false; }
    // Returns kPreparationFormWindow only while the form is shown, otherwise 0.
    WindowHandle PreparationForm() override { return formShown ? kPreparationFormWindow : 0; }
    // On success it plants dialogs\Welcome.dfm under supportDir, so the support folder has content
    // that the cleanup must remove. On failure it writes nothing.
    bool UnpackPayload(const std::string&, const std::string& supportDir) override {
        if (unpackSucceeds) files.AddFile(supportDir + "dialogs\\Welcome.dfm", "dialog");
        return unpackSucceeds;
    }
    void InitDialogs(const std::string&) override {}
    // Records "key=path" pairs in call order, so a test can check both the key and the order of
    // each preloaded dialog.
    void LoadDialog(const std::string& key, const std::string& path) override {
        loadedDialogs.push_back(key + "=" + path);
    }
    // Counts the call and keeps the database path and statement count. It returns the preset code,
    // which the normal run expects Run to pass straight through (7 in, 7 out).
    int RunScript(ScriptModel& script, const std::string& database) override {
        ++runScriptCalls;
        runScriptDatabase = database;
        statementsSeen = script.StatementCount();
        return runScriptExitCode;
    }

    std::string hostAppName;
    std::size_t statementsSeen = 0;
};

// Builds a ScriptModel with one statement per pair and returns its compiled bytes. Statement n
// gets id "{IDn}", its command, state "C" for a Comment and empty otherwise, an empty media name,
// and two parameter-block entries (the id, then the parameter).
std::string ScriptWithStatements(std::initializer_list<std::pair<const char*, const char*>> list) {
    ScriptModel model;
    int n = 0;
    for (auto [command, parameter] : list) {
        const std::string id = "{ID" + std::to_string(n++) + "}";
        model.commands.Add(command);
        model.ids.Add(id);
        model.states.Add(std::string(command) == "Comment" ? "C" : "");
        model.mediaNames.Add("");
        model.ParameterBlocks().Add(id);
        model.ParameterBlocks().Add(parameter);
    }
    return WriteCompiledScript(model);
}

class StartupSequenceTest : public ::testing::Test {
  protected:
    // Builds a complete distribution: the temp folder, kel.lib, setup.res, setup.msi, a
    // one-statement script and a trace-log argument. Each test then breaks one piece. Looping
    // tests reset host and call SetUp again.
    void SetUp() override {
        host.files.ForceFolders(kTemp);
        host.files.AddFile("C:\\dist\\kel.lib", testing::FakePeImage());
        host.files.AddFile("C:\\dist\\setup.res", "archive");
        host.files.AddFile("C:\\dist\\setup.msi", "database");
        SetScript(ScriptWithStatements({{"Set Variable", "A"}}));
        // Sends the trace to C:\Temp\Trace.log, which TraceLines reads back under its lower-cased
        // path.
        host.arguments = {"/l=C:\\Temp\\Trace.log"};
    }
    void SetScript(const std::string& script) {
        // Appends the script after the fake image and replaces whatever the exe held before.
        host.files.AddFile(kExe, testing::FakePeImage() + script);
    }
    int Run() {
        // Globals are reset, and a fresh trace log and box recorder are built on every call, so
        // the loops in one test do not carry state between cases.
        EngineGlobals fresh;
        globals = fresh;
        TraceLog trace(host.files, Latin1Utf16());
        RecordingErrorBoxes boxes(host.errors);
        StartupSequence sequence(host, host.files, boxes, globals, trace);
        return sequence.Run();
    }
    // The trace log as 8-bit lines.
    std::vector<std::string> TraceLines() {
        std::vector<std::string> lines;
        const std::string* raw = host.files.Find("c:\\temp\\trace.log");
        if (!raw) return lines;
        std::string line;
        // Reads the file as 2-byte units and keeps the first byte of each; i + 1 < size ignores a
        // trailing odd byte. For example, bytes '<',0,'A',0,'\r',0,'\n',0 give the single line
        // "<A". A last line without '\n' is dropped.
        for (std::size_t i = 0; i + 1 < raw->size(); i += 2) {
            const char c = (*raw)[i];
            // Carriage returns are skipped, so CRLF endings give clean lines.
            if (c == '\r') continue;
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return lines;
    }

    RecordingHost host;
    EngineGlobals globals;
};

TEST_F(StartupSequenceTest, NormalRunTracesEveryStepAndCleansUp) {
    host.runScriptExitCode = 7;
    EXPECT_EQ(Run(), 7);
    const std::vector<std::string> expected = {"<Tarnwick>",
                                               "  <SetupSplash>",
                                               "    <StubSize>",
                                               "    </StubSize>",
                                               "    <StubData>",
                                               "    </StubData>",
                                               "    <GlobalLists>",
                                               "    </GlobalLists>",
                                               "    <SupportDir>",
                                               "    </SupportDir>",
                                               "    <ExtractArchive>",
                                               "    </ExtractArchive>",
                                               "    <ExtractResource>",
                                               "    </ExtractResource>",
                                               "    <ResourcePath>",
                                               "    </ResourcePath>",
                                               "    <Dialogs>",
                                               "    </Dialogs>",
                                               "  </SetupSplash>",
                                               "  <RunScript>",
                                               "  </RunScript>",
                                               "  <Free>",
                                               "  </Free>",
                                               "  <CachedSupportDir>",
                                               "  </CachedSupportDir>",
                                               "</Tarnwick>"};
    EXPECT_EQ(TraceLines(), expected);
    EXPECT_EQ(host.runScriptCalls, 1);
    EXPECT_EQ(host.statementsSeen, 1u);
    // The database is used from the first support folder, kel1 under temp.
    EXPECT_EQ(host.runScriptDatabase, "C:\\temp\\kel1\\setup.msi");
    EXPECT_EQ(host.hostAppName, "setup.exe");
    // Cleanup removes both the support folder and kel.tmp.
    EXPECT_FALSE(host.files.FolderExists("C:\\temp\\kel1"));
    EXPECT_FALSE(host.files.FileExists("C:\\temp\\kel.tmp"));
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(globals.exeDir, "C:\\dist\\");
    EXPECT_EQ(globals.exeBaseName, "setup");
    EXPECT_EQ(globals.sourceDataDir, "C:\\dist\\data\\");
}

// Each case breaks one piece of a fresh setup and expects its exit code from 13 to 16. It expects
// exactly one form-owned box with the wizard caption and no script run. Only the missing-script
// case expects no kel1 folder; the others expect it left behind.
TEST_F(StartupSequenceTest, EarlyExitCodesLeaveTheSupportFolder) {
    struct Case {
        const char* label;
        std::function<void(RecordingHost&)> breakSetup;
        int exitCode;
        const char* message;
        bool supportDirLeft;
    } cases[] = {
        {"no script", [](RecordingHost& h) { h.files.AddFile(kExe, testing::FakePeImage()); }, 13,
         "For internal use only", false},
        {"no payload", [](RecordingHost& h) { h.files.RemoveFile("C:\\dist\\setup.res"); }, 14,
         "Setup resource not found", true},
        {"payload fails", [](RecordingHost& h) { h.unpackSucceeds = false; }, 15,
         "Setup resource decompression failure", true},
        {"no database", [](RecordingHost& h) { h.files.RemoveFile("C:\\dist\\setup.msi"); }, 16,
         "Setup database not found", true},
    };
    for (const Case& c : cases) {
        // host is rebuilt and SetUp is rerun because the fixture's SetUp only ran once, before the
        // test body.
        host = RecordingHost();
        SetUp();
        c.breakSetup(host);
        EXPECT_EQ(Run(), c.exitCode) << c.label;
        ASSERT_EQ(host.errors.size(), 1u) << c.label;
        EXPECT_EQ(host.errors[0].text, c.message) << c.label;
        EXPECT_EQ(host.errors[0].caption, "Tarnwick Wizard") << c.label;
        EXPECT_TRUE(host.errors[0].ownedByForm) << c.label;
        EXPECT_EQ(host.files.FolderExists("C:\\temp\\kel1"), c.supportDirLeft) << c.label;
        EXPECT_EQ(host.runScriptCalls, 0) << c.label;
        const auto lines = TraceLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back(), "</Tarnwick>") << c.label;  // step 18 and its lines are skipped
    }
}

// With /S the missing database still ends with 16, but no box appears and the preparation form is
// never shown.
TEST_F(StartupSequenceTest, SilentRunShowsNoBoxes) {
    host.arguments.push_back("/S");
    host.files.RemoveFile("C:\\dist\\setup.msi");
    EXPECT_EQ(Run(), 16);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_FALSE(host.formShown);
}

// Three malformed scripts: a text script, a short byte string of given length, and a compiled
// script cut to its first 40 bytes.
TEST_F(StartupSequenceTest, BrokenScriptsEndWithElevenAndCleanUp) {
    for (const std::string& script :
         {std::string("Comment\r\n$\r\n"), std::string("\x01\x02\xff garbage", 12),
          ScriptWithStatements({{"End", ""}}).substr(0, 40)}) {
        host = RecordingHost();
        SetUp();
        SetScript(script);
        // Each case gives exit 11 and one box not owned by the form, and the trace still ends with
        // its closing tag.
        EXPECT_EQ(Run(), 11);
        ASSERT_EQ(host.errors.size(), 1u);
        // rfind at position 0 equal to 0 is a starts-with test.
        EXPECT_EQ(host.errors[0].text.rfind("Runtime error in install: ", 0), 0u)
            << host.errors[0].text;
        EXPECT_FALSE(host.errors[0].ownedByForm);
        EXPECT_EQ(TraceLines().back(), "</Tarnwick>");
    }
}

// A folder kel1 and a file kel2 already exist, so the sequence must take kel3. The existing kel1
// survives cleanup.
TEST_F(StartupSequenceTest, SupportFolderSkipsFoldersAndFilesThatExist) {
    host.files.ForceFolders("C:\\temp\\kel1");
    host.files.AddFile("C:\\temp\\kel2", "a planted file");
    std::string supportDir;
    host.runScriptExitCode = 0;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(host.runScriptDatabase, "C:\\temp\\kel3\\setup.msi");
    EXPECT_TRUE(host.files.FolderExists("C:\\temp\\kel1"));  // not ours: left alone
}

TEST_F(StartupSequenceTest, UnwritableTempFolderEndsWithEleven) {
    // Making temp read-only is enough to end the run with 11.
    host.files.readOnlyFolders.insert("c:\\temp");
    EXPECT_EQ(Run(), 11);
}

// Display Dialog statements are preloaded with their statement index as key and path supportDir +
// name + ".dfm". Here that gives keys 0 and 3 out of four statements, and the expected progress
// maximum is 2.
TEST_F(StartupSequenceTest, DialogsArePreloadedInStatementOrder) {
    SetScript(ScriptWithStatements({{"Display Dialog", "Welcome"},
                                    {"Set Variable", "X"},
                                    {"Comment", "not a dialog"},
                                    {"Display Dialog", "Finish"}}));
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> expected = {"0=C:\\temp\\kel1\\Welcome.dfm",
                                               "3=C:\\temp\\kel1\\Finish.dfm"};
    EXPECT_EQ(host.loadedDialogs, expected);
    EXPECT_EQ(host.progressMaximum, 2);
}

TEST_F(StartupSequenceTest, DatabaseCopiesAndMessageTableFromTheLibrary) {
    host.files.AddFile("C:\\dist\\setup.msp", "patch");
    std::string table;
    for (int n = 1; n <= EngineMessages::kBlockLines; ++n) {
        table += n == 16 ? "Datenbank fehlt" : "x";
        table += "\r\n";
    }
    host.files.AddFile("C:\\dist\\kel.lib", testing::FakePeImage() + table);
    host.files.RemoveFile("C:\\dist\\setup.msi");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Messages().Get(16), "Datenbank fehlt");
    EXPECT_FALSE(host.files.FileExists("C:\\temp\\lang.loc"));
    // Messages() is shared state, so it is restored to the default table for later tests.
    Messages() = EngineMessages();
}

// The form sits below the splash: left = splash left + width/2 + 50, top = splash top + height +
// 25. It is clamped to screen width − 25 − form width and screen height − 45 − form height. In the
// second case, 700 is clamped to 630 and 825 to 634. In the third, 3/2 is 1, giving 0 + 1 + 50 =
// 51.
TEST(PlacePreparationForm, StaysOnTheScreen) {
    const Rect screen{0, 0, 1024, 768};
    const Rect form{0, 0, 369, 89};
    auto place = PlacePreparationForm({100, 100, 400, 300}, screen, form);
    EXPECT_EQ(place.left, 350);  // 100 + 400 / 2 + 50
    EXPECT_EQ(place.top, 425);   // 100 + 300 + 25
    place = PlacePreparationForm({0, 500, 1300, 300}, screen, form);
    EXPECT_EQ(place.left, 1024 - 25 - 369);
    EXPECT_EQ(place.top, 768 - 45 - 89);
    place = PlacePreparationForm({0, 0, 3, 0}, screen, form);
    EXPECT_EQ(place.left, 51);  // half of an odd width rounds towards zero
}

}  // namespace
}  // namespace kel
