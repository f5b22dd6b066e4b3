// The preparation and release passes and the host form's handlers over the form model: what each
// class shows of its variable, what the handlers write back, and the faults kept out (a
// multi-selection lost across BACK, a licence that can never be agreed to, a cancel control left
// disabled, the page's own handler calls overwriting choices, memo text taken for a path).
// Pages are written in the dialog text form.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/dialogs/control_bindings.h"
#include "engine/dialogs/pool_template.h"
#include "engine/vars/variables.h"
#include "tools/dfmc/form_text.h"

namespace kel {
namespace {

// A window that behaves like the host form's: writing the text of an edit fires its change
// notification, as it does in the window.
class EchoWindows : public DialogWindows {
  public:
    const DialogFormModel* model = nullptr;
    DialogEvents* events = nullptr;
    bool textEndShown = true;
    std::vector<std::string> log;
    // Keeps the model and the event target so that PropertyChanged can echo changes, and answers
    // the fixed handle 7, which the close and minimise test expects to get back.
    WindowHandle Create(const DialogFormModel& m, DialogEvents& e) override {
        model = &m;
        events = &e;
        return 7;
    }
    void Destroy(WindowHandle) override {}
    void Show(WindowHandle) override {}
    void Hide(WindowHandle) override {}
    bool IsVisible(WindowHandle) override { return true; }
    WindowRect Bounds(WindowHandle) override { return {}; }
    void MoveTo(WindowHandle, int, int) override {}
    WindowRect WorkArea() override { return {}; }
    void DiscardPendingInput(WindowHandle) override {}
    // Only components whose model class is a TCustomEdit echo, and negative indices are skipped.
    // Writing an edit's text from a handler therefore re-enters ControlChanged, as the real window
    // would. model is set together with events in Create, so it is never read while still null.
    void PropertyChanged(WindowHandle, int component) override {
        if (events && component >= 0 && model->Is(component, "TCustomEdit")) {
            events->ControlChanged(component);
        }
    }
    void SetControlEnabled(WindowHandle, int, bool) override {}
    // Logs "watch N" or "unwatch N". The licence test compares the whole log, so watching must
    // happen exactly once at preparation and be undone at release.
    void WatchScrolling(WindowHandle, int component, bool on) override {
        log.push_back((on ? "watch " : "unwatch ") + std::to_string(component));
    }
    // Scripted answer to whether the end of a text is in view; the licence test flips it to stand
    // for a scroll to the end.
    bool ShowsTextEnd(WindowHandle, int) override { return textEndShown; }
    void Focus(WindowHandle, int component) override {
        log.push_back("focus " + std::to_string(component));
    }
};

// Answers every message box with the same code, 6 by default.
class AnsweringBoxes : public MessageBoxes {
  public:
    int answer = 6;  // Yes
    int Show(const std::string&, const std::string&, unsigned, WindowHandle) override {
        return answer;
    }
};

// Records the folder each browse starts from and returns the scripted answer; an empty answer
// leaves the edit as it was, as the third browse case shows.
class ScriptedBrowser : public FolderBrowser {
  public:
    std::optional<std::string> answer;
    std::string start;
    std::optional<std::string> BrowseForFolder(WindowHandle, const std::string& from) override {
        start = from;
        return answer;
    }
};

class FakeCatalog : public FeatureCatalog {
  public:
    std::vector<FeatureCheck> top{{"Program", true}, {"Tools", false}};
    // The second field is the parent index: Sub (parent 1) is reported as "Tools\Sub". Tools,
    // whose last field is 0, is the node the menu test treats as having no component. Sub's last
    // field 2 is the value that catalog.fixed = {2} makes fixed.
    std::vector<TreeNode> tree{{"Program", -1, 1, 1}, {"Tools", -1, -1, 0}, {"Sub", 1, 0, 2}};
    std::set<std::size_t> fixed;
    std::vector<std::pair<int, FeatureMark>> marks;
    int applied = 0;
    std::vector<TreeNode> FeatureTree() override { return tree; }
    bool IsFixedFeature(std::size_t data) override { return fixed.count(data) > 0; }
    void MarkFeature(const std::vector<TreeNode>&, int node, FeatureMark mark) override {
        marks.emplace_back(node, mark);
        // Changes the catalog's own tree: kInstallOnly gives image 1 and any other mark gives 0.
        // The form's copy of the nodes only shows the new image if the form reads the tree again
        // after marking.
        tree[static_cast<std::size_t>(node)].image = mark == FeatureMark::kInstallOnly ? 1 : 0;
    }
    std::vector<FeatureCheck> TopLevelFeatures() override { return top; }
    // Counts the calls and keeps the items. Preparing must leave the count at 0; only a user
    // change may apply checks.
    void ApplyFeatureChecks(std::vector<FeatureCheck>& items) override {
        ++applied;
        top = items;
    }
    // Contains $NEWLINE$ so that the test can see the description text converted to CRLF ("Program
    // files\r\nmore").
    std::string Description(const std::string& feature) override {
        return feature + " files$NEWLINE$more";
    }
    // Fixed figures, shown through SizeText: a Tag 3 text shows "1263616 B" and a Tag 4 text shows
    // "2048 B".
    std::int64_t Size(const std::string&) override { return 1263616; }
    std::int64_t TotalSpace() override { return 2048; }
    std::optional<std::int64_t> FreeSpace(const std::string&) override { return 1048576 * 3; }
    std::string SizeText(std::int64_t bytes) override { return std::to_string(bytes) + " B"; }
};

class AnsweringMenu : public FeatureMenu {
  public:
    // An empty answer stands for a menu closed without a choice. shown counts every opening,
    // chosen or not.
    std::optional<FeatureMark> answer;
    int shown = 0;
    std::optional<FeatureMark> Choose(WindowHandle, int, int) override {
        ++shown;
        return answer;
    }
};

class ControlBindingsTest : public testing::Test {
  protected:
    // The variable store is shared across tests, so it is cleared first. Each fake is then wired
    // into the services, and folderExists consults the folders set that each test fills.
    void SetUp() override {
        Variables().Clear();
        services.boxes = &boxes;
        services.folders = &browser;
        services.features = &catalog;
        services.featureMenu = &menu;
        services.folderExists = [this](const std::string& folder) {
            return folders.count(folder) > 0;
        };
    }

