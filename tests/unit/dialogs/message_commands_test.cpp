// "MessageBox", "MessageBalloon" and "System Tray" run by the interpreter against recording
// ports: the style of every icon and button choice, the result words, owner and caption, the
// taskbar attention around a box, the balloon time clamp, each tray flag alone and together,
// the restore from the tray with a waiting dialog, and silent runs.
#include "engine/dialogs/message_commands.h"

#include <gtest/gtest.h>

#include <deque>

#include "engine/dialogs/engine_tray.h"
#include "engine/dialogs/taskbar_attention.h"
#include "script/interpreter_fixture.h"

namespace kel::testing {
namespace {

// Each Show is first recorded through the base class and then answered from the front of the
// queue, so answers line up with boxes in the order they appear. When the queue is empty every
// further box answers 1, which MessageBoxResultText turns into "OK".
class AnsweringBoxes : public RecordingBoxes {
  public:
    std::deque<int> answers;
    int Show(const std::string& text, const std::string& caption, unsigned style,
             WindowHandle owner) override {
        RecordingBoxes::Show(text, caption, style, owner);
        if (answers.empty()) return 1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// One object plays the notification area, the desktop windows and the one-shot timer, so a single
// calls list keeps the order of what EngineTray does across all three ports.
class RecordingDesktop : public NotificationArea, public DesktopWindows, public OneShotTimer {
  public:
    // accept decides whether ShowIcon succeeds. visible follows the icon: once shown it stays
    // visible even if a later ShowIcon is refused, and only HideIcon clears it.
    bool accept = true;
    bool visible = false;
    std::vector<std::string> calls;
    bool ShowIcon(const std::string& hint) override {
        calls.push_back("icon " + hint);
        visible = visible || accept;
        return accept;
    }
    void HideIcon() override {
        calls.push_back("no icon");
        visible = false;
    }
    bool IconVisible() override { return visible; }
    // The icon is recorded as its integer value and the timeout in milliseconds, for example
    // "balloon Setup/Half way 1 10000".
    bool ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                     std::uint32_t timeoutMs) override {
        calls.push_back("balloon " + title + "/" + text + " " +
                        std::to_string(static_cast<int>(icon)) + " " + std::to_string(timeoutMs));
        return true;
    }
    // Window handles are written in decimal, so the fixture's 0x500 shows up as "1280" and 0x600
    // as "1536".
    void Hide(WindowHandle window) override { calls.push_back("hide " + std::to_string(window)); }
    void Bring(WindowHandle window, bool restore) override {
        calls.push_back("bring " + std::to_string(window) + (restore ? " restored" : ""));
    }
    void Start(std::uint32_t intervalMs) override {
        calls.push_back("timer " + std::to_string(intervalMs));
    }
    // Stop leaves no trace, so the calls list never shows the timer being stopped.
    void Stop() override {}
};

class MessageCommands : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The commands are registered against the fixture's tray. The owner window 0x500 is what
        // every box and every tray call is expected to name.
        RegisterMessageCommands(commands, tray);
        dialogs.window = 0x500;
    }
    RunResult Run(const std::vector<Statement>& statements) {
        Inject("TITLE", "Demo");
        Inject("PROGRESS", "0");  // read before every statement while a window is open
        // answering is handed over as the box port, so every MessageBox statement goes through its
        // queue and its record.
        RunEnvironment environment{globals, trace, {files, clock, pump, answering}};
        environment.commands = &commands;
        environment.phases = &phases;
        environment.dialogs = &dialogs;
        return RunScript(BuildScript(statements), databasePath, environment);
    }

    AnsweringBoxes answering;
    RecordingDesktop desktop;
    NoTaskbarList noTaskbar;
    // The attention object is built on a taskbar list with no taskbar, so attention changes reach
    // no taskbar here. It still reports its steps, which show up in dialogs.events.
    TaskbarAttention attention{noTaskbar, [] { return WindowHandle{0}; }, false};
    // The same desktop fills all three ports. The window lambda reads dialogs.window at each call,
    // so a change made later (as the deferred dialog does) is seen by the next bring.
    EngineTray tray{desktop, desktop, desktop, attention, [this] { return dialogs.window; }};
};

// Arguments go in the order caption, text, icon, buttons, result variable. The caption is always
// "Question" and the result defaults to $ANSWER$.
Statement Box(std::string icon, std::string buttons, std::string result = "$ANSWER$",
              std::string text = "Continue?") {
    return {"MessageBox",
            {"Question", std::move(text), std::move(icon), std::move(buttons), std::move(result)}};
}

TEST(MessageBoxChoices, EveryIconAndButtonSetHasItsStyle) {
    struct Case {
        const char* icon;
        const char* buttons;
        unsigned style;
    } const cases[] = {
        {"0", "1", kBoxIconInformation | kBoxOk},
        {"1", "2", kBoxIconQuestion | kBoxOkCancel},
        {"2", "0", kBoxIconWarning | kBoxAbortRetryIgnore},
        {"3", "3", kBoxIconError | kBoxRetryCancel},
        {"3", "4", kBoxIconError | kBoxYesNo},
        {"0", "5", kBoxIconInformation | kBoxYesNoCancel},
        // Out of range or unreadable: no icon, OK alone.
        {"7", "9", kBoxOk},
        {"-1", "abc", kBoxOk},
    };
    // SCOPED_TRACE names the icon/button pair, so a failure shows which row broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.icon) + "/" + c.buttons);
        EXPECT_EQ(MessageBoxStyle(c.icon, c.buttons), c.style);
    }
    // The words are indexed by the box result code. Codes 0 and 2 both read "CANCEL"; 6 gives
    // "YES" and 7 gives "NO", as the next test relies on.
    const char* const words[] = {"CANCEL", "OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"};
    for (int result = 0; result < 8; ++result)
        EXPECT_EQ(MessageBoxResultText(result), words[result]);
}

