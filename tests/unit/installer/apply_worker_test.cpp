// The installer run of "Apply Changes" without the interpreter: the command line of every mode
// and its quoting, the hand-off file's records, the message handler (action texts, progress with
// its clamp and saturation, boxes, cancel answers, no exception ever escaping) and TMSIThread over
// a scripted installer (outcomes, the 1618 retry and its limit, the hand-off file's life).
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "engine/installer/apply_command_line.h"
#include "engine/installer/installer_messages.h"
#include "engine/installer/msi_thread.h"
#include "engine/run/progress_protocol.h"
#include "engine/vars/variables.h"
#include "installer/fake_windows_installer.h"
#include "script/interpreter_fixture.h"

namespace kel::testing {
namespace {

// --- command lines

CommandLineInputs Inputs(ApplyMode mode, int state = -1, bool advertisedBefore = false) {
    CommandLineInputs inputs;
    inputs.mode = mode;
    inputs.productState = state;
    inputs.advertisedBefore = advertisedBefore;
    inputs.installLocation = "C:\\Kel\\";
    inputs.dataFolder = "C:\\S\\data\\";
    inputs.mediaFolder = "\\S\\";
    inputs.sourceList = "C:\\S\\data\\;C:\\T\\";
    return inputs;
}

constexpr const char* kArp =
    "ARPSYSTEMCOMPONENT=1 ARPNOREMOVE=1 ARPNOMODIFY=1 ARPNOREPAIR=1 "
    "ARPINSTALLLOCATION=\"C:\\Kel\\\" ";
constexpr const char* kTail =
    "SRCDIR=\"C:\\S\\data\\\" SOURCELIST=\"C:\\S\\data\\;C:\\T\\\" MEDIAPACKAGEPATH=\"\\S\\\" "
    "REBOOT=\"R\" ";

struct CommandLineCase {
    const char* label;
    CommandLineInputs inputs;
    std::string expected;
};

class CommandLines : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLines, AreBuiltForTheMode) {
    EXPECT_EQ(InstallerCommandLine(GetParam().inputs), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CommandLines,
    ::testing::Values(
        CommandLineCase{"first install", Inputs(ApplyMode::kInstall),
                        std::string("ADDLOCAL=ALL ALLUSERS=\"\" ") + kArp + kTail},
        CommandLineCase{"advertise", Inputs(ApplyMode::kAdvertise),
                        std::string("ADVERTISE=ALL ALLUSERS=\"\" ") + kArp + kTail},
        CommandLineCase{
            "modify or repair", Inputs(ApplyMode::kInstall, 5),
            std::string("REINSTALL=ALL REINSTALLMODE=vomus ALLUSERS=\"\" ") + kArp + kTail},
        CommandLineCase{"install after an advertisement", Inputs(ApplyMode::kInstall, 5, true),
                        std::string("ADDLOCAL=ALL ADVERTISE=\"\" ALLUSERS=\"\" ") + kArp + kTail},
        CommandLineCase{"remove", Inputs(ApplyMode::kRemove, 5),
                        std::string("REMOVE=ALL ALLUSERS=\"\" ALLUSERS=\"\" REMOVE=ALL ") + kTail},
        CommandLineCase{"per machine, no rollback, no restart manager",
                        [] {
                            CommandLineInputs inputs = Inputs(ApplyMode::kRemove);
                            inputs.allUsers = true;
                            inputs.disableRollback = true;
                            inputs.disableRestartManager = true;
                            return inputs;
                        }(),
                        std::string("REMOVE=ALL ALLUSERS=1 DISABLEROLLBACK=1 "
                                    "MSIRESTARTMANAGERCONTROL=Disable ALLUSERS=1 REMOVE=ALL ") +
                            kTail}),
    [](const auto& info) { return CaseName(info.param.label); });

// A quote inside a value is doubled, so it cannot close the value early. The injected install
// location becomes "C:\a"" INSTALLLEVEL=""1", which stays one quoted value.
TEST(CommandLineQuoting, AQuoteInAValueCannotAddAProperty) {
    CommandLineInputs inputs = Inputs(ApplyMode::kInstall);
    inputs.installLocation = "C:\\a\" INSTALLLEVEL=\"1";
    // A value ending in a backslash and then a quote gives a backslash, a doubled quote and the
    // closing quote. Backslashes are never escaped.
    inputs.dataFolder = "C:\\with blank\\\"";
    const std::string line = InstallerCommandLine(inputs);
    EXPECT_NE(line.find("ARPINSTALLLOCATION=\"C:\\a\"\" INSTALLLEVEL=\"\"1\" "), std::string::npos)
        << line;
    EXPECT_NE(line.find("SRCDIR=\"C:\\with blank\\\"\"\" "), std::string::npos) << line;
    // Reading the line as the installer does: outside quotes, a blank ends a piece.
    std::vector<std::string> pieces;
    std::string piece;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // A doubled quote counts as a literal only while already quoted. Outside quotes, the
            // first quote of a pair just opens the value.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                piece += '"';
                ++i;
                continue;
            }
            quoted = !quoted;
            continue;
        }
        if (c == ' ' && !quoted) {
            // Runs of blanks push no empty pieces. The last piece is pushed only when a blank
            // follows it, and every expected line ends in one.
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
            continue;
        }
        piece += c;
    }
    // An unbalanced quote would leave the state quoted and merge the rest of the line into one
    // piece.
    EXPECT_FALSE(quoted);
    // If escaping failed, the injected text would surface as a separate INSTALLLEVEL property
    // piece.
    EXPECT_EQ(std::count_if(pieces.begin(), pieces.end(),
                            [](const std::string& p) { return p.starts_with("INSTALLLEVEL"); }),
              0);
    // The whole injected text must come back as a single value with its literal quotes restored.
    EXPECT_NE(
        std::find(pieces.begin(), pieces.end(), "ARPINSTALLLOCATION=C:\\a\" INSTALLLEVEL=\"1"),
        pieces.end());
}

