// The system query and action commands run by the real engine under Wine, silently, each writing
// what it found with "Write to Text File". The truth comes from elsewhere: registry values the test
// wrote with `wine reg add`, the version Wine is told to report for the setup, a service made with
// `wine sc create`, files, folders and Unix links the test made, and a helper program's exit code.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "setup_run.h"

namespace kel::e2e {
namespace {

using Statement = std::pair<std::string, std::vector<std::string>>;

// Runs a command line with its output discarded. The result is std::system's raw status, where 0
// means success, so callers compare it with 0.
int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Write copies whatever out holds at the time of the call. Each test must therefore set out to its
// own run's file before building statements.
class SystemCommandsE2E : public WineTestBed<> {
  protected:
    Statement Write(std::string text) const {
        return {"Write to Text File", {out, std::move(text), "FALSE", ""}};
    }
    std::string out;
};

// Four registry value types, a service, an INI file and a CRLF text file are prepared before the
// run. The script's answers can then be compared with values known in advance.
TEST_F(SystemCommandsE2E, QueriesAnswerFromTheRealSystem) {
    SetupRun run("SystemQueries");
    out = WindowsPath(run.work / "out.txt");
    const std::string key = "HKCU\\Software\\KelE2E";
    // The DWORD is all ones, so a reader that treats it as signed 32-bit writes "-1", the first
    // expected line.
    ASSERT_EQ(Shell("wine reg add '" + key + "' /v Dw /t REG_DWORD /d 0xFFFFFFFF /f"), 0);
    ASSERT_EQ(Shell("wine reg add '" + key + "' /v Sz /t REG_SZ /d 'hello world' /f"), 0);
    ASSERT_EQ(Shell("wine reg add '" + key + "' /v Multi /t REG_MULTI_SZ /d 'a\\0b' /f"), 0);
    ASSERT_EQ(Shell("wine reg add '" + key + "' /v Bin /t REG_BINARY /d 01AB /f"), 0);
    // Deletes any service left over from an earlier run, so the create below does not fail on a
    // name that is already taken. Its result is deliberately not checked.
    Shell("wine sc delete KelE2EService");
    ASSERT_EQ(Shell("wine sc create KelE2EService binPath= 'C:\\windows\\system32\\notepad.exe'"),
              0);
    std::ofstream(run.work / "lines.txt") << "one\r\ntwo\r\n";
    std::ofstream(run.work / "port.ini") << "[Printer]\r\nPort=USB001\r\n";

    const std::string lines = WindowsPath(run.work / "lines.txt");
    // clang-format off
    const std::vector<Statement> statements = {
        {"Check Registry", {"R", "1", "Software\\KelE2E", "Dw"}}, Write("$R$"),
        {"Check Registry", {"R", "1", "Software\\KelE2E", "Sz"}}, Write("$R$"),
        {"Check Registry", {"R", "1", "Software\\KelE2E", "Multi"}}, Write("$R$"),
        {"Check Registry", {"R", "1", "Software\\KelE2E", "Bin"}}, Write("$R$"),
        {"Check Registry", {"R", "1", "Software\\KelE2E", "Missing"}}, Write("$R$"),
        {"Check Registry", {"R", "1", "Software\\KelE2EMissing", "Dw"}}, Write("$R$"),
        {"Read Registry", {"R", "1", "Software\\KelE2E", "Missing"}}, Write("[$R$]"),
        {"Get System Settings", {"R", "18"}}, Write("$R$"),
        {"Get System Settings", {"R", "65"}}, Write("$R$"),
        {"Get System Settings", {"R", "70"}}, Write("$R$"),
        {"Get System Settings", {"R", "74"}}, Write("$R$"),
        {"Get System Settings", {"R", "75"}}, Write("$R$"),
        {"Get System Settings", {"R", "81"}}, Write("[$R$]"),
        {"Get Folder Location", {"R", "25", "FALSE"}}, Write("$R$"),
        {"Check Service", {"", "KelE2EService", "R"}}, Write("$R$"),
        {"Check Service", {"", "KelE2ENoService", "R"}}, Write("$R$"),
        {"Check Process", {"setup.exe", "R"}}, Write("$R$"),
        {"Is MSI Setup Installed", {"{00000000-1111-2222-3333-444444444444}", "R"}}, Write("$R$"),
        {"Get INI File Settings", {"R", WindowsPath(run.work / "port.ini"), "Printer", "Port"}},
        Write("$R$"),
        {"Read from Text File", {lines, "LINE", "EOF"}}, Write("$LINE$ $EOF$"),
        {"Read from Text File", {lines, "LINE", "EOF"}}, Write("$LINE$ $EOF$"),
        {"Get Environment", {"KEL_UNDEFINED_NAME", "R"}}, Write("$R$"),
        {"Check Disk Space", {"R", "C:\\", "FALSE"}}, Write("$R$"),
    };
    // clang-format on
    run.WriteCompleteSetup(MakeScript(statements));
    // Lowercase "/s" is passed here, unlike the "/S" in the string test.
    EXPECT_EQ(run.Run({"/s"}), 0);
    // The service and key are removed right after the run, before the output checks below can end
    // the test.
    Shell("wine sc delete KelE2EService");
    Shell("wine reg delete '" + key + "' /f");

    const std::vector<std::string> found = TextFileLines(run.work / "out.txt");
    // There are 23 writes but 24 lines, because the multi-string value is written as two lines.
    ASSERT_EQ(found.size(), 24u);
    // The multi-string's "$NEWLINE$" becomes a line break when written.
    const std::vector<std::string> expected = {"-1",
                                               "hello world",
                                               "a",
                                               "b",
                                               "01AB",
                                               "NO$VALUE",
                                               "NO$KEY",
                                               "[]",
                                               "TRUE",  // NT family
                                               "TRUE",  // a 32-bit engine in the 64-bit prefix
                                               "FALSE",
                                               "TRUE",
                                               "AMD64",
                                               "[]",
                                               "C:\\windows\\",
                                               "STOPPED",
                                               "NOTINSTALLED",
                                               "TRUE",
                                               "FALSE",
                                               "USB001",
                                               "one FALSE",
                                               "two TRUE",
                                               "%KEL_UNDEFINED_NAME%"};
    // The index is streamed with each failure to show which query went wrong.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(found[i], expected[i]) << i;
    // Free disk space varies, so the last line is only required to parse as a positive number.
    // std::atoll returns 0 for text that is not a number, so such text fails here too.
    EXPECT_GT(std::atoll(found[23].c_str()), 0);
}

// Wine's AppDefaults key for setup.exe sets the Windows version the engine sees. Each pass sets
// it, runs a fresh setup and expects the matching system name.
TEST_F(SystemCommandsE2E, SystemNamesFollowTheVersionWineReports) {
    struct Case {
        const char* wineVersion;
        const char* name;
    };
    const Case cases[] = {
        {"winxp", "XP"}, {"vista", "VISTA"}, {"win2008", "2008"}, {"win7", "SEVEN"}};
    const std::string appKey = "HKCU\\Software\\Wine\\AppDefaults\\setup.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wineVersion);
        ASSERT_EQ(Shell("wine reg add '" + appKey + "' /v Version /d " + c.wineVersion + " /f"), 0);
        SetupRun run(std::string("SystemName_") + c.wineVersion);
        out = WindowsPath(run.work / "out.txt");
        run.WriteCompleteSetup(MakeScript({{"Get OS or SP Level", {"R", "TRUE"}}, Write("$R$")}));
        EXPECT_EQ(run.Run({"/s"}), 0);
        EXPECT_EQ(TextFileLines(run.work / "out.txt"), std::vector<std::string>{c.name});
    }
    // Removed after the loop, so later tests see Wine's default version again.
    Shell("wine reg delete '" + appKey + "' /f");
}

// The tree holds a.txt and sub/b.txt. It also holds a.txtx, which "*.txt" must not match, a link
// to a folder outside the tree, and a link from sub back to the top.
TEST_F(SystemCommandsE2E, FilesAreFoundAndDeletedWithoutLeavingTheTree) {
    SetupRun run("FindAndDelete");
    out = WindowsPath(run.work / "out.txt");
    const fs::path data = run.work / "data";
    const fs::path outside = run.work / "outside";
    fs::create_directories(data / "sub");
    fs::create_directories(outside);
    std::ofstream(data / "a.txt") << "a";
    std::ofstream(data / "a.txtx") << "x";
    std::ofstream(data / "sub" / "b.txt") << "b";
    std::ofstream(outside / "keep.txt") << "k";
    fs::create_directory_symlink(outside, data / "link");
    fs::create_directory_symlink(data, data / "sub" / "loop");  // a loop back to the top
    const std::string folder = WindowsPath(data);

    // clang-format off
    run.WriteCompleteSetup(MakeScript({
        {"Find All Files", {folder + "\\*.txt", "TRUE", "FALSE", "FOUND"}}, Write("$FOUND$"),
        {"Delete Files Recursive", {folder + "\\*.*"}},
        {"Delete Files Recursive", {"$EMPTY$\\*.*"}},
        {"Find All Files", {folder + "\\*.*", "TRUE", "TRUE", "FOUND"}}, Write("[$FOUND$]"),
    }));
    // clang-format on
    EXPECT_EQ(run.Run({"/s", "EMPTY="}), 0);
    // The first line lists the files found. The second is written after deletion and only counts
    // toward the total.
    const std::vector<std::string> found = TextFileLines(run.work / "out.txt");
    ASSERT_EQ(found.size(), 2u);
    // The files of the tree, each once; neither the link's target nor the loop is entered.
    const std::string sub = folder + "\\sub\\b.txt";
    const std::string top = folder + "\\a.txt";
    EXPECT_NE(found[0].find(sub), std::string::npos) << found[0];
    EXPECT_NE(found[0].find(top), std::string::npos) << found[0];
    EXPECT_EQ(found[0].find("keep.txt"), std::string::npos) << found[0];
    EXPECT_EQ(found[0].find("txtx"), std::string::npos) << found[0];
    // The length must equal both paths plus one separator, so neither path appears twice and
    // nothing else is listed.
    EXPECT_EQ(found[0].size(), sub.size() + top.size() + 1) << found[0];
    // The deletion followed neither link. The outside file survives, and the top folder itself
    // stays in place.
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(data));
    EXPECT_FALSE(fs::exists(data / "a.txt"));
    EXPECT_FALSE(fs::exists(data / "sub" / "b.txt"));
}

