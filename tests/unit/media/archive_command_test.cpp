// "Extract 7Zip Archive" run by the interpreter against a fake library that extracts slowly: the
// parameters it passes, the progress lines the worker publishes, the result texts, the wait in
// both modes, redirection on both threads, and what a cancel does to the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/run/progress_protocol.h"
#include "engine/media/archive_commands.h"
#include "engine/media/extract_progress.h"
#include "engine/script/cancel_outcome.h"
#include "script/interpreter_fixture.h"
#include "support/function_archive_library.h"

namespace kel::testing {
namespace {

// The "Extract 7Zip Archive" statement runs in the interpreter against a slow fake library. The
// test watches its parameters, its progress and results, and how it waits, redirects and cancels.
// The fake's state sits in the global gSlow: SlowExtract writes to it on the worker thread, and
// tests read it only after the run has joined that thread. The ExtractCommand fixture registers
// the archive commands over SlowPorts. RunExtract runs statements in an environment whose pump,
// waker and redirection views are the recording fakes below. A cancel begins when CancellingPump,
// on the main thread, sets the cancelled variable; the worker's progress callback then answers
// stop, and SlowExtract returns the cancelled code.
struct ProgressStep {
    std::string path;
    std::uint64_t done, total;
};

// The slow library: lists two entries, then reports the planned progress steps (or, with
// `untilStopped`, keeps reporting until answered "stop") before it answers.
struct SlowLibrary {
    int32_t openError = KEL_ERROR_NONE;
    int32_t extractError = KEL_ERROR_NONE;
    // Every step is reported even after one of them answers stop. A stop answer only marks
    // `stopped`.
    std::vector<ProgressStep> steps;
    bool untilStopped = false;
    // Seen by the calls (written on the worker thread, read after the join).
    std::string output, password;
    int32_t mode = -1;
    std::vector<std::string> targets;
    std::vector<std::string> published;  // QORV_thProgressText after each step
    bool stopped = false;
    std::thread::id thread;
    int32_t lastError = KEL_ERROR_NONE;
    std::vector<std::string> names{"docs\\a.txt", "b.bin"};
    // There are two zeroed records, and their paths are filled from `names` at open.
    std::vector<KelArchiveEntry> records{2};
};
SlowLibrary gSlow;

KelListHandle KEL_ARCHIVE_CALL SlowOpen(const char*, int32_t, KelPasswordCallback, void*, void*,
                                        void*, const char*, const KelArchiveEntry** entries,
                                        uint32_t* count) {
    gSlow.lastError = gSlow.openError;
    if (gSlow.openError != KEL_ERROR_NONE) return nullptr;
    for (std::size_t i = 0; i < gSlow.records.size(); ++i)
        gSlow.records[i].path = gSlow.names[i].c_str();
    *entries = gSlow.records.data();
    *count = static_cast<uint32_t>(gSlow.records.size());
    return reinterpret_cast<KelListHandle>(&gSlow);
}

void KEL_ARCHIVE_CALL SlowClose(KelListHandle) {}

int32_t KEL_ARCHIVE_CALL SlowExtract(const char*, int32_t, const char* output,
                                     const KelTargetFiles* targets, int32_t mode,
                                     const char* password, KelPasswordCallback,
                                     KelProgressCallback progress, KelFileDoneCallback,
                                     KelReplaceCallback) {
    gSlow.thread = std::this_thread::get_id();
    gSlow.output = output;
    gSlow.password = password;
    gSlow.mode = mode;
    // Targets are appended without clearing, which relies on each case resetting gSlow.
    for (uint32_t i = 0; i < targets->count; ++i) gSlow.targets.emplace_back(targets->paths[i]);
    auto report = [&](const ProgressStep& step) {
        const bool goOn = progress(step.path.c_str(), step.done, step.total) != 0;
        // The text is read straight after the callback returns, so each entry is what that step
        // published.
        gSlow.published.push_back(GetVariable(progress_var::kProgressText));
        return goOn;
    };
    for (const ProgressStep& step : gSlow.steps) {
        if (!report(step)) gSlow.stopped = true;
    }
    // Bounded, so that a wait that never asks to stop fails the test instead of hanging it.
    for (int i = 0; gSlow.untilStopped && !gSlow.stopped && i < 20000; ++i) {
        if (!report({"C:\\t\\big.bin", 1, 2})) gSlow.stopped = true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // A stop wins over the planted extraction error and is reported as cancelled.
    gSlow.lastError = gSlow.stopped ? KEL_ERROR_CANCELLED : gSlow.extractError;
    return gSlow.lastError == KEL_ERROR_NONE ? 1 : 0;
}

int32_t KEL_ARCHIVE_CALL SlowLastError(int32_t) { return gSlow.lastError; }

testing::FunctionArchiveLibrary SlowPorts() {
    // Times are never checked here, so the formatter returns an empty text.
    return {SlowOpen, SlowClose, SlowExtract, SlowLastError,
            [](std::uint64_t) { return std::string(); }};
}

class RecordingViews : public PlatformViews {
  public:
    struct Call {
        std::string what;
        bool force;
        bool onMainThread;
    };
    std::mutex lock;
    std::vector<Call> calls;
    // This is captured on the thread that builds the fixture, the test's main thread, so Record
    // can tell the statement's calls from the worker's.
    std::thread::id main = std::this_thread::get_id();
    void DisableRedirection(const std::string&, bool force) override { Record("off", force); }
    void RevertRedirection(const std::string&, bool force) override { Record("on", force); }

  private:
    void Record(const char* what, bool force) {
        // Both the main thread and the worker record calls, so appends are serialised.
        std::lock_guard guard(lock);
        calls.push_back({what, force, std::this_thread::get_id() == main});
    }
};

class CountingWaker : public ThreadWaker {
  public:
    // The worker wakes the main thread while the test may read the count, so the count is atomic.
    std::atomic<int> wakes{0};
    void Wake(WindowHandle) override { ++wakes; }
};

// Each blocking step may cancel; it sleeps a little, as a real blocking step would wait.
class CancellingPump : public MessagePump {
  public:
    int cancelAtStep = 0;  // 0: never
    std::atomic<int> steps{0};
    void ProcessPending() override {}
    void ProcessOne() override {
        // The counter is compared after it is incremented, so cancelAtStep 2 sets the cancel on
        // the second blocking step.
        if (++steps == cancelAtStep) SetVariable(progress_var::kIsCancelled, "TRUE", "test");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

class ExtractCommand : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        gSlow = SlowLibrary{};
        RegisterArchiveCommands(commands, ports_);
    }
    RunResult RunExtract(const std::vector<Statement>& statements) {
        RunEnvironment environment{globals, trace, {files, clock, pump_, boxes, &waker_}};
        environment.commands = &commands;
        environment.phases = &phases;
        environment.dialogs = &dialogs;
        environment.views = &views_;
        return RunScript(BuildScript(statements), databasePath, environment);
    }
    // The doubled backslash in the target shows the run normalising it to C:\target\out.
    static Statement Extract(std::string result = "RESULT", std::string password = "") {
        return {kExtractSevenZipArchive,
                {"C:\\media\\$NAME$.7z", "C:\\target\\\\out", std::move(result),
                 std::move(password), "TRUE", "FALSE"}};
    }

    const testing::FunctionArchiveLibrary ports_ = SlowPorts();
    CancellingPump pump_;
    CountingWaker waker_;
    RecordingViews views_;
};

TEST(ExtractProgress, PercentOfTheBytesDone) {
    struct Case {
        const char* label;
        std::uint64_t done, total;
        int percent;
    };
    // The cases fit done*100/total plus 1, capped at 100: 0/200 gives 1, 100/200 gives 51, and
    // 199/200 gives 99+1 = 100. A zero total gives 100, and the near-maximum case still gives 51
    // without overflowing.
    const Case cases[] = {
        {"start", 0, 200, 1},
        {"half", 100, 200, 51},
        {"nearly all is capped", 199, 200, 100},
        {"all", 200, 200, 100},
        {"nothing to write counts as done", 0, 0, 100},
        {"more than the total", 300, 200, 100},
        {"no overflow near the top", 0xFFFFFFFFFFFFFF00ull / 2, 0xFFFFFFFFFFFFFF00ull, 51},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractPercent(c.done, c.total), c.percent) << c.label;
    }
    // The progress text keeps only the part after the last backslash.
    EXPECT_EQ(ExtractProgressText("C:\\t\\docs\\a.txt", 51), "a.txt, 51% complete");
}

TEST_F(ExtractCommand, ExtractsOnAWorkerAndReportsSuccess) {
    // The two steps publish 1% and 51%, and the last percent stays in kProgress.
    gSlow.steps = {{"C:\\target\\out\\docs\\a.txt", 0, 200}, {"C:\\target\\out\\b.bin", 100, 200}};
    RunExtract({Assign("NAME", "setup"), Extract("$RESULT$", "$NAME$-pw")});
    EXPECT_EQ(GetVariable("RESULT"), kExtractSuccessText);
    EXPECT_EQ(gSlow.output, "C:\\target\\out");  // expanded and normalised
    EXPECT_EQ(gSlow.password, "setup-pw");
    EXPECT_EQ(gSlow.mode, 1);               // mode flag clear
    EXPECT_EQ(gSlow.targets, gSlow.names);  // every listed entry
    EXPECT_NE(gSlow.thread, std::this_thread::get_id());
    EXPECT_EQ(gSlow.published,
              (std::vector<std::string>{"a.txt, 1% complete", "b.bin, 51% complete"}));
    EXPECT_EQ(GetVariable(progress_var::kProgress), "51");
    EXPECT_EQ(GetVariable(progress_var::kMax), "100");
    EXPECT_GE(waker_.wakes, 3);  // each report and the end
    EXPECT_FALSE(WorkerActive());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(files.FolderExists("C:\\target\\out"));
}

TEST_F(ExtractCommand, FailuresGoToTheResultVariableAndTheRunGoesOn) {
    struct Case {
        const char* label;
        int32_t openError, extractError;
        std::string result;
    };
    const Case cases[] = {
        {"wrong password", KEL_ERROR_CANNOT_OPEN, 0, kArchiveCannotOpenText},
        {"missing archive", KEL_ERROR_ARCHIVE_NOT_FOUND, 0, kArchiveNotFoundText},
        {"extraction fails", 0, 42, "#42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        gSlow = SlowLibrary{};
        gSlow.openError = c.openError;
        gSlow.extractError = c.extractError;
        // Erasing the output file makes Output return only this case's lines.
        files.files.erase(MemoryFileSystem::Key(kOutput));
        RunExtract({Extract("RESULT"), Write("after [$RESULT$]")});
        EXPECT_EQ(Output(), std::vector<std::string>{"after [" + c.result + "]"});
        EXPECT_TRUE(boxes.shown.empty());
    }
}

TEST_F(ExtractCommand, WithoutAResultVariableNothingIsWritten) {
    RunExtract({Extract("")});
    EXPECT_FALSE(VariableExists(""));
    std::vector<std::string> all;
    Variables().ListAll(all);
    // ListAll fills alternating names and values, so each value sits at the odd index after its
    // name.
    for (std::size_t i = 0; i < all.size(); i += 2) EXPECT_NE(all[i + 1], kExtractSuccessText);
}

TEST_F(ExtractCommand, SilentRunWaitsForTheThreadWithoutPumping) {
    globals.silentMode = true;
    gSlow.steps = {{"C:\\x\\a.txt", 50, 100}};
    RunExtract({Extract()});
    EXPECT_EQ(GetVariable("RESULT"), kExtractSuccessText);
    // A silent run blocks on the worker and never steps the pump.
    EXPECT_EQ(pump_.steps, 0);
}

// Redirection is per thread: the statement switches it off for the main thread, the worker for
// its own, each putting it back.
TEST_F(ExtractCommand, RedirectionIsSwitchedForTheStatementAndForTheWorkerThread) {
    RunExtract({Extract()});
    // The expected order is: the main thread turns redirection off unforced, the worker turns it
    // off and back on forced, and the main thread turns it back on unforced.
    ASSERT_EQ(views_.calls.size(), 4u);
    const std::vector<std::tuple<std::string, bool, bool>> expected = {
        {"off", false, true}, {"off", true, false}, {"on", true, false}, {"on", false, true}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(views_.calls[i].what, std::get<0>(expected[i])) << i;
        EXPECT_EQ(views_.calls[i].force, std::get<1>(expected[i])) << i;
        EXPECT_EQ(views_.calls[i].onMainThread, std::get<2>(expected[i])) << i;
    }
}

struct CancelCase {
    const char* label;
    std::string abortOnError, abortedBefore;
    bool boxShown;
    bool runGoesOn;
};

TEST_F(ExtractCommand, CancelStopsTheWorkerAndTakesTheCancelOutcome) {
    const CancelCase cases[] = {
        {"the run goes on", "FALSE", "FALSE", true, true},
        {"the run ends", "TRUE", "FALSE", true, false},
        // An earlier failure already told the user.
        {"after an earlier failure", "FALSE", "TRUE", false, true},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.label);
        gSlow = SlowLibrary{};
        gSlow.untilStopped = true;
        boxes.shown.clear();
        dialogs.events.clear();
        files.files.erase(MemoryFileSystem::Key(kOutput));
        pump_.steps = 0;
        // The cancel lands on the second pump step while the worker keeps reporting, so the
        // worker's next progress call answers stop.
        pump_.cancelAtStep = 2;
        globals.captionTitle = "Demo";
        RunExtract({Assign("ABORTONERROR", c.abortOnError),
                    Assign("ABORTEDONERROR", c.abortedBefore), Extract(),
                    Write("after $ABORTEDONERROR$ [$RESULT$]")});
        EXPECT_TRUE(gSlow.stopped);
        if (c.boxShown) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, kSetupCancelledText);
            EXPECT_EQ(boxes.shown[0].caption, StandardCaption("Demo", false));
            EXPECT_EQ(boxes.shown[0].style, kBoxOk | kBoxIconError);
            EXPECT_EQ(dialogs.events,
                      (std::vector<std::string>{"attention", "end attention", "release", "tray"}));
        } else {
            EXPECT_TRUE(boxes.shown.empty());
        }
        if (c.runGoesOn) {
            // #1007 is the cancelled code, and ABORTEDONERROR reads TRUE after the cancel.
            EXPECT_EQ(Output(), std::vector<std::string>{"after TRUE [#1007]"});
        } else {
            EXPECT_TRUE(Output().empty());
        }
        EXPECT_FALSE(WorkerActive());
    }
}

// A silent run shows no box. A cancel that stands before the statement (a script that set ABORT)
// reaches no worker there, since no dialog polls it: the extraction completes, and then the
// cancel outcome applies without a box.
TEST_F(ExtractCommand, SilentCancelShowsNoBox) {
    globals.silentMode = true;
    gSlow.steps = {{"C:\\x\\a.txt", 50, 100}};
    // The cancel is set before the statement runs. In a silent run it stops no worker: the
    // extraction succeeds, and ABORTEDONERROR still turns TRUE afterwards.
    RunExtract({Assign(std::string(progress_var::kIsCancelled), "TRUE"), Extract(),
                Write("after $ABORTEDONERROR$ [$RESULT$]")});
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Output(), std::vector<std::string>{"after TRUE [SUCCESS]"});
}

}  // namespace
}  // namespace kel::testing