    // A page of the given controls (text form, inside the form record) and event code.
    TPoolTemplate& Page(const std::string& controls, std::vector<std::string> code = {}) {
        // The controls are spliced inside the form record. Assigning form replaces any earlier
        // page, which is why looping tests can call Page once per case.
        const std::string text =
            "object frmPage: TPoolTemplate\n  Caption = 'Page'\n" + controls + "end\n";
        tools::Diagnostics diagnostics;
        const tools::ParsedForm parsed = tools::ParseFormText(text, "page.dfm", diagnostics);
        EXPECT_FALSE(diagnostics.HasErrors()) << diagnostics.Text();
        form =
            std::make_unique<TPoolTemplate>(DialogFormModel::FromStream(parsed.stream, "page.dfm"),
                                            "page.dfm", std::move(code), services);
        // From here on, EchoWindows forwards edit changes to this form as its DialogEvents.
        form->AttachWindow(&windows, windows.Create(form->Model(), *form));
        return *form;
    }

    void Prepare() {
        PreparationContext context;
        context.templates = &templates;
        context.text.expand = [](std::string_view t) { return ExpandVariables(t); };
        context.content.supportDir = "C:\\Sup\\";
        context.content.language = language;
        // Keys are full paths such as C:\Sup\readme.txt; a path not in files reads as absent.
        context.content.readFile = [this](const std::string& path) -> std::optional<std::string> {
            const auto found = files.find(path);
            if (found == files.end()) return std::nullopt;
            return found->second;
        };
        PrepareControls(*form, context);
        form->RememberTargetDir();
    }

    int Index(const std::string& name) { return *form->Model().FindComponent(name); }
    std::string Property(const std::string& name, const std::string& property) {
        return form->Model().PropertyText(Index(name), property).value_or("<none>");
    }
    // What the user does: the control's window changes the model, then reports the change.
    void UserSets(const std::string& name, const std::string& property, const std::string& value) {
        form->Model().SetPropertyText(Index(name), property, value);
        form->ControlChanged(Index(name));
    }

