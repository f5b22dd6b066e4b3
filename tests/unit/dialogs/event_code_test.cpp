// Event code: how a line splits into a rule (and which lines are no rules), what a run does to
// a dialog's properties, and that rules firing each other's change handlers end.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/base/ansi_text.h"
#include "engine/dialogs/event_code.h"

namespace kel {
namespace {

// A dialog's components as name -> property -> text; a write may fire a change handler.
class FakeDialog : public EventCodeProperties {
  public:
    std::map<std::string, std::map<std::string, std::string>> components;
    std::function<void(const std::string& component)> onChange;
    int writes = 0;

    std::optional<std::string> ReadProperty(std::string_view component,
                                            std::string_view property) override {
        const auto c = components.find(UpperCase(component));
        if (c == components.end()) return std::nullopt;
        const auto p = c->second.find(UpperCase(property));
        if (p == c->second.end()) return std::nullopt;
        return p->second;
    }
    void WriteProperty(std::string_view component, std::string_view property,
                       const std::string& text) override {
        const auto c = components.find(UpperCase(component));
        if (c == components.end()) return;
        const auto p = c->second.find(UpperCase(property));
        if (p == c->second.end()) return;
        ++writes;
        const bool changed = p->second != text;
        p->second = text;
        if (changed && onChange) onChange(c->first);
    }
    const std::string& Get(const std::string& component, const std::string& property) {
        return components.at(component).at(property);
    }
};

TEST(EventCode, SplitsALineIntoItsParts) {
    EXPECT_EQ(ParseEventRule("IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := True;"),
              (EventRule{"chkAgree", "Checked", false, "True", "btnNext", "Enabled", "True"}));
    EXPECT_EQ(ParseEventRule("IF (memo.MaxLength <> 2147483647)  THEN  b.Enabled := False;\r"),
              (EventRule{"memo", "MaxLength", true, "2147483647", "b", "Enabled", "False"}));
    // The value may hold blanks, dots and an empty text; the lead is never read.
    EXPECT_EQ(ParseEventRule("xxxxA.Text = )  THEN  L.Caption := Edit1.Text;"),
              (EventRule{"A", "Text", false, "", "L", "Caption", "Edit1.Text"}));
    // " <> " anywhere makes the rule act on difference, and is then the operator searched for.
    EXPECT_EQ(ParseEventRule("IF (A.B = 1)  THEN  X.Caption := a <> b;"), std::nullopt);
}

TEST(EventCode, LinesWithoutTheRuleFormDoNothing) {
    for (const char* line : {
             "",
             "IF",
             "IF (",
             "IF (chk",
             "IF (chk.Checked",
             "IF (chk.Checked = True",
             "IF (chk.Checked = True) THEN btn.Enabled := True;",  // one blank around THEN
             "IF (chk.Checked = True)  THEN  btn",
             "IF (chk.Checked = True)  THEN  btn.Enabled",
             "IF (chk.Checked = True)  THEN  btn.Enabled := True",  // no ";"
             "IF (chkChecked = True)  THEN  btn.Enabled := True;",
         }) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ParseEventRule(line), std::nullopt);
    }
}

class EventCodeRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dialog.components["CHKAGREE"] = {{"CHECKED", "False"}, {"CAPTION", "I agree"}};
        dialog.components["BTNNEXT"] = {{"ENABLED", "False"}, {"CAPTION", "Next"}};
        dialog.components["EDIT1"] = {{"TEXT", "hello"}, {"MAXLENGTH", "0"}};
        dialog.components["LABEL1"] = {{"CAPTION", ""}};
    }
    void Run(const std::vector<std::string>& lines) { runner.Run(lines, dialog); }

    FakeDialog dialog;
    EventCodeRunner runner;
};

TEST_F(EventCodeRun, ATickedBoxEnablesTheButton) {
    const std::vector<std::string> rules = {
        "IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := True;",
        "IF (chkAgree.Checked <> True)  THEN  btnNext.Enabled := False;"};
    Run(rules);
    EXPECT_EQ(dialog.Get("BTNNEXT", "ENABLED"), "False");
    dialog.components["CHKAGREE"]["CHECKED"] = "True";
    Run(rules);
    EXPECT_EQ(dialog.Get("BTNNEXT", "ENABLED"), "True");
}

