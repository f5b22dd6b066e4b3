// Wizard pages that bind their controls, under Wine and driven from another process as a person
// would: values typed, ticked and picked on the example pages survive BACK and NEXT and reach the
// variables the script writes out afterwards; the licence page shows the payload's licence and
// lets "I agree" be ticked only after its end was scrolled into view. The pages are the text
// forms of tests/fixtures/dialogs, compiled as kelpack does.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "setup_run.h"
#include "tools/dfmc/form_compiler.h"

namespace kel::e2e {
namespace {

// Appended to each page caption to form the window title that the driver's "page" steps wait for.
const std::string kSuffix = " - Tarnwick Wizard";

// Reads a fixture file whole, in binary mode so its bytes stay as they are.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(KEL_SOURCE_DIR) + "/tests/fixtures/dialogs/" + name,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A compile failure is reported with the compiler's diagnostics. The empty string returned then
// lets the test carry on and fail at the run.
std::string CompiledPage(const std::string& name) {
    tools::Diagnostics diagnostics;
    const auto bytes = tools::CompileFormText(Fixture(name), name, diagnostics);
    EXPECT_TRUE(bytes) << diagnostics.Text();
    return bytes.value_or("");
}

class WizardPagesE2E : public WineTestBed<> {
  protected:
    // Builds a "Display Dialog" statement for the named page. Every page in these tests is shown
    // through this one shape.
    static std::pair<std::string, std::vector<std::string>> Page(const std::string& name) {
        return {"Display Dialog", {name, "WIZARD", "TRUE", "", "FALSE", "TRUE"}};
    }