// --- the hand-off file

TEST(HandOffFile, ValuesWithLineBreaksKeepTheirRecords) {
    // Each record is written as name, value and a "$ex" terminator line. These values test CRLF,
    // lone LF and CR, a value equal to the terminator, and an empty value.
    const std::vector<HandOffRecord> records{{"SourceDir", "C:\\S\\data\\"},
                                             {"NOTE", "first\r\nsecond\r\n"},
                                             {"LONE", "a\nb\rc"},
                                             {"LOOKS_LIKE_END", "$ex"},
                                             {"EMPTY", ""}};
    const std::string text = WriteHandOffFile(records);
    // The 32 characters are "SourceDir\r\n" (11), "C:\S\data\\r\n" (12), "$ex\r\n" (5) and "NOTE"
    // (4).
    EXPECT_EQ(text.substr(0, 32), "SourceDir\r\nC:\\S\\data\\\r\n$ex\r\nNOTE");
    // Line breaks inside a value are written as $NEWLINE$, so the value stays on one physical
    // line.
    EXPECT_NE(text.find("NOTE\r\nfirst$NEWLINE$second$NEWLINE$\r\n$ex\r\n"), std::string::npos);
    std::vector<HandOffRecord> expected = records;
    // A lone LF or CR comes back as CRLF, so this is the only record the round trip changes. "$ex"
    // and the empty value must read back unchanged.
    expected[2].value = "a\r\nb\r\nc";
    EXPECT_EQ(ReadHandOffFile(text), expected);
}

TEST(HandOffFile, ReservedNamesCompareIgnoringCase) {
    // TARGETDIR and TITLE are not reserved. ALLUSERS, SourceDir and SOURCEDIRPRODUCT are, in any
    // letter case.
    EXPECT_TRUE(IsReservedInstallerProperty("TARGETDIR") == false);
    EXPECT_TRUE(IsReservedInstallerProperty("allusers"));
    EXPECT_TRUE(IsReservedInstallerProperty("SourceDir"));
    EXPECT_TRUE(IsReservedInstallerProperty("SOURCEDIRPRODUCT"));
    EXPECT_FALSE(IsReservedInstallerProperty("TITLE"));
}

// --- the message handler

class RecordingMessageUi : public InstallerMessageUi {
  public:
    // Each box request is recorded with its text, style bits and mode so tests can compare them
    // exactly.
    struct Box {
        std::string text;
        unsigned style;
        Mode mode;
    };
    std::vector<Box> boxes;
    std::vector<InstallerProgress> reports;
    // Every shown box returns this answer. The box test sets 4 to tell a shown box from a silent
    // answer.
    int answer = 1;
    // When set, ReportProgress returns false, which the handler turns into the answer 2.
    bool cancelled = false;
    // When set, ReportProgress throws. The handler must catch the exception and answer 0.
    bool throwOnReport = false;