    EchoWindows windows;
    AnsweringBoxes boxes;
    ScriptedBrowser browser;
    FakeCatalog catalog;
    AnsweringMenu menu;
    DialogServices services;
    TextTemplates templates;
    std::set<std::string> folders;
    std::map<std::string, std::string> files;
    std::string language;
    std::unique_ptr<TPoolTemplate> form;
};

// Doubled backslashes collapse in an edit but stay in a mask edit and a memo. A checkbox accepts
// only the truth texts ("yes" unchecks even a box designed as checked). A drop-down list matches
// "deutsch" to item 1 regardless of case, while an editable combo shows any text. A track bar
// keeps its designed position for "abc", clamps an overflowing value to 10 and a negative one to
// Min.
TEST_F(ControlBindingsTest, EachClassShowsItsVariable) {
    const struct {
        const char* control;  // one control named C
        const char* value;    // of variable V; null: V is not defined
        const char* property;
        const char* shown;
    } cases[] = {
        {"TEdit\n Hint = 'V'", "C:\\\\Prog\\\\App\\", "Text", "C:\\Prog\\App\\"},
        {"TEdit\n Hint = '$V$'\n Text = 'designed'", nullptr, "Text", "designed"},
        {"TMaskEdit\n Hint = 'V'", "A\\\\B", "Text", "A\\\\B"},
        {"TMemo\n Hint = 'V'", "one$NEWLINE$two", "Lines.Strings", "one\r\ntwo\r\n"},
        // Memo text is no path: a leading pair and inner pairs stay.
        {"TMemo\n Hint = 'V'", "\\\\server\\\\x", "Lines.Strings", "\\\\server\\\\x\r\n"},
        {"TRzCheckBox\n Hint = 'V'", "true", "Checked", "True"},
        {"TRzCheckBox\n Hint = 'V'", "-1", "Checked", "True"},
        {"TRzCheckBox\n Hint = 'V'\n Checked = True", "yes", "Checked", "False"},
        {"TRzRadioButton\n Hint = 'V'", "TRUE", "Checked", "True"},
        {"TComboBox\n Hint = 'V'\n Style = csDropDownList\n Items.Strings = ('English' 'Deutsch')",
         "deutsch", "ItemIndex", "1"},
        {"TComboBox\n Hint = 'V'\n Items.Strings = ('English' 'Deutsch')", "Klingon", "Text",
         "Klingon"},
        {"TTrackBar\n Hint = 'V'\n Position = 3", "7", "Position", "7"},
        {"TTrackBar\n Hint = 'V'\n Position = 3", "abc", "Position", "3"},
        {"TTrackBar\n Hint = 'V'\n Position = 3", "99999999999", "Position", "10"},
        {"TTrackBar\n Hint = 'V'\n Position = 3\n Min = 2", "-99999999999", "Position", "2"},
        {"TListBox\n Hint = 'V'\n Items.Strings = ('A' 'B' 'C')", "b", "ItemIndex", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        Variables().Clear();
        templates.Clear();  // every case is another page of the same file name
        if (c.value) SetVariable("V", c.value, "test");
        // Every case is one control named C, with the case's lines inside its object record.
        Page(std::string("object C: ") + c.control + "\nend\n");
        Prepare();
        EXPECT_EQ(Property("C", c.property), c.shown);
    }
}

// PROGRESS is clamped to 0..100 (250 gives 100, -5 gives 0), and a non-number or an overflow gives
// 100. If the variable is undefined, both controls keep their designed 40. An empty value keeps
// the bar at 40 but sets the gauge to 100.
TEST_F(ControlBindingsTest, ProgressBarAndGaugeReadProgress) {
    const struct {
        const char* progress;  // null: PROGRESS not defined
        const char* bar;
        const char* gauge;
    } cases[] = {
        {"250", "100", "100"}, {"-5", "0", "0"},
        {"abc", "100", "100"}, {"99999999999", "100", "100"},
        {"42", "42", "42"},    {nullptr, "40", "40"},
        {"", "40", "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress ? c.progress : "(undefined)");
        Variables().Clear();
        if (c.progress) SetVariable("PROGRESS", c.progress, "test");
        Page(
            "object Bar: TProgressBar\n Tag = 1\n Position = 40\nend\n"
            "object Gauge: TGauge\n Tag = 1\n Progress = 40\nend\n");
        Prepare();
        EXPECT_EQ(Property("Bar", "Position"), c.bar);
        EXPECT_EQ(Property("Gauge", "Progress"), c.gauge);
    }
}

TEST_F(ControlBindingsTest, TextsComeFromTheirTemplatesAfresh) {
    SetVariable("TARGETDIR", "C:\\App\\", "test");
    SetVariable("A", "", "test");
    SetVariable("B", "Bee", "test");
    // The label and list items expand $...$, and the empty $A$ item is dropped. An edit without a
    // Hint keeps its text literally. A Tag 2 edit shows TARGETDIR, and a Tag 1 edit shows
    // STARTMENU with its backslash pairs collapsed.
    Page(
        "object Lbl: TLabel\n Caption = 'To $TARGETDIR$'\nend\n"
        "object Lst: TListBox\n Items.Strings = ('$A$' '$B$')\nend\n"
        "object Literal: TEdit\n Text = '$TARGETDIR$'\nend\n"
        "object Target: TEdit\n Tag = 2\nend\n"
        "object Menu: TEdit\n Tag = 1\nend\n");
    // Set after the page is built but before preparation, so the value is read at preparation
    // time.
    SetVariable("STARTMENU", "Acme\\\\Tools", "test");
    Prepare();
    EXPECT_EQ(Property("Lbl", "Caption"), "To C:\\App\\");
    EXPECT_EQ(Property("Lst", "Items.Strings"), "Bee\r\n");
    EXPECT_EQ(Property("Literal", "Text"), "$TARGETDIR$");
    EXPECT_EQ(Property("Target", "Text"), "C:\\App\\");
    EXPECT_EQ(Property("Menu", "Text"), "Acme\\Tools");
    EXPECT_EQ(form->Model().PropertyText(DialogFormModel::kForm, "Caption"), "Page");

    // Release then prepare again: the label is expanded once more from its stored template, not
    // from the text it showed, so the new TARGETDIR appears.
    SetVariable("TARGETDIR", "D:\\Other\\", "test");
    ReleaseControls(*form);
    Prepare();
    EXPECT_EQ(Property("Lbl", "Caption"), "To D:\\Other\\");
}

// Showing values is read-only. The Tag 2 edit displays TARGETDIR without creating DEST, the
// checkbox creates no FLAG, and PARTS keeps its text unchanged.
TEST_F(ControlBindingsTest, PreparingWritesNoVariable) {
    SetVariable("TARGETDIR", "C:\\App\\", "test");
    SetVariable("PARTS", "Help$NEWLINE$", "test");
    Page(
        "object Dest: TEdit\n Hint = 'DEST'\n Tag = 2\nend\n"
        "object Lst: TListBox\n Hint = 'PARTS'\n Items.Strings = ('Program' 'Help')\nend\n"
        "object Chk: TRzCheckBox\n Hint = 'FLAG'\nend\n");
    Prepare();
    EXPECT_EQ(Property("Dest", "Text"), "C:\\App\\");
    EXPECT_FALSE(VariableExists("DEST"));
    EXPECT_FALSE(VariableExists("FLAG"));
    EXPECT_EQ(GetVariable("PARTS"), "Help$NEWLINE$");
}

// Hint names are upper-cased ("dest" writes DEST) and a $name$ hint loses its dollars. An unbound
// edit writes nothing. Memo lines are joined by $NEWLINE$ with no trailing one, while checklist
// items each end with one. A combo writes its item text.
TEST_F(ControlBindingsTest, HandlersWriteTheBoundVariables) {
    Page(
        "object Ed: TEdit\n Hint = 'dest'\nend\n"
        "object Dollar: TEdit\n Hint = '$name$'\nend\n"
        "object Unbound: TEdit\nend\n"
        "object Notes: TMemo\n Hint = 'notes'\nend\n"
        "object RbA: TRzRadioButton\n Hint = 'A'\n Checked = True\nend\n"
        "object RbB: TRzRadioButton\n Hint = 'B'\nend\n"
        "object Cmb: TComboBox\n Hint = 'LANG'\n Style = csDropDownList\n"
        " Items.Strings = ('English' 'Deutsch')\nend\n"
        "object Trk: TTrackBar\n Hint = 'LEVEL'\nend\n"
        "object Ticks: TCheckListBox\n Hint = 'TICKS'\n Items.Strings = ('x' 'y' 'z')\nend\n");
    Prepare();
    UserSets("Ed", "Text", "C:\\Typed");
    UserSets("Dollar", "Text", "Ann");
    UserSets("Unbound", "Text", "nothing");
    UserSets("Notes", "Lines.Strings", "line one\r\nline two");
    // RbA is unchecked in the model without any report; A still ends up FALSE, so RbB's change
    // also writes the other radio button's variable.
    form->Model().SetPropertyText(Index("RbA"), "Checked", "False");
    UserSets("RbB", "Checked", "True");
    UserSets("Cmb", "ItemIndex", "1");
    UserSets("Trk", "Position", "4");
    // Checklist state lives in the control state, not in a property, so it is set there and the
    // change is reported by hand.
    form->Model().State(Index("Ticks")).checked = {true, false, true};
    form->ControlChanged(Index("Ticks"));

    const std::map<std::string, std::string> expected{{"DEST", "C:\\Typed"},
                                                      {"NAME", "Ann"},
                                                      {"NOTES", "line one$NEWLINE$line two"},
                                                      {"A", "FALSE"},
                                                      {"B", "TRUE"},
                                                      {"LANG", "Deutsch"},
                                                      {"LEVEL", "4"},
                                                      {"TICKS", "x$NEWLINE$z$NEWLINE$"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(GetVariable(name), value) << name;
    EXPECT_FALSE(VariableExists("$NAME$"));

    // Released: the handlers are detached and write nothing.
    ReleaseControls(*form);
    UserSets("Ed", "Text", "late");
    EXPECT_EQ(GetVariable("DEST"), "C:\\Typed");
}

// Each showing is simulated by releasing, wiping the list selection and the edit text, and
// preparing again. The multi-selection is rebuilt from PARTS ("A$NEWLINE$C$NEWLINE$" gives items 0
// and 2), and the memo comes back with a trailing CRLF.
TEST_F(ControlBindingsTest, ValuesSurviveBackAndNext) {
    Page(
        "object Lst: TListBox\n Hint = 'PARTS'\n MultiSelect = True\n"
        " Items.Strings = ('A' 'B' 'C')\nend\n"
        "object Notes: TMemo\n Hint = 'NOTES'\nend\n"
        "object Ed: TEdit\n Hint = 'NAME'\nend\n");
    Prepare();
    form->Model().State(Index("Lst")).selected = {true, false, true};
    form->ControlChanged(Index("Lst"));
    UserSets("Notes", "Lines.Strings", "first\r\nsecond");
    UserSets("Ed", "Text", "Typed");
    EXPECT_EQ(GetVariable("PARTS"), "A$NEWLINE$C$NEWLINE$");

    // Two rounds, so that a second BACK and NEXT restores the values just as the first did.
    for (int showing = 0; showing < 2; ++showing) {
        ReleaseControls(*form);
        form->Model().State(Index("Lst")).selected.assign(3, false);
        form->Model().SetPropertyText(Index("Ed"), "Text", "");
        Prepare();
        EXPECT_EQ(form->Model().State(Index("Lst")).selected,
                  (std::vector<bool>{true, false, true}));
        EXPECT_EQ(Property("Notes", "Lines.Strings"), "first\r\nsecond\r\n");
        EXPECT_EQ(Property("Ed", "Text"), "Typed");
        EXPECT_EQ(GetVariable("PARTS"), "A$NEWLINE$C$NEWLINE$");
    }
}

// Tag 1 is the readme and Tag 2 the licence. A language-specific file is preferred to the plain
// one. A memo never takes an .rtf file, while a rich edit takes .rtf before any .txt, even a
// language-specific one. Without a file a hint text appears, and the control is always read-only.
TEST_F(ControlBindingsTest, ReadmeAndLicenceDefaults) {
    const struct {
        const char* control;
        const char* language;
        std::vector<std::string> present;
        const char* shown;
    } cases[] = {
        {"TMemo\n Tag = 2",
         "",
         {},
         "Add a license..txt or license.txt file to your project as a support file/creative to "
         "display it here.\r\n"},
        {"TMemo\n Tag = 1",
         "German",
         {},
         "Add a readme.German.txt or readme.txt file to your project as a support file/creative "
         "to display it here.\r\n"},
        {"TRichEdit\n Tag = 2",
         "German",
         {},
         "Add a license.German.rtf or license.rtf, or license.German.txt or license.txt file to "
         "your project as a support file/creative to display it here.\r\n"},
        {"TMemo\n Tag = 2",
         "German",
         {"license.txt", "license.German.txt"},
         "license.German.txt\r\n"},
        {"TMemo\n Tag = 2", "German", {"license.txt"}, "license.txt\r\n"},
        {"TMemo\n Tag = 2", "German", {"license.rtf", "license.txt"}, "license.txt\r\n"},
        {"TRichEdit\n Tag = 2", "", {"license.txt", "license.rtf"}, "license.rtf\r\n"},
        {"TRichEdit\n Tag = 1",
         "French",
         {"readme.txt", "readme.French.txt", "readme.rtf"},
         "readme.rtf\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.language);
        files.clear();
        // Each file's content is its own name, so the shown text tells which file was chosen.
        for (const auto& name : c.present) files["C:\\Sup\\" + name] = name;
        language = c.language;
        Page(std::string("object Doc: ") + c.control + "\nend\n");
        Prepare();
        EXPECT_EQ(Property("Doc", "Lines.Strings"), c.shown);
        EXPECT_EQ(Property("Doc", "ReadOnly"), "True");
    }
}

// A 10 MiB readme is cut to 1048576 characters plus the closing CRLF. In the binary licence, NULs
// become spaces, a lone LF or CR becomes CRLF, and the 0x90 byte is kept.
TEST_F(ControlBindingsTest, ADocumentThatIsHugeOrNoTextShowsSensibly) {
    files["C:\\Sup\\readme.txt"] = std::string(10 * 1024 * 1024, 'r');
    // The explicit length of 19 is needed because the literal contains NUL bytes.
    files["C:\\Sup\\license.txt"] = std::string("MZ\0\0\x90line\nnext\rlast", 19);
    Page("object Readme: TMemo\n Tag = 1\nend\nobject Licence: TMemo\n Tag = 2\nend\n");
    Prepare();
    EXPECT_EQ(Property("Readme", "Lines.Strings").size(), 1048576u + 2);
    EXPECT_EQ(Property("Licence", "Lines.Strings"), "MZ  \x90line\r\nnext\r\nlast\r\n");
}

TEST_F(ControlBindingsTest, NearestTargetDir) {
    folders = {"C:\\", "C:\\Program Files\\", "\\\\server\\share\\"};
    const auto exists = [this](const std::string& f) { return folders.count(f) > 0; };
    const struct {
        const char* target;
        const char* nearest;
    } cases[] = {
        {"C:\\\\Program Files\\\\Acme\\\\App\\", "C:\\Program Files\\"},
        {"C:\\Program Files\\", "C:\\Program Files\\"},
        {"\\\\server\\share\\Acme\\", "\\\\server\\share\\"},
        {"\\\\other\\share\\Acme\\", ""},
        {"Q:\\Missing\\Deep\\", "Q:\\"},
        {"", ""},
        {"relative\\folder", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestTargetDir(c.target, exists), c.nearest) << c.target;
    const std::string deep = "C:\\" + std::string(400, 'x') + "\\y\\";
    EXPECT_EQ(NearestTargetDir(deep, exists), "C:\\");
}

// The browser starts at the nearest existing folder. The part of the target below that folder
// (here Acme\App\) is appended to the chosen folder. A choice that matches the target's start
// regardless of case leaves the target unchanged, a cancel changes nothing, and browsing never
// ends the page.
TEST_F(ControlBindingsTest, BrowseButtonsKeepTheTargetsTail) {
    folders = {"C:\\", "C:\\Program Files\\", "D:\\", "D:\\Tools\\"};
    const struct {
        const char* target;
        std::optional<std::string> chosen;
        const char* edit;
    } cases[] = {
        {"C:\\Program Files\\Acme\\App\\", "D:\\Tools", "D:\\Tools\\Acme\\App\\"},
        {"C:\\Program Files\\Acme\\App\\", "c:\\program files\\Acme",
         "C:\\Program Files\\Acme\\App\\"},
        {"C:\\Program Files\\Acme\\App\\", std::nullopt, "C:\\Program Files\\Acme\\App\\"},
        {"", "D:\\Tools\\", "D:\\Tools\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Variables().Clear();
        SetVariable("TARGETDIR", c.target, "test");
        browser.answer = c.chosen;
        Page(
            "object Ed: TEdit\n Hint = 'TARGETDIR'\n Tag = 2\nend\n"
            "object Browse: TButton\n Tag = 4\nend\n");
        Prepare();
        form->ControlClicked(Index("Browse"));
        EXPECT_EQ(browser.start, *c.target ? "C:\\Program Files\\" : "");
        EXPECT_EQ(Property("Ed", "Text"), c.edit);
        EXPECT_EQ(GetVariable("TARGETDIR"), c.edit);
        EXPECT_EQ(form->resultCode, kResultWaiting);
    }
}

// A Tag 6 button stores the chosen folder, with a backslash added, in BROWSEDATA. The Tag 100 edit
// shows DATADIR expanded again, but DATADIR itself keeps its $BROWSEDATA$ template.
TEST_F(ControlBindingsTest, CustomFolderAndBoundFoldersFollow) {
    folders = {"E:\\"};
    SetVariable("DATADIR", "$BROWSEDATA$Data\\", "test");
    browser.answer = "E:\\Store";
    Page(
        "object BrowseData: TButton\n Tag = 6\nend\n"
        "object Data: TEdit\n Hint = 'DATADIR'\n Tag = 100\nend\n");
    Prepare();
    form->ControlClicked(Index("BrowseData"));
    EXPECT_EQ(GetVariable("BROWSEDATA"), "E:\\Store\\");
    EXPECT_EQ(Property("Data", "Text"), "E:\\Store\\Data\\");
    EXPECT_EQ(GetVariable("DATADIR"), "$BROWSEDATA$Data\\")
        << "following a variable writes nothing";
}

// The page's own code enables Agree only once Licence.MaxLength reads 2147483647, and the form
// sets that value only when the end of the text is in view. Licence is component 0, so preparation
// logs "watch 0".
TEST_F(ControlBindingsTest, LicenceIsAgreedOnlyOnceItsEndWasShown) {
    const std::vector<std::string> code = {
        "IF (Licence.MaxLength = 2147483647)  THEN  Agree.Enabled := True;"};
    const std::string page =
        "object Licence: TMemo\n Tag = 2\nend\n"
        "object Agree: TRzCheckBox\n Enabled = False\nend\n";
    windows.textEndShown = false;
    Page(page, code);
    Prepare();
    EXPECT_EQ(Property("Agree", "Enabled"), "False");
    EXPECT_EQ(windows.log, (std::vector<std::string>{"watch 0"}));
    form->ControlScrolled(Index("Licence"));  // scrolled, not yet to the end
    EXPECT_EQ(Property("Agree", "Enabled"), "False");
    windows.textEndShown = true;
    form->ControlScrolled(Index("Licence"));  // keyboard, wheel or bar: the end is shown
    EXPECT_EQ(Property("Licence", "MaxLength"), "2147483647");
    EXPECT_EQ(Property("Agree", "Enabled"), "True");
    ReleaseControls(*form);
    EXPECT_EQ(windows.log.back(), "unwatch 0");

    // A licence that fits without scrolling has been read.
    windows.textEndShown = true;
    Page(page, code);
    Prepare();
    EXPECT_EQ(Property("Agree", "Enabled"), "True");
}

// A Tag 3 click ends the page with kResultCancel and disables the button. The next preparation
// enables it again, but a button designed disabled stays disabled.
TEST_F(ControlBindingsTest, ConfirmedCancelIsEnabledForTheNextShowing) {
    Page("object Cancel: TButton\n Tag = 3\nend\nobject Off: TButton\n Enabled = False\nend\n");
    Prepare();
    form->ControlClicked(Index("Cancel"));
    EXPECT_EQ(form->resultCode, kResultCancel);
    EXPECT_EQ(Property("Cancel", "Enabled"), "False");
    ReleaseControls(*form);
    Prepare();
    EXPECT_EQ(Property("Cancel", "Enabled"), "True");
    EXPECT_EQ(Property("Off", "Enabled"), "False") << "a control designed disabled stays so";
}

// TICKS names an item that does not exist ("gone"), which is ignored, and y is checked without the
// variable being rewritten. The Tag 1 checklist lists the top-level features with their checks,
// and ItemIndex 0 selects Program for the Tag 2 description and the Tag 4 total.
TEST_F(ControlBindingsTest, PreparingKeepsChoicesOfChecklistsAndFeatures) {
    SetVariable("TICKS", "gone$NEWLINE$y$NEWLINE$", "test");
    Page(
        "object Ticks: TCheckListBox\n Hint = 'TICKS'\n Items.Strings = ('x' 'y')\nend\n"
        "object Features: TCheckListBox\n Tag = 1\n ItemIndex = 0\nend\n"
        "object Desc: TStaticText\n Tag = 2\nend\n"
        "object Total: TStaticText\n Tag = 4\nend\n");
    Prepare();
    EXPECT_EQ(GetVariable("TICKS"), "gone$NEWLINE$y$NEWLINE$");
    EXPECT_EQ(form->Model().State(Index("Ticks")).checked, (std::vector<bool>{false, true}));
    EXPECT_EQ(catalog.applied, 0) << "sub-feature choices are not overwritten";
    EXPECT_EQ(Property("Features", "Items.Strings"), "Program\r\nTools\r\n");
    EXPECT_EQ(form->Model().State(Index("Features")).checked, (std::vector<bool>{true, false}));
    EXPECT_EQ(form->selectedFeature, "Program");
    EXPECT_EQ(Property("Desc", "Caption"), "Program files\r\nmore");
    EXPECT_EQ(Property("Total", "Caption"), "2048 B");

    // Only a user change of the feature checks applies them to the catalog, once per change.
    form->Model().State(Index("Features")).checked = {true, true};
    form->ControlChanged(Index("Features"));
    EXPECT_EQ(catalog.applied, 1);
    EXPECT_TRUE(catalog.top[1].checked);
}

// The Tag 1 tree copies the catalog's nodes and selects node 0. Selecting Sub writes its text to
// NODE, and the selected feature becomes the path through its parent, "Tools\Sub".
TEST_F(ControlBindingsTest, FeatureTreeSelectionAndMenu) {
    Page(
        "object Tree: TTreeView\n Tag = 1\n Hint = 'NODE'\nend\n"
        "object Size: TStaticText\n Tag = 3\nend\n");
    Prepare();
    const int tree = Index("Tree");
    EXPECT_EQ(form->Model().State(tree).nodes, catalog.tree);
    EXPECT_EQ(form->Model().State(tree).selectedNode, 0);
    EXPECT_EQ(form->selectedFeature, "Program");
    EXPECT_FALSE(VariableExists("NODE")) << "preparing writes no variable";
    EXPECT_EQ(Property("Size", "Caption"), "1263616 B");

    form->Model().State(tree).selectedNode = 2;
    form->ControlChanged(tree);
    EXPECT_EQ(GetVariable("NODE"), "Sub");
    EXPECT_EQ(form->selectedFeature, "Tools\\Sub");

    menu.answer = FeatureMark::kInstallOnly;
    form->FeatureMenuRequested(tree, 10, 10);
    ASSERT_EQ(catalog.marks.size(), 1u);
    EXPECT_EQ(catalog.marks[0].first, 2);
    EXPECT_EQ(form->Model().State(tree).nodes[2].image, 1) << "the image follows the selection";

    // A fixed feature and a level node without a component open no menu.
    catalog.fixed = {2};
    form->FeatureMenuRequested(tree, 10, 10);
    form->Model().State(tree).selectedNode = 1;
    form->FeatureMenuRequested(tree, 10, 10);
    EXPECT_EQ(menu.shown, 1);
    menu.answer.reset();
    catalog.fixed.clear();
    form->Model().State(tree).selectedNode = 0;
    form->FeatureMenuRequested(tree, 10, 10);
    EXPECT_EQ(catalog.marks.size(), 1u) << "a closed menu marks nothing";
}

TEST_F(ControlBindingsTest, FolderControlsShowAndWriteTheirFolders) {
    folders = {"C:\\", "C:\\Program Files\\", "D:\\", "D:\\Tools\\", "E:\\"};
    SetVariable("TARGETDIR", "C:\\Program Files\\Acme\\", "test");
    SetVariable("PICKED", "D:\\Tools\\", "test");
    Page(
        "object Target: TEdit\n Hint = 'TARGETDIR'\n Tag = 2\nend\n"
        "object Dirs: TDirectoryListBox\n Tag = 1\n Hint = 'DIR'\nend\n"
        "object Picked: TDirectoryListBox\n Hint = 'PICKED'\nend\n"
        "object Files: TFileListBox\n Hint = 'FILE'\nend\n"
        "object Drives: TDriveComboBox\n Hint = 'DRIVE'\nend\n"
        "object Shell: TPTShellList\n Hint = 'SHELL'\nend\n");
    Prepare();
    EXPECT_EQ(Property("Dirs", "Directory"), "C:\\Program Files\\")
        << "the nearest existing folder";
    EXPECT_EQ(Property("Picked", "Directory"), "D:\\Tools\\");
    EXPECT_FALSE(VariableExists("DIR"));

    UserSets("Dirs", "Directory", "D:\\Tools\\");
    EXPECT_EQ(GetVariable("DIR"), "D:\\Tools\\");
    EXPECT_EQ(GetVariable("TARGETDIR"), "D:\\Tools\\Acme\\")
        << "Tag 1 applies the folder with the tail";
    EXPECT_EQ(Property("Target", "Text"), "D:\\Tools\\Acme\\");

    form->Model().State(Index("Files")).selectedPath = "D:\\Tools\\readme.txt";
    form->ControlChanged(Index("Files"));
    EXPECT_EQ(GetVariable("FILE"), "D:\\Tools\\readme.txt");
    UserSets("Drives", "Drive", "E");
    EXPECT_EQ(GetVariable("DRIVE"), "E:\\");

    form->Model().State(Index("Shell")).folderChanged = true;
    UserSets("Shell", "Path", "E:\\");
    EXPECT_EQ(GetVariable("SHELL"), "E:\\");
    form->Model().State(Index("Shell")).selectedPath = "E:\\data.bin";
    form->ControlChanged(Index("Shell"));
    EXPECT_EQ(GetVariable("SHELL"), "E:\\data.bin");
}

TEST_F(ControlBindingsTest, BadTargetsAndHugeValuesShowSomethingSensible) {
    folders = {"C:\\", "\\\\server\\share\\"};
    const std::string longPath = "C:\\" + std::string(300, 'x') + "\\";
    const struct {
        std::string target;
        const char* directory;  // what a Tag 1 directory list shows; "" for as designed
    } cases[] = {
        {"", ""},
        {"Q:\\Missing\\", ""},
        {"\\\\server\\share\\Acme\\", "\\\\server\\share\\"},
        {longPath, "C:\\"},
        {"C:\\Caf\xE9\\\x81\\", "C:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Variables().Clear();
        SetVariable("TARGETDIR", c.target, "test");
        SetVariable("BIG", std::string(1024 * 1024, 'v'), "test");
        Page(
            "object Dirs: TDirectoryListBox\n Tag = 1\nend\n"
            "object Target: TEdit\n Tag = 2\nend\n"
            "object Big: TEdit\n Hint = 'BIG'\nend\n");
        Prepare();
        EXPECT_EQ(Property("Dirs", "Directory"), c.directory);
        EXPECT_EQ(Property("Target", "Text"), CollapseBackslashPairs(c.target));
        EXPECT_EQ(Property("Big", "Text").size(), 1024u * 1024u);
        EXPECT_EQ(GetVariable("BIG").size(), 1024u * 1024u);
    }
}

// The first 100 nodes are roots and every later node hangs under node i % 100. The menu still
// marks exactly one node.
TEST_F(ControlBindingsTest, ATreeOfTenThousandFeatures) {
    catalog.tree.clear();
    for (int i = 0; i < 10000; ++i) {
        catalog.tree.push_back({"Feature " + std::to_string(i), i < 100 ? -1 : i % 100, i % 2,
                                static_cast<std::size_t>(i + 1)});
    }
    Page("object Tree: TTreeView\n Tag = 1\nend\n");
    Prepare();
    EXPECT_EQ(form->Model().State(Index("Tree")).nodes.size(), 10000u);
    menu.answer = FeatureMark::kRemoveWithChildren;
    form->FeatureMenuRequested(Index("Tree"), 0, 0);
    EXPECT_EQ(catalog.marks.size(), 1u);
}

// Closing is refused until canClose is set, and each refusal calls closeRefused. Minimising
// reports the window's handle, 7 from EchoWindows.
TEST_F(ControlBindingsTest, RefusedCloseAndMinimiseReachTheSetupsTray) {
    int refused = 0;
    WindowHandle minimized = 0;
    services.closeRefused = [&] { ++refused; };
    services.minimized = [&](WindowHandle window) { minimized = window; };
    Page("");
    EXPECT_FALSE(form->CloseRequested());
    EXPECT_EQ(refused, 1) << "the setup is brought back into view";
    form->canClose = true;
    EXPECT_TRUE(form->CloseRequested());
    EXPECT_EQ(refused, 1);
    form->Minimized();
    EXPECT_EQ(minimized, 7u);
}

// An edit with MaxLength 5 moves the focus only once it is full, to the next TabOrder control
// (component 1, Key2). The log is cleared first so that only entries made after preparation are
// compared.
TEST_F(ControlBindingsTest, FullEditMovesTheFocusOn) {
    Page(
        "object Key1: TEdit\n MaxLength = 5\n TabOrder = 0\nend\n"
        "object Key2: TEdit\n TabOrder = 1\nend\n");
    Prepare();
    windows.log.clear();
    UserSets("Key1", "Text", "1234");
    EXPECT_TRUE(windows.log.empty());
    UserSets("Key1", "Text", "12345");
    EXPECT_EQ(windows.log, (std::vector<std::string>{"focus 1"}));
}

}  // namespace
}  // namespace kel
