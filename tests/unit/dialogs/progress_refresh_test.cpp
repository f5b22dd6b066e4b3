// The user-interface side of the protocol: the cancel copy that reaches the workers (also when
// silent), what a page and the taskbar are given for plain, reserved, large and unreadable
// numbers and for each progress mode, the poll that acts only while a worker runs, and the
// taskbar attention state with nested boxes.
#include "engine/dialogs/progress_refresh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/progress_protocol.h"
#include "engine/dialogs/taskbar_attention.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

using namespace progress_var;

// Each call is recorded as "<window> <kind> ..." so the tests can compare the exact order. The
// state names are looked up by the enum's integer value.
class RecordingTaskbar : public TaskbarList {
  public:
    bool available = true;
    std::vector<std::string> calls;
    bool Available() override { return available; }
    void SetState(WindowHandle window, TaskbarState state) override {
        static const char* const names[] = {"none", "indeterminate", "normal", "error", "paused"};
        calls.push_back(std::to_string(window) + " state " + names[static_cast<int>(state)]);
    }
    void SetValue(WindowHandle window, std::uint64_t done, std::uint64_t total) override {
        calls.push_back(std::to_string(window) + " value " + std::to_string(done) + "/" +
                        std::to_string(total));
    }
    void SetOverlay(WindowHandle window, bool on, const std::string& description) override {
        calls.push_back(std::to_string(window) + " overlay " + (on ? "on " : "off ") + description);
    }
};

// One object is both the page and its provider. With shown false there is no window (handle 0) and
// no page, so nothing can be drawn; otherwise the handle is 42, which the taskbar strings name.
class RecordingPage : public ProgressPage, public ProgressPages {
  public:
    bool shown = true;
    std::vector<ProgressFrame> frames;
    void ShowProgress(const ProgressFrame& frame) override { frames.push_back(frame); }
    WindowHandle CurrentWindowHandle() override { return shown ? 42 : 0; }
    ProgressPage* CurrentPage() override { return shown ? this : nullptr; }
};

class ProgressRefresh : public ::testing::Test {
  protected:
    void SetUp() override {
        // Variables are global, so every test starts from a cleared store with both cancel flags
        // "FALSE", an empty progress mode and the title "Demo".
        Variables().Clear();
        SetVariable(kIsCancelled, "FALSE", "test");
        SetVariable(kCancelled, "FALSE", "test");
        SetVariable("PROGRESSMODE", "", "test");
        SetVariable("TITLE", "Demo", "test");
    }
    // The worker flag is global, and clearing it keeps one test's running worker from making the
    // poll act in the next.
    void TearDown() override { SetWorkerActive(false); }

    RecordingTaskbar taskbar;
    RecordingPage page;
    bool silent = false;
    // The silent lambda reads the member each time, so a test can turn silence on between calls.
    ProgressRefresher refresher{page, taskbar, {}, [this] { return silent; }};
};

TEST_F(ProgressRefresh, TheCancelReachesTheWorkersOnlyWhenReportedAndAlsoWhenSilent) {
    SetVariable(kIsCancelled, "true", "test");
    // With the second argument false the cancel is not copied, yet the return value already
    // follows kIsCancelled, whose lower-case "true" counts as set.
    EXPECT_TRUE(refresher.RefreshProgress("x", false, 0, 100, 5));
    EXPECT_EQ(GetVariable(kCancelled), "FALSE");
    page.frames.clear();
    taskbar.calls.clear();
    silent = true;
    // Reporting now copies the cancel as "TRUE". Being silent skips the page and the taskbar but
    // not the copy.
    EXPECT_TRUE(refresher.RefreshProgress("x", true, 0, 100, 5));
    EXPECT_EQ(GetVariable(kCancelled), "TRUE");
    EXPECT_TRUE(page.frames.empty());  // nothing drawn when silent
    EXPECT_TRUE(taskbar.calls.empty());
    SetVariable(kIsCancelled, "FALSE", "test");
    // Once the flag is back to "FALSE" the call returns false and copies "FALSE".
    EXPECT_FALSE(refresher.RefreshProgress("x", true, 0, 100, 5));
    EXPECT_EQ(GetVariable(kCancelled), "FALSE");
}

