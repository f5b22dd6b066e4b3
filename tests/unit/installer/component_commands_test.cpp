// The component table and its commands run by the interpreter: definitions and redefinitions,
// whole-name matching, the tree rules of hidden and fixed, sizes and their texts, and the
// selections file: save, load and save again give the same bytes, and a bad file is ignored as a
// whole.
#include "engine/installer/component_commands.h"

#include <gtest/gtest.h>

#include <random>

#include "script/interpreter_fixture.h"

namespace kel::testing {
namespace {

namespace cmd = component_command;

// Saves go to this path in the memory file system, where SavedFile reads them back.
constexpr const char* kSelections = "C:\\out\\choices.dat";

// The arguments are the name, the initial selected state and the description.
Statement Define(std::string name, std::string selected = "TRUE", std::string description = "") {
    return {cmd::kDefineComponent, {std::move(name), std::move(selected), std::move(description)}};
}
Statement Space(std::string name, std::string size) {
    return {cmd::kSetComponentSpace, {std::move(name), std::move(size)}};
}
Statement State(std::string name, std::string result = "$STATE$") {
    return {cmd::kGetComponentState, {std::move(name), std::move(result)}};
}
// With an empty name, the total covers all selected components; with a name, it is that
// component's size.
Statement Total(std::string name = "") {
    return {cmd::kGetComponentSpace, {std::move(name), "$SIZE$"}};
}

class ComponentCommands : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        RegisterComponentCommands(commands, components);
        // Reset leaves only the built-in QORV-PREDEF-COMPONENT.
        components.Reset();
    }
    std::string SavedFile() {
        const std::string* content = files.Find(kSelections);
        return content ? *content : std::string("<none>");
    }

    ComponentTable components;
};

TEST_F(ComponentCommands, NamesMatchWholeAndIgnoringCase) {
    // "Toolbo" deletes nothing, because only whole names match. "toolbox" and "TOOL" still reach
    // their components. Tool's total is 0, since the 500 belongs to Toolbox.
    Run({Define("Toolbox"),
         Space("toolbox", "500"),
         Define("Tool", "FALSE"),
         {cmd::kSetComponentState, {"TOOL", "TRUE"}},
         {cmd::kDeleteComponent, {"Toolbo"}},
         State("Toolbox", "$A$"),
         State("tool", "$B$"),
         Total("Tool"),
         Write("$A$ $B$ $SIZE$")});
    EXPECT_EQ(Output(), std::vector<std::string>{"TRUE TRUE 0"});
    // A component called like a size is looked up at name lines only.
    components.Reset();
    // The component named "100" is found by name, so its total is its own 0, not the number 100.
    Run({Define("Big"), Space("Big", "100"), Define("100"), Total("100"), Write("$SIZE$")});
    EXPECT_EQ(Output().back(), "0");
}

TEST_F(ComponentCommands, RedefiningADeletedComponentRestoresItAndKeepsItsState) {
    // Redefining the deleted Docs restores it. It keeps its FALSE state and takes the new
    // description.
    Run({Define("Docs", "FALSE", "first"),
         {cmd::kDeleteComponent, {"Docs"}},
         State("Docs", "$A$"),
         Define("docs", "TRUE", "second"),
         State("Docs", "$B$"),
         Write("$A$ $B$")});
    EXPECT_EQ(Output(), std::vector<std::string>{"FALSE FALSE"});
    EXPECT_TRUE(components.Deleted().empty());
    EXPECT_EQ(components.Descriptions()[*components.Find("Docs")], "second");
    EXPECT_EQ(components.Names().size(), 2u);  // the built-in one and Docs
}

TEST_F(ComponentCommands, EmptyAndRepeatedNamesMakeNoExtraComponents) {
    // The empty name, "$" and a variable expanding to empty create nothing. "MAIN" updates Main's
    // description to "b" but not its state.
    Run({Assign("EMPTY", ""), Define(""), Define("$"), Define("Main", "TRUE", "a"),
         Define("MAIN", "FALSE", "b"), Define("$EMPTY$"), State("", "$A$"), Total(""),
         Write("$A$ $SIZE$")});
    EXPECT_EQ(components.Names(), (std::vector<std::string>{"QORV-PREDEF-COMPONENT", "Main"}));
    EXPECT_EQ(components.Descriptions()[1], "b");
    EXPECT_EQ(components.States()[1], "TRUE");  // the first definition's state stays
    // The space list still gets a separate "MAIN" entry with size 0.
    EXPECT_EQ(components.Space(),
              (std::vector<std::string>{"QORV-PREDEF-COMPONENT", "0", "Main", "0", "MAIN", "0"}));
    EXPECT_EQ(Output(), std::vector<std::string>{"FALSE 0"});
}