// The helper is copied under a name with a space, into a folder with a space. Both runs must start
// it through that path.
TEST_F(SystemCommandsE2E, RunProgramGivesExitCodes) {
    SetupRun run("RunProgram");
    out = WindowsPath(run.work / "out.txt");
    const fs::path helperDir = run.work / "Helper Dir";
    fs::create_directories(helperDir);
    fs::copy_file(fs::path(KEL_WIN32_OUT_DIR) / "kel_test_helper.exe",
                  helperDir / "kel helper.exe");
    const std::string helper = WindowsPath(helperDir / "kel helper.exe");
    // clang-format off
    run.WriteCompleteSetup(MakeScript({
        {"Run Program", {helper, "TRUE", "exit 42", "TRUE", "CODE"}}, Write("$CODE$"),
        {"Run Program", {WindowsPath(run.work / "missing.exe"), "TRUE", "", "TRUE", "CODE"}},
        Write("$CODE$"),
        {"Run Program As", {helper, "", "exit 9", "1", "", "", "", "CODE", "TRUE", ""}},
        Write("$CODE$"),
        {"Run Program As", {helper, "", "exit 9", "1", "someone", "pw", "", "CODE", "TRUE", ""}},
        Write("$CODE$"),
    }));
    // clang-format on
    EXPECT_EQ(run.Run({"/s"}), 0);
    // The logon start is a stub under Wine: the failed-start code.
    EXPECT_EQ(TextFileLines(run.work / "out.txt"),
              (std::vector<std::string>{"42", "-1", "9", "-11"}));
}