// The first box gets answer 7, which is written as "NO". The reference $answer$ is written in
// lower case yet read back as ANSWER. The second box has no result variable and, with the queue
// empty, gets 1.
TEST_F(MessageCommands, NoFromAYesNoErrorBoxIsWrittenToANewVariable) {
    answering.answers = {7};
    Run({Box("3", "4", "$answer$"), {"MessageBox", {"", "Done", "3", "1", ""}}});
    EXPECT_EQ(GetVariable("ANSWER"), "NO");
    ASSERT_EQ(answering.shown.size(), 2u);
    EXPECT_EQ(answering.shown[0].style, kBoxIconError | kBoxYesNo);
    EXPECT_EQ(answering.shown[0].owner, 0x500u);
    EXPECT_EQ(answering.shown[0].caption, "Question");
    EXPECT_EQ(answering.shown[0].text, "Continue?");
    // An empty caption is the engine's own.
    EXPECT_EQ(answering.shown[1].caption, StandardCaption("Demo", false));
    // Only an error box with OK alone shows the error state; every other box pauses.
    EXPECT_EQ(dialogs.events, (std::vector<std::string>{"calm", "end attention", "attention",
                                                        "end attention", "release", "tray"}));
}

TEST_F(MessageCommands, AStaleOwnerGetsTheBoxShownWithoutOne) {
    // The first, owned show answers 0. The test expects the box to be shown a second time with
    // owner 0, and that second answer, 6, becomes "YES".
    answering.answers = {0, 6};
    Run({Box("1", "4")});
    ASSERT_EQ(answering.shown.size(), 2u);
    EXPECT_EQ(answering.shown[1].owner, 0u);
    EXPECT_EQ(GetVariable("ANSWER"), "YES");
}

TEST_F(MessageCommands, SilentRunsShowNothingAndLeaveTheResultAlone) {
    // In a silent run no box, balloon or tray call may reach a port, and the preset ANSWER must
    // come through unchanged.
    globals.silentMode = true;
    Inject("ANSWER", "untouched");
    Run({Box("3", "4"),
         {"MessageBalloon", {"T", "x", "0", "10"}},
         {"System Tray", {"FALSE", "TRUE", "FALSE", "FALSE"}}});
    EXPECT_TRUE(answering.shown.empty());
    EXPECT_EQ(GetVariable("ANSWER"), "untouched");
    EXPECT_TRUE(desktop.calls.empty());
}

TEST_F(MessageCommands, LongTextsReachTheBoxWhole) {
    // The text is 65536 characters, which checks that the command passes it on uncut and leaves
    // any cutting to the port.
    const std::string text(65536, 'x');
    Run({Box("0", "1", "", text)});
    ASSERT_EQ(answering.shown.size(), 1u);
    // The port cuts what the system cannot show (under Wine: tests/win).
    EXPECT_EQ(answering.shown[0].text.size(), text.size())
        << answering.shown[0].text.substr(0, 200);
}

TEST_F(MessageCommands, BalloonTimeIsClamped) {
    // Seconds are clamped to 10..30, and unreadable or empty text gives 10. For example "5"
    // becomes 10, "60" becomes 30 and "20" stays 20.
    const std::pair<const char*, std::uint32_t> times[] = {
        {"5", 10}, {"60", 30}, {"20", 20}, {"0", 10}, {"1000", 30}, {"abc", 10}, {"", 10}};
    for (const auto& [text, seconds] : times) {
        SCOPED_TRACE(text);
        EXPECT_EQ(BalloonSeconds(text), seconds);
    }
    // A balloon first shows the icon with the title "Demo", then starts the timer at 5 clamped to
    // 10 seconds, that is 10000 ms, then shows the balloon with that same timeout.
    Run({{"MessageBalloon", {"Setup", "Half way", "1", "5"}}});
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"icon Demo", "timer 10000",
                                                       "balloon Setup/Half way 1 10000"}));
}