    int ShowBox(const std::string& text, unsigned style, Mode mode) override {
        boxes.push_back({text, style, mode});
        return answer;
    }
    bool ReportProgress(const InstallerProgress& progress) override {
        if (throwOnReport) throw std::runtime_error("store gone");
        reports.push_back(progress);
        return !cancelled;
    }
};

// The message kind goes in the top byte and style bits in the low bits. For example, Type(kind,
// 0x5) is (kind << 24) | 5.
constexpr unsigned Type(unsigned kind, unsigned style = 0) { return (kind << 24) | style; }

// The third constructor argument is true here, which runs the handler silently, with no boxes.
TEST(InstallerMessages, ProgressResetsCountsAndClampsAtTheMaximum) {
    RecordingMessageUi ui;
    InstallerMessageHandler handler(ui, {}, true);
    namespace k = installer_message;
    // This resets progress with a total of 500 in the forward direction.
    handler.OnInstallerMessage(Type(k::kProgress), "1: 0 2: 500 3: 0 4: 1 ");
    // After this type-3 record with -100, the maximum reads 600, that is 100 above the reset's
    // 500.
    handler.OnInstallerMessage(Type(k::kProgress), "1: 3 2: -100 ");
    EXPECT_EQ(handler.Progress().maximum, 600);
    // The type-1 record sets 7 ticks for each action-data message. After that message and a type-2
    // increment of 100, the position is 107.
    handler.OnInstallerMessage(Type(k::kProgress), "1: 1 2: 7 3: 1 ");
    handler.OnInstallerMessage(Type(k::kActionData), "Copying readme.txt");
    handler.OnInstallerMessage(Type(k::kProgress), "1: 2 2: 100 ");
    EXPECT_EQ(handler.Progress().position, 107);
    EXPECT_EQ(handler.Progress().actionText, "Copying readme.txt");
    // Wine's installer reports about a fifth more than its total.
    handler.OnInstallerMessage(Type(k::kProgress), "1: 2 2: 620 ");
    EXPECT_EQ(ui.reports.back().position, 600);
    // Once the position is clamped at the maximum, further increments leave it there.
    handler.OnInstallerMessage(Type(k::kProgress), "1: 2 2: 1 ");
    EXPECT_EQ(ui.reports.back().position, 600);
}

TEST(InstallerMessages, ResetWithBackwardDirectionCountsDown) {
    RecordingMessageUi ui;
    InstallerMessageHandler handler(ui, {}, true);
    handler.OnInstallerMessage(Type(installer_message::kProgress), "1: 0 2: 500 3: 1 ");
    EXPECT_EQ(handler.Progress().maximum, 500);
    // With field 3 set to 1 at the reset, a -200 increment leaves the position at 200, not 300.
    // The maximum keeps the reset's 500.
    handler.OnInstallerMessage(Type(installer_message::kProgress), "1: 2 2: -200 ");
    EXPECT_EQ(handler.Progress().position, 200);
}

