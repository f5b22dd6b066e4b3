// The dialog API over recording fakes: loading (and what makes it fail), the silent walk, the
// modal wait and its results by Tag, the cancel question, the position rules, the hand-over
// order, modeless showing and "Hide Dialog", and the faults kept out: dead window handles,
// a current directory left in the support folder, a double click ending two pages.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>

#include "engine/dialogs/dialog_api.h"
#include "engine/vars/variables.h"
#include "support/memory_file_system.h"

namespace kel {
namespace {

using testing::MemoryFileSystem;

// These tests drive DialogApi through fakes for the current directory, the message pump, the
// window system and message boxes, with three pages loaded from an in-memory support folder.
// ScriptedPump runs one queued closure per blocking message step, so a test queues its clicks with
// Click before it calls DisplayDialog. FakeWindows records show, hide, destroy, discard and enable
// calls in `log`, so a test can check the order of a hand-over, and it keeps bounds inside a 1000
// by 800 work area. FakeDirectory lets a test check that the current directory is back at its
// start after any load or showing. Variables are global, so SetUp clears them, and tests read API
// state through WINDOWHANDLE and QORV_IsCancelled.
class FakeDirectory : public CurrentDirectory {
  public:
    // Starting folder; tests compare against it to prove the API put the directory back.
    std::string current = "C:\\Start\\";
    // Folders listed here make Exists report false; these tests leave it empty.
    std::set<std::string> missing;
    std::string Get() override { return current; }
    // Set always succeeds and just records the folder, so any change the API fails to undo stays
    // visible in `current`.
    bool Set(const std::string& folder) override {
        current = folder;
        return true;
    }
    bool Exists(const std::string& folder) override { return !missing.count(folder); }
};

// The user: each blocking message step performs the next planned action.
class ScriptedPump : public MessagePump {
  public:
    // Each closure is one user action and ProcessOne consumes exactly one. Actions left in the
    // queue after a showing therefore mean the dialog ended early.
    std::deque<std::function<void()>> actions;
    // Doing nothing here means only ProcessOne advances the script.
    void ProcessPending() override {}
    void ProcessOne() override {
        // Throwing instead of blocking turns a dialog that never ends into a test failure rather
        // than a hang.
        if (actions.empty()) throw std::logic_error("the dialog waits for a user who is gone");
        auto action = std::move(actions.front());
        actions.pop_front();
        action();
    }
};

class FakeWindows : public DialogWindows {
  public:
    struct Window {
        std::string name;
        WindowRect bounds;
        bool visible = false;
        DialogEvents* events = nullptr;
    };
    std::map<WindowHandle, Window> windows;
    std::vector<std::string> log;
    // Handles start at 100 and only grow, so a destroyed handle never comes back as a later
    // window's handle.
    WindowHandle next = 100;

