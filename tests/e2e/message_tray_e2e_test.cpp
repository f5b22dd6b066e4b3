// "MessageBox", "MessageBalloon" and "System Tray" in a real setup under Wine, not silent, judged
// from another process (the launcher): the button pressed by name comes back as the result word,
// the tray icon shows and goes with the statements, and the balloon appears and is gone after
// its time while the setup goes on.
#include <gtest/gtest.h>

#include <algorithm>

#include "setup_run.h"

namespace kel::e2e {
namespace {

class MessageTrayE2E : public WineTestBed<> {};

// The time of the first event `what` at or after `from`; -1 when it never came.
long TimeOf(const std::vector<std::pair<long, std::string>>& events, const std::string& what,
            long from = 0) {
    for (const auto& [time, event] : events)
        if (event == what && time >= from) return time;
    return -1;
}

// The position of the first event `what` in the log (the launcher logs in the order it notices).
std::ptrdiff_t IndexOf(const std::vector<std::pair<long, std::string>>& events,
                       const std::string& what) {
    const auto found = std::find_if(events.begin(), events.end(),
                                    [&](const auto& event) { return event.second == what; });
    return found == events.end() ? -1 : found - events.begin();
}

std::string Dump(const std::vector<std::pair<long, std::string>>& events) {
    std::string text;
    for (const auto& [time, event] : events) text += std::to_string(time) + " " + event + "\n";
    return text;
}

TEST_F(MessageTrayE2E, PressingNoInAYesNoBoxGivesNo) {
    SetupRun run(TestName());
    run.WriteCompleteSetup(MakeScript({
        {"MessageBox", {"Question", "Continue the setup?", "3", "4", "$answer$"}},
        {"Write to Text File", {WindowsPath(run.work / "out.txt"), "[$ANSWER$]", "FALSE", ""}},
    }));
    run.presses = {"No"};
    EXPECT_EQ(run.Run({}), 0);
    EXPECT_EQ(TextFileLines(run.work / "out.txt"), std::vector<std::string>{"[NO]"});
    const auto boxes = run.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Question");
    EXPECT_EQ(boxes[0].text, "Continue the setup?");
    const auto events = run.WatchEvents();
    EXPECT_GE(TimeOf(events, "pressed No"), 0) << Dump(events);
}

TEST_F(MessageTrayE2E, TheTrayIconAndTheBalloonComeAndGo) {
    SetupRun run(TestName());
    run.WriteCompleteSetup(MakeScript({
        {"System Tray", {"FALSE", "TRUE", "FALSE", "FALSE"}},
        // 5 seconds are raised to the shortest balloon time, 10 seconds.
        {"MessageBalloon", {"Kel Demo", "Half way there", "0", "5"}},
        {"MessageBox", {"Waiting", "The balloon shows", "0", "1", ""}},
        {"System Tray", {"FALSE", "FALSE", "FALSE", "TRUE"}},
        {"MessageBox", {"After", "The icon is gone", "0", "1", ""}},
    }));
    run.presses = {"OK@15000", "OK@1500"};
    EXPECT_EQ(run.Run({}), 0);
    const auto events = run.WatchEvents();
    SCOPED_TRACE(Dump(events));
    const long trayShown = TimeOf(events, "tray shown");
    const long balloonShown = TimeOf(events, "balloon shown");
    const long balloonGone = TimeOf(events, "balloon gone", balloonShown);
    const long waitingAnswered = TimeOf(events, "pressed OK");
    const long trayHidden = TimeOf(events, "tray hidden", trayShown);
    const long afterShown = TimeOf(events, "box After");
    ASSERT_GE(trayShown, 0);
    ASSERT_GE(balloonShown, 0);
    EXPECT_LE(balloonShown - trayShown, 3000);
    // Gone after its ten seconds, while the setup still waits at its box.
    ASSERT_GE(balloonGone, 0);
    EXPECT_GE(balloonGone - balloonShown, 8000);
    EXPECT_LT(balloonGone, waitingAnswered);
    // Flag 4 takes the icon away before the next statement, not the end of the process.
    ASSERT_GE(trayHidden, 0);
    EXPECT_GT(trayHidden, waitingAnswered);
    EXPECT_LE(trayHidden, afterShown);
    EXPECT_LT(IndexOf(events, "tray hidden"), IndexOf(events, "box After"));
}

}  // namespace
}  // namespace kel::e2e
