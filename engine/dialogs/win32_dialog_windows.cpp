// The host form's window over Win32 (see win32_dialog_windows.h).
#include "engine/dialogs/win32_dialog_windows.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/base/ansi_text.h"
#include "engine/dialogs/form_model.h"
#include "engine/dialogs/win32_feature_tree.h"
#include "engine/dialogs/win32_folder_controls.h"
#include "winsupport/unique_handle.h"
#include "engine/platform/win32_message_pump.h"

namespace kel {
namespace {

// Control IDs are this number plus the component index. A WM_COMMAND with a lower ID does not come
// from a form control.
constexpr int kFirstControlId = 1000;
// The pixels per inch that form sizes are taken to be in when the form stores no PixelsPerInch.
constexpr int kDesignDpi = 96;
// A tab sheet's area inside its page control.
constexpr int kSheetLeft = 4;
// Design units added to the position of a tab sheet's children so that they sit below the tabs.
constexpr int kSheetTop = 24;

// WindowHandle and HWND carry the same bits. These casts only change the type.
HWND AsHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }
WindowHandle AsHandle(HWND window) { return reinterpret_cast<WindowHandle>(window); }

// Only an integer-kind stored value counts. A missing or text value gives the fallback. The result
// is narrowed to int.
int IntOf(const DialogFormModel& model, int component, const char* property, int fallback) {
    const FormValue* value = model.StoredValue(component, property);
    if (!value || !IsIntegerKind(value->kind)) return fallback;
    return static_cast<int>(value->integer);
}

bool BoolOf(const DialogFormModel& model, int component, const char* property) {
    // Only the exact text "True" is true. A missing property counts as False.
    return model.PropertyText(component, property).value_or("False") == "True";
}

std::string TextOf(const DialogFormModel& model, int component, const char* property) {
    return model.PropertyText(component, property).value_or("");
}

// The component index is used without a range check and must be valid for Components().
bool Is(const DialogFormModel& model, int component, std::string_view ancestor) {
    return InheritsFrom(model.Components()[static_cast<std::size_t>(component)].controlClass->name,
                        ancestor);
}

// Control colours named by the form file: system colours and explicit BGR numbers.
std::optional<COLORREF> ColourOf(const DialogFormModel& model, int component) {
    const FormValue* value = model.StoredValue(component, "Color");
    if (!value) return std::nullopt;
    // An integer colour keeps its low 24 bits, the blue, green and red bytes of a COLORREF.
    if (IsIntegerKind(value->kind)) return static_cast<COLORREF>(value->integer & 0xFFFFFF);
    if (EqualsIgnoreCase(value->bytes, "clWindow")) return GetSysColor(COLOR_WINDOW);
    if (EqualsIgnoreCase(value->bytes, "clBtnFace")) return GetSysColor(COLOR_BTNFACE);
    if (EqualsIgnoreCase(value->bytes, "clWhite")) return RGB(255, 255, 255);
    if (EqualsIgnoreCase(value->bytes, "clBlack")) return RGB(0, 0, 0);
    // Any other colour name gives no colour, and the control then takes its parents' colour.
    return std::nullopt;
}

// The window class, style and extended style passed to CreateWindowExA for one component.
struct ControlKindInfo {
    const char* windowClass;
    DWORD style;
    DWORD exStyle;
};

// Tests run in order and the first match wins. A memo is tested before the general edit so that it
// gets the multi-line style.
ControlKindInfo KindOf(const DialogFormModel& model, int i) {
    // Only focusable controls get WS_TABSTOP. Whether it is present later decides where tab groups
    // start.
    const DWORD tab = WS_TABSTOP;
    if (Is(model, i, "TLabel")) {
        // SS_NOTIFY makes the static send STN_CLICKED, which the form treats as a click.
        return {"STATIC",
                static_cast<DWORD>(SS_NOTIFY |
                                   (BoolOf(model, i, "WordWrap") ? SS_LEFT : SS_LEFTNOWORDWRAP)),
                0};
    }
    if (Is(model, i, "TStaticText")) return {"STATIC", SS_NOTIFY | SS_LEFT, 0};
    if (Is(model, i, "TButton") || Is(model, i, "TSpeedButton") || Is(model, i, "TRzBmpButton")) {
        return {"BUTTON",
                static_cast<DWORD>(
                    tab | (BoolOf(model, i, "Default") ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)),
                0};
    }
    if (Is(model, i, "TRzCheckBox")) return {"BUTTON", tab | BS_AUTOCHECKBOX, 0};
    if (Is(model, i, "TRzRadioButton")) return {"BUTTON", tab | BS_AUTORADIOBUTTON, 0};
    if (Is(model, i, "TCustomMemo")) {
        return {"EDIT", tab | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL,
                WS_EX_CLIENTEDGE};
    }
    if (Is(model, i, "TCustomEdit")) {
        DWORD style = tab | ES_AUTOHSCROLL;
        // Both an empty PasswordChar and "#0" mean no password character.
        if (!TextOf(model, i, "PasswordChar").empty() && TextOf(model, i, "PasswordChar") != "#0") {
            style |= ES_PASSWORD;
        }
        return {"EDIT", style, WS_EX_CLIENTEDGE};
    }
    // FolderControlClass fills the style through its reference and returns the window class.
    if (IsFolderControl(model, i)) {
        DWORD style = 0;
        const char* windowClass = FolderControlClass(model, i, style);
        // Combo-like folder controls get no sunken client edge; the others do.
        return {windowClass, style,
                static_cast<DWORD>(Is(model, i, "TCustomComboBox") || Is(model, i, "TPTShellCombo")
                                       ? 0
                                       : WS_EX_CLIENTEDGE)};
    }
    if (Is(model, i, "TCustomListBox")) {
        DWORD style = tab | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
        // A check list shows its ticks as a selection that each click turns over.
        if (Is(model, i, "TCheckListBox")) {
            style |= LBS_MULTIPLESEL;
        } else if (BoolOf(model, i, "MultiSelect")) {
            style |= LBS_EXTENDEDSEL;
        }
        return {"LISTBOX", style, WS_EX_CLIENTEDGE};
    }
    if (Is(model, i, "TCustomComboBox")) {
        const bool list = EqualsIgnoreCase(TextOf(model, i, "Style"), "csDropDownList");
        return {"COMBOBOX",
                static_cast<DWORD>(tab | WS_VSCROLL | (list ? CBS_DROPDOWNLIST : CBS_DROPDOWN)), 0};
    }
    if (Is(model, i, "TGroupBox")) return {"BUTTON", BS_GROUPBOX, 0};
    // Panels show their caption centred in both directions.
    if (Is(model, i, "TPanel")) return {"STATIC", SS_CENTER | SS_CENTERIMAGE, 0};
    if (Is(model, i, "TBevel")) {
        const std::string shape = TextOf(model, i, "Shape");
        const bool line =
            EqualsIgnoreCase(shape, "bsTopLine") || EqualsIgnoreCase(shape, "bsBottomLine");
        // Any other bevel shape becomes an etched frame.
        return {"STATIC", static_cast<DWORD>(line ? SS_ETCHEDHORZ : SS_ETCHEDFRAME), 0};
    }
    // Gauges share the common progress bar class.
    if (Is(model, i, "TProgressBar") || Is(model, i, "TGauge")) return {PROGRESS_CLASSA, 0, 0};
    if (Is(model, i, "TTrackBar")) return {TRACKBAR_CLASSA, tab | TBS_AUTOTICKS, 0};
    if (Is(model, i, "TUpDown")) return {UPDOWN_CLASSA, UDS_ARROWKEYS, 0};
    if (Is(model, i, "TTreeView")) {
        return {WC_TREEVIEWA,
                tab | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                WS_EX_CLIENTEDGE};
    }
    if (Is(model, i, "TAnimate")) return {ANIMATE_CLASSA, ACS_TRANSPARENT | ACS_CENTER, 0};
    // A page control becomes a tab control. Its sheets are plain statics, and their tabs are
    // inserted as the sheets are created.
    if (Is(model, i, "TPageControl")) return {WC_TABCONTROLA, tab, 0};
    if (Is(model, i, "TTabSheet")) return {"STATIC", 0, 0};
    if (Is(model, i, "TImage") || Is(model, i, "TShape") || Is(model, i, "TRzFormShape")) {
        return {"STATIC", SS_NOTIFY, 0};
    }
    // HTML and Flash controls: a plain frame until they get their behaviour.
    return {"STATIC", 0, WS_EX_CLIENTEDGE};
}

// The buffer has room for the terminator. The resize keeps only the characters actually copied,
// which is zero on failure.
std::string WindowText(HWND control) {
    const int length = GetWindowTextLengthA(control);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(control, text.data(), length + 1)));
    return text;
}