TEST(InstallerMessages, HugeOrMalformedFieldsSaturateOrStopTheReading) {
    const std::string max = std::to_string(LLONG_MAX);
    // Digits beyond the 64-bit range saturate at LLONG_MAX or LLONG_MIN instead of wrapping.
    EXPECT_EQ(ParseProgressFields("1: 3 2: 99999999999999999999999 ").field[1], LLONG_MAX);
    EXPECT_EQ(ParseProgressFields("1: 3 2: -99999999999999999999999 ").field[1], LLONG_MIN);
    // "2:x" stops the reading. Field 1 keeps its 2, while fields 2 and 3 stay 0 even though "3: 4"
    // follows.
    const ProgressFields cut = ParseProgressFields("1: 2 2:x 3: 4");
    EXPECT_EQ(cut.field[0], 2);
    EXPECT_EQ(cut.field[1], 0);
    EXPECT_EQ(cut.field[2], 0);
    // A field with no trailing blank is still read.
    EXPECT_EQ(ParseProgressFields("1: 0 2: 5").field[1], 5);

    RecordingMessageUi ui;
    InstallerMessageHandler handler(ui, {}, true);
    namespace k = installer_message;
    handler.OnInstallerMessage(Type(k::kProgress), "1: 0 2: " + max + " ");
    handler.OnInstallerMessage(Type(k::kProgress), "1: 3 2: " + max + " ");
    handler.OnInstallerMessage(Type(k::kProgress), "1: 3 2: -9223372036854775808 ");
    // The total is already at LLONG_MAX. Adding LLONG_MAX saturates, and the record with LLONG_MIN
    // still leaves the maximum at LLONG_MAX.
    EXPECT_EQ(handler.Progress().maximum, LLONG_MAX);
    handler.OnInstallerMessage(Type(k::kProgress), "1: 2 2: " + max + " ");
    handler.OnInstallerMessage(Type(k::kProgress), "1: 2 2: " + max + " ");
    // Two increments of LLONG_MAX saturate the position at LLONG_MAX rather than overflowing.
    EXPECT_EQ(handler.Progress().position, LLONG_MAX);
    // An empty progress message changes nothing.
    handler.OnInstallerMessage(Type(k::kProgress), "");
    EXPECT_EQ(handler.Progress().position, LLONG_MAX);
}

TEST(InstallerMessages, ActionStartTextLosesItsHeadWithoutReadingPastTheEnd) {
    // The head up to the first ". " is dropped. The colons of the timestamp do not count as an
    // end.
    EXPECT_EQ(ActionStartText("Action 12:00:01: InstallFiles. Copying new files"),
              "Copying new files");
    // Text with no dot passes through unchanged. Text that ends at its dot, with or without a
    // blank, or that is empty, gives an empty result.
    EXPECT_EQ(ActionStartText("No dot here"), "No dot here");
    EXPECT_EQ(ActionStartText("Ends with."), "");
    EXPECT_EQ(ActionStartText("Ends with. "), "");
    EXPECT_EQ(ActionStartText(""), "");
}

TEST(InstallerMessages, BoxesWhenNotSilentAndTheirSilentAnswers) {
    namespace k = installer_message;
    struct Case {
        unsigned kind;
        std::string shown;  // empty: no box
        unsigned icon;
        InstallerMessageUi::Mode mode;
        int silentAnswer;
    };
    using Mode = InstallerMessageUi::Mode;
    // When shown, a box's text is the kind's title, "\r\r" and the message; user messages have no
    // title. Info, resolve-source and the unknown kind 0x30 never show a box.
    const Case cases[] = {
        {k::kFatalExit, "Fatal Error\r\rdisk gone", kBoxIconError, Mode::kError, 0},
        {k::kError, "Error\r\rdisk gone", kBoxIconError, Mode::kNone, 1},
        {k::kWarning, "Warning\r\rdisk gone", kBoxIconWarning, Mode::kPause, 1},
        {k::kUser, "disk gone", kBoxIconQuestion, Mode::kPause, 1},
        {k::kRestartManagerFilesInUse, "Files in Use\r\rdisk gone", kBoxIconWarning, Mode::kPause,
         1},
        {k::kOutOfDiskSpace, "Out of Disk Space\r\rdisk gone", kBoxIconError, Mode::kError, 1},
        {k::kInfo, "", 0, Mode::kNone, 0},
        {k::kResolveSource, "", 0, Mode::kNone, 0},
        {0x30, "", 0, Mode::kNone, 0},
    };
    // Each kind runs twice. A loud handler must show the box and return the UI's answer; a silent
    // handler must show nothing and return the kind's fixed answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        RecordingMessageUi shown;
        shown.answer = 4;
        InstallerMessageHandler loud(shown, {}, false);
        const int answer = loud.OnInstallerMessage(Type(c.kind, 0x5), "disk gone");
        if (c.shown.empty()) {
            EXPECT_TRUE(shown.boxes.empty());
            EXPECT_EQ(answer, c.silentAnswer);
        } else {
            ASSERT_EQ(shown.boxes.size(), 1u);
            EXPECT_EQ(shown.boxes[0].text, c.shown);
            // The caller's style bits, 0x5 here, pass through, with the kind's icon bits ORed in.
            EXPECT_EQ(shown.boxes[0].style, 0x5 | c.icon);
            EXPECT_EQ(shown.boxes[0].mode, c.mode);
            EXPECT_EQ(answer, 4);
        }
        RecordingMessageUi quiet;
        InstallerMessageHandler silent(quiet, {}, true);
        EXPECT_EQ(silent.OnInstallerMessage(Type(c.kind, 0x5), "disk gone"), c.silentAnswer);
        EXPECT_TRUE(quiet.boxes.empty());
    }
}