// Two copies with different file names let "Check Process" tell the two windows' processes apart.
// The waited helper runs in between the steps.
TEST_F(SystemCommandsE2E, TerminateProgramClosesOnlyTheMatchingWindow) {
    SetupRun run("TerminateProgram");
    out = WindowsPath(run.work / "out.txt");
    const fs::path helper = fs::path(KEL_WIN32_OUT_DIR) / "kel_test_helper.exe";
    fs::copy_file(helper, run.work / "kelhelpera.exe");
    fs::copy_file(helper, run.work / "kelhelperb.exe");
    const std::string a = WindowsPath(run.work / "kelhelpera.exe");
    const std::string b = WindowsPath(run.work / "kelhelperb.exe");
    // The original helper's path, used only for the waited runs.
    const std::string pause = WindowsPath(helper);
    // clang-format off
    run.WriteCompleteSetup(MakeScript({
        {"Run Program", {a, "FALSE", "window \"Kel Window A\"", "FALSE", "CODE"}}, Write("$CODE$"),
        {"Run Program", {b, "FALSE", "window \"Kel Window B\"", "FALSE", ""}},
        {"Run Program", {pause, "TRUE", "pause 1500", "TRUE", ""}},
        {"Terminate Program", {"Window A", "KelHelper"}},
        {"Run Program", {pause, "TRUE", "pause 1500", "TRUE", ""}},
        {"Check Process", {"kelhelpera.exe", "R"}}, Write("$R$"),
        {"Check Process", {"kelhelperb.exe", "R"}}, Write("$R$"),
        {"Terminate Program", {"Kel Window B", ""}},
    }));
    // clang-format on
    EXPECT_EQ(run.Run({"/s"}), 0);
    // Without wait the helper still runs when its exit code is read.
    EXPECT_EQ(TextFileLines(run.work / "out.txt"),
              (std::vector<std::string>{"259", "FALSE", "TRUE"}));
}