TEST_F(ProgressRefresh, BarRangesFitThirtyTwoBits) {
    // Ranges above 32 bits are divided by 1024 until they fit. For example 6000000000/1024 =
    // 5859375, and 3000000000/1024 = 2929687.5, truncated to 2929687. 2^42 needs two divisions,
    // giving 4194304 and 2097152. A maximum below the minimum collapses to the minimum, and the
    // position is clamped into range.
    struct Case {
        const char* label;
        std::int64_t minimum, maximum, position;
        BarRange expected;
    } const cases[] = {
        {"small range as it is", 0, 100, 42, {0, 100, 42}},
        {"largest plain maximum", 0, 2147483647, 7, {0, 2147483647, 7}},
        // A 6 GB file: the bar stands at the same fraction in units of 1024.
        {"above 2^31 in KiB", 0, 6000000000, 3000000000, {0, 5859375, 2929687}},
        {"above 2^41 divided again", 0, 4398046511104, 2199023255552, {0, 4194304, 2097152}},
        {"maximum below minimum", 50, 10, 30, {50, 50, 50}},
        {"position past the end", 0, 100, 250, {0, 100, 100}},
        {"position before the start", 10, 100, -5, {10, 100, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const BarRange bar = ScaleForProgressBar(c.minimum, c.maximum, c.position);
        EXPECT_EQ(bar.minimum, c.expected.minimum);
        EXPECT_EQ(bar.maximum, c.expected.maximum);
        EXPECT_EQ(bar.position, c.expected.position);
    }
}

TEST_F(ProgressRefresh, ThePageAndTheTaskbarShowTheReservedValues) {
    SetVariable(kProgressText, "Copying", "test");
    SetVariable(kProgress, "3000000000", "test");
    SetVariable(kMin, "0", "test");
    SetVariable(kMax, "6000000000", "test");
    // "$QORV$" with zero numbers makes the refresh read text, position, minimum and maximum from
    // the reserved variables. The bar gets the scaled maximum while the taskbar gets the raw
    // 64-bit values.
    refresher.RefreshProgress("$QORV$", true, 0, 0, 0);
    ASSERT_EQ(page.frames.size(), 1u);
    EXPECT_EQ(page.frames[0].text, "Copying");
    EXPECT_TRUE(page.frames[0].numbersReadable);
    EXPECT_EQ(page.frames[0].bar.maximum, 5859375);
    EXPECT_FALSE(page.frames[0].marquee);
    EXPECT_EQ(taskbar.calls,
              (std::vector<std::string>{"42 state normal", "42 value 3000000000/6000000000"}));

    // A position that is not a number still draws a frame, but with numbersReadable false.
    SetVariable(kProgress, "abc", "test");
    refresher.RefreshProgress("$QORV$", true, 0, 0, 0);
    EXPECT_FALSE(page.frames[1].numbersReadable);

    // No dialog: the cancel is still copied, nothing is drawn.
    page.shown = false;
    // With no page shown, the call still returns the cancel and copies it, but the frame count
    // stays at 2.
    SetVariable(kIsCancelled, "TRUE", "test");
    EXPECT_TRUE(refresher.RefreshProgress("$QORV$", true, 0, 0, 0));
    EXPECT_EQ(page.frames.size(), 2u);
    EXPECT_EQ(GetVariable(kCancelled), "TRUE");
}

TEST_F(ProgressRefresh, EachProgressModeShowsOnTheTaskbar) {
    // A normal value is set first for ERROR and PAUSE, and then the state on top. MARQUEE sends
    // only the indeterminate state and no value.
    struct Case {
        const char* mode;
        std::vector<std::string> calls;
        bool marquee;
    } const cases[] = {
        {"", {"42 state normal", "42 value 5/10"}, false},
        {"MARQUEE", {"42 state indeterminate"}, true},
        {"ERROR", {"42 state normal", "42 value 5/10", "42 state error"}, false},
        {"PAUSE", {"42 state normal", "42 value 5/10", "42 state paused"}, false},
        {"marquee", {"42 state normal", "42 value 5/10"}, false},  // the mode is upper case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        taskbar.calls.clear();
        SetVariable("PROGRESSMODE", c.mode, "test");
        refresher.RefreshProgress("x", false, 0, 10, 5);
        EXPECT_EQ(taskbar.calls, c.calls);
        EXPECT_EQ(page.frames.back().marquee, c.marquee);
    }
    taskbar.calls.clear();
    // Without a taskbar no call is made, whatever the mode.
    taskbar.available = false;
    refresher.RefreshProgress("x", false, 0, 10, 5);
    EXPECT_TRUE(taskbar.calls.empty());
}

TEST_F(ProgressRefresh, WithoutTheMarqueeStyleEveryTenthRefreshStepsTheBar) {
    // With both options false the page gets no marquee style. The test expects the marquee mode to
    // step the bar on every tenth refresh instead, so 30 refreshes give 3 advances, and no taskbar
    // call is made.
    ProgressRefresher old(page, taskbar, {false, false}, [] { return false; });
    SetVariable("PROGRESSMODE", "MARQUEE", "test");
    int advances = 0;
    for (int i = 0; i < 30; ++i) {
        old.RefreshProgress("x", false, 0, 10, 5);
        EXPECT_FALSE(page.frames.back().marqueeStyleAvailable);
        if (page.frames.back().marqueeAdvance) ++advances;
    }
    EXPECT_EQ(advances, 3);
    EXPECT_TRUE(taskbar.calls.empty());  // before Windows 7: no taskbar progress
}

TEST_F(ProgressRefresh, ThePollActsOnlyWhileAWorkerRuns) {
    // No worker runs, so the poll neither draws nor copies the set cancel; kCancelled stays
    // "FALSE".
    SetVariable(kIsCancelled, "TRUE", "test");
    refresher.Timer1Timer();
    EXPECT_TRUE(page.frames.empty());
    EXPECT_EQ(GetVariable(kCancelled), "FALSE");
    // Once a worker runs, one tick draws one frame and copies the cancel.
    SetWorkerActive(true);
    refresher.Timer1Timer();
    EXPECT_EQ(page.frames.size(), 1u);
    EXPECT_EQ(GetVariable(kCancelled), "TRUE");
}

// Two boxes nest over a marquee page: each "off" undoes its own "on", the marquee comes back,
// and a stray "off" never blanks the mode.
TEST_F(ProgressRefresh, TaskbarAttentionNests) {
    // Each "on" remembers the mode it replaced. Depth counts the open states, and each "off"
    // restores the mode from before its own "on".
    TaskbarAttention attention(
        taskbar, [] { return WindowHandle{42}; }, true);
    SetVariable("PROGRESSMODE", "MARQUEE", "test");
    attention.SetTaskbarAttention(true, false);
    EXPECT_EQ(GetVariable("PROGRESSMODE"), "PAUSE");
    attention.SetTaskbarAttention(true, true);
    EXPECT_EQ(GetVariable("PROGRESSMODE"), "ERROR");
    EXPECT_EQ(attention.Depth(), 2u);
    // With depth 0, the third "off" changes neither the mode nor the taskbar, so the calls list
    // has only four entries.
    attention.SetTaskbarAttention(false, false);
    EXPECT_EQ(GetVariable("PROGRESSMODE"), "PAUSE");
    attention.SetTaskbarAttention(false, false);
    EXPECT_EQ(GetVariable("PROGRESSMODE"), "MARQUEE");
    attention.SetTaskbarAttention(false, false);
    EXPECT_EQ(GetVariable("PROGRESSMODE"), "MARQUEE");
    EXPECT_EQ(taskbar.calls,
              (std::vector<std::string>{"42 state paused", "42 state error", "42 state paused",
                                        "42 state indeterminate"}));

    taskbar.calls.clear();
    // The overlay description is the TITLE value "Demo" when turned on, and empty when turned off.
    attention.SetTaskbarOverlay(true);
    attention.SetTaskbarOverlay(false);
    EXPECT_EQ(taskbar.calls, (std::vector<std::string>{"42 overlay on Demo", "42 overlay off "}));

    // Without a taskbar nothing changes, not even the mode.
    taskbar.available = false;
    // Without a taskbar, "on" pushes nothing, so the depth stays 0.
    attention.SetTaskbarAttention(true, true);
    EXPECT_EQ(GetVariable("PROGRESSMODE"), "MARQUEE");
    EXPECT_EQ(attention.Depth(), 0u);
}

}  // namespace
}  // namespace kel