TEST(InstallerMessages, ACancelAnswersTwoAndAFailureInsideAnswersZero) {
    RecordingMessageUi ui;
    InstallerMessageHandler handler(ui, {}, true);
    ui.cancelled = true;
    // A false return from ReportProgress, meaning cancelled, makes the handler answer 2.
    EXPECT_EQ(handler.OnInstallerMessage(Type(installer_message::kCommonData), "x"), 2);
    ui.cancelled = false;
    ui.throwOnReport = true;
    // An exception thrown by the UI stays inside the handler and turns into the answer 0.
    EXPECT_EQ(handler.OnInstallerMessage(Type(installer_message::kCommonData), "x"), 0);
    // The error text is kept for LastErrorMessage even while ReportProgress still throws.
    handler.OnInstallerMessage(Type(installer_message::kError), "The disk is full.");
    EXPECT_EQ(handler.LastErrorMessage(), "The disk is full.");
}

// --- TMSIThread over the scripted installer

class MsiThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The variable store is global. It is cleared so each test starts with only the cancel
        // flag set to FALSE.
        Variables().Clear();
        SetVariable(progress_var::kCancelled, "FALSE", "Test");
        inputs.databasePath = "C:\\temp\\kel1\\setup.msi";
        inputs.productCode = "{P}";
        inputs.dataFolder = "C:\\Setup\\data\\";
        inputs.tempFolder = "C:\\temp\\";
        // Variables are flat name/value pairs. ALLUSERS is reserved and must not appear among the
        // hand-off records.
        inputs.variables = {"TITLE", "Kel", "ALLUSERS", "TRUE", "PASSWORD", "se\"cr'et"};
        // Properties are also flat name/value pairs. P00000001_1 names a folder the memory file
        // system lacks, and P00000002_1 holds an encoded line break.
        inputs.properties = {"A00000001",        "TRUE",        "P00000001_1",
                             "C:\\Gone\\Folder", "P00000002_1", "line$NEWLINE$two"};
        // The installer must receive this log path, and its folder must be created beforehand.
        inputs.installerLogPath = "C:\\logs\\setup.installer.log";
    }
    // Each call builds a new thread over the same fakes, so the fake installer's lists accumulate
    // across calls in one test. The optional edit runs before any launch, and anything it throws
    // fails the apply.
    MsiThreadOutcome RunThread(std::function<void()> edit = {}) {
        TMSIThread thread({installer, files, clock, boxes, std::move(edit)}, inputs);
        WorkerSignals signals(NoWaker(), 0);
        // When set, the stop request is raised before Execute, so any wait sees it.
        if (terminate) signals.RequestTerminate();
        thread.Execute(signals);
        return thread.Outcome();
    }

    FakeWindowsInstaller installer;
    MemoryFileSystem files;
    FixedClock clock;
    RecordingBoxes boxes;
    MsiThreadInputs inputs;
    bool terminate = false;
};

TEST_F(MsiThreadTest, AnInstallHandsOverEveryValueAndRemovesTheFileAfterwards) {
    const MsiThreadOutcome outcome = RunThread();
    EXPECT_FALSE(outcome.failed);
    EXPECT_FALSE(outcome.rebootNeeded);
    ASSERT_EQ(installer.handOffSeen.size(), 1u);
    const std::vector<HandOffRecord> records = ReadHandOffFile(installer.handOffSeen[0]);
    // The records come in this order: SourceDir, MEDIAPACKAGEPATH (derived from the data folder),
    // the properties in input order, then the variables without ALLUSERS. $NEWLINE$ is decoded
    // back to CRLF.
    const std::vector<HandOffRecord> expected{{"SourceDir", "C:\\Setup\\data\\"},
                                              {"MEDIAPACKAGEPATH", "\\Setup\\"},
                                              {"A00000001", "TRUE"},
                                              {"P00000001_1", "C:\\Gone\\Folder"},
                                              {"P00000002_1", "line\r\ntwo"},
                                              {"TITLE", "Kel"},
                                              {"PASSWORD", "se\"cr'et"}};
    EXPECT_EQ(records, expected);
    // The fake's file list being empty shows the hand-off file was removed after the run.
    EXPECT_TRUE(installer.files.empty());
    EXPECT_EQ(installer.logPath, "C:\\logs\\setup.installer.log");
    EXPECT_TRUE(files.FolderExists("C:\\logs"));
    EXPECT_EQ(GetVariable(progress_var::kFinished), "TRUE");
}

