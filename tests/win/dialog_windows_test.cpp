// The host form's windows under Wine: a dialog's window of its own class with its controls as
// real common controls (texts read back with WM_GETTEXT), Enter and Esc through the dialog keys,
// a click that ends a modal showing through the real message pump, the close box refused, and
// event code reaching the control windows.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "engine/dialogs/dialog_api.h"
#include "engine/dialogs/form_stream.h"
#include "engine/dialogs/win32_current_directory.h"
#include "engine/dialogs/win32_dialog_windows.h"
#include "engine/platform/win32_file_system.h"
#include "engine/platform/win32_message_pump.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Wraps an integer in a form property, tagged with the smallest integer kind that holds the value.
FormProperty Int(std::string name, std::int64_t value) {
    return {std::move(name), MakeInteger(value, SmallestIntegerKind(value))};
}
FormProperty Str(std::string name, std::string value) {
    return {std::move(name), MakeBytes(ValueKind::kString, std::move(value))};
}
// Booleans carry no payload: the value kind alone is true or false.
FormProperty Flag(std::string name, bool value) {
    return {std::move(name), MakeValue(value ? ValueKind::kTrue : ValueKind::kFalse)};
}
// Children default to empty, so leaf controls need only their class, name and properties.
FormComponent Control(std::string className, std::string name, std::vector<FormProperty> properties,
                      std::vector<FormComponent> children = {}) {
    FormComponent component;
    component.className = std::move(className);
    component.name = std::move(name);
    component.properties = std::move(properties);
    component.children = std::move(children);
    return component;
}

// The page the fixture loads has a label, a group box holding the check box, an edit, and two
// buttons. Next starts disabled and is the default button; Cancel has the Cancel flag. The tests
// below rely on Next being disabled at load, so that only the event code can enable it.
std::string PageBytes() {
    FormStream stream;
    stream.header = FormResourceHeader{"TPOOLTEMPLATE"};
    stream.root = Control(
        "TPoolTemplate", "frmPage",
        {Str("Caption", "Kel Dialog Page"), Int("ClientWidth", 400), Int("ClientHeight", 200),
         Str("Font.Name", "Tahoma")},
        {Control("TLabel", "lblTitle", {Int("Left", 10), Int("Top", 10), Str("Caption", "Hello")}),
         Control("TGroupBox", "grp",
                 {Int("Left", 10), Int("Top", 30), Int("Width", 200), Int("Height", 60),
                  Str("Caption", "Group")},
                 {Control("TRzCheckBox", "chkAgree",
                          {Int("Left", 8), Int("Top", 20), Int("Width", 150), Int("Height", 17),
                           Str("Caption", "I agree"), Int("TabOrder", 0)})}),
         Control("TEdit", "edtName",
                 {Int("Left", 220), Int("Top", 30), Int("Width", 150), Int("Height", 21),
                  Str("Text", "typed"), Int("TabOrder", 1)}),
         Control("TButton", "btnNext",
                 {Int("Left", 220), Int("Top", 160), Int("Width", 80), Int("Height", 25),
                  Str("Caption", "&Next >"), Int("Tag", 1), Flag("Default", true),
                  Flag("Enabled", false), Int("TabOrder", 2)}),
         Control(
             "TButton", "btnCancel",
             {Int("Left", 310), Int("Top", 160), Int("Width", 80), Int("Height", 25),
              Str("Caption", "Cancel"), Int("Tag", 5), Flag("Cancel", true), Int("TabOrder", 3)})});
    // The form writer returns a byte container; it is copied into a string because the file port
    // writes strings.
    const auto bytes = WriteFormStream(stream);
    return {bytes.begin(), bytes.end()};
}