    WindowHandle Create(const DialogFormModel& model, DialogEvents& events) override {
        // A form without a Width property gets 0. Welcome, for example, becomes bounds {0, 0, 500,
        // 300}: left and top 0, then the width and a fixed 300.
        const int width =
            std::stoi(model.PropertyText(DialogFormModel::kForm, "Width").value_or("0"));
        windows[next] = {model.Name(), {0, 0, width, 300}, false, &events};
        return next++;
    }
    void Destroy(WindowHandle window) override {
        // at() throws for an unknown handle, so destroying a handle twice, or one never created,
        // fails the test.
        log.push_back("destroy " + windows.at(window).name);
        windows.erase(window);
    }
    void Show(WindowHandle window) override {
        log.push_back("show " + windows.at(window).name);
        windows.at(window).visible = true;
    }
    void Hide(WindowHandle window) override {
        log.push_back("hide " + windows.at(window).name);
        windows.at(window).visible = false;
    }
    bool IsVisible(WindowHandle window) override { return windows.at(window).visible; }
    WindowRect Bounds(WindowHandle window) override { return windows.at(window).bounds; }
    void MoveTo(WindowHandle window, int left, int top) override {
        windows.at(window).bounds.left = left;
        windows.at(window).bounds.top = top;
    }
    // With this work area, centring a 500-wide page gives left (1000 - 500) / 2 = 250 and a
    // 400-wide page gives 300; PositionsAndHandOver checks both.
    WindowRect WorkArea() override { return {0, 0, 1000, 800}; }
    void DiscardPendingInput(WindowHandle window) override {
        // Logged so a test can see pending input dropped before a page starts waiting.
        log.push_back("discard " + windows.at(window).name);
    }
    void PropertyChanged(WindowHandle, int) override {}
    void SetControlEnabled(WindowHandle window, int component, bool enabled) override {
        log.push_back("enable " + windows.at(window).name + " " + std::to_string(component) +
                      (enabled ? " on" : " off"));
    }
    // Every handle the API holds must name a live window.
    bool Alive(WindowHandle window) const { return window == 0 || windows.count(window); }
};

class AnsweringBoxes : public MessageBoxes {
  public:
    int answer = 7;  // No
    std::vector<std::string> asked;
    // Returns the same `answer` to every question and records each text; a scripted action can
    // change `answer` between questions.
    int Show(const std::string& text, const std::string&, unsigned, WindowHandle) override {
        asked.push_back(text);
        return answer;
    }
};

FormProperty Int(std::string name, std::int64_t value) {
    // Stores the value with the smallest integer kind that holds it.
    return {std::move(name), MakeInteger(value, SmallestIntegerKind(value))};
}

// The Tag carries the button's role. In these tests 1 ends with Next, 2 with Back, 3 asks to
// cancel, 5 ends as custom with the control's name, and 0 does nothing.
FormComponent Button(const std::string& name, std::int64_t tag) {
    FormComponent button;
    button.className = "TButton";
    button.name = name;
    button.properties = {Int("Tag", tag), {"Caption", MakeBytes(ValueKind::kString, name)}};
    return button;
}

// Serialises a TPoolTemplate form with the given width and caption and the five role buttons. The
// bytes come back as a string for MemoryFileSystem.
std::string PageBytes(const std::string& name, int width, const std::string& caption = "Page") {
    FormStream stream;
    stream.header = FormResourceHeader{"TPOOLTEMPLATE"};
    stream.root.className = "TPoolTemplate";
    stream.root.name = name;
    stream.root.properties = {Int("Width", width),
                              {"Caption", MakeBytes(ValueKind::kString, caption)}};
    stream.root.children = {Button("btnNext", 1), Button("btnBack", 2), Button("btnCancel", 3),
                            Button("btnHelp", 5), Button("btnNothing", 0)};
    const auto bytes = WriteFormStream(stream);
    return {bytes.begin(), bytes.end()};
}

class DialogApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Variables outlive a test, so stale values such as WINDOWHANDLE must not leak into the
        // next one.
        Variables().Clear();
        for (const char* page : {"welcome", "options", "finish"}) {
            // Finish is 400 wide and the others 500, so the hand-over can be tested with both the
            // same size and another size. Each page also gets an empty .kelf companion, which
            // loading needs.
            files.AddFile(std::string("C:\\Sup\\") + page + ".dfm",
                          PageBytes(page, std::string(page) == "finish" ? 400 : 500));
            files.AddFile(std::string("C:\\Sup\\") + page + ".dfm.kelf", "");
        }
        services.boxes = &boxes;
        services.cancelQuestion = [] { return std::string("Are you sure you want to cancel?"); };
        services.caption = [] { return std::string("Setup"); };
        // PrepareDialog appends this to the form caption.
        preparation.captionSuffix = " - Tarnwick Wizard";
    }

    DialogApi& Api(bool withWindows = true) {
        // With withWindows false the API gets no window system. Either way, keys 3, 5 and 9 are
        // loaded into a fresh API.
        api = std::make_unique<DialogApi>(files, directory, pump, services, preparation,
                                          withWindows ? &windows : nullptr);
        api->InitDialogs("C:\\Sup\\");
        api->LoadDialog("3", "C:\\Sup\\welcome.dfm");
        api->LoadDialog("5", "C:\\Sup\\options.dfm");
        api->LoadDialog("9", "C:\\Sup\\finish.dfm");
        return *api;
    }
    // The user clicks the named control of the dialog of `key` at the next message step.
    void Click(const std::string& key, const std::string& control) {
        // The form is looked up only when the action runs. FindComponent's result is dereferenced
        // directly, so the control name must exist.
        pump.actions.push_back([this, key, control] {
            TPoolTemplate* form = api->FindDialog(key);
            form->ControlClicked(*form->Model().FindComponent(control));
        });
    }
    void ExpectHandlesAlive() {
        EXPECT_TRUE(windows.Alive(api->ShownHandle()));
        EXPECT_TRUE(windows.Alive(api->ReleasedHandle()));
        EXPECT_TRUE(windows.Alive(api->CurrentWindowHandle()));
        EXPECT_TRUE(windows.Alive(
            std::stoul(GetVariable("WINDOWHANDLE").empty() ? "0" : GetVariable("WINDOWHANDLE"))));
    }