// A Wine prefix of the test's own for the length of the test: the end of a session ends every
// program in its prefix, never the shared test prefix.
class ThrowawayPrefix {
  public:
    // Remembers any shared prefix, then points every later Wine command at the new folder. It
    // initialises the prefix, adds a value under the X11 Driver key, and waits for the wineserver
    // to finish.
    explicit ThrowawayPrefix(const fs::path& folder) : folder_(folder) {
        if (const char* shared = std::getenv("WINEPREFIX")) shared_ = shared;
        setenv("WINEPREFIX", folder.c_str(), 1);
        Shell("wineboot -i");
        Shell("wine reg add 'HKCU\\Software\\Wine\\X11 Driver' /v Managed /t REG_SZ /d N /f");
        Shell("wineserver -w");
    }
    // The wineserver is killed while WINEPREFIX still names the throwaway prefix, so the shared
    // prefix is untouched. The prefix is then removed, ignoring errors, and the variable is
    // restored, or unset if there was none.
    ~ThrowawayPrefix() {
        Shell("wineserver -k");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);  // about a gigabyte and a half
        if (shared_.empty()) {
            unsetenv("WINEPREFIX");
        } else {
            setenv("WINEPREFIX", shared_.c_str(), 1);
        }
    }

  private:
    // Removed by the destructor.
    fs::path folder_;
    // Empty when WINEPREFIX was unset at construction.
    std::string shared_;
};

// Waits until a text file holds a line; false after `seconds`.
bool WaitForLine(const fs::path& file, const std::string& line, int seconds) {
    // Re-reads the whole file every 100 ms, up to ten times per second allowed, and looks for an
    // exact line match.
    for (int i = 0; i < seconds * 10; ++i) {
        for (const std::string& found : TextFileLines(file)) {
            if (found == line) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The prefix is declared after the run, so it is destroyed first, while run.work still holds it.
// The helper is started in the background inside the throwaway prefix and writes to session.log.
// Its STARTED line confirms it is up before the setup runs.
TEST_F(SystemCommandsE2E, RebootsEndTheSessionLastAndResumeThroughRunOnce) {
    SetupRun run("Reboot");
    ThrowawayPrefix prefix(run.work / "prefix");
    out = WindowsPath(run.work / "out.txt");
    const fs::path session = run.work / "session.log";
    Shell("wine " + (fs::path(KEL_WIN32_OUT_DIR) / "kel_test_helper.exe").string() +
          " endsession '" + WindowsPath(session) + "' '" + WindowsPath(run.work / "trace.log") +
          "' </dev/null &");
    ASSERT_TRUE(WaitForLine(session, "STARTED", 30));

    // First run: "Reboot Computer" ends the run, the session ends after the engine's end.
    const std::string marker = WindowsPath(run.work / "resumed.txt");
    // clang-format off
    run.WriteCompleteSetup(MakeScript({
        {"Does File/Folder Exist", {"SEEN", out, "TRUE"}},
        {"If", {"SEEN", "0", "TRUE", "FALSE"}},
            {"Write to Text File", {marker, "resumed", "FALSE", ""}},
            {"Terminate Install", {}},
        {"End", {}},
        Write("before"),
        {"Set Variable", {"ALLUSERS", "TRUE"}},
        {"Reboot and Resume", {}},
        Write("after"),
    }));
    // clang-format on
    run.Run({"/s"});
    // ENDSESSION and "TRACE COMPLETE" in the helper's log are what the test counts on to show the
    // session ended only after the engine finished. "TRACE INCOMPLETE" must be absent.
    EXPECT_TRUE(WaitForLine(session, "ENDSESSION", 30));
    const std::vector<std::string> seen = TextFileLines(session);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "TRACE COMPLETE"), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "TRACE INCOMPLETE"), seen.end());
    // Only "before" is written. "after" would follow "Reboot and Resume", which ends the run
    // first.
    EXPECT_EQ(TextFileLines(run.work / "out.txt"), std::vector<std::string>{"before"});
    // The restart runs the machine's RunOnce entries: the setup starts again and takes the
    // other branch; its own entry is gone at its start.
    EXPECT_TRUE(WaitForLine(run.work / "resumed.txt", "resumed", 60));
}

}  // namespace
}  // namespace kel::e2e