// Uses WM_GETTEXT, so an edit control answers from its own buffer. The zeroed 256-byte buffer cuts
// longer texts to 255 characters. A failed send leaves the buffer empty and yields "".
std::string TextOf(HWND window) {
    char text[256] = {};
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// FindWindowExA with a parent searches only that window's direct children, matching the window
// text exactly (with any class). Finding the check box this way shows it is a child of the dialog
// itself, not of the group box.
HWND Child(HWND form, const char* text) { return FindWindowExA(form, nullptr, nullptr, text); }

class DialogWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id keeps concurrent test processes apart. The trailing backslash lets file
        // names be appended directly.
        folder = std::string(temp) + "kel-dialog-windows-" + std::to_string(GetCurrentProcessId()) +
                 "\\";
        // The result is ignored, so a folder left by an earlier run is reused.
        CreateDirectoryA(folder.c_str(), nullptr);
        files.WriteFile(folder + "page.dfm", PageBytes());
        // The event script sits beside the form under the form's file name plus ".kelf". Its two
        // lines tie Next's Enabled to the check box's Checked.
        files.WriteFile(folder + "page.dfm.kelf",
                        "IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := True;\r\n"
                        "IF (chkAgree.Checked = False)  THEN  btnNext.Enabled := False;\r\n");
        // The API uses the real file system, current directory, message pump and window factory,
        // with empty dialog and preparation services. InitDialogs must run before any LoadDialog.
        api = std::make_unique<DialogApi>(files, directory, pump, DialogServices{},
                                          PreparationServices{}, &windows);
        api->InitDialogs(folder);
        api->LoadDialog("7", folder + "page.dfm");
        // WindowOf returns a platform-neutral handle, which is cast back to HWND. Dereferencing
        // FindDialog assumes the load under "7" succeeded.
        window = reinterpret_cast<HWND>(api->WindowOf(*api->FindDialog("7")));
    }
    void TearDown() override {
        // The API is released first, then the files. RemoveDirectoryA removes only an empty
        // folder, so every file a test writes into the folder must be deleted before this.
        api.reset();
        DeleteFileA((folder + "page.dfm").c_str());
        DeleteFileA((folder + "page.dfm.kelf").c_str());
        RemoveDirectoryA(folder.c_str());
    }

    std::string folder;
    Win32FileSystem files;
    Win32CurrentDirectory directory;
    Win32MessagePump pump;
    Win32DialogWindows windows;
    std::unique_ptr<DialogApi> api;
    HWND window = nullptr;
    // A single run state is passed to every DisplayDialog call within a test.
    DialogRunState run;
};

TEST_F(DialogWindowsTest, TheDialogIsAWindowOfItsOwnClassWithRealControls) {
    ASSERT_NE(window, nullptr);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    EXPECT_STREQ(className, kDialogWindowClass);
    EXPECT_EQ(TextOf(window), "Kel Dialog Page");
    EXPECT_FALSE(IsWindowVisible(window)) << "loaded dialogs stay hidden";
    // WS_EX_APPWINDOW puts a top-level window on the taskbar even when it is hidden from the usual
    // rules.
    EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_APPWINDOW, WS_EX_APPWINDOW);

    HWND check = Child(window, "I agree");
    ASSERT_NE(check, nullptr);
    GetClassNameA(check, className, sizeof className);
    // The TRzCheckBox becomes a common "Button" control.
    EXPECT_STREQ(className, "Button");
    // An edit keeps its text to itself: read it as a driver in another process would.
    EXPECT_EQ(TextOf(FindWindowExA(window, nullptr, "Edit", nullptr)), "typed");
    EXPECT_NE(Child(window, "Hello"), nullptr);
    // The window text keeps the mnemonic ampersand, so the button is searched for with it.
    HWND next = Child(window, "&Next >");
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(IsWindowEnabled(next));
    // The check box inside the group box sits at the group box's place plus its own.
    RECT box{}, group{};
    // GetWindowRect gives screen coordinates. The group box sits at (10,30) and the check box at
    // (8,20) inside it, so the box lands at (18,50) in the form. Without that offset it would sit
    // at (8,20), left of and above the group.
    GetWindowRect(check, &box);
    GetWindowRect(Child(window, "Group"), &group);
    EXPECT_GT(box.left, group.left);
    EXPECT_GT(box.top, group.top);
}

TEST_F(DialogWindowsTest, EventCodeAndClicksThroughTheRealPump) {
    HWND check = Child(window, "I agree");
    HWND next = Child(window, "&Next >");
    // Tick the box, then press Next, both queued before the page waits for its user.
    PostMessageA(check, BM_CLICK, 0, 0);
    PostMessageA(next, BM_CLICK, 0, 0);
    const ShowResult result = api->DisplayDialog("7", true, true, false, run);
    EXPECT_EQ(result.code, kResultNext);
    EXPECT_TRUE(IsWindowEnabled(next)) << "the event code enabled Next";
    EXPECT_TRUE(IsWindowVisible(window)) << "a modal page stays up until the next one";
    // The tick also reaches the form model, whose Checked property of component 2 now reads
    // "True".
    EXPECT_EQ(api->FindDialog("7")->Model().PropertyText(2, "Checked"), "True");
}