// The notification codes overlap between classes: each class has its own.
bool ChangeNotification(const DialogFormModel& model, int i, int code) {
    // A combo reports both a new selection and typing in its edit part.
    if (Is(model, i, "TCustomComboBox")) return code == CBN_SELCHANGE || code == CBN_EDITCHANGE;
    if (Is(model, i, "TCustomListBox")) return code == LBN_SELCHANGE;
    if (Is(model, i, "TCustomEdit")) return code == EN_CHANGE;
    // Push buttons return false here. Their clicks go through ClicksLikeAButton instead.
    return code == BN_CLICKED && (Is(model, i, "TRzCheckBox") || Is(model, i, "TRzRadioButton"));
}

bool ClicksLikeAButton(const DialogFormModel& model, int i) {
    // Labels, images and shapes are included, so their STN_CLICKED counts as a click.
    for (const char* name :
         {"TLabel", "TButton", "TSpeedButton", "TImage", "TShape", "TRzBmpButton"}) {
        if (Is(model, i, name)) return true;
    }
    return false;
}

}  // namespace

// Per-window state, with every vector indexed by component number. Its address is stored in the
// window's GWLP_USERDATA and in watched controls' property. The unique_ptr in forms_ keeps it at
// one address.
struct Win32DialogWindows::Form {
    HWND window = nullptr;
    const DialogFormModel* model = nullptr;
    DialogEvents* events = nullptr;
    // A null slot is a non-visual component or a control whose window could not be created.
    std::vector<HWND> controls;         // by component; null for components without a window
    std::vector<WNDPROC> watchedProcs;  // by component: the procedure a scroll watch replaced
    bool paintingLocked = false;
    std::vector<std::vector<HTREEITEM>> treeItems;  // by component: the items of its nodes
    // The image list is made on the first tree fill and kept for later fills.
    UniqueHandle<ImageListTraits> featureImages;    // unticked, ticked, none
    // Set while a tree is filled, so that the selection notifications filling causes are ignored.
    bool fillingTree = false;

    void FillTree(int i) {
        if (!featureImages) featureImages.Reset(MakeFeatureImages());
        fillingTree = true;
        FillFeatureTree(controls[static_cast<std::size_t>(i)], model->State(i),
                        treeItems[static_cast<std::size_t>(i)], featureImages.Get());
        fillingTree = false;
    }
    // The form owns these GDI objects, and they are released with it.
    std::vector<UniqueGdiObject> fonts;
    std::vector<UniqueGdiObject> brushes;
    HFONT formFont = nullptr;
    int dpi = kDesignDpi;
    int designDpi = kDesignDpi;