TEST_F(MsiThreadTest, PropertiesCarryingAPasswordAreHiddenFromTheInstallersLog) {
    inputs.properties.insert(inputs.properties.end(),
                             {"P00000005_9", "se\"cr'et", "SERVICEPWD", "x", "P00000006_1", ""});
    RunThread();
    ASSERT_EQ(installer.commandLines.size(), 1u);
    // Of the added properties, P00000005_9 and SERVICEPWD are listed for hiding and P00000006_1 is
    // not. The list sits just before SRCDIR.
    EXPECT_NE(
        installer.commandLines[0].find("MSIHIDDENPROPERTIES=\"P00000005_9;SERVICEPWD\" SRCDIR="),
        std::string::npos)
        << installer.commandLines[0];
    // These inputs carry neither of those properties, so the second launch's line must carry no
    // MSIHIDDENPROPERTIES at all.
    inputs.variables = {"TITLE", "Kel"};
    inputs.properties = {"A00000001", "TRUE"};
    RunThread();
    EXPECT_EQ(installer.commandLines[1].find("MSIHIDDENPROPERTIES"), std::string::npos);
}

TEST_F(MsiThreadTest, ARemovalPointsVanishedFoldersAtTheDataFolder) {
    inputs.mode = ApplyMode::kRemove;
    // The data folder exists but C:\Gone\Folder does not. For a removal, the missing folder's
    // value is replaced by the data folder.
    files.ForceFolders("C:\\Setup\\data");
    RunThread();
    ASSERT_EQ(installer.handOffSeen.size(), 1u);
    const std::vector<HandOffRecord> records = ReadHandOffFile(installer.handOffSeen[0]);
    // Index 3 follows SourceDir, MEDIAPACKAGEPATH and A00000001. A property that is not a folder
    // keeps its value.
    EXPECT_EQ(records[3], (HandOffRecord{"P00000001_1", "C:\\Setup\\data\\"}));
    EXPECT_EQ(records[2], (HandOffRecord{"A00000001", "TRUE"}));
}

TEST_F(MsiThreadTest, TheHandOffFileGoesOnEveryWayOut) {
    // A failing edit launches nothing, leaves no file behind and reports its message without the
    // trailing period.
    const MsiThreadOutcome failedEdit =
        RunThread([] { throw std::runtime_error("Unable to open the database."); });
    EXPECT_TRUE(failedEdit.failed);
    EXPECT_EQ(failedEdit.errorText, "Unable to open the database");
    EXPECT_TRUE(installer.commandLines.empty());
    EXPECT_TRUE(installer.files.empty());

    // A file of that name already there (left over, or planted) is removed, then made anew.
    installer.files["C:\\temp\\{P}"] = "planted";
    // The hand-off path is the temp folder plus the product code. The launch must see newly
    // written content, not the planted text.
    installer.codes = {kInstallFailure};
    const MsiThreadOutcome failedRun = RunThread();
    EXPECT_TRUE(failedRun.failed);
    EXPECT_NE(installer.handOffSeen.back(), "planted");
    EXPECT_TRUE(installer.files.empty());

    // Whatever an edit throws, the apply fails: it never reads as complete.
    EXPECT_EQ(RunThread([] { throw 42; }).errorText, "General setup failure");

    // The fake refuses to create the file. The count stays at the single line from the failed run
    // above, so a refused file launches no installer.
    installer.refuseFiles = true;
    const MsiThreadOutcome refused = RunThread();
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.errorText, std::string(kHandOffFileError) + "C:\\temp\\{P}");
    EXPECT_EQ(installer.commandLines.size(), 1u);
}