TEST_F(DialogWindowsTest, EscPressesTheCancelButtonAndTheCloseBoxIsRefused) {
    // WM_CLOSE is queued ahead of the cancel command. The window still being visible afterwards
    // shows that the close request was refused rather than ending the modal.
    PostMessageA(window, WM_CLOSE, 0, 0);
    // Esc through the dialog keys: the button with Cancel (a custom result here).
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    const ShowResult result = api->DisplayDialog("7", true, true, false, run);
    EXPECT_EQ(result.code, kResultCustom);
    EXPECT_EQ(result.custom, "btnCancel");
    EXPECT_TRUE(IsWindowVisible(window)) << "the close request was refused";
}

// A licence page and a multi-selection list, bound and prepared, in real controls.
std::string LicencePageBytes() {
    FormStream stream;
    stream.header = FormResourceHeader{"TPOOLTEMPLATE"};
    // There is no helper for lists, so the three-item list value for Items.Strings is built by
    // hand.
    FormValue items = MakeValue(ValueKind::kList);
    items.items = {MakeBytes(ValueKind::kString, "A"), MakeBytes(ValueKind::kString, "B"),
                   MakeBytes(ValueKind::kString, "C")};
    // The Hint of the check box and the list names the variable each control is bound to, as the
    // PARTS expectations below show. The memo's Tag 2 marks it as the licence text.
    stream.root =
        Control("TPoolTemplate", "frmLicence",
                {Str("Caption", "Licence"), Int("ClientWidth", 400), Int("ClientHeight", 240)},
                {Control("TMemo", "memLicense",
                         {Int("Left", 10), Int("Top", 10), Int("Width", 300), Int("Height", 80),
                          Int("Tag", 2), Int("TabOrder", 0)}),
                 Control("TRzCheckBox", "chkAgree",
                         {Int("Left", 10), Int("Top", 100), Int("Width", 150), Int("Height", 17),
                          Str("Caption", "I agree"), Flag("Enabled", false), Str("Hint", "AGREE"),
                          Int("TabOrder", 1)}),
                 Control("TListBox", "lstParts",
                         {Int("Left", 10),
                          Int("Top", 130),
                          Int("Width", 150),
                          Int("Height", 60),
                          Str("Hint", "PARTS"),
                          Flag("MultiSelect", true),
                          Int("TabOrder", 2),
                          {"Items.Strings", items}})});
    const auto bytes = WriteFormStream(stream);
    return {bytes.begin(), bytes.end()};
}

