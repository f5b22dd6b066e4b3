// The portable dialog model: a stream becomes the form's properties and its controls in stream
// order with their parents; properties read and written by name as text (defaults, types,
// refused values); classes and names that make a file unusable; event code on the model.
#include <gtest/gtest.h>

#include "engine/dialogs/control_classes.h"
#include "engine/dialogs/form_model.h"

namespace kel {
namespace {

// Builds a FormComponent by moving each argument into its field; properties and children default
// to empty, so a leaf control needs only its class and name.
FormComponent Record(std::string className, std::string name,
                     std::vector<FormProperty> properties = {},
                     std::vector<FormComponent> children = {}) {
    FormComponent record;
    record.className = std::move(className);
    record.name = std::move(name);
    record.properties = std::move(properties);
    record.children = std::move(children);
    return record;
}

// The integer kind is chosen by SmallestIntegerKind(value), not fixed, so 497 and 1 are stored in
// whatever width that call picks for them.
FormProperty Int(std::string name, std::int64_t value) {
    return {std::move(name), MakeInteger(value, SmallestIntegerKind(value))};
}
// Str and Ident differ only in their ValueKind: kString for quoted text, kIdent for a bare
// identifier such as the State value cbChecked.
FormProperty Str(std::string name, std::string value) {
    return {std::move(name), MakeBytes(ValueKind::kString, std::move(value))};
}
FormProperty Ident(std::string name, std::string value) {
    return {std::move(name), MakeBytes(ValueKind::kIdent, std::move(value))};
}

// Panel1 holds Label1 and btnNext, so those two get Panel1 as parent; Bogus on the form and
// Frobnicate on the label are properties their classes lack, so the model drops them.
FormStream Page() {
    FormStream stream;
    stream.root = Record(
        "TfrmWelcome", "frmWelcome",
        {Str("Caption", "Welcome"), Int("ClientWidth", 497), Int("Bogus", 1)},
        {Record("TPanel", "Panel1", {Int("Left", 0)},
                {Record("TLabel", "Label1", {Str("Caption", "Hi"), Int("Frobnicate", 2)}),
                 Record("TBitBtn", "btnNext", {Int("Tag", 1), Str("Hint", "")})}),
         Record("TRzCheckBox", "chkAgree", {Ident("State", "cbChecked"), Str("Hint", "AGREE")}),
         Record("TMemo", "memNotes", {{"Lines.Strings", [] {
                                           // The memo's lines are a kList of two kString items,
                                           // built in a lambda that is called at once so the value
                                           // can sit inside the initializer list.
                                           FormValue list = MakeValue(ValueKind::kList);
                                           list.items = {MakeBytes(ValueKind::kString, "one"),
                                                         MakeBytes(ValueKind::kString, "two")};
                                           return list;
                                       }()}})});
    return stream;
}

TEST(FormModel, ControlsInStreamOrderWithTheirParents) {
    const DialogFormModel model = DialogFormModel::FromStream(Page(), "welcome.dfm");
    EXPECT_EQ(model.Name(), "frmWelcome");
    // The root form is not counted: the five controls are flattened depth first, so Panel1 is
    // followed by its two children, then chkAgree and memNotes.
    ASSERT_EQ(model.Components().size(), 5u);
    const char* names[] = {"Panel1", "Label1", "btnNext", "chkAgree", "memNotes"};
    // -1 marks a control whose parent is the form itself; 0 is Panel1's index in Components().
    const int parents[] = {-1, 0, 0, -1, -1};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(model.Components()[i].name, names[i]);
        EXPECT_EQ(model.Components()[i].parent, parents[i]);
    }
    EXPECT_EQ(model.ChildrenOf(0), (std::vector<int>{1, 2}));
    EXPECT_EQ(model.ChildrenOf(DialogFormModel::kForm), (std::vector<int>{0, 3, 4}));
    // Properties a class does not have are skipped, as the engine always did.
    EXPECT_EQ(model.FormProperties().size(), 2u);
    EXPECT_EQ(model.Components()[1].properties.size(), 1u);
    EXPECT_TRUE(InheritsFrom(model.Components()[2].controlClass->name, "TButton"));
}

TEST(FormModel, PropertiesAsText) {
    DialogFormModel model = DialogFormModel::FromStream(Page(), "welcome.dfm");
    // FindComponent ignores case, so "BTNNEXT" finds btnNext and "chkagree" finds chkAgree.
    const int next = *model.FindComponent("BTNNEXT");
    const int check = *model.FindComponent("chkagree");
    const int memo = *model.FindComponent("memNotes");
    // Each row gives the text PropertyText should return, or nullopt for a property the class does
    // not have; values not in the stream come from the class defaults.
    const struct {
        int component;
        const char* property;
        std::optional<std::string> text;
    } reads[] = {
        {DialogFormModel::kForm, "Caption", "Welcome"},
        {next, "Tag", "1"},
        {next, "Enabled", "True"},  // class default
        {next, "Default", "False"},
        {next, "Anchors", "[]"},
        {next, "Font.Name", ""},
        {next, "Lines", std::nullopt},  // a button has no lines
        {check, "Checked", "True"},     // stored as State = cbChecked
        {memo, "Lines.Strings", "one\r\ntwo\r\n"},
        {memo, "MaxLength", "0"},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.property);
        EXPECT_EQ(model.PropertyText(read.component, read.property), read.text);
    }
    EXPECT_EQ(model.Tag(next), 1);
    EXPECT_EQ(model.Hint(check), "AGREE");

