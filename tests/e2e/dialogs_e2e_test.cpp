// Wizard dialogs in a real setup under Wine: the dialog files of the payload, written byte by
// byte from the stream format, are loaded at start-up; a silent run walks a Wizard Loop forward
// without a window; a missing event-code file or a damaged dialog ends start-up with exit code
// 11 and the run-time error box naming the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "setup_run.h"

namespace kel::e2e {
namespace {

// A page: resource header, "TPF0", the form with a caption and one button of Tag 1.
std::string PageBytes(const std::string& caption) {
    auto shortString = [](const std::string& text) {
        return std::string(1, static_cast<char>(text.size())) + text;
    };
    std::string body = "TPF0";
    body += shortString("TPoolTemplate") + shortString("frmPage");
    body += shortString("Caption") + '\x06' + shortString(caption);
    body += shortString("ClientWidth") + '\x03' + std::string("\xF1\x01", 2);  // 497
    body += '\0';  // end of the form's properties
    body += shortString("TButton") + shortString("btnNext");
    body += shortString("Tag") + '\x02' + '\x01';
    body += shortString("Caption") + '\x06' + shortString("&Next >");
    body += std::string(2, '\0');  // end of the button's properties and children
    body += '\0';                  // end of the form's children
    std::string file = "\xFF\x0A";
    file += '\0';
    file += "TPOOLTEMPLATE";
    file += '\0';
    file += std::string("\x30\x10", 2);
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) file += static_cast<char>(length >> (8 * i));
    return file + body;
}

class DialogsE2E : public WineTestBed<> {
  protected:
    static std::pair<std::string, std::vector<std::string>> Page(const std::string& name) {
        return {"Display Dialog", {name, "WIZARD", "TRUE", "", "FALSE", "TRUE"}};
    }
    ScriptModel Wizard(const SetupRun& run) {
        return MakeScript({{"Wizard Loop", {}},
                           Page("Welcome"),
                           Page("Options"),
                           Page("Finish"),
                           {"End", {}},
                           {"Write to Text File",
                            {WindowsPath(run.work / "out.txt"), "$WIZARD$ $WINDOWHANDLE$", "FALSE",
                             ""}}});
    }
    std::map<std::string, std::string> Pages() {
        std::map<std::string, std::string> files;
        for (const char* name : {"Welcome", "Options", "Finish"}) {
            files[std::string(name) + ".dfm"] = PageBytes(name);
            files[std::string(name) + ".dfm.kelf"] = "";
        }
        return files;
    }
};

TEST_F(DialogsE2E, ASilentWizardWalksForwardWithoutAWindow) {
    SetupRun run(TestName());
    run.WriteCompleteSetup(Wizard(run));
    run.WritePayload(Pages());
    EXPECT_EQ(run.Run({"/S"}), 0);
    EXPECT_EQ(TextFileLines(run.work / "out.txt"), std::vector<std::string>{"NEXT 0"});
    EXPECT_TRUE(run.Boxes().empty());
}

TEST_F(DialogsE2E, UnusableDialogFilesEndStartUpWithTheRuntimeErrorBox) {
    const struct {
        const char* label;
        const char* file;
        std::string content;  // empty: the file is left out
        const char* message;
    } cases[] = {
        {"missing event code", "Options.dfm.kelf", "", "Options.dfm.kelf"},
        {"truncated dialog", "Options.dfm", PageBytes("Options").substr(0, 40),
         "Options.dfm: offset 28: the stream ends inside a class name"},
        {"not a dialog", "Options.dfm", "plain text", "Options.dfm: offset 0: Invalid stream format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetupRun run(TestName() + c.file);
        run.WriteCompleteSetup(Wizard(run));
        auto files = Pages();
        if (c.content.empty()) {
            files.erase(c.file);
        } else {
            files[c.file] = c.content;
        }
        run.WritePayload(files);
        EXPECT_EQ(run.Run({}), 11);
        const auto boxes = run.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind("Runtime error in install: ", 0), 0u) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(c.message), std::string::npos) << boxes[0].text;
        EXPECT_TRUE(run.TempEntries().empty()) << "the support folder is removed: "
                                               << ::testing::PrintToString(run.TempEntries());
    }
}

}  // namespace
}  // namespace kel::e2e