TEST_F(DialogWindowsTest, LicenceScrollWatchAndMultiSelectionInRealControls) {
    std::string licence;
    // 200 lines cannot fit a memo 80 pixels high, so the agree box must wait for scrolling.
    for (int line = 0; line < 200; ++line) licence += "Term " + std::to_string(line) + "\r\n";
    files.WriteFile(folder + "license.txt", licence);
    files.WriteFile(folder + "licence.dfm", LicencePageBytes());
    // The script's condition on memLicense.MaxLength becomes true, per the expectations below,
    // only once the memo has reached its end or its text fits.
    files.WriteFile(folder + "licence.dfm.kelf",
                    "IF (memLicense.MaxLength = 2147483647)  THEN  chkAgree.Enabled := True;\r\n");
    // A bound multi-selection value lists the selected items, each followed by $NEWLINE$. Here A
    // and C start selected.
    SetVariable("PARTS", "A$NEWLINE$C$NEWLINE$", "test");
    api->LoadDialog("8", folder + "licence.dfm");
    HWND page = reinterpret_cast<HWND>(api->WindowOf(*api->FindDialog("8")));
    // Preparation is what fills the memo from license.txt and applies the PARTS selection.
    api->PrepareDialog("8", false);

    HWND memo = FindWindowExA(page, nullptr, "Edit", nullptr);
    HWND agree = Child(page, "I agree");
    HWND list = FindWindowExA(page, nullptr, "ListBox", nullptr);
    ASSERT_TRUE(memo && agree && list);
    EXPECT_EQ(TextOf(memo).rfind("Term 0\r\nTerm 1", 0), 0u);
    EXPECT_FALSE(IsWindowEnabled(agree)) << "the licence was not read yet";
    SendMessageA(memo, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_FALSE(IsWindowEnabled(agree)) << "one line further is not the end";
    // A negative wheel delta of 100 notches scrolls down. SB_BOTTOM then makes sure the memo sits
    // at its last line.
    SendMessageA(memo, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA * 100), 0);
    SendMessageA(memo, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_TRUE(IsWindowEnabled(agree));

    // LB_GETSEL answers positive for a selected item and 0 for an unselected one.
    EXPECT_GT(SendMessageA(list, LB_GETSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 1, 0), 0);
    EXPECT_GT(SendMessageA(list, LB_GETSEL, 2, 0), 0);
    // LB_SETSEL raises no notification, so the LBN_SELCHANGE the list box would send is delivered
    // by hand. Its word parameter carries the control id and its long parameter the list's handle.
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    // All three items are now selected and are written back in list order.
    EXPECT_EQ(GetVariable("PARTS"), "A$NEWLINE$B$NEWLINE$C$NEWLINE$");

    // A licence that fits has been read at once.
    files.WriteFile(folder + "license.txt", "Short terms.\r\n");
    // Releasing and reloading makes preparation run again against the short licence.
    api->ReleaseDialog("8", false);
    api->LoadDialog("8", folder + "licence.dfm");
    page = reinterpret_cast<HWND>(api->WindowOf(*api->FindDialog("8")));
    api->PrepareDialog("8", false);
    EXPECT_TRUE(IsWindowEnabled(Child(page, "I agree")));
    DeleteFileA((folder + "license.txt").c_str());
    DeleteFileA((folder + "licence.dfm").c_str());
    DeleteFileA((folder + "licence.dfm.kelf").c_str());
}

class TreeCatalog : public FeatureCatalog {
  public:
    std::vector<TreeNode> tree{{"Program", -1, 1, 1}, {"Tools", -1, -1, 0}, {"Sub", 1, 0, 2}};
    std::vector<int> marked;
    std::vector<FeatureCheck> TopLevelFeatures() override { return {}; }
    void ApplyFeatureChecks(std::vector<FeatureCheck>&) override {}
    std::string Description(const std::string& feature) override { return "about " + feature; }
    std::int64_t Size(const std::string&) override { return 0; }
    std::int64_t TotalSpace() override { return 0; }
    std::optional<std::int64_t> FreeSpace(const std::string&) override { return std::nullopt; }
    std::string SizeText(std::int64_t bytes) override { return std::to_string(bytes); }
    std::vector<TreeNode> FeatureTree() override { return tree; }
    bool IsFixedFeature(std::size_t) override { return false; }
    void MarkFeature(const std::vector<TreeNode>&, int node, FeatureMark) override {
        marked.push_back(node);
        tree[static_cast<std::size_t>(node)].image = 1;
    }
};

// Answers kInstallOnly at once, so no real popup menu has to be dismissed.
class InstallMenu : public FeatureMenu {
  public:
    std::optional<FeatureMark> Choose(WindowHandle, int, int) override {
        return FeatureMark::kInstallOnly;
    }
};

TEST_F(DialogWindowsTest, FeatureTreeInARealTreeView) {
    FormStream stream;
    stream.header = FormResourceHeader{"TPOOLTEMPLATE"};
    stream.root = Control("TPoolTemplate", "frmFeatures",
                          {Str("Caption", "Features"), Int("ClientWidth", 400)},
                          {Control("TTreeView", "tvFeatures",
                                   {Int("Left", 10), Int("Top", 10), Int("Width", 200),
                                    Int("Height", 150), Int("Tag", 1), Int("TabOrder", 0)}),
                           Control("TStaticText", "txtAbout",
                                   {Int("Left", 220), Int("Top", 10), Int("Width", 150),
                                    Int("Height", 20), Int("Tag", 2)})});
    const auto bytes = WriteFormStream(stream);
    files.WriteFile(folder + "features.dfm", std::string(bytes.begin(), bytes.end()));
    // An empty script gives the page no event code.
    files.WriteFile(folder + "features.dfm.kelf", "");
    TreeCatalog catalog;
    InstallMenu menu;
    DialogServices services;
    services.features = &catalog;
    services.featureMenu = &menu;
    DialogApi features(files, directory, pump, services, PreparationServices{}, &windows);
    features.InitDialogs(folder);
    features.LoadDialog("9", folder + "features.dfm");
    HWND page = reinterpret_cast<HWND>(features.WindowOf(*features.FindDialog("9")));
    features.PrepareDialog("9", false);

    HWND tree = FindWindowExA(page, nullptr, WC_TREEVIEWA, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 3);
    // TVM_GETITEMA fills the text and the image index; the pair comes back as "text:image".
    const auto textOf = [&](HTREEITEM item) {
        char text[64] = {};
        TVITEMA info{};
        info.mask = TVIF_TEXT | TVIF_IMAGE;
        info.hItem = item;
        info.pszText = text;
        info.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
        return std::string(text) + ":" + std::to_string(info.iImage);
    };
    const auto selected = [&] {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    };
    EXPECT_EQ(textOf(selected()), "Program:1");
    EXPECT_EQ(TextOf(FindWindowExA(page, nullptr, "Static", "about Program")), "about Program");

    // Down twice: Tools, then its child Sub.
    SetFocus(tree);
    // Two downs move from Program to Tools, then into Tools's child Sub.
    SendMessageA(tree, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(tree, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(textOf(selected()), "Sub:0");
    // The selected feature is its path from the top, joined with a backslash. The same path
    // reaches the description text.
    EXPECT_EQ(features.FindDialog("9")->selectedFeature, "Tools\\Sub");
    EXPECT_NE(FindWindowExA(page, nullptr, "Static", "about Tools\\Sub"), nullptr);

    // The context-menu key opens the node's menu; the choice reaches the catalog and the image.
    SendMessageA(tree, WM_KEYDOWN, VK_APPS, 0);
    EXPECT_EQ(catalog.marked, std::vector<int>{2});
    EXPECT_EQ(textOf(selected()), "Sub:1");
    DeleteFileA((folder + "features.dfm").c_str());
    DeleteFileA((folder + "features.dfm.kelf").c_str());
}

TEST_F(DialogWindowsTest, FolderControlsListTheFileSystem) {
    const std::string sub = folder + "sub\\";
    CreateDirectoryA(sub.c_str(), nullptr);
    files.WriteFile(folder + "a.txt", "a");
    FormStream stream;
    stream.header = FormResourceHeader{"TPOOLTEMPLATE"};
    stream.root =
        Control("TPoolTemplate", "frmFolders", {Str("Caption", "Folders"), Int("ClientWidth", 400)},
                {Control("TDirectoryListBox", "lstDirs",
                         {Int("Left", 10), Int("Top", 10), Int("Width", 150), Int("Height", 100),
                          Str("Hint", "DIR")}),
                 Control("TFileListBox", "lstFiles",
                         {Int("Left", 200), Int("Top", 10), Int("Width", 150), Int("Height", 100),
                          Str("Hint", "FILE")})});
    const auto bytes = WriteFormStream(stream);
    files.WriteFile(folder + "folders.dfm", std::string(bytes.begin(), bytes.end()));
    files.WriteFile(folder + "folders.dfm.kelf", "");
    SetVariable("DIR", folder, "test");
    SetVariable("FILE", folder + "a.txt", "test");
    DialogServices services;
    // The directory list checks folders through the real file system.
    services.folderExists = [this](const std::string& path) { return files.FolderExists(path); };
    DialogApi dialogs(files, directory, pump, services, PreparationServices{}, &windows);
    dialogs.InitDialogs(folder);
    dialogs.LoadDialog("10", folder + "folders.dfm");
    HWND page = reinterpret_cast<HWND>(dialogs.WindowOf(*dialogs.FindDialog("10")));
    dialogs.PrepareDialog("10", false);

    // The second search starts after the first list box, so it finds the other one. The
    // expectations assume the directory list comes first among the children.
    HWND dirs = FindWindowExA(page, nullptr, "ListBox", nullptr);
    HWND list = FindWindowExA(page, dirs, "ListBox", nullptr);
    ASSERT_TRUE(dirs && list);
    // Joins every item with a trailing "|", reading each through a MAX_PATH buffer.
    const auto items = [](HWND box) {
        std::string all;
        for (LRESULT i = 0; i < SendMessageA(box, LB_GETCOUNT, 0, 0); ++i) {
            char text[MAX_PATH] = {};
            SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            all += std::string(text) + "|";
        }
        return all;
    };
    EXPECT_EQ(items(dirs), "..|sub|");
    // The file list shows every file in the folder in name order, including the page files that
    // SetUp wrote.
    EXPECT_EQ(items(list), "a.txt|folders.dfm|folders.dfm.kelf|page.dfm|page.dfm.kelf|");

    // LB_FINDSTRINGEXACT with -1 searches the whole list. Its index selects the item, and the
    // change is again notified by hand.
    SendMessageA(list, LB_SETCURSEL,
                 static_cast<WPARAM>(SendMessageA(list, LB_FINDSTRINGEXACT, -1,
                                                  reinterpret_cast<LPARAM>("folders.dfm"))),
                 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(GetVariable("FILE"), folder + "folders.dfm");
    // A double click opens a folder.
    SendMessageA(dirs, LB_SETCURSEL, 1, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(dirs), LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(dirs));
    EXPECT_EQ(GetVariable("DIR"), sub);
    EXPECT_EQ(items(dirs), "..|");
    // TearDown deletes only the page files, so this test removes its own files and subfolder.
    DeleteFileA((folder + "a.txt").c_str());
    DeleteFileA((folder + "folders.dfm").c_str());
    DeleteFileA((folder + "folders.dfm.kelf").c_str());
    RemoveDirectoryA(sub.c_str());
}

}  // namespace
}  // namespace kel
