// "Display Dialog" and "Hide Dialog" in a run: the skip condition, the result words, the wizard
// loop's direction from the results, modal and modeless outside a loop, silent runs; and a
// silent wizard through the real dialog API, which walks forward without a window.
#include <gtest/gtest.h>

#include <deque>

#include "engine/dialogs/dialog_api.h"
#include "engine/dialogs/form_stream.h"
#include "engine/script/dialog_commands.h"
#include "tests/unit/script/interpreter_fixture.h"

namespace kel::testing {
namespace {

// Builds a Display Dialog statement whose parameters are page name, result variable, modal flag,
// skip condition, a fixed FALSE and the skip value; by default it writes WIZARD, runs modal and
// has no condition.
Statement Page(std::string name, std::string result = "WIZARD", std::string modal = "TRUE",
               std::string condition = "", std::string skipValue = "TRUE") {
    return {"Display Dialog",
            {std::move(name), std::move(result), std::move(modal), std::move(condition), "FALSE",
             std::move(skipValue)}};
}

// One record per DisplayDialog call; the defaulted == lets whole records be compared.
struct Shown {
    std::string key;
    bool wizardLoop, modal, silent;
    bool operator==(const Shown&) const = default;
};

// Hands out the queued results in order; once the queue is empty each call returns a default
// ShowResult, which the skip rows read back as NEXT.
class ScriptedDialogs : public RecordingDialogs {
  public:
    std::deque<ShowResult> results;
    std::vector<Shown> shown;
    int hidden = 0;
    ShowResult DisplayDialog(const std::string& key, bool wizardLoop, bool modal, bool silent,
                             DialogRunState&) override {
        shown.push_back({key, wizardLoop, modal, silent});
        if (results.empty()) return {};
        ShowResult result = results.front();
        results.pop_front();
        return result;
    }
    void HideDialog(DialogRunState&) override { ++hidden; }
};

class DialogCommandsTest : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        RegisterDialogCommands(commands);  // the real handlers in place of the fixture's
        // Every display and hide in the run now goes through the scripted seam.
        dialogSeam = &scripted;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& s : scripted.shown) keys.push_back(s.key);
        return keys;
    }
    ScriptedDialogs scripted;
};

// Next moves 1 to 2 and 2 to 3, Back returns to 2, Next reaches 3 again, and the last Next leaves
// the loop, so five showings and WIZARD ends as NEXT.
TEST_F(DialogCommandsTest, WizardNavigationFollowsTheResults) {
    scripted.results = {{kResultNext}, {kResultNext}, {kResultBack}, {kResultNext}, {kResultNext}};
    Run({WizardLoop(), Page("One"), Page("Two"), Page("Three"), End(), Write("$WIZARD$")});
    EXPECT_EQ(Keys(), (std::vector<std::string>{"1", "2", "3", "2", "3"}));
    EXPECT_EQ(Output(), std::vector<std::string>{"NEXT"});
    for (const auto& s : scripted.shown) EXPECT_TRUE(s.wizardLoop && !s.silent);
}

// The custom button name is stored uppercased in CHOICE; Cancel on page three leaves the loop, so
// Four is never shown and WIZARD holds CANCEL.
TEST_F(DialogCommandsTest, CancelLeavesTheLoopAndCustomResultsStay) {
    ShowResult custom{kResultCustom};
    custom.custom = "btnHelp";
    scripted.results = {{kResultNext}, custom, {kResultCancel}};
    Run({WizardLoop(), Page("One"), Page("Two", "CHOICE"), Page("Three"), Page("Four"), End(),
         Write("$WIZARD$ $CHOICE$")});
    EXPECT_EQ(Keys(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Output(), std::vector<std::string>{"CANCEL BTNHELP"});
}

TEST_F(DialogCommandsTest, SkipCondition) {
    const struct {
        const char* label;
        const char* value;  // of SKIPIT; null: undefined
        const char* skipValue;
        bool shown;
    } cases[] = {
        {"true in any case skips", "true", "TRUE", false},
        {"-1 is true", "-1", "TRUE", false},
        {"other text is false", "yes", "TRUE", true},
        {"FALSE shows a true variable", "TRUE", "FALSE", true},
        {"undefined counts as false", nullptr, "FALSE", false},
        {"undefined with TRUE shows", nullptr, "TRUE", true},
    };
    // A page is skipped when the condition's truth equals the skip value: "true" or -1 with TRUE
    // skips, while an undefined variable counts as false, so it skips only against FALSE.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        scripted.shown.clear();
        std::vector<Statement> script;
        if (c.value) script.push_back(Assign("SKIPIT", c.value));
        script.push_back(Page("One", "RESULT", "TRUE", "$SKIPIT$", c.skipValue));
        script.push_back(Write("[$RESULT$]"));
        // The output file is removed so each row reads back only the line it wrote.
        files.RemoveFile(kOutput);
        Run(script);
        EXPECT_EQ(scripted.shown.size(), c.shown ? 1u : 0u);
        EXPECT_EQ(Output(), std::vector<std::string>{c.shown ? "[NEXT]" : "[$RESULT$]"})
            << "a skipped display writes no variable";
    }
}

