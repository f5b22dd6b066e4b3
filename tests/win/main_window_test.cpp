// The engine's hidden main window against the real Win32 API: its watchdog timers leave a worker
// that ignores a cancel behind after the deadline (the wait ends, the thread is never killed, and
// the program still ends normally), while a worker that keeps reporting is waited for; the tray
// icon is added, carries a balloon and goes; the taskbar list exists; a message box is answered
// by pressing its named button from another thread and cuts a 64 KiB text.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/run/progress_protocol.h"
#include "engine/run/worker_thread.h"
#include "engine/run/worker_wait.h"
#include "engine/platform/win32_clock.h"
#include "engine/platform/win32_message_boxes.h"
#include "engine/platform/win32_message_pump.h"
#include "engine/platform/win32_thread_waker.h"
#include "engine/startup/win32_image_list_pool.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

using namespace progress_var;

class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        Variables().Clear();
        SetVariable(kIsCancelled, "TRUE", "test");  // the user cancelled before the wait
        SetVariable(kLastDelegateTick, "0", "test");
        SetVariable(kLastActiveTick, "0", "test");
        SetVariable("TITLE", "Kel Demo", "test");
    }
    TImageListPool pool{[] { return WindowHandle{0}; }};
    Win32MessagePump pump;
    Win32Clock clock;
};

// Held by the stubborn thread after the test has gone: it never returns before the process ends.
struct Stubborn {
    std::atomic<int> turns{0};
};

TEST_F(MainWindow, AWorkerThatIgnoresTheCancelIsLeftBehindAtItsDeadline) {
    static Win32ThreadWaker waker;
    auto stubborn = std::make_shared<Stubborn>();
    WorkerThread worker(waker, 0);
    const DWORD start = GetTickCount();
    const WorkerWaitResult result = RunAndWait(worker, WorkerKind::kDirectExtractMedia,
                                               [stubborn](WorkerSignals&) {
                                                   for (;;) {
                                                       ++stubborn->turns;
                                                       Sleep(50);
                                                   }
                                               },
                                               {pump, clock, pool.Watchdogs()});
    const DWORD waited = GetTickCount() - start;
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.leftBehind);
    EXPECT_TRUE(worker.Abandoned());
    // The first tick of the 5-second watchdog found no report since the cancel.
    EXPECT_GE(waited, 4900u);
    EXPECT_LT(waited, 30000u);
    // Still running, untouched.
    const int turns = stubborn->turns;
    Sleep(200);
    EXPECT_GT(stubborn->turns, turns);
}

TEST_F(MainWindow, AWorkerThatKeepsReportingIsWaitedForPastTheFirstTick) {
    static Win32ThreadWaker waker;
    WorkerThread worker(waker, 0);
    const DWORD start = GetTickCount();
    Win32Clock* workerClock = &clock;
    const WorkerWaitResult result =
        RunAndWait(worker, WorkerKind::kExtractMedia,
                   [workerClock, start](WorkerSignals& self) {
                       // Reports every 100 ms and ends by itself 7 s after the start.
                       while (GetTickCount() - start < 7000) {
                           PublishProgress(*workerClock, "$IGNORE$", 0, 0, -1);
                           self.Wake();
                           Sleep(100);
                       }
                   },
                   {pump, clock, pool.Watchdogs()});
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.leftBehind);
    EXPECT_TRUE(worker.Finished());
    EXPECT_GE(GetTickCount() - start, 6900u);
}

TEST_F(MainWindow, TheTrayIconShowsCarriesABalloonAndGoes) {
    NotificationArea& icon = pool.TrayIcon();
    ASSERT_TRUE(icon.ShowIcon("Kel Demo"));
    EXPECT_TRUE(icon.IconVisible());
    const std::string longText(65536, 'b');
    EXPECT_TRUE(icon.ShowBalloon(longText, longText, BalloonIcon::kWarning, 10000));
    icon.HideIcon();
    EXPECT_FALSE(icon.IconVisible());
    EXPECT_FALSE(icon.ShowBalloon("t", "x", BalloonIcon::kInformation, 10000));
}

TEST_F(MainWindow, TheTaskbarListExists) {
    // Wine reports Windows 7 and has the taskbar list; it draws nothing.
    TaskbarList& taskbar = pool.Taskbar();
    EXPECT_TRUE(taskbar.Available());
    taskbar.SetState(pool.Handle(), TaskbarState::kPaused);
    taskbar.SetValue(pool.Handle(), 3000000000ull, 6000000000ull);
    taskbar.SetOverlay(pool.Handle(), true, "Kel Demo");
    taskbar.SetOverlay(pool.Handle(), false, "");
}

struct BoxSeen {
    std::wstring text;
    bool pressed = false;
};

BOOL CALLBACK FindNamedButton(HWND child, LPARAM data) {
    auto* found = reinterpret_cast<std::pair<const wchar_t*, HWND>*>(data);
    wchar_t text[64] = {};
    GetWindowTextW(child, text, 64);
    std::wstring name;
    for (const wchar_t* p = text; *p; ++p)
        if (*p != L'&') name += *p;
    if (name == found->first) found->second = child;
    return TRUE;
}

TEST_F(MainWindow, AMessageBoxAnswersWithTheButtonPressedAndCutsLongTexts) {
    Win32MessageBoxes boxes;
    BoxSeen seen;
    std::thread user([&] {
        for (int i = 0; i < 200 && !seen.pressed; ++i) {
            Sleep(50);
            HWND box = FindWindowW(L"#32770", L"Question");
            if (box == nullptr) continue;
            Sleep(100);
            HWND text = GetDlgItem(box, 0xFFFF);
            const int length = static_cast<int>(SendMessageW(text, WM_GETTEXTLENGTH, 0, 0));
            seen.text.assign(static_cast<std::size_t>(length), L'\0');
            std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
            SendMessageW(text, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
            seen.text = buffer.c_str();
            std::pair<const wchar_t*, HWND> no{L"No", nullptr};
            EnumChildWindows(box, FindNamedButton, reinterpret_cast<LPARAM>(&no));
            if (no.second == nullptr) continue;
            PostMessageW(no.second, BM_CLICK, 0, 0);
            seen.pressed = true;
        }
    });
    const int pressed = boxes.Show(std::string(65536, 'q'), "Question", MB_YESNO | MB_ICONERROR, 0);
    user.join();
    EXPECT_TRUE(seen.pressed);
    EXPECT_EQ(pressed, IDNO);
    EXPECT_EQ(seen.text.size(), kMessageBoxTextLimit);
}

}  // namespace
}  // namespace kel