    MemoryFileSystem files;
    FakeDirectory directory;
    ScriptedPump pump;
    FakeWindows windows;
    AnsweringBoxes boxes;
    DialogServices services;
    PreparationServices preparation;
    std::unique_ptr<DialogApi> api;
    // Run state shared across calls; HideDialog leaves the key to release in pendingReleaseKey.
    DialogRunState run;
};

TEST_F(DialogApiTest, LoadsEveryDialogWithItsWindowAndPutsTheDirectoryBack) {
    DialogApi& dialogs = Api();
    EXPECT_EQ(dialogs.DialogCount(), 3u);
    EXPECT_EQ(dialogs.FindDialog("5")->Hint(), "options.dfm");
    EXPECT_TRUE(windows.windows.empty()) << "windows come with the first display";
    const WindowHandle window = dialogs.WindowOf(*dialogs.FindDialog("5"));
    // A second WindowOf for the same form must return the handle the first one got.
    EXPECT_EQ(dialogs.WindowOf(*dialogs.FindDialog("5")), window) << "one window for its life";
    EXPECT_EQ(directory.current, "C:\\Start\\");
    EXPECT_EQ(GetVariable("QORV_IsCancelled"), "FALSE");
}

TEST_F(DialogApiTest, LoadFailuresNameTheFileAndKeepTheDirectory) {
    DialogApi& dialogs = Api();
    // Bytes that cannot be read as a form stream, with the companion file present, so the failure
    // comes from parsing.
    files.AddFile("C:\\Sup\\bad.dfm", std::string("\xFF\x0A\x00X", 4));
    files.AddFile("C:\\Sup\\bad.dfm.kelf", "");
    files.AddFile("C:\\Sup\\nokelf.dfm", PageBytes("nokelf", 500));
    const struct {
        const char* path;
        const char* message;
    } cases[] = {
        {"C:\\Sup\\missing.dfm", "Cannot open file \"C:\\Sup\\missing.dfm\""},
        {"C:\\Sup\\bad.dfm", "bad.dfm: offset 4: the stream ends inside the resource name"},
        {"C:\\Sup\\nokelf.dfm", "Cannot open file \"C:\\Sup\\nokelf.dfm.kelf\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            dialogs.LoadDialog("20", c.path);
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& error) {
            // find == 0 makes this a prefix match, so the error must start with the expected text.
            EXPECT_EQ(std::string(error.what()).find(c.message), 0u) << error.what();
        }
        // The directory must be restored even when loading throws.
        EXPECT_EQ(directory.current, "C:\\Start\\");
    }
}

TEST_F(DialogApiTest, SilentDisplaysReturnNextWithoutAWindow) {
    DialogApi& dialogs = Api();
    for (const char* key : {"3", "5", "9"}) {
        // With the fourth argument true, each page returns Next with no pump step and no window
        // call.
        const ShowResult result = dialogs.DisplayDialog(key, true, true, true, run);
        EXPECT_EQ(result.code, kResultNext);
        EXPECT_EQ(directory.current, "C:\\Start\\") << "not left in the support folder";
    }
    EXPECT_TRUE(windows.log.empty());
    const ShowResult modeless = dialogs.DisplayDialog("5", false, false, true, run);
    // A silent modeless showing still reports modeless, but with WINDOWHANDLE "0" and no current
    // window.
    EXPECT_EQ(modeless.code, kResultModeless);
    EXPECT_EQ(GetVariable("WINDOWHANDLE"), "0");
    EXPECT_EQ(dialogs.CurrentWindowHandle(), 0u);
}

TEST_F(DialogApiTest, WithoutWindowsEveryShowingIsOverAtOnce) {
    DialogApi& dialogs = Api(false);
    // Without a window system a modal showing ends at once with Next and leaves no dialog current.
    EXPECT_EQ(dialogs.DisplayDialog("3", true, true, false, run).code, kResultNext);
    EXPECT_EQ(dialogs.CurrentDialogKey(), "");
}

