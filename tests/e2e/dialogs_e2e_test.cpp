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

// A button the page generator writes: its component name, its caption and the Tag value, which is
// written as one byte after value kind 2, so only tags below 256 come through unchanged.
struct Button {
    std::string name, caption;
    int tag;
};

// A page: resource header, "TPF0", the form with a caption, a label, an edit and buttons.
std::string PageBytes(const std::string& caption,
                      const std::vector<Button>& buttons = {{"btnNext", "&Next >", 1}}) {
    // Length-prefixed text with a single length byte, so each text written here must stay under
    // 256 bytes.
    auto shortString = [](const std::string& text) {
        return std::string(1, static_cast<char>(text.size())) + text;
    };
    // Value kind 3 followed by the low and then the high byte; for example 420 (0x01A4) becomes 03
    // A4 01.
    auto int16 = [](int value) {
        return std::string(1, '\x03') + static_cast<char>(value & 0xFF) +
               static_cast<char>(value >> 8);
    };
    // Each component is a class name and a component name, then properties as name, value kind and
    // value; one zero byte ends a property list and another ends the child list.
    std::string body = "TPF0";
    body += shortString("TPoolTemplate") + shortString("frmPage");
    body += shortString("Caption") + '\x06' + shortString(caption);
    body += shortString("ClientWidth") + int16(420);
    body += shortString("ClientHeight") + int16(200);
    body += shortString("Font.Name") + '\x06' + shortString("Tahoma");
    body += '\0';  // end of the form's properties
    body += shortString("TLabel") + shortString("lblText");
    body += shortString("Left") + int16(16) + shortString("Top") + int16(16);
    body += shortString("Caption") + '\x06' + shortString("This is the " + caption + " page.");
    // Ends the label's properties and its empty child list.
    body += std::string(2, '\0');
    body += shortString("TEdit") + shortString("edtValue");
    body += shortString("Left") + int16(16) + shortString("Top") + int16(48);
    body += shortString("Width") + int16(250) + shortString("Height") + int16(21);
    body += shortString("Text") + '\x06' + shortString(caption + " value");
    body += std::string(2, '\0');
    // Buttons are 80 wide with an 8-pixel gap, right-aligned in the 420-wide form. With four
    // buttons, left starts at 420 - 352 = 68 and steps to 156, 244 and 332, so the last ends at
    // 412. The default single button sits at 332.
    int left = 420 - 88 * static_cast<int>(buttons.size());
    for (const Button& button : buttons) {
        body += shortString("TButton") + shortString(button.name);
        body += shortString("Left") + int16(left) + shortString("Top") + int16(164);
        body += shortString("Width") + int16(80) + shortString("Height") + int16(25);
        body += shortString("Tag") + '\x02' + static_cast<char>(button.tag);
        body += shortString("Caption") + '\x06' + shortString(button.caption);
        body += std::string(2, '\0');  // end of the button's properties and children
        left += 88;
    }
    body += '\0';  // end of the form's children
    // Resource header: fixed bytes, the upper-case class name and a zero, two fixed bytes, then
    // the body length in four little-endian bytes. It takes 23 bytes, so the body begins at offset
    // 23.
    std::string file = "\xFF\x0A";
    file += '\0';
    file += "TPOOLTEMPLATE";
    file += '\0';
    file += std::string("\x30\x10", 2);
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) file += static_cast<char>(length >> (8 * i));
    return file + body;
}

// The order fixes each button's left position. The tests expect Next to give NEXT, Cancel to give
// CANCEL, and Help, with tag 5, to give its upper-cased name BTNHELP.
const std::vector<Button> kWizardButtons = {{"btnHelp", "Help", 5},
                                            {"btnBack", "< &Back", 2},
                                            {"btnNext", "&Next >", 1},
                                            {"btnCancel", "Cancel", 3}};
// Page window titles are the caption plus this suffix, and the driven runs wait for those titles.
const std::string kSuffix = " - Tarnwick Wizard";

class DialogsE2E : public WineTestBed<> {
  protected:
    static std::pair<std::string, std::vector<std::string>> Page(const std::string& name) {
        return {"Display Dialog", {name, "WIZARD", "TRUE", "", "FALSE", "TRUE"}};
    }
    // Three pages inside a Wizard Loop closed by End. After the loop the result variable and the
    // window handle go to out.txt.
    ScriptModel Wizard(const SetupRun& run) {
        return MakeScript(
            {{"Wizard Loop", {}},
             Page("Welcome"),
             Page("Options"),
             Page("Finish"),
             {"End", {}},
             {"Write to Text File",
              {WindowsPath(run.work / "out.txt"), "$WIZARD$ $WINDOWHANDLE$", "FALSE", ""}}});
    }
    // Each page needs its dialog file and an event-code file beside it, which may be empty.
    // Leaving that file out ends start-up, as the next test but one shows.
    std::map<std::string, std::string> Pages() {
        std::map<std::string, std::string> files;
        for (const char* name : {"Welcome", "Options", "Finish"}) {
            files[std::string(name) + ".dfm"] = PageBytes(name, kWizardButtons);
            files[std::string(name) + ".dfm.kelf"] = "";
        }
        return files;
    }
};