TEST_F(ComponentCommands, HiddenAndFixedReachDownTheTree) {
    // Hiding and fixing Tools reach Tools\Extras but not Toolsmith, since a child must follow the
    // parent's name and a backslash.
    Run({Define("Tools"),
         Define("Tools\\Extras"),
         Define("Toolsmith"),
         {cmd::kSetComponentVisibility, {"Tools", "FALSE"}},
         {cmd::kSetComponentChoice, {"Tools", "FALSE"}},
         {cmd::kSetComponentChoice, {"Tools\\Extras", "TRUE"}},
         {cmd::kSetComponentChoice, {"Tools\\Extras", "FALSE"}}});
    EXPECT_TRUE(components.IsHidden("Tools\\Extras"));
    EXPECT_FALSE(components.IsHidden("Toolsmith"));
    EXPECT_TRUE(components.IsFixed("tools\\extras"));  // still fixed through its parent
    EXPECT_EQ(components.Fixed(), std::vector<std::string>{"Tools"});  // not added twice
}

TEST_F(ComponentCommands, SpaceTotalsSelectedComponentsOverTheInstalledBaseline) {
    // C is not selected. "not a number" leaves B at 250, and the undefined Missing gets no size,
    // so the total is 1000 + 250.
    Run({Define("A"), Define("B"), Define("C", "FALSE"), Space("A", "1000"), Space("B", "250"),
         Space("C", "4000"), Space("B", "not a number"), Space("Missing", "7"), Total(),
         Write("$SIZE$")});
    EXPECT_EQ(Output().back(), "1250");
    EXPECT_EQ(components.SizeOf("Missing"), 0);

    // A maintenance run that loaded A and B as installed reports only what changes.
    SelectionsFile installed = components.ToFile({}, [](const std::string&) { return ""; });
    components.ReplaceFrom(installed);
    EXPECT_EQ(components.InstalledBaseline(), 1250);
    Run({{cmd::kSetComponentState, {"B", "FALSE"}}, Total(), Write("$SIZE$")});
    EXPECT_EQ(Output().back(), "-250");
}

TEST_F(ComponentCommands, SaveLoadSaveGivesTheSameBytes) {
    // An earlier file brings a persisted variable, the platform mode and the cache override.
    SelectionsFile earlier = components.ToFile({}, [](const std::string&) { return ""; });
    earlier.names = {"Main", "Main\\Help"};
    earlier.states = {"TRUE", "FALSE"};
    earlier.pairs = {
        {"USERNAME", "Ann$NEWLINE$Lee"}, {"QORV64WOW", "x64"}, {"OVERRIDECACHE", "D:\\c"}};
    files.AddFile("C:\\out\\earlier.dat", WriteSelectionsFile(earlier));
    const std::vector<Statement> definitions{Define("Main", "FALSE"), Define("Main\\Help", "TRUE"),
                                             Space("Main", "2048"), Assign("ALLUSERS", "1")};
    std::vector<Statement> first = definitions;
    first.push_back({cmd::kLoadFeatureSelections, {"C:\\out\\earlier.dat"}});
    first.push_back({cmd::kSaveFeatureSelections, {kSelections}});
    Run(first);
    const std::string saved = SavedFile();
    // The cache override must be written once, even though it was both loaded and present.
    EXPECT_EQ(saved.find("OVERRIDECACHE"), saved.rfind("OVERRIDECACHE"));  // once

    // A fresh run loads what the first saved and saves it again.
    components = ComponentTable();
    components.Reset();
    std::vector<Statement> second = definitions;
    second.push_back({cmd::kLoadFeatureSelections, {kSelections}});
    second.push_back({cmd::kSaveFeatureSelections, {kSelections}});
    second.push_back(Write("$USERNAME$|$OVERRIDECACHE$"));
    Run(second);
    EXPECT_EQ(SavedFile(), saved);
    // The persisted variable keeps $NEWLINE$ in its encoded form after loading.
    EXPECT_EQ(Output(), std::vector<std::string>{"Ann$NEWLINE$Lee|D:\\c"});
    EXPECT_EQ(components.PersistedVariables(), std::vector<std::string>{"USERNAME"});
    const std::optional<SelectionsFile> read = ReadSelectionsFile(saved);
    ASSERT_TRUE(read);
    // The built-in component, then Main, then Main\Help. The loaded states TRUE and FALSE override
    // the definitions' FALSE and TRUE.
    EXPECT_EQ(read->states, (std::vector<std::string>{"TRUE", "TRUE", "FALSE"}));
    EXPECT_EQ(read->pairs[1], (std::pair<std::string, std::string>{"QORV64WOW", "x64"}));
}