TEST_F(DialogApiTest, ModalResultsByTag) {
    DialogApi& dialogs = Api();
    Click("3", "btnNothing");  // a control without a role does not end the dialog
    Click("3", "btnNext");
    // Both queued clicks are consumed by this one showing; only the second one ends it.
    EXPECT_EQ(dialogs.DisplayDialog("3", true, true, false, run).code, kResultNext);
    EXPECT_EQ(dialogs.CurrentDialogKey(), "");
    Click("5", "btnBack");
    EXPECT_EQ(dialogs.DisplayDialog("5", true, true, false, run).code, kResultBack);
    Click("5", "btnHelp");
    const ShowResult custom = dialogs.DisplayDialog("5", true, true, false, run);
    EXPECT_EQ(custom.code, kResultCustom);
    // A Tag outside the known roles returns the clicking control's name as the custom result.
    EXPECT_EQ(custom.custom, "btnHelp");
    EXPECT_TRUE(pump.actions.empty());
}

TEST_F(DialogApiTest, CancelAsksFirst) {
    DialogApi& dialogs = Api();
    Click("3", "btnCancel");  // answered No: the dialog stays
    // This action takes one message step of its own, between the two cancel clicks.
    pump.actions.push_back([this] { boxes.answer = 6; });
    Click("3", "btnCancel");  // answered Yes
    EXPECT_EQ(dialogs.DisplayDialog("3", true, true, false, run).code, kResultCancel);
    // The question is asked once per click, with the text from services.cancelQuestion.
    EXPECT_EQ(boxes.asked, (std::vector<std::string>(2, "Are you sure you want to cancel?")));
    EXPECT_EQ(GetVariable("QORV_IsCancelled"), "TRUE");
    // After a confirmed cancel the last window call disables component 2 of welcome, and the model
    // records Enabled as False.
    EXPECT_EQ(windows.log.back(), "enable welcome 2 off");
    EXPECT_EQ(dialogs.FindDialog("3")->Model().PropertyText(2, "Enabled"), "False");
}

TEST_F(DialogApiTest, PositionsAndHandOver) {
    DialogApi& dialogs = Api();
    // Runs while welcome waits: it checks the centred left of 250, then drags the window to 17.
    pump.actions.push_back([&] {
        EXPECT_EQ(windows.Bounds(dialogs.FindDialog("3")->Window()).left, 250) << "centred";
        windows.windows.at(dialogs.FindDialog("3")->Window()).bounds.left =
            17;  // the user moves it
    });
    Click("3", "btnNext");
    dialogs.DisplayDialog("3", true, true, false, run);

    windows.log.clear();
    Click("5", "btnNext");
    dialogs.DisplayDialog("5", true, true, false, run);
    // Same size: where the user left the first; the new page shows before the old one hides.
    EXPECT_EQ(windows.Bounds(dialogs.FindDialog("5")->Window()).left, 17);
    EXPECT_EQ(windows.log, (std::vector<std::string>{"discard options", "show options",
                                                     "hide welcome", "show options"}));
    Click("9", "btnNext");
    dialogs.DisplayDialog("9", true, true, false, run);
    // Finish is 400 wide against 500 for options, so the moved position is not kept and the page
    // is centred at 300.
    EXPECT_EQ(windows.Bounds(dialogs.FindDialog("9")->Window()).left, 300)
        << "another size: centred";
    EXPECT_EQ(directory.current, "C:\\Start\\");
}

TEST_F(DialogApiTest, ModelessAndHide) {
    DialogApi& dialogs = Api();
    const ShowResult shown = dialogs.DisplayDialog("5", false, false, false, run);
    // A modeless showing returns without a pump step. WINDOWHANDLE holds the handle in decimal and
    // key 5 becomes current.
    const WindowHandle window = dialogs.FindDialog("5")->Window();
    EXPECT_EQ(shown.code, kResultModeless);
    EXPECT_EQ(GetVariable("WINDOWHANDLE"), std::to_string(window));
    EXPECT_EQ(dialogs.CurrentDialogKey(), "5");
    // Hiding clears WINDOWHANDLE and the current key, and hands the key to `run` for a later
    // release.
    dialogs.HideDialog(run);
    EXPECT_FALSE(windows.IsVisible(window));
    EXPECT_EQ(GetVariable("WINDOWHANDLE"), "0");
    EXPECT_EQ(run.pendingReleaseKey, "5");
    EXPECT_EQ(dialogs.CurrentDialogKey(), "");
}