    // taken is what SetPropertyText should return and readBack what PropertyText gives afterwards,
    // so a refused write keeps the earlier text: "maybe" is refused, so Enabled stays "False", and
    // "[akLeft, akTop]" reads back without the blank.
    const struct {
        int component;
        const char* property;
        const char* text;
        bool taken;
        const char* readBack;
    } writes[] = {
        {next, "Enabled", "false", true, "False"},
        {next, "Enabled", "maybe", false, "False"},
        {next, "Tag", "-7", true, "-7"},
        {next, "Tag", "7x", false, "-7"},
        {next, "Caption", "Go on", true, "Go on"},
        {next, "Anchors", "[akLeft, akTop]", true, "[akLeft,akTop]"},
        {next, "Anchors", "akLeft", false, "[akLeft,akTop]"},
        {next, "Kind", "bkOK", true, "bkOK"},
        {next, "Kind", "two words", false, "bkOK"},
        {next, "Picture.Data", "x", false, ""},  // not a button property
        {memo, "MaxLength", "2147483647", true, "2147483647"},
        {memo, "Lines", "a\r\nb", true, "a\r\nb\r\n"},
        {check, "Checked", "False", true, "False"},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(std::string(write.property) + " := " + write.text);
        EXPECT_EQ(model.SetPropertyText(write.component, write.property, write.text), write.taken);
        // value_or("") covers Picture.Data, which reads as nullopt on a button.
        EXPECT_EQ(model.PropertyText(write.component, write.property).value_or(""), write.readBack);
    }
    // Checked is kept as State in the stream, so writing Checked := False must also turn the
    // stored identifier from cbChecked into cbUnchecked.
    EXPECT_EQ(model.StoredValue(check, "State")->bytes, "cbUnchecked") << "both forms stay in step";
}

// Each bad child sits under a TPoolTemplate root; loading must throw DialogLoadError whose message
// starts with the file name. "p" clashes with "P", so component names are compared without regard
// to case.
TEST(FormModel, FilesThatCannotBeUsed) {
    const struct {
        const char* label;
        FormComponent child;
        const char* message;
    } cases[] = {
        {"unregistered class", Record("TWidget", "W"), "page.dfm: class TWidget not found"},
        {"a base class", Record("TWinControl", "W"), "page.dfm: class TWinControl not found"},
        {"the host form's own component", Record("TLabel", "designer"),
         "page.dfm: a component named designer already exists"},
        {"two of one name", Record("TPanel", "P", {}, {Record("TLabel", "p")}),
         "page.dfm: a component named p already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FormStream stream;
        stream.root = Record("TPoolTemplate", "F", {}, {c.child});
        try {
            DialogFormModel::FromStream(stream, "page.dfm");
            ADD_FAILURE() << "loaded";
        } catch (const DialogLoadError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(FormModel, EventCodeReadsAndWritesTheControls) {
    DialogFormModel model = DialogFormModel::FromStream(Page(), "welcome.dfm");
    std::vector<std::string> changes;
    // DialogEventProperties lets the event code reach the model; the callback receives the
    // component index and property name of each change, recorded here as "name.property".
    DialogEventProperties properties(model, [&](int component, std::string_view property) {
        changes.push_back(model.Components()[static_cast<std::size_t>(component)].name + "." +
                          std::string(property));
    });
    EventCodeRunner runner;
    // The Tag write is refused because the text is no integer, so Tag stays 1. frmWelcome is not a
    // component, so its Caption reads as empty and "= " holds.
    runner.Run({"IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := False;",
                "IF (chkAgree.Checked = True)  THEN  btnNext.Caption := Label1.Caption;",
                "IF (chkAgree.Checked = True)  THEN  btnNext.Tag := not a number;",
                // the form itself cannot be named
                "IF (frmWelcome.Caption = )  THEN  btnNext.Hint := reached;"},
               properties);
    const int next = *model.FindComponent("btnNext");
    EXPECT_EQ(model.PropertyText(next, "Enabled"), "False");
    EXPECT_EQ(model.PropertyText(next, "Caption"), "Hi");
    EXPECT_EQ(model.PropertyText(next, "Tag"), "1");
    EXPECT_EQ(model.Hint(next), "reached") << "a missing component reads as empty text";
    // The refused Tag write raises no change, so only three entries appear, in rule order.
    EXPECT_EQ(changes,
              (std::vector<std::string>{"btnNext.Enabled", "btnNext.Caption", "btnNext.Hint"}));
}

}  // namespace
}  // namespace kel