    // MulDiv rounds. Example: design 96 and screen 144 turn 100 into 150.
    int Scale(int value) const { return MulDiv(value, dpi, designDpi); }

    // A linear search over the component slots.
    std::optional<int> IndexOf(HWND control) const {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i] == control) return static_cast<int>(i);
        }
        return std::nullopt;
    }

    // Pushes the model's values into control i. Each class branch returns, except check boxes and
    // radio buttons, which fall through to the caption.
    void ApplyText(int i) {
        HWND control = controls[static_cast<std::size_t>(i)];
        if (!control) return;
        const DialogFormModel& m = *model;
        if (IsFolderControl(m, i)) {
            FillFolderControl(control, m, i);
            return;
        }
        // The item list is rebuilt from scratch on every call.
        if (Is(m, i, "TCustomListBox") || Is(m, i, "TCustomComboBox")) {
            const bool list = Is(m, i, "TCustomListBox");
            SendMessageA(control, list ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
            // Items are separated by CRLF. "a\r\nb\r\n" and "a\r\nb" both give the two items a and
            // b, since a trailing CRLF ends the loop without an empty item.
            std::string items = TextOf(m, i, "Items.Strings");
            std::size_t start = 0;
            while (start < items.size()) {
                std::size_t end = items.find("\r\n", start);
                if (end == std::string::npos) end = items.size();
                const std::string item = items.substr(start, end - start);
                SendMessageA(control, list ? LB_ADDSTRING : CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(item.c_str()));
                start = end + 2;
            }
            // -1 means no current item.
            const int index = IntOf(m, i, "ItemIndex", -1);
            const ControlState& state = m.State(i);
            const bool multi =
                list && (GetWindowLongA(control, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL));
            if (multi) {
                // Check lists keep their ticks in checked, other lists in selected. Each flag sets
                // the selection of the item with the same index.
                const std::vector<bool>& marks =
                    Is(m, i, "TCheckListBox") ? state.checked : state.selected;
                for (std::size_t item = 0; item < marks.size(); ++item) {
                    SendMessageA(control, LB_SETSEL, marks[item] ? TRUE : FALSE,
                                 static_cast<LPARAM>(item));
                }
                // In a multi-select list the item index only moves the caret and does not select.
                if (index >= 0)
                    SendMessageA(control, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
            } else {
                // An index of -1 clears the selection.
                SendMessageA(control, list ? LB_SETCURSEL : CB_SETCURSEL,
                             static_cast<WPARAM>(index), 0);
            }
            // An editable combo with no selected item shows its Text property instead.
            if (!list && !EqualsIgnoreCase(TextOf(m, i, "Style"), "csDropDownList") && index < 0) {
                SetWindowTextA(control, TextOf(m, i, "Text").c_str());
            }
            return;
        }
        if (Is(m, i, "TCustomMemo")) {
            std::string text = TextOf(m, i, "Lines.Strings");
            // The final CRLF is dropped so that the memo does not show an extra empty line.
            if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
                text.resize(text.size() - 2);
            // Comparing first avoids an EN_CHANGE for text that is already shown.
            if (WindowText(control) != text) SetWindowTextA(control, text.c_str());
            const int limit = IntOf(m, i, "MaxLength", 0);
            // A MaxLength of zero or below sends 0, which for EM_LIMITTEXT means the system's
            // default limit.
            SendMessageA(control, EM_LIMITTEXT, static_cast<WPARAM>(limit > 0 ? limit : 0), 0);
            SendMessageA(control, EM_SETREADONLY, BoolOf(m, i, "ReadOnly"), 0);
            return;
        }
        if (Is(m, i, "TCustomEdit")) {
            // Only a real change notifies: the handler runs for what the user or a rule changed.
            const std::string text = TextOf(m, i, "Text");
            if (WindowText(control) != text) SetWindowTextA(control, text.c_str());
            const int limit = IntOf(m, i, "MaxLength", 0);
            SendMessageA(control, EM_LIMITTEXT, static_cast<WPARAM>(limit > 0 ? limit : 0), 0);
            SendMessageA(control, EM_SETREADONLY, BoolOf(m, i, "ReadOnly"), 0);
            return;
        }
        if (Is(m, i, "TTreeView")) {
            FillTree(i);
            return;
        }
        if (Is(m, i, "TProgressBar") || Is(m, i, "TGauge")) {
            const bool gauge = Is(m, i, "TGauge");
            SendMessageA(control, PBM_SETRANGE32, IntOf(m, i, gauge ? "MinValue" : "Min", 0),
                         IntOf(m, i, gauge ? "MaxValue" : "Max", 100));
            // The range is set before the position, so the position is taken against the new
            // range.
            SendMessageA(control, PBM_SETPOS, IntOf(m, i, gauge ? "Progress" : "Position", 0), 0);
            return;
        }
        if (Is(m, i, "TTrackBar")) {
            SendMessageA(control, TBM_SETRANGEMIN, FALSE, IntOf(m, i, "Min", 0));
            SendMessageA(control, TBM_SETRANGEMAX, FALSE, IntOf(m, i, "Max", 10));
            // TRUE redraws the trackbar at its new position.
            SendMessageA(control, TBM_SETPOS, TRUE, IntOf(m, i, "Position", 0));
            return;
        }
        if (Is(m, i, "TRzCheckBox") || Is(m, i, "TRzRadioButton")) {
            SendMessageA(control, BM_SETCHECK,
                         BoolOf(m, i, "Checked") ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        // Any class with a Caption property gets it as window text. This covers buttons, labels,
        // group boxes and check boxes.
        if (ClassHasProperty(m.Components()[static_cast<std::size_t>(i)].controlClass->name,
                             "Caption")) {
            SetWindowTextA(control, TextOf(m, i, "Caption").c_str());
        }
    }

    // A control is shown only when it and every ancestor up to the form are visible.
    void ApplyState(int i) {
        HWND control = controls[static_cast<std::size_t>(i)];
        if (!control) return;
        EnableWindow(control, BoolOf(*model, i, "Enabled"));
        bool visible = true;
        for (int at = i; at != DialogFormModel::kForm;
             at = model->Components()[static_cast<std::size_t>(at)].parent) {
            visible = visible && BoolOf(*model, at, "Visible");
        }
        // SW_SHOWNA shows the control without activating it.
        ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
    }

    // The form itself only takes its caption.
    void Apply(int i) {
        if (i == DialogFormModel::kForm) {
            SetWindowTextA(window, TextOf(*model, DialogFormModel::kForm, "Caption").c_str());
            return;
        }
        ApplyText(i);
        ApplyState(i);
    }

    // The model follows what the user did in a control.
    void ReadBack(int i) {
        HWND control = controls[static_cast<std::size_t>(i)];
        DialogFormModel& m = const_cast<DialogFormModel&>(*model);
        if (Is(m, i, "TRzCheckBox") || Is(m, i, "TRzRadioButton")) {
            // An indeterminate check box reads back as "False".
            m.SetPropertyText(
                i, "Checked",
                SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "True" : "False");
        } else if (Is(m, i, "TCustomListBox")) {
            const LRESULT count = SendMessageA(control, LB_GETCOUNT, 0, 0);
            const bool multi =
                GetWindowLongA(control, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL);
            // A negative count, an error, gives no marks.
            std::vector<bool> marks(count > 0 ? static_cast<std::size_t>(count) : 0, false);
            for (std::size_t item = 0; item < marks.size(); ++item) {
                marks[item] = SendMessageA(control, LB_GETSEL, item, 0) > 0;
            }
            // A multi-select list reports its caret as ItemIndex. A single-select list reports its
            // selection, which is -1 when nothing is selected.
            const LRESULT index = multi ? SendMessageA(control, LB_GETCARETINDEX, 0, 0)
                                        : SendMessageA(control, LB_GETCURSEL, 0, 0);
            m.SetPropertyText(i, "ItemIndex", std::to_string(index));
            (Is(m, i, "TCheckListBox") ? m.State(i).checked : m.State(i).selected) =
                std::move(marks);
        } else if (Is(m, i, "TCustomComboBox")) {
            const LRESULT index = SendMessageA(control, CB_GETCURSEL, 0, 0);
            m.SetPropertyText(i, "ItemIndex", std::to_string(index));
            std::string text = WindowText(control);
            // With a selected item the list text is read rather than the edit part, which may
            // still show the old item.
            if (index >= 0) {
                const LRESULT length = SendMessageA(control, CB_GETLBTEXTLEN, index, 0);
                // Room for the terminator, or a single byte when the length query fails.
                text.assign(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
                const LRESULT got = SendMessageA(control, CB_GETLBTEXT, index,
                                                 reinterpret_cast<LPARAM>(text.data()));
                text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            }
            m.SetPropertyText(i, "Text", text);
        } else if (Is(m, i, "TTreeView")) {
            // The node index is the position of the selected item in treeItems, or -1 when there
            // is none or it is unknown.
            const auto selected =
                reinterpret_cast<HTREEITEM>(SendMessageA(control, TVM_GETNEXTITEM, TVGN_CARET, 0));
            const auto& items = treeItems[static_cast<std::size_t>(i)];
            const auto at = std::find(items.begin(), items.end(), selected);
            m.State(i).selectedNode = at == items.end() ? -1 : static_cast<int>(at - items.begin());
        } else if (Is(m, i, "TTrackBar")) {
            m.SetPropertyText(i, "Position",
                              std::to_string(SendMessageA(control, TBM_GETPOS, 0, 0)));
        } else if (Is(m, i, "TCustomEdit")) {
            // A memo's text goes to Lines.Strings, any other edit's to Text.
            m.SetPropertyText(i, Is(m, i, "TCustomMemo") ? "Lines.Strings" : "Text",
                              WindowText(control));
        }
    }
};

namespace {

// The window property that ties a subclassed text control to its Form.
constexpr const char* kWatchProperty = "KelScrollWatch";

// The scroll watch of a text control: after the control's own procedure, scrolling of any kind
// (scroll bar, wheel, keys, mouse) is reported to the page.
LRESULT CALLBACK ScrollWatchProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    // The property is set when watching starts and removed when it stops.
    auto* form = static_cast<Win32DialogWindows::Form*>(GetPropA(control, kWatchProperty));
    if (!form) return DefWindowProcA(control, message, wParam, lParam);
    const auto index = form->IndexOf(control);
    // An unknown or unwatched control gets default handling without its own procedure.
    if (!index || !form->watchedProcs[static_cast<std::size_t>(*index)]) {
        return DefWindowProcA(control, message, wParam, lParam);
    }
    // The control's own procedure runs first, so the page sees the scroll position after the
    // message.
    const LRESULT result = CallWindowProcA(form->watchedProcs[static_cast<std::size_t>(*index)],
                                           control, message, wParam, lParam);
    switch (message) {
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
        case WM_KEYDOWN:
        case WM_LBUTTONUP:
        case EM_SCROLL:
        case EM_LINESCROLL:
        case EM_SCROLLCARET:
            try {
                // Each listed message is reported even if nothing scrolled, such as a key that
                // moved nothing. The page decides what follows.
                form->events->ControlScrolled(*index);
            } catch (...) {
                // No exception crosses the window procedure.
            }
            break;
        default:
            break;
    }
    return result;
}

// The Form pointer is set only after all controls exist, so messages sent during creation get
// default handling.
LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form =
        reinterpret_cast<Win32DialogWindows::Form*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!form) return DefWindowProcA(window, message, wParam, lParam);
    try {
        switch (message) {
            case WM_COMMAND: {
                const int id = LOWORD(wParam);
                const int code = HIWORD(wParam);
                // An lParam of zero means the command came from the keyboard, not from a control.
                if (lParam == 0 && (id == IDOK || id == IDCANCEL)) {
                    // Enter and Esc through the dialog keys: the default or the cancel button.
                    const char* role = id == IDOK ? "Default" : "Cancel";
                    // The first enabled, visible TButton in component order with the matching
                    // property True gets the click. With none, the key does nothing.
                    for (std::size_t i = 0; i < form->controls.size(); ++i) {
                        const int index = static_cast<int>(i);
                        if (form->controls[i] && Is(*form->model, index, "TButton") &&
                            BoolOf(*form->model, index, role) &&
                            IsWindowEnabled(form->controls[i]) &&
                            IsWindowVisible(form->controls[i])) {
                            form->events->ControlClicked(index);
                            break;
                        }
                    }
                    return 0;
                }
                const auto index = form->IndexOf(reinterpret_cast<HWND>(lParam));
                // Commands from other windows, or with IDs below the control range, go to default
                // handling.
                if (!index || id < kFirstControlId) break;
                if (IsFolderControl(*form->model, *index)) {
                    auto& model = const_cast<DialogFormModel&>(*form->model);
                    // FolderControlNotified updates the model and says whether the notification
                    // changed it.
                    if (FolderControlNotified(reinterpret_cast<HWND>(lParam), model, *index,
                                              code)) {
                        form->events->ControlChanged(*index);
                    }
                } else if ((code == BN_CLICKED || code == STN_CLICKED) &&
                           ClicksLikeAButton(*form->model, *index)) {
                    form->events->ControlClicked(*index);
                } else if (ChangeNotification(*form->model, *index, code)) {
                    if (Is(*form->model, *index, "TCustomComboBox") && code == CBN_SELCHANGE) {
                        // The edit part shows the new item only after the notification.
                        const LRESULT item =
                            SendMessageA(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0);
                        // Reselecting the same item makes the edit part show it before ReadBack
                        // reads the text.
                        if (item >= 0)
                            SendMessageA(reinterpret_cast<HWND>(lParam), CB_SETCURSEL, item, 0);
                    }
                    form->ReadBack(*index);
                    // A radio button unticks its group: every radio button is read back.
                    if (Is(*form->model, *index, "TRzRadioButton")) {
                        // Every radio button on the form is read back, not just those in the same
                        // group.
                        for (std::size_t i = 0; i < form->controls.size(); ++i) {
                            if (form->controls[i] &&
                                Is(*form->model, static_cast<int>(i), "TRzRadioButton")) {
                                form->ReadBack(static_cast<int>(i));
                            }
                        }
                    }
                    form->events->ControlChanged(*index);
                }
                return 0;
            }
            // Trackbars report movement through their parent's scroll messages.
            case WM_HSCROLL:
            case WM_VSCROLL: {
                const auto index = form->IndexOf(reinterpret_cast<HWND>(lParam));
                if (!index || !Is(*form->model, *index, "TTrackBar")) break;
                const std::string before = TextOf(*form->model, *index, "Position");
                form->ReadBack(*index);
                // Only a changed position fires ControlChanged. A drag sends many messages with
                // the same position.
                if (TextOf(*form->model, *index, "Position") != before)
                    form->events->ControlChanged(*index);
                return 0;
            }
            case WM_CTLCOLORSTATIC: {
                const auto index = form->IndexOf(reinterpret_cast<HWND>(lParam));
                if (!index) break;
                // A control without a colour of its own takes its parents'.
                for (int at = *index; at != DialogFormModel::kForm;
                     at = form->model->Components()[static_cast<std::size_t>(at)].parent) {
                    if (const auto colour = ColourOf(*form->model, at)) {
                        SetBkColor(reinterpret_cast<HDC>(wParam), *colour);
                        // A new brush is made for each message and kept in brushes until the form
                        // is freed. The returned brush must outlive the message.
                        form->brushes.emplace_back(CreateSolidBrush(*colour));
                        return reinterpret_cast<LRESULT>(form->brushes.back().Get());
                    }
                }
                // With no colour anywhere up the chain, the message gets default handling.
                break;
            }
            case WM_NOTIFY: {
                const auto* header = reinterpret_cast<const NMHDR*>(lParam);
                const auto index = form->IndexOf(header->hwndFrom);
                // Notifications raised while a tree is being filled are ignored.
                if (!index || !Is(*form->model, *index, "TTreeView") || form->fillingTree) break;
                HWND tree = header->hwndFrom;
                // Both the ANSI and the wide selection codes are accepted.
                if (header->code == TVN_SELCHANGEDA || header->code == TVN_SELCHANGEDW) {
                    form->ReadBack(*index);
                    form->events->ControlChanged(*index);
                } else if (const auto at = FeatureMenuPosition(tree, header, lParam)) {
                    form->events->FeatureMenuRequested(*index, at->x, at->y);
                }
                return 0;
            }
            case WM_SYSCOMMAND:
                // The low four bits of a system command are used by the system, so they are masked
                // off before comparing.
                if ((wParam & 0xFFF0) == SC_MINIMIZE) {
                    // The default minimize runs before the event, so the handler sees the window
                    // already minimized.
                    const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
                    form->events->Minimized();
                    return result;
                }
                break;
            case WM_CLOSE:
                // The window frame closes a dialog only while the engine allows it.
                if (form->events->CloseRequested()) ShowWindow(window, SW_HIDE);
                return 0;
            default:
                break;
        }
    } catch (...) {
        // No exception crosses the window procedure.
    }
    // Unhandled messages, and any message whose handler threw, get default processing.
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterDialogClass() {
    // The static runs the registration once per process, and a failure is not retried.
    static const bool registered = [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DialogProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        // The system-colour background form: button face, plus one as Win32 requires.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kDialogWindowClass;
        return RegisterClassExA(&windowClass) != 0;
    }();
    (void)registered;
}

// Font.Height wins. Otherwise Font.Size in points becomes a negative pixel height at the design
// DPI. Example: 8 points at 96 gives -11, and scaling to 120 gives -14.
HFONT MakeFont(const DialogFormModel& model, int component, int dpi, int designDpi) {
    std::string name = TextOf(model, component, "Font.Name");
    if (name.empty()) name = "MS Sans Serif";
    int height = IntOf(model, component, "Font.Height", 0);
    if (height == 0) {
        const int size = IntOf(model, component, "Font.Size", 8);
        height = -MulDiv(size, designDpi, 72);
    }
    const std::string style = TextOf(model, component, "Font.Style");
    // Style flags are found by name anywhere in the style text.
    const bool bold = style.find("fsBold") != std::string::npos;
    const bool italic = style.find("fsItalic") != std::string::npos;
    const bool underline = style.find("fsUnderline") != std::string::npos;
    return CreateFontA(MulDiv(height, dpi, designDpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic,
                       underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       CLEARTYPE_QUALITY, DEFAULT_PITCH, name.c_str());
}

bool HasOwnFont(const DialogFormModel& model, int component) {
    // A stored ParentFont decides alone. Otherwise any stored font property means the control has
    // its own font.
    if (model.StoredValue(component, "ParentFont")) return !BoolOf(model, component, "ParentFont");
    for (const char* property : {"Font.Name", "Font.Height", "Font.Size", "Font.Style"}) {
        if (model.StoredValue(component, property)) return true;
    }
    return false;
}

// Depth first from the form, each control's children ordered by their tab order (controls
// without one first, in stream order), so that creation order is the dialog's tab order.
void TabOrdered(const DialogFormModel& model, int parent, std::vector<int>& order) {
    std::vector<int> children = model.ChildrenOf(parent);
    // stable_sort keeps stream order among equal tab orders. A missing TabOrder counts as -1 and
    // sorts first.
    std::stable_sort(children.begin(), children.end(), [&](int a, int b) {
        return IntOf(model, a, "TabOrder", -1) < IntOf(model, b, "TabOrder", -1);
    });
    for (const int child : children) {
        order.push_back(child);
        // Each child is followed by its own subtree, so a parent is always created before its
        // children.
        TabOrdered(model, child, order);
    }
}

}  // namespace

Win32DialogWindows::Win32DialogWindows() {
    // The common control classes are registered before any control window is made.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                                       ICC_BAR_CLASSES | ICC_UPDOWN_CLASS |
                                                       ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES |
                                                       ICC_ANIMATE_CLASS};
    InitCommonControlsEx(&controls);
    RegisterDialogClass();
}

// Each window is destroyed before forms_ frees the Form objects and their GDI objects.
Win32DialogWindows::~Win32DialogWindows() {
    for (auto& form : forms_) {
        if (form->window) DestroyWindow(form->window);
    }
}

Win32DialogWindows::Form* Win32DialogWindows::Find(WindowHandle window) {
    for (auto& form : forms_) {
        if (AsHandle(form->window) == window) return form.get();
    }
    return nullptr;
}

WindowHandle Win32DialogWindows::Create(const DialogFormModel& model, DialogEvents& events) {
    auto form = std::make_unique<Form>();
    form->model = &model;
    form->events = &events;
    HDC screen = GetDC(nullptr);
    // The screen's logical vertical DPI, used to scale every design size.
    form->dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    form->designDpi = IntOf(model, DialogFormModel::kForm, "PixelsPerInch", kDesignDpi);
    // A PixelsPerInch of zero or below would break MulDiv, so 96 is used instead.
    if (form->designDpi <= 0) form->designDpi = kDesignDpi;

    // No WS_CLIPCHILDREN: the form paints the inside of group boxes, which do not.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const DWORD exStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
    // With no stored client size, the default is 462 by 181 design units.
    RECT frame{0, 0, form->Scale(IntOf(model, DialogFormModel::kForm, "ClientWidth", 462)),
               form->Scale(IntOf(model, DialogFormModel::kForm, "ClientHeight", 181))};
    // When only the outer Width is stored, the sizes are taken as the window size directly.
    // Otherwise the client size is grown by the frame.
    if (!model.StoredValue(DialogFormModel::kForm, "ClientWidth") &&
        model.StoredValue(DialogFormModel::kForm, "Width")) {
        frame = {0, 0, form->Scale(IntOf(model, DialogFormModel::kForm, "Width", 462)),
                 form->Scale(IntOf(model, DialogFormModel::kForm, "Height", 181))};
    } else {
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    const std::string caption = TextOf(model, DialogFormModel::kForm, "Caption");
    form->window = CreateWindowExA(exStyle, kDialogWindowClass, caption.c_str(), style, 0, 0,
                                   frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!form->window) throw DialogLoadError("Cannot create the window of " + model.Name());
    // Marks the window for the dialog-key handling of the message pump.
    SetPropA(form->window, kDialogKeysProperty, reinterpret_cast<HANDLE>(1));
    form->fonts.emplace_back(MakeFont(model, DialogFormModel::kForm, form->dpi, form->designDpi));
    // The form font is the first entry in fonts. The HFONT stays valid when the vector
    // reallocates, because only owners move.
    form->formFont = static_cast<HFONT>(form->fonts.back().Get());
    SendMessageA(form->window, WM_SETFONT, reinterpret_cast<WPARAM>(form->formFont), FALSE);

    // Every per-component vector is sized to the component count, so indexes line up with the
    // model.
    form->controls.assign(model.Components().size(), nullptr);
    form->watchedProcs.assign(model.Components().size(), nullptr);
    form->treeItems.assign(model.Components().size(), {});
    std::vector<int> order;
    TabOrdered(model, DialogFormModel::kForm, order);
    // The first radio button of a run starts a group, and any tab-stop control ends the run.
    // Example: check box, radio, radio, button marks the first radio and the button with WS_GROUP.
    bool firstRadio = true;
    for (const int i : order) {
        const DialogComponent& component = model.Components()[static_cast<std::size_t>(i)];
        // Non-visual components keep a null slot.
        if (component.controlClass->kind == ControlKind::kNonVisual) continue;
        int left = IntOf(model, i, "Left", 0);
        int top = IntOf(model, i, "Top", 0);
        // Model positions are relative to the parent, but every window is a child of the form, so
        // the ancestors' offsets are added.
        for (int at = component.parent; at != DialogFormModel::kForm;
             at = model.Components()[static_cast<std::size_t>(at)].parent) {
            left += IntOf(model, at, "Left", 0);
            top += IntOf(model, at, "Top", 0);
            if (Is(model, at, "TTabSheet")) {
                left += kSheetLeft;
                top += kSheetTop;
            }
        }
        int width = IntOf(model, i, "Width", 0);
        int height = IntOf(model, i, "Height", 0);
        const ControlKindInfo kind = KindOf(model, i);
        DWORD controlStyle = WS_CHILD | WS_CLIPSIBLINGS | kind.style;
        if (Is(model, i, "TRzRadioButton")) {
            if (firstRadio) controlStyle |= WS_GROUP;
            firstRadio = false;
        } else if (controlStyle & WS_TABSTOP) {
            controlStyle |= WS_GROUP;
            firstRadio = true;
        }
        // The text is measured in the form font at screen DPI, converted back to design units, and
        // scaled again on creation.
        if (width == 0 || height == 0) {
            // Auto-sized labels and check boxes: as wide as their text.
            const std::string text = TextOf(model, i, "Caption");
            HDC dc = GetDC(form->window);
            HGDIOBJ old = SelectObject(dc, form->formFont);
            SIZE extent{};
            GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            SelectObject(dc, old);
            ReleaseDC(form->window, dc);
            // Windowed controls get 24 design units beside the text for their box.
            const int boxRoom = Is(model, i, "TWinControl") ? 24 : 0;
            if (width == 0) width = MulDiv(extent.cx, form->designDpi, form->dpi) + boxRoom;
            // Measured heights are at least 17 design units.
            if (height == 0)
                height = std::max<int>(MulDiv(extent.cy, form->designDpi, form->dpi), 17);
        }
        // A combo's window height includes its dropped-down list.
        if (Is(model, i, "TCustomComboBox")) height *= 8;  // room for the dropped-down list
        HWND control =
            CreateWindowExA(kind.exStyle, kind.windowClass, "", controlStyle, form->Scale(left),
                            form->Scale(top), form->Scale(width), form->Scale(height), form->window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)),
                            GetModuleHandleA(nullptr), nullptr);
        // A failed window leaves the slot null, and the component is then treated as having no
        // window.
        if (!control) continue;
        HFONT font = form->formFont;
        if (HasOwnFont(model, i)) {
            form->fonts.emplace_back(MakeFont(model, i, form->dpi, form->designDpi));
            font = static_cast<HFONT>(form->fonts.back().Get());
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        form->controls[static_cast<std::size_t>(i)] = control;
        // Each sheet adds a tab to its page control in creation order, which is tab order. The
        // page control was created earlier because parents come first.
        if (Is(model, i, "TTabSheet")) {
            const int page = model.Components()[static_cast<std::size_t>(i)].parent;
            if (page != DialogFormModel::kForm && form->controls[static_cast<std::size_t>(page)]) {
                std::string text = TextOf(model, i, "Caption");
                TCITEMA item{};
                item.mask = TCIF_TEXT;
                // pszText needs a non-const buffer. The string lives until after the send.
                item.pszText = text.data();
                HWND tabs = form->controls[static_cast<std::size_t>(page)];
                SendMessageA(tabs, TCM_INSERTITEMA, SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0),
                             reinterpret_cast<LPARAM>(&item));
            }
        }
    }
    Form* made = form.get();
    // The pointer is attached only now, so DialogProc ignores messages raised during creation.
    SetWindowLongPtrA(made->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
    // Owned by unique_ptr, so the address stored in the window stays valid while forms_ grows.
    forms_.push_back(std::move(form));
    // Components without a window return early inside Apply.
    for (std::size_t i = 0; i < made->controls.size(); ++i) made->Apply(static_cast<int>(i));
    // Group boxes and panels lie beneath the controls they hold.
    for (std::size_t i = 0; i < made->controls.size(); ++i) {
        if (made->controls[i] && (Is(model, static_cast<int>(i), "TGroupBox") ||
                                  Is(model, static_cast<int>(i), "TPanel") ||
                                  Is(model, static_cast<int>(i), "TTabSheet") ||
                                  Is(model, static_cast<int>(i), "TPageControl"))) {
            // Containers go to the bottom of the z-order so that their sibling controls draw over
            // them.
            SetWindowPos(made->controls[i], HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    return AsHandle(made->window);
}

void Win32DialogWindows::Destroy(WindowHandle window) {
    for (auto it = forms_.begin(); it != forms_.end(); ++it) {
        if (AsHandle((*it)->window) != window) continue;
        // Detaching first sends messages raised during destruction to default handling instead of
        // into a freed Form.
        SetWindowLongPtrA((*it)->window, GWLP_USERDATA, 0);
        RemovePropA((*it)->window, kDialogKeysProperty);
        for (std::size_t i = 0; i < (*it)->controls.size(); ++i) {
            // Each watched control gets its own procedure back before the windows go away.
            if ((*it)->watchedProcs[i]) WatchScrolling(window, static_cast<int>(i), false);
        }
        DestroyWindow((*it)->window);
        // Erasing frees the Form together with its fonts, brushes and image list.
        forms_.erase(it);
        return;
    }
}

void Win32DialogWindows::Show(WindowHandle window) {
    HWND hwnd = AsHwnd(window);
    // Programs of lower integrity (a driver, an assistive tool) may still press the buttons.
    using MessageFilter = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    // Looked up at run time, so systems without the function simply skip it. The static looks it
    // up once.
    static const auto allow = reinterpret_cast<MessageFilter>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "ChangeWindowMessageFilterEx")));
    // Allows WM_COMMAND from lower-integrity programs into this window only.
    if (allow) allow(hwnd, WM_COMMAND, 1 /* MSGFLT_ALLOW */, nullptr);
    // The frame's Close is greyed: the dialog ends through its buttons.
    EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    const bool wasVisible = IsWindowVisible(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    // Focus goes to the first tab stop only when the window was hidden. Showing it again keeps the
    // user's focus.
    if (!wasVisible) {
        if (HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE)) SetFocus(first);
    }
}

void Win32DialogWindows::Hide(WindowHandle window) { ShowWindow(AsHwnd(window), SW_HIDE); }

bool Win32DialogWindows::IsVisible(WindowHandle window) { return IsWindowVisible(AsHwnd(window)); }

WindowRect Win32DialogWindows::Bounds(WindowHandle window) {
    RECT rect{};
    GetWindowRect(AsHwnd(window), &rect);
    // Screen coordinates, frame included.
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void Win32DialogWindows::MoveTo(WindowHandle window, int left, int top) {
    SetWindowPos(AsHwnd(window), nullptr, left, top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

WindowRect Win32DialogWindows::WorkArea() {
    // The whole primary screen size, taskbar included.
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Removes all queued mouse and keyboard messages of the thread, for every window. The handle is
// unused.
void Win32DialogWindows::DiscardPendingInput(WindowHandle) {
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    while (PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
}

void Win32DialogWindows::PropertyChanged(WindowHandle window, int component) {
    if (Form* form = Find(window)) form->Apply(component);
}

void Win32DialogWindows::SetControlEnabled(WindowHandle window, int component, bool enabled) {
    Form* form = Find(window);
    // An unknown window or an out-of-range component is ignored.
    if (!form || component < 0 || static_cast<std::size_t>(component) >= form->controls.size())
        return;
    if (HWND control = form->controls[static_cast<std::size_t>(component)])
        EnableWindow(control, enabled);
}

namespace {

HWND ControlIn(Win32DialogWindows::Form* form, int component) {
    if (!form || component < 0 || static_cast<std::size_t>(component) >= form->controls.size())
        return nullptr;
    return form->controls[static_cast<std::size_t>(component)];
}

}  // namespace

void Win32DialogWindows::WatchScrolling(WindowHandle window, int component, bool on) {
    Form* form = Find(window);
    HWND control = ControlIn(form, component);
    if (!control) return;
    // A reference to the slot, so the assignments below record or clear the saved procedure.
    WNDPROC& saved = form->watchedProcs[static_cast<std::size_t>(component)];
    // Watching twice does not subclass twice, and stopping an unwatched control does nothing.
    if (on && !saved) {
        // The property is set before the procedure is replaced, so the first message already finds
        // the form.
        SetPropA(control, kWatchProperty, form);
        saved = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScrollWatchProc)));
    } else if (!on && saved) {
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
        RemovePropA(control, kWatchProperty);
        saved = nullptr;
    }
}

bool Win32DialogWindows::ShowsTextEnd(WindowHandle window, int component) {
    HWND control = ControlIn(Find(window), component);
    if (!control) return true;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    // No vertical scroll bar, or nothing to scroll: the whole text is in view.
    if (!(GetWindowLongA(control, GWL_STYLE) & WS_VSCROLL) ||
        !GetScrollInfo(control, SB_VERT, &info)) {
        return true;
    }
    // Example: nMax 100, nPos 80 and nPage 21 give a rest of 20, and 21 >= 20 counts as the end
    // being in view.
    const int rest = info.nMax - info.nPos;
    return rest < 0 || static_cast<int>(info.nPage) >= rest;
}

void Win32DialogWindows::Focus(WindowHandle window, int component) {
    if (HWND control = ControlIn(Find(window), component)) SetFocus(control);
}

void Win32DialogWindows::LockPainting(WindowHandle window, bool locked) {
    HWND hwnd = AsHwnd(window);
    // Redraw switches the visible style: a hidden window is left alone.
    Form* form = Find(window);
    if (!form) return;
    if (locked) {
        // The lock is taken only for a visible window, and the flag records whether this call took
        // it.
        form->paintingLocked = IsWindowVisible(hwnd);
        if (!form->paintingLocked) return;
    } else if (!form->paintingLocked) {
        // An unlock without a matching lock does nothing.
        return;
    }
    if (!locked) form->paintingLocked = false;
    // Redraw off stops painting. Turning it on and then calling RedrawWindow repaints the whole
    // window, children included.
    SendMessageA(hwnd, WM_SETREDRAW, locked ? FALSE : TRUE, 0);
    if (!locked)
        RedrawWindow(hwnd, nullptr, nullptr,
                     RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

}  // namespace kel