// Outside a loop the page is shown under key "0", not modal; the modeless result writes NOTMODAL,
// and Hide Dialog with no parameters hides once.
TEST_F(DialogCommandsTest, ModelessOutsideALoopAndHide) {
    ShowResult modeless{kResultModeless};
    scripted.results = {modeless};
    Run({Page("Progress", "SHOWN", "FALSE"), {"Hide Dialog", {}}, Write("$SHOWN$")});
    ASSERT_EQ(scripted.shown.size(), 1u);
    EXPECT_EQ(scripted.shown[0], (Shown{"0", false, false, false}));
    EXPECT_EQ(scripted.hidden, 1);
    EXPECT_EQ(Output(), std::vector<std::string>{"NOTMODAL"});
}

// The global silent mode is passed through to the display as its silent flag.
TEST_F(DialogCommandsTest, SilentRunsAskForSilentShowings) {
    globals.silentMode = true;
    Run({Page("One")});
    ASSERT_EQ(scripted.shown.size(), 1u);
    EXPECT_TRUE(scripted.shown[0].silent);
}

class NoDirectory : public CurrentDirectory {
  public:
    std::string Get() override { return "C:\\"; }
    bool Set(const std::string&) override { return true; }
    bool Exists(const std::string&) override { return true; }
};

// The part of the run's dialog seam that the dialog API answers.
class ApiSeam : public DialogSeam {
  public:
    explicit ApiSeam(DialogApi& api) : api_(api) {}
    WindowHandle CurrentWindowHandle() override { return api_.CurrentWindowHandle(); }
    ShowResult DisplayDialog(const std::string& key, bool wizardLoop, bool modal, bool silent,
                             DialogRunState& run) override {
        return api_.DisplayDialog(key, wizardLoop, modal, silent, run);
    }
    void HideDialog(DialogRunState& run) override { api_.HideDialog(run); }
    // Releasing the run's dialogs frees everything the API has loaded.
    void ReleaseDialogs() override { api_.FreeDialogs(); }

  private:
    DialogApi& api_;
};

// A minimal TPoolTemplate form is written to bytes and stored as One.dfm and Two.dfm, each with an
// empty .kelf beside it; silently the loop walks forward to NEXT, the page after it gives
// NOTMODAL, and no window means WINDOWHANDLE reads 0.
TEST_F(DialogCommandsTest, ASilentWizardThroughTheDialogApiWalksForward) {
    FormStream page;
    page.header = FormResourceHeader{"TPOOLTEMPLATE"};
    page.root.className = "TPoolTemplate";
    page.root.name = "Page";
    const auto bytes = WriteFormStream(page);
    for (const char* name : {"One", "Two"}) {
        files.AddFile(std::string("C:\\Sup\\") + name + ".dfm",
                      std::string(bytes.begin(), bytes.end()));
        files.AddFile(std::string("C:\\Sup\\") + name + ".dfm.kelf", "");
    }
    NoDirectory directory;
    DialogApi api(files, directory, pump, {}, {});
    // The API is initialised on the support folder before loading; keys "1" and "2" match the keys
    // the wizard loop gives its two pages.
    api.InitDialogs("C:\\Sup\\");
    api.LoadDialog("1", "C:\\Sup\\One.dfm");
    api.LoadDialog("2", "C:\\Sup\\Two.dfm");
    ApiSeam seam(api);
    dialogSeam = &seam;
    globals.silentMode = true;
    Run({WizardLoop(), Page("One"), Page("Two"), End(), Page("One", "SHOWN", "FALSE"),
         Write("$WIZARD$ $SHOWN$ $WINDOWHANDLE$")});
    EXPECT_EQ(Output(), std::vector<std::string>{"NEXT NOTMODAL 0"});
}

}  // namespace
}  // namespace kel::testing