TEST_F(DialogApiTest, HideAfterAModalShowingHidesThatDialog) {
    DialogApi& dialogs = Api();
    Click("3", "btnNext");
    dialogs.DisplayDialog("3", false, true, false, run);
    const WindowHandle window = dialogs.FindDialog("3")->Window();
    ASSERT_TRUE(windows.IsVisible(window)) << "a modal page stays up until the next one";
    ASSERT_EQ(dialogs.CurrentDialogKey(), "");
    // No key is current, yet hiding still finds the page left up by the modal showing and resets
    // ShownHandle to 0.
    dialogs.HideDialog(run);
    EXPECT_FALSE(windows.IsVisible(window));
    EXPECT_EQ(dialogs.ShownHandle(), 0u);
}

TEST_F(DialogApiTest, HandlesNeverNameADestroyedWindow) {
    DialogApi& dialogs = Api();
    dialogs.DisplayDialog("5", false, false, false, run);
    Click("3", "btnNext");
    dialogs.DisplayDialog("3", true, true, false, run);
    // Releasing the modeless page after another page was shown must not leave any handle naming
    // its window.
    dialogs.ReleaseDialog("5", false);
    ExpectHandlesAlive();
    // Reloading a key replaces its form and window; nothing may point at the old ones.
    dialogs.LoadDialog("3", "C:\\Sup\\welcome.dfm");
    dialogs.LoadDialog("5", "C:\\Sup\\options.dfm");
    ExpectHandlesAlive();
    dialogs.FreeDialogs();
    // Once every window is gone, each held handle can only pass ExpectHandlesAlive as 0.
    EXPECT_TRUE(windows.windows.empty());
    ExpectHandlesAlive();
}

TEST_F(DialogApiTest, ADoubleClickOnNextMovesOnePage) {
    DialogApi& dialogs = Api();
    Click("3", "btnNext");
    // The first showing ends on Next; the same page is then shown again.
    dialogs.DisplayDialog("3", true, true, false, run);
    // The second click is still queued when the same page shows again; the showing drops it
    // before it waits.
    windows.log.clear();
    Click("3", "btnBack");
    dialogs.DisplayDialog("3", true, true, false, run);
    // The discard must come before anything else in this showing, so leftover clicks cannot end
    // it.
    EXPECT_EQ(windows.log.front(), "discard welcome");
}

TEST_F(DialogApiTest, PreparationBindsCaptionsAndAddsTheSuffix) {
    DialogApi& dialogs = Api();
    SetVariable("PRODUCT", "Demo", "test");
    // The API is rebuilt below after textSources is set, so this preparation is the one it is
    // built with.
    preparation.textSources = [] {
        TextSources sources;
        sources.expand = [](std::string_view text) { return ExpandVariables(text); };
        return sources;
    };
    api = std::make_unique<DialogApi>(files, directory, pump, services, preparation, &windows);
    api->InitDialogs("C:\\Sup\\");
    files.AddFile("C:\\Sup\\p.dfm", PageBytes("p", 500, "Install $PRODUCT$"));
    files.AddFile("C:\\Sup\\p.dfm.kelf", "");
    api->LoadDialog("1", "C:\\Sup\\p.dfm");
    // Expands variables in the stored caption text and appends the suffix.
    api->PrepareDialog("1", false);
    TPoolTemplate* form = api->FindDialog("1");
    EXPECT_EQ(form->Model().PropertyText(DialogFormModel::kForm, "Caption"),
              "Install Demo - Tarnwick Wizard");
    SetVariable("PRODUCT", "Other", "test");
    // Preparing again starts from the stored template, not the expanded caption, so the new value
    // appears and the suffix is not doubled.
    api->PrepareDialog("1", false);
    EXPECT_EQ(form->Model().PropertyText(DialogFormModel::kForm, "Caption"),
              "Install Other - Tarnwick Wizard");
    // The template keeps the unexpanded caption, keyed by the file name.
    EXPECT_EQ(api->Templates().GetTemplate("p.dfm", "p.dfm"), "Install $PRODUCT$");
    (void)dialogs;
}

}  // namespace
}  // namespace kel
