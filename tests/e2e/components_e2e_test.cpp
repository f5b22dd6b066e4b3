// The component commands and the installation definitions run by the real engine under Wine.
// Selections saved by one silent setup, loaded by a fresh one and saved again are the same bytes;
// a damaged selections file on the way is ignored and the run goes on. A definition statement
// whose command header is missing stops the run with the rebuild message.
#include <gtest/gtest.h>

#include <fstream>

#include "setup_run.h"

namespace kel::e2e {
namespace {

using Statement = std::pair<std::string, std::vector<std::string>>;
using ComponentsE2E = WineTestBed<>;

std::vector<Statement> Definitions() {
    return {
        {"Define Component", {"Main", "TRUE", "The program"}},
        {"Define Component", {"Main\\Help", "FALSE", "Its help"}},
        {"Define Component", {"Tools", "TRUE", ""}},
        {"Set Component Space", {"Main", "3000000"}},
        {"Set Component Space", {"Tools", "1024"}},
        {"Set Component Visibility", {"Tools", "FALSE"}},
        {"Set Component Choice", {"Main\\Help", "FALSE"}},
    };
}

TEST_F(ComponentsE2E, SelectionsSavedLoadedAndSavedAgainAreTheSameBytes) {
    SetupRun first(TestName() + "First");
    const std::string earlier = WindowsPath(first.work / "earlier.dat");
    const std::string saved = WindowsPath(first.work / "saved.dat");
    const std::string out = WindowsPath(first.work / "out.txt");
    // An earlier file brings a persisted variable with a line break.
    std::ofstream(first.work / "earlier.dat", std::ios::binary)
        << "Main\r\nTools\r\n$\r\nTRUE\r\nFALSE\r\n$\r\n$\r\n$\r\n$\r\n$\r\n"
           "C:\\Kel\\\r\n1\r\nKel\r\n\r\nUSERNAME\r\nAnn$NEWLINE$Lee\r\nQORV64WOW\r\nWin32\r\n"
           "OVERRIDECACHE\r\n\r\n";
    std::vector<Statement> script = Definitions();
    script.push_back({"Load Feature Selections", {earlier}});
    script.push_back({"Get Component State", {"Tools", "$TOOLS$"}});
    script.push_back({"Get Component Space", {"", "$TOTAL$"}});
    script.push_back({"Write to Text File", {out, "$TOOLS$ $TOTAL$ $TARGETDIR$", "FALSE", ""}});
    script.push_back({"Save Feature Selections", {saved}});
    first.WriteCompleteSetup(MakeScript(script));
    EXPECT_EQ(first.Run({"/S"}), 0);
    EXPECT_TRUE(first.Boxes().empty());
    EXPECT_EQ(TextFileLines(first.work / "out.txt"),
              std::vector<std::string>{"FALSE 3000000 C:\\Kel\\"});
    const std::string firstBytes = ReadBytes(first.work / "saved.dat");
    ASSERT_FALSE(firstBytes.empty());

    SetupRun second(TestName() + "Second");
    std::ofstream(second.work / "noise.dat", std::ios::binary) << std::string("\x01\xFF$\r\n", 5);
    std::ofstream(second.work / "first.dat", std::ios::binary) << firstBytes;
    script = Definitions();
    script.push_back({"Load Feature Selections", {WindowsPath(second.work / "noise.dat")}});
    script.push_back({"Load Feature Selections", {WindowsPath(second.work / "first.dat")}});
    script.push_back({"Save Feature Selections", {WindowsPath(second.work / "saved.dat")}});
    second.WriteCompleteSetup(MakeScript(script));
    EXPECT_EQ(second.Run({"/S"}), 0);
    EXPECT_TRUE(second.Boxes().empty());
    EXPECT_EQ(ReadBytes(second.work / "saved.dat"), firstBytes);
}

TEST_F(ComponentsE2E, ADefinitionWithoutHeaderStopsTheRun) {
    SetupRun run(TestName());
    const std::string out = WindowsPath(run.work / "out.txt");
    ScriptModel model = MakeScript({{"Write to Text File", {out, "before", "FALSE", ""}},
                                    {"Create Folder", {"C:\\Kel"}},
                                    {"Write to Text File", {out, "after", "FALSE", ""}}});
    run.WriteCompleteSetup(model);
    EXPECT_EQ(run.Run({"TITLE=Demo"}), 0);
    EXPECT_EQ(TextFileLines(run.work / "out.txt"), std::vector<std::string>{"before"});
    const auto boxes = run.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Unable to obtain command headers. Please rebuild your project."),
              std::string::npos)
        << boxes[0].text;
}

}  // namespace
}  // namespace kel::e2e