    std::map<std::string, std::string> Payload() {
        std::map<std::string, std::string> files;
        files["Options.dfm"] = CompiledPage("options.dfm");
        files["Options.dfm.kelf"] = "";
        files["Details.dfm"] = CompiledPage("details.dfm");
        files["Details.dfm.kelf"] = "";
        files["License.dfm"] = CompiledPage("license.dfm");
        files["License.dfm.kelf"] = Fixture("license.dfm.kelf");
        std::string licence;
        for (int line = 1; line <= 120; ++line)
            licence += "Licence term " + std::to_string(line) + ".\r\n";
        files["license.txt"] = licence + "The end.\r\n";
        return files;
    }
};

// The three pages sit inside a wizard loop. The driver goes forward, back and forward again, and
// the nine variables are written as NAME=[value]. Values holding line breaks, such as PARTS and
// NOTES, spill over several expected lines.
TEST_F(WizardPagesE2E, WhatThePersonEntersSurvivesBackAndNextAndReachesTheScript) {
    SetupRun run(TestName());
    const std::string out = WindowsPath(run.work / "out.txt");
    std::vector<std::pair<std::string, std::vector<std::string>>> script = {
        {"Set Variable", {"EXTRAPART", "Docs"}},
        {"Wizard Loop", {}},
        Page("Options"),
        Page("Details"),
        Page("License"),
        {"End", {}},
    };
    for (const char* name : {"WIZARD", "TARGETDIR", "DESKTOP", "TYPICAL", "CUSTOM", "PARTS",
                             "DOCLANG", "NOTES", "AGREE"}) {
        script.push_back(
            {"Write to Text File", {out, std::string(name) + "=[$" + name + "$]", "FALSE", ""}});
    }
    run.WriteCompleteSetup(MakeScript(script));
    run.WritePayload(Payload());

    const std::string options = "Options" + kSuffix, details = "Details" + kSuffix,
                      licence = "License Agreement" + kSuffix;
    // Pictures of the pages as filled in, for a person to look at (docs/ holds one).
    const auto shot = [&](const std::string& name) {
        return "shot " + WindowsPath(run.work / (name + ".bmp"));
    };
    EXPECT_EQ(run.RunDriven({"page " + options,
                             "type 1 C:\\Acme Typed\\App\\",  // edtFolder
                             "tick 3",                        // chkDesktop off
                             "tick 6",                        // rbCustom
                             "pick 7 0 2",                    // lstParts: Program and Docs
                             "pick 8 1",                      // cmbLanguage: Deutsch
                             "sleep 300",
                             shot("options"),
                             "click &Next >",
                             "page " + details,
                             "type 0 first line\\nsecond line",  // memNotes
                             "sleep 300",
                             shot("details"),
                             "click < &Back",
                             "page " + options,
                             "click &Next >",
                             "page " + details,
                             "click &Next >",
                             "page " + licence,
                             "disabled I &agree to the terms above",
                             "scroll 0",
                             "click I &agree to the terms above",
                             "sleep 300",
                             shot("licence"),
                             "click < &Back",
                             "page " + details,
                             "click < &Back",
                             "page " + options,
                             "click &Next >",
                             "page " + details,
                             "click &Next >",
                             "page " + licence,
                             "click &Next >"},
                            {}),
              0);
    // Only the licence picture is checked to exist.
    EXPECT_TRUE(fs::exists(run.work / "licence.bmp"));
    EXPECT_EQ(TextFileLines(run.work / "out.txt"),
              (std::vector<std::string>{"WIZARD=[NEXT]", "TARGETDIR=[C:\\Acme Typed\\App\\]",
                                        "DESKTOP=[FALSE]", "TYPICAL=[FALSE]", "CUSTOM=[TRUE]",
                                        "PARTS=[Program", "Docs", "]", "DOCLANG=[Deutsch]",
                                        "NOTES=[first line", "second line]", "AGREE=[TRUE]"}));
}

// Help is defined unselected with 1263616 bytes. The page shows this as "1,234 KB", since 1234
// times 1024 is 1263616. The program itself shows "0 bytes", and the menu item turns Help on, so
// its state is written as TRUE.
TEST_F(WizardPagesE2E, AFeatureTreeShowsTheComponentsAndItsMenuSelects) {
    SetupRun run(TestName());
    const std::string out = WindowsPath(run.work / "out.txt");
    run.WriteCompleteSetup(MakeScript({
        {"Define Component", {"Program", "TRUE", "The program files"}},
        {"Define Component", {"Program\\Help", "FALSE", "Its help"}},
        {"Set Component Space", {"Program\\Help", "1263616"}},
        Page("Features"),
        {"Get Component State", {"Program\\Help", "$HELP$"}},
        {"Write to Text File", {out, "$WIZARD$ $HELP$", "FALSE", ""}},
    }));
    run.WritePayload({{"Features.dfm", CompiledPage("features.dfm")}, {"Features.dfm.kelf", ""}});
    const std::string page = "Features" + kSuffix;
    EXPECT_EQ(run.RunDriven(
                  {"page " + page, "expect The program files", "expect 0 bytes",
                   "key 0 40",  // Down: Help
                   "expect Its help", "expect 1,234 KB",
                   "key 0 93",  // the context-menu key
                   "menu 1",    // install with its sub-features
                   "sleep 300", "shot " + WindowsPath(run.work / "features.bmp"), "click &Next >"},
                  {}),
              0);
    EXPECT_EQ(TextFileLines(run.work / "out.txt"), std::vector<std::string>{"NEXT TRUE"});
}

// The target does not exist. Cancelling the browser must leave it unchanged, and accepting one
// folder down must swap only the part above "Acme\App\".
TEST_F(WizardPagesE2E, BrowseKeepsTheTargetsTailAndCancelChangesNothing) {
    SetupRun run(TestName());
    const std::string out = WindowsPath(run.work / "out.txt");
    run.WriteCompleteSetup(MakeScript({
        {"Set Variable", {"TARGETDIR", "C:\\users\\Public\\Acme\\App\\"}},
        Page("Options"),
        {"Write to Text File", {out, "$TARGETDIR$", "FALSE", ""}},
    }));
    run.WritePayload(Payload());
    const std::string options = "Options" + kSuffix;
    // The browser opens at C:\users\Public, the nearest folder that exists; one down is the
    // next user's folder, below which the target's own part is kept.
    EXPECT_EQ(
        run.RunDriven({"page " + options, "click B&rowse...", "browser down cancel",
                       "expect C:\\users\\Public\\Acme\\App\\", "click B&rowse...",
                       "browser down ok", "expect C:\\users\\root\\Acme\\App\\", "click &Next >"},
                      {}),
        0);
    EXPECT_EQ(TextFileLines(run.work / "out.txt"),
              std::vector<std::string>{"C:\\users\\root\\Acme\\App\\"});
}

// The readme has Unix line ends, yet the page must show its two lines. Only the driven run's exit
// code of 0 is checked.
TEST_F(WizardPagesE2E, TheReadmePageShowsThePayloadsReadme) {
    SetupRun run(TestName());
    run.WriteCompleteSetup(MakeScript({Page("Readme")}));
    auto payload = Payload();
    payload["Readme.dfm"] = CompiledPage("readme.dfm");
    payload["Readme.dfm.kelf"] = "";
    payload["readme.txt"] =
        "Read me first.\nThen install.\n";  // line ends as a Unix editor leaves them
    run.WritePayload(payload);
    EXPECT_EQ(run.RunDriven({"page Read Me" + kSuffix, "expect Read me first.\\nThen install.",
                             "shot " + WindowsPath(run.work / "readme.bmp"), "click &Next >"},
                            {}),
              0);
}

}  // namespace
}  // namespace kel::e2e