TEST_F(ComponentCommands, LoadingMergesOnlyDefinedComponents) {
    SelectionsFile file = components.ToFile({}, [](const std::string&) { return ""; });
    // Only Known is defined before the load, so Unknown's entry is dropped and Known takes the
    // state FALSE and the hidden flag.
    file.names = {"Known", "Unknown"};
    file.states = {"FALSE", "TRUE"};
    file.hidden = {"Known"};
    files.AddFile(kSelections, WriteSelectionsFile(file));
    Run({Define("Known", "TRUE"),
         {cmd::kLoadFeatureSelections, {kSelections}},
         State("known", "$A$"),
         State("Unknown", "$B$"),
         Write("$A$ $B$")});
    EXPECT_EQ(Output(), std::vector<std::string>{"FALSE FALSE"});
    EXPECT_FALSE(components.Find("Unknown"));
    EXPECT_EQ(components.Hidden(), std::vector<std::string>{"Known"});
}

TEST_F(ComponentCommands, ABadSelectionsFileIsIgnoredAsAWhole) {
    SelectionsFile good = components.ToFile({}, [](const std::string&) { return ""; });
    good.names = {"Main"};
    good.states = {"FALSE"};
    good.targetDir = "C:\\Loaded\\";
    const std::string text = WriteSelectionsFile(good);
    std::string noise(600, '\0');
    std::mt19937 random(7);  // fixed seed: the same bytes every run
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    // Six "$" lines stand in for empty sections. Splicing "x" and the text after them shifts every
    // later section.
    const std::string sixth = "$\r\n$\r\n$\r\n$\r\n$\r\n$\r\n";
    struct Case {
        const char* label;
        std::string content;
    };
    const Case cases[] = {
        {"cut inside the last line", text.substr(0, text.size() - 3)},
        {"cut after the sections", text.substr(0, text.find("C:\\Loaded"))},
        {"a section missing", text.substr(text.find("$\r\n") + 3)},
        {"a section added", "$\r\n" + text},
        {"a state that is no state", ReplaceAll(text, "FALSE", "maybe")},
        {"states without names", sixth + "x\r\n" + text.substr(text.find(sixth) + sixth.size())},
        {"random bytes", noise},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        components.Reset();
        files.AddFile(kSelections, c.content);
        Run({Define("Main", "TRUE"),
             Assign("TARGETDIR", "C:\\Default\\"),
             {cmd::kLoadFeatureSelections, {kSelections}},
             State("Main", "$A$"),
             Write("$A$ $TARGETDIR$")});
        // A rejected file must change neither the state nor TARGETDIR, so both keep their
        // defaults.
        EXPECT_EQ(Output().back(), "TRUE C:\\Default\\");
    }
    files.AddFile(kSelections, text);  // the good file does load
    Run({Define("Main", "TRUE"),
         {cmd::kLoadFeatureSelections, {kSelections}},
         State("Main", "$A$"),
         Write("$A$ $TARGETDIR$")});
    // The intact file does load, setting Main to FALSE and TARGETDIR from the file.
    EXPECT_EQ(Output().back(), "FALSE C:\\Loaded\\");
}

TEST(SizeText, UnitsAndGrouping) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // Below 1,048,576 the size is shown in bytes, then in KB, and from 1,073,741,824 in MB. For
    // example, 1,073,741,823 / 1024 truncates to 1,048,575 KB, and INT64_MIN prints in full.
    const Case cases[] = {
        {0, "0 bytes"},
        {1048575, "1,048,575 bytes"},
        {1048576, "1,024 KB"},
        {1073741823, "1,048,575 KB"},
        {1073741824, "1,024 MB"},
        {-2048, "-2,048 bytes"},
        {INT64_MIN, "-9,223,372,036,854,775,808 bytes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SizeText(c.bytes, "bytes", "KB", "MB"), c.text) << c.bytes;
    }
}

}  // namespace
}  // namespace kel::testing