TEST_F(DialogsE2E, ASilentWizardWalksForwardWithoutAWindow) {
    SetupRun run(TestName());
    run.WriteCompleteSetup(Wizard(run));
    run.WritePayload(Pages());
    // Silent mode answers every page with NEXT and never creates a window, so the handle reads 0.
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
        {"not a dialog", "Options.dfm", "plain text",
         "Options.dfm: offset 0: Invalid stream format"},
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
        // Exit code 11 and exactly one box. The rfind at position 0 checks that the text starts
        // with the prefix.
        EXPECT_EQ(run.Run({}), 11);
        const auto boxes = run.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind("Runtime error in install: ", 0), 0u) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(c.message), std::string::npos) << boxes[0].text;
        // The temporary support folder must be gone even though start-up failed.
        EXPECT_TRUE(run.TempEntries().empty())
            << "the support folder is removed: " << ::testing::PrintToString(run.TempEntries());
    }
}

TEST_F(DialogsE2E, APersonWalksTheWizardForwardAndBack) {
    SetupRun run(TestName());
    run.WriteCompleteSetup(Wizard(run));
    run.WritePayload(Pages());
    const std::string welcome = "Welcome" + kSuffix, options = "Options" + kSuffix,
                      finish = "Finish" + kSuffix;
    // Each "page" step waits for a window title and each "click" presses a caption. Back from
    // Finish returns to Options, and the final Next leaves the loop with NEXT.
    EXPECT_EQ(run.RunDriven({"page " + welcome, "click &Next >", "page " + options, "click &Next >",
                             "page " + finish, "click < &Back", "page " + options, "click &Next >",
                             "page " + finish, "click &Next >"},
                            {}),
              0);
    EXPECT_EQ(run.PagesSeen(),
              (std::vector<std::string>{welcome, options, finish, options, finish}));
    EXPECT_EQ(TextFileLines(run.work / "out.txt"), std::vector<std::string>{"NEXT 0"});
}

TEST_F(DialogsE2E, CancelAsksAndOnlyYesLeaves) {
    SetupRun run(TestName());
    run.WriteCompleteSetup(Wizard(run));
    run.WritePayload(Pages());
    const std::string welcome = "Welcome" + kSuffix;
    // Answering no keeps the Welcome page, so the question appears twice and only the second
    // Cancel ends the loop.
    EXPECT_EQ(run.RunDriven({"page " + welcome, "click Cancel", "answer no", "page " + welcome,
                             "click Cancel", "answer yes"},
                            {}),
              0);
    const auto boxes = run.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Are you sure you want to cancel?");
    EXPECT_EQ(TextFileLines(run.work / "out.txt"), std::vector<std::string>{"CANCEL 0"});
}

TEST_F(DialogsE2E, CustomResultsSkippedPagesModelessPagesAndHide) {
    SetupRun run(TestName());
    const std::string out = WindowsPath(run.work / "out.txt");
    auto write = [&](const std::string& text) {
        return std::pair<std::string, std::vector<std::string>>{"Write to Text File",
                                                                {out, text, "FALSE", ""}};
    };
    // SKIPIT expands to TRUE, so Options never shows and SKIPPED stays unset, written back
    // literally. Finish has FALSE as its third parameter, so it shows modeless: SHOWN reads
    // NOTMODAL and the handle is non-zero until Hide Dialog.
    run.WriteCompleteSetup(MakeScript({
        {"Set Variable", {"SKIPIT", "TRUE"}},
        {"Display Dialog", {"Options", "SKIPPED", "TRUE", "$SKIPIT$", "FALSE", "TRUE"}},
        {"Display Dialog", {"Welcome", "CHOICE", "TRUE", "", "FALSE", "TRUE"}},
        {"Display Dialog", {"Finish", "SHOWN", "FALSE", "", "FALSE", "TRUE"}},
        write("$CHOICE$ $SHOWN$ [$SKIPPED$]"),
        write("$WINDOWHANDLE$"),
        {"Hide Dialog", {}},
        write("$WINDOWHANDLE$"),
    }));
    run.WritePayload(Pages());
    // Only Welcome waits for input. Clicking Help ends it with BTNHELP, and the modeless Finish
    // page is not waited for.
    EXPECT_EQ(run.RunDriven({"page Welcome" + kSuffix, "click Help"}, {}), 0);
    EXPECT_EQ(run.PagesSeen(), std::vector<std::string>{"Welcome" + kSuffix});
    const auto lines = TextFileLines(run.work / "out.txt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "BTNHELP NOTMODAL [$SKIPPED$]");
    EXPECT_NE(lines[1], "0") << "the modeless page's window";
    EXPECT_EQ(lines[2], "0");
}

}  // namespace
}  // namespace kel::e2e