// Only the paused and normal state changes are counted; values and overlays are dropped.
class PausedCounter : public TaskbarList {
  public:
    int paused = 0, normal = 0;
    bool Available() override { return true; }
    void SetState(WindowHandle, TaskbarState state) override {
        if (state == TaskbarState::kPaused) ++paused;
        if (state == TaskbarState::kNormal) ++normal;
    }
    void SetValue(WindowHandle, std::uint64_t, std::uint64_t) override {}
    void SetOverlay(WindowHandle, bool, const std::string&) override {}
};

// Balloons that follow each other before the timer share one attention state; the timer ends it
// and the mode from before comes back.
TEST_F(MessageCommands, TheBalloonsAttentionLastsUntilTheTimer) {
    PausedCounter taskbar;
    TaskbarAttention shown(
        taskbar, [] { return WindowHandle{1}; }, true);
    EngineTray balloons(desktop, desktop, desktop, shown, [] { return WindowHandle{1}; });
    // PROGRESSMODE starts empty, so the end of the test can check that the timer brings back
    // exactly the mode from before.
    SetVariable("PROGRESSMODE", "", "test");
    balloons.ShowBalloon("a", "b", BalloonIcon::kInformation, 10);
    balloons.ShowBalloon("c", "d", BalloonIcon::kError, 10);
    // The second balloon comes before any timer tick, so it joins the first attention state
    // instead of nesting a new one.
    EXPECT_EQ(shown.Depth(), 1u);
    EXPECT_EQ(GetVariable("PROGRESSMODE"), "PAUSE");
    balloons.OnBalloonTimer();
    balloons.OnBalloonTimer();  // a late tick changes nothing
    EXPECT_EQ(shown.Depth(), 0u);
    EXPECT_EQ(GetVariable("PROGRESSMODE"), "");
    // One paused when the first balloon opened the state and one normal when the timer ended it;
    // nothing more from the second balloon or the late tick.
    EXPECT_EQ(taskbar.paused, 1);
    EXPECT_EQ(taskbar.normal, 1);
}

TEST_F(MessageCommands, EachTrayFlagDoesItsPart) {
    // The flags go in the order minimise, show icon, restore, hide icon, as the case labels show.
    // calls is what the desktop should record, and minimized is the tray state afterwards.
    struct Case {
        const char* label;
        std::vector<std::string> flags;
        bool iconAccepted;
        std::vector<std::string> calls;
        bool minimized;
    } const cases[] = {
        {"minimise", {"TRUE", "", "", ""}, true, {"icon Demo", "hide 1280"}, true},
        {"icon only", {"", "TRUE", "", ""}, true, {"icon Demo"}, false},
        {"restore", {"", "", "TRUE", ""}, true, {"bring 1280 restored"}, false},
        {"hide the icon", {"", "", "", "TRUE"}, true, {"no icon", "bring 1280 restored"}, false},
        {"minimise and back",
         {"TRUE", "", "TRUE", ""},
         true,
         {"icon Demo", "hide 1280", "bring 1280 restored"},
         false},
        // Only upper-case TRUE acts.
        {"lower case", {"true", "-1", "True", "1"}, true, {}, false},
        // No notification area to come back from: the setup stays visible.
        {"icon refused", {"TRUE", "", "", ""}, false, {"icon Demo"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a restored tray. The calls from that restore are cleared, so only
        // the run's own calls are compared.
        desktop.calls.clear();
        // accept has to be set before the run, because a refused icon decides whether the minimise
        // may hide the window.
        desktop.accept = c.iconAccepted;
        tray.RestoreWindow();
        desktop.calls.clear();
        Run({{"System Tray", c.flags}});
        EXPECT_EQ(desktop.calls, c.calls);
        EXPECT_EQ(tray.TrayMinimized(), c.minimized);
    }
}

TEST_F(MessageCommands, AClickOnTheIconShowsTheWaitingDialogAndBringsItBack) {
    // Minimising with the icon shown puts the tray into its minimized state before any dialog is
    // deferred.
    Run({{"System Tray", {"TRUE", "", "", ""}}});
    ASSERT_TRUE(tray.TrayMinimized());
    int shownDialogs = 0;
    // While minimized the dialog is held back. When it runs it counts itself and moves the window
    // to 0x600, so the bring that follows names 1536.
    tray.DeferDialog([&] {
        ++shownDialogs;
        dialogs.window = 0x600;
    });
    desktop.calls.clear();
    // The click first runs the waiting dialog and then brings the new window back restored.
    tray.RestoreFromTray();
    EXPECT_EQ(shownDialogs, 1);
    EXPECT_FALSE(tray.TrayMinimized());
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"bring 1536 restored"}));
    // A second click: nothing waits any more, the window is brought forward as it is.
    tray.RestoreFromTray();
    EXPECT_EQ(shownDialogs, 1);
    // The second bring has no " restored": only the first click restores the window from the tray.
    EXPECT_EQ(desktop.calls.back(), "bring 1536");
    // A dialog minimised while the icon shows goes into the tray.
    tray.MinimizedWhileIconVisible(0x600);
    EXPECT_TRUE(tray.TrayMinimized());
}

}  // namespace
}  // namespace kel::testing