TEST_F(EventCodeRun, ValuesCompareExactlyAndNamesIgnoreCase) {
    dialog.components["CHKAGREE"]["CHECKED"] = "True";
    Run({"IF (CHKAGREE.checked = true)  THEN  btnNext.Enabled := True;"});
    EXPECT_EQ(dialog.Get("BTNNEXT", "ENABLED"), "False") << "\"true\" is not \"True\"";
    Run({"IF (CHKAGREE.checked = True)  THEN  BTNNEXT.enabled := True;"});
    EXPECT_EQ(dialog.Get("BTNNEXT", "ENABLED"), "True");
}

TEST_F(EventCodeRun, ValuesNamingAPropertyReadIt) {
    Run({"IF (Edit1.Text = Edit1.Text)  THEN  Label1.Caption := Edit1.Text;",
         // not a property: the text stays as written
         "IF (Edit1.MaxLength = 0)  THEN  btnNext.Caption := Nothing.There;",
         "IF (Edit1.MaxLength = 0)  THEN  chkAgree.Caption := 1.5;"});
    EXPECT_EQ(dialog.Get("LABEL1", "CAPTION"), "hello");
    EXPECT_EQ(dialog.Get("BTNNEXT", "CAPTION"), "Nothing.There");
    EXPECT_EQ(dialog.Get("CHKAGREE", "CAPTION"), "1.5");
}

TEST_F(EventCodeRun, MissingComponentsReadEmptyAndAreNotWritten) {
    Run({"IF (Ghost.Text = )  THEN  Label1.Caption := seen;",
         "IF (Edit1.Ghost <> )  THEN  Label1.Caption := wrong;",
         "IF (Edit1.MaxLength = 0)  THEN  Ghost.Caption := x;",
         "IF (Edit1.MaxLength = 0)  THEN  Label1.Ghost := x;"});
    EXPECT_EQ(dialog.Get("LABEL1", "CAPTION"), "seen");
    EXPECT_EQ(dialog.writes, 1);
}

TEST_F(EventCodeRun, EachRuleSeesTheRulesBeforeIt) {
    Run({"IF (Edit1.MaxLength = 0)  THEN  chkAgree.Checked := True;",
         "IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := True;"});
    EXPECT_EQ(dialog.Get("BTNNEXT", "ENABLED"), "True");
    EXPECT_EQ(runner.LastPasses(), 1);
}

TEST_F(EventCodeRun, RulesThatSetEachOtherInALoopEnd) {
    // Every change fires the change handler, which runs the event code again, as the controls'
    // handlers do; the two rules flip the box for ever.
    const std::vector<std::string> rules = {
        "IF (chkAgree.Checked = True)  THEN  chkAgree.Checked := False;",
        "IF (chkAgree.Checked = False)  THEN  chkAgree.Checked := True;"};
    int handlerRuns = 0;
    dialog.onChange = [&](const std::string&) {
        ++handlerRuns;
        runner.Run(rules, dialog);
    };
    Run(rules);
    EXPECT_EQ(runner.LastPasses(), kMaxEventCodePasses);
    EXPECT_FALSE(runner.Running());
    EXPECT_EQ(handlerRuns, 2 * kMaxEventCodePasses - 1);  // one change in the first pass

    // A chain that settles takes the passes it needs and no more.
    dialog.components["CHKAGREE"]["CHECKED"] = "False";
    const std::vector<std::string> chain = {
        "IF (btnNext.Enabled = True)  THEN  Label1.Caption := ready;",
        "IF (chkAgree.Checked = False)  THEN  btnNext.Enabled := True;"};
    dialog.onChange = [&](const std::string&) { runner.Run(chain, dialog); };
    Run(chain);
    EXPECT_EQ(dialog.Get("LABEL1", "CAPTION"), "ready") << "the second pass sees the change";
    EXPECT_EQ(runner.LastPasses(), 3);
}

}  // namespace
}  // namespace kel