TEST_F(MsiThreadTest, OutcomesFollowTheReturnCode) {
    struct Case {
        unsigned code;
        bool failed;
        bool reboot;
        std::string errorText;
    };
    const Case cases[] = {
        {kInstallSuccess, false, false, ""},
        {kInstallRebootRequired, false, true, ""},
        {kInstallRebootInitiated, false, true, ""},
        // Wine sends no error message, not even for a failed launch condition.
        {kInstallFailure, true, false, "Fatal error during installation"},
        {1601, true, false, "General setup failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        installer.codes = {c.code};
        const MsiThreadOutcome outcome = RunThread();
        EXPECT_EQ(outcome.failed, c.failed);
        EXPECT_EQ(outcome.rebootNeeded, c.reboot);
        EXPECT_EQ(outcome.errorText, c.errorText);
    }
}

TEST_F(MsiThreadTest, TheInstallersOwnErrorMessageStandsInForAMissingSystemText) {
    // With no system text for the code, the installer's own error message is used, minus its
    // period.
    installer.codes = {1601};
    installer.messages = {{Type(installer_message::kError), "Launch condition failed."}};
    EXPECT_EQ(RunThread().errorText, "Launch condition failed");
}

TEST_F(MsiThreadTest, AnotherInstallationIsWaitedOutUpToTheLimit) {
    // Two busy answers, then success, give three launches with a sleep between each pair.
    installer.codes = {kInstallAlreadyRunning, kInstallAlreadyRunning, kInstallSuccess};
    EXPECT_FALSE(RunThread().failed);
    EXPECT_EQ(installer.commandLines.size(), 3u);
    EXPECT_EQ(installer.sleeps, 2);

    // An installer that answers 1618 for ever: the limit ends the wait, also in a silent run.
    installer.codes = {kInstallAlreadyRunning};
    installer.commandLines.clear();
    inputs.silent = true;
    inputs.busyRetryLimit = 7;
    installer.errorTexts[kInstallAlreadyRunning] = "Another installation is in progress.";
    const MsiThreadOutcome endless = RunThread();
    EXPECT_TRUE(endless.failed);
    EXPECT_EQ(endless.errorText, "Another installation is in progress");
    EXPECT_EQ(installer.commandLines.size(), 7u);
}

TEST_F(MsiThreadTest, ACancelEndsTheWaitForAnotherInstallation) {
    installer.codes = {kInstallAlreadyRunning};
    // A cancel set before the first launch ends the apply before the installer starts at all.
    SetVariable(progress_var::kCancelled, "TRUE", "Test");
    const MsiThreadOutcome outcome = RunThread();
    EXPECT_TRUE(outcome.failed);
    EXPECT_TRUE(installer.commandLines.empty()) << "cancelled before the installer started";

    SetVariable(progress_var::kCancelled, "FALSE", "Test");
    terminate = true;  // the silent wait's stop request counts as well
    installer.codes = {kInstallAlreadyRunning};
    EXPECT_TRUE(RunThread().failed);
}

TEST_F(MsiThreadTest, ACancelDuringTheRunIsAnsweredWithTwo) {
    // Windows' installer rolls back after that answer and returns 1602; the installer under Wine
    // ignores the answer, so this is only testable with a scripted installer.
    installer.codes = {kInstallUserExit};
    // Both messages arrive after the cancel, so each is answered 2. The action-start text still
    // reaches the progress text variable as "Doing".
    installer.messages = {{Type(installer_message::kActionStart), "Action 1: A. Doing"},
                          {Type(installer_message::kProgress), "1: 2 2: 1 "}};
    installer.duringRun = [] { SetVariable(progress_var::kCancelled, "TRUE", "Test"); };
    installer.errorTexts[kInstallUserExit] = "User cancelled installation.";
    const MsiThreadOutcome outcome = RunThread();
    EXPECT_EQ(installer.answers, (std::vector<int>{2, 2}));
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.errorText, "User cancelled installation");
    EXPECT_EQ(GetVariable(progress_var::kProgressText), "Doing");
}

TEST(MediaFolders, AreTheParentWithoutTheDrive) {
    // The media folder is the data folder's parent, without the drive letter or the UNC server and
    // share.
    EXPECT_EQ(MediaFolderOf("D:\\Setup\\data\\"), "\\Setup\\");
    EXPECT_EQ(MediaFolderOf("\\\\server\\share\\Setup\\data\\"), "\\Setup\\");
}

}  // namespace
}  // namespace kel::testing
