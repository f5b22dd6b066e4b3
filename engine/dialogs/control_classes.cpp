// The control class table (see control_classes.h).
#include "engine/dialogs/control_classes.h"

#include <array>

#include "engine/base/ansi_text.h"

namespace kel {
namespace {

using Names = std::span<const std::string_view>;

// Sub-objects reached through a dotted name: the property that holds one, and its properties.
struct SubObject {
    // The property of a class that holds the sub-object; ClassHasProperty takes it from the part
    // of a dotted name before the dot.
    std::string_view property;
    // The names accepted after the dot, compared ignoring case; one list may serve several
    // holders, as kEdges does for both Margins and Padding.
    std::span<const std::string_view> properties;
};

// The name lists of the sub-objects; each list holds the only names that may follow one holder and
// its dot.
constexpr std::string_view kFont[] = {"Charset", "Color",   "Height", "Name", "Orientation",
                                      "Pitch",   "Quality", "Size",   "Style"};
constexpr std::string_view kEdges[] = {"Left", "Top", "Right", "Bottom"};
constexpr std::string_view kConstraints[] = {"MaxHeight", "MaxWidth", "MinHeight", "MinWidth"};
constexpr std::string_view kPictureData[] = {"Data"};
constexpr std::string_view kStrings[] = {"Strings", "Text"};
constexpr std::string_view kTreeItems[] = {"Data", "NodeData", "Strings"};
constexpr std::string_view kPen[] = {"Color", "Mode", "Style", "Width"};
constexpr std::string_view kBrush[] = {"Color", "Style"};
constexpr std::string_view kGlass[] = {"Enabled", "Left", "Top", "Right", "Bottom", "SheetOfGlass"};
constexpr std::string_view kScrollBar[] = {"Increment", "Margin", "Position", "Range",  "Smooth",
                                           "Size",      "Style",  "Tracking", "Visible"};
constexpr std::string_view kBmpButtonBitmaps[] = {"Up", "Down", "Disabled", "Hot", "StayDown"};

// The generic sub-objects, searched in order after kClassSubObjects, and the same for every class
// that holds the property: "Lines.Text" is valid for a memo, and "Items.Strings" for a list box or
// combo box.
constexpr SubObject kSubObjects[] = {
    {"Font", kFont},
    {"Margins", kEdges},
    {"Padding", kEdges},
    {"Constraints", kConstraints},
    {"Picture", kPictureData},
    {"Glyph", kPictureData},
    {"Icon", kPictureData},
    {"Items", kStrings},
    {"Lines", kStrings},
    {"Pen", kPen},
    {"Brush", kBrush},
    {"GlassFrame", kGlass},
    {"HorzScrollBar", kScrollBar},
    {"VertScrollBar", kScrollBar},
    {"Bitmaps", kBmpButtonBitmaps},
};

// A few classes hold another kind of sub-object under a shared name.
struct ClassSubObject {
    // Matched with InheritsFrom, so the entry applies to this class and to any class whose parent
    // chain in kClasses reaches it.
    std::string_view className;
    SubObject subObject;
};
// For a tree view "Items" means kTreeItems, not kStrings: "Items.NodeData" is valid and
// "Items.Text" is not, while a list box keeps "Items.Text".
constexpr ClassSubObject kClassSubObjects[] = {{"TTreeView", {"Items", kTreeItems}}};

// The own properties of the base classes; a class has its own list plus those of every ancestor
// named through its parent chain, so these five hold for every class in kClasses.
constexpr std::string_view kComponent[] = {"Name", "Tag", "Left", "Top", "DesignInfo"};
// Constraints, Font and Margins are holders in kSubObjects, so every control reports them only as
// dotted names, such as "Font.Size".
constexpr std::string_view kControl[] = {
    "Width",         "Height",         "Align",       "AlignWithMargins", "Anchors",
    "BiDiMode",      "Color",          "Constraints", "Cursor",           "DragCursor",
    "DragKind",      "DragMode",       "Enabled",     "ExplicitLeft",     "ExplicitTop",
    "ExplicitWidth", "ExplicitHeight", "Font",        "HelpContext",      "HelpKeyword",
    "HelpType",      "Hint",           "Margins",     "ParentBiDiMode",   "ParentColor",
    "ParentFont",    "ParentShowHint", "PopupMenu",   "ShowHint",         "Visible"};
constexpr std::string_view kWinControl[] = {"BevelEdges",
                                            "BevelInner",
                                            "BevelKind",
                                            "BevelOuter",
                                            "BevelWidth",
                                            "Ctl3D",
                                            "DoubleBuffered",
                                            "ImeMode",
                                            "ImeName",
                                            "Padding",
                                            "ParentBackground",
                                            "ParentCtl3D",
                                            "ParentDoubleBuffered",
                                            "TabOrder",
                                            "TabStop"};
// GlassFrame, HorzScrollBar, VertScrollBar and Icon are holders, so the form exposes
// "GlassFrame.SheetOfGlass" or "HorzScrollBar.Range" and not the bare holder names.
constexpr std::string_view kForm[] = {"ActiveControl", "AlphaBlend",       "AlphaBlendValue",
                                      "AutoScroll",    "AutoSize",         "BorderIcons",
                                      "BorderStyle",   "BorderWidth",      "Caption",
                                      "ClientHeight",  "ClientWidth",      "DefaultMonitor",
                                      "FormStyle",     "GlassFrame",       "HorzScrollBar",
                                      "Icon",          "KeyPreview",       "OldCreateOrder",
                                      "PixelsPerInch", "Position",         "PrintScale",
                                      "Scaled",        "ScreenSnap",       "SnapBuffer",
                                      "TextHeight",    "TransparentColor", "TransparentColorValue",
                                      "VertScrollBar", "WindowState"};
constexpr std::string_view kCustomEdit[] = {
    "Alignment",     "AutoSelect", "AutoSize",    "BorderStyle", "CharCase",
    "HideSelection", "MaxLength",  "NumbersOnly", "OEMConvert",  "PasswordChar",
    "ReadOnly",      "Text",       "TextHint"};
constexpr std::string_view kMaskEdit[] = {"EditMask"};
// Lines is a holder, so memos and rich edits expose "Lines.Strings" and "Lines.Text".
constexpr std::string_view kCustomMemo[] = {"Lines", "ScrollBars", "WantReturns", "WantTabs",
                                            "WordWrap"};
constexpr std::string_view kRichEdit[] = {"HideScrollBars", "PlainText", "Zoom"};
constexpr std::string_view kLabel[] = {"Alignment",    "AutoSize", "Caption", "EllipsisPosition",
                                       "FocusControl", "GlowSize", "Layout",  "ShowAccelChar",
                                       "Transparent",  "WordWrap"};
constexpr std::string_view kButton[] = {
    "Cancel",     "Caption",     "CommandLinkHint", "Default", "ElevationRequired",
    "ImageIndex", "ModalResult", "Style",           "WordWrap"};
// Glyph is a holder, so "Glyph.Data" is valid for TBitBtn but not for TButton, which lacks Glyph
// in its own list and in its ancestors' lists.
constexpr std::string_view kBitBtn[] = {"Glyph",  "Kind",      "Layout",
                                        "Margin", "NumGlyphs", "Spacing"};
constexpr std::string_view kSpeedButton[] = {"AllowAllUp", "Caption",    "Down",       "Flat",
                                             "Glyph",      "GroupIndex", "Layout",     "Margin",
                                             "NumGlyphs",  "Spacing",    "Transparent"};
constexpr std::string_view kCheckBox[] = {"Alignment", "AllowGrayed", "Caption",
                                          "Checked",   "FrameColor",  "HotTrack",
                                          "State",     "Transparent", "WordWrap"};
constexpr std::string_view kRadioButton[] = {"Alignment", "Caption",     "Checked", "FrameColor",
                                             "HotTrack",  "Transparent", "WordWrap"};
constexpr std::string_view kCustomListBox[] = {
    "AutoComplete", "BorderStyle", "Columns",     "ExtendedSelect", "IntegralHeight", "ItemHeight",
    "ItemIndex",    "Items",       "MultiSelect", "Sorted",         "Style",          "TabWidth"};
constexpr std::string_view kCheckListBox[] = {"AllowGrayed", "Flat", "HeaderColor",
                                              "HeaderBackgroundColor"};
constexpr std::string_view kFileListBox[] = {"Directory", "FileEdit", "FileName",
                                             "FileType",  "Mask",     "ShowGlyphs"};
constexpr std::string_view kDirectoryListBox[] = {"Directory", "DirLabel", "FileList"};
constexpr std::string_view kCustomComboBox[] = {
    "AutoComplete", "AutoDropDown", "CharCase", "DropDownCount", "ItemHeight", "ItemIndex",
    "Items",        "MaxLength",    "Sorted",   "Style",         "Text"};
constexpr std::string_view kDriveComboBox[] = {"DirList", "Drive", "TextCase"};
constexpr std::string_view kFilterComboBox[] = {"FileList", "Filter"};
constexpr std::string_view kGroupBox[] = {"Caption"};
constexpr std::string_view kPanel[] = {"Alignment",   "AutoSize",    "BorderStyle",
                                       "BorderWidth", "Caption",     "FullRepaint",
                                       "Locked",      "ShowCaption", "VerticalAlignment"};
constexpr std::string_view kImage[] = {"AutoSize",     "Center",  "IncrementalDisplay", "Picture",
                                       "Proportional", "Stretch", "Transparent"};
constexpr std::string_view kShape[] = {"Brush", "Pen", "Shape"};
constexpr std::string_view kBevel[] = {"Shape", "Style"};
constexpr std::string_view kStaticText[] = {"Alignment",  "AutoSize",     "BorderStyle",
                                            "Caption",    "FocusControl", "ShowAccelChar",
                                            "Transparent"};
constexpr std::string_view kGauge[] = {"BackColor", "BorderStyle", "ForeColor", "Kind",
                                       "MaxValue",  "MinValue",    "Progress",  "ShowText"};
constexpr std::string_view kPageControl[] = {
    "ActivePage", "HotTrack",  "MultiLine", "OwnerDraw",   "RaggedRight", "ScrollOpposite",
    "Style",      "TabHeight", "TabIndex",  "TabPosition", "TabWidth"};
constexpr std::string_view kTabSheet[] = {"Caption", "Highlighted", "ImageIndex", "PageIndex",
                                          "TabVisible"};
constexpr std::string_view kTrackBar[] = {
    "Frequency",     "LineSize",    "Max",       "Min",      "Orientation",
    "PageSize",      "Position",    "SelEnd",    "SelStart", "ShowSelRange",
    "SliderVisible", "ThumbLength", "TickMarks", "TickStyle"};
constexpr std::string_view kProgressBar[] = {
    "BackgroundColor", "BarColor", "MarqueeInterval", "Max",  "Min",  "Orientation",
    "Position",        "Smooth",   "State",           "Step", "Style"};
constexpr std::string_view kUpDown[] = {"AlignButton", "ArrowKeys", "Associate",   "Increment",
                                        "Max",         "Min",       "Orientation", "Position",
                                        "Thousands",   "Wrap"};
constexpr std::string_view kAnimate[] = {"Active",   "AutoSize",    "Center",     "CommonAVI",
                                         "FileName", "Repetitions", "StartFrame", "StopFrame",
                                         "Timers",   "Transparent"};
constexpr std::string_view kTreeView[] = {
    "AutoExpand",  "BorderStyle", "ChangeDelay", "CheckBoxes", "HideSelection",    "HotTrack",
    "Indent",      "Items",       "MultiSelect", "ReadOnly",   "RightClickSelect", "RowSelect",
    "ShowButtons", "ShowLines",   "ShowRoot",    "SortType",   "ToolTips"};
constexpr std::string_view kHtmlViewer[] = {"BorderStyle", "DefBackground", "DefFontColor",
                                            "DefFontName", "DefFontSize",   "DefHotSpotColor",
                                            "ScrollBars",  "ViewImages"};
constexpr std::string_view kShellControl[] = {"BorderStyle", "Path", "ShowHidden"};
constexpr std::string_view kFlashFrame[] = {"Caption"};
constexpr std::string_view kFormShape[] = {"Picture", "Stretch", "Transparent"};
// Bitmaps maps to kBmpButtonBitmaps, giving "Bitmaps.Up" through "Bitmaps.StayDown".
constexpr std::string_view kBmpButton[] = {"Bitmaps", "Caption", "Down", "GroupIndex",
                                           "Transparent"};
// TVistaGlass descends straight from TComponent, so Left and Top come from kComponent; its full
// set is these four plus Name, Tag, Left, Top and DesignInfo.
constexpr std::string_view kVistaGlass[] = {"Enabled", "Right", "Bottom", "SheetOfGlass"};

// Each entry gives a class name, its parent's name, its kind and its own property list. The chains
// end at TComponent, whose empty parent stops every walk. Example: TBitBtn goes to TButton,
// TWinControl, TControl and then TComponent. Lookups are linear and ignore case, and the first
// matching entry wins.
constexpr ControlClass kClasses[] = {
    {"TComponent", "", ControlKind::kAbstract, kComponent},
    {"TControl", "TComponent", ControlKind::kAbstract, kControl},
    {"TGraphicControl", "TControl", ControlKind::kAbstract, {}},
    {"TWinControl", "TControl", ControlKind::kAbstract, kWinControl},
    {"TCustomEdit", "TWinControl", ControlKind::kAbstract, kCustomEdit},
    {"TCustomMemo", "TCustomEdit", ControlKind::kAbstract, kCustomMemo},
    {"TCustomListBox", "TWinControl", ControlKind::kAbstract, kCustomListBox},
    {"TCustomComboBox", "TWinControl", ControlKind::kAbstract, kCustomComboBox},
    {"TPoolTemplate", "TWinControl", ControlKind::kForm, kForm},
    {"TLabel", "TGraphicControl", ControlKind::kGraphic, kLabel},
    {"TEdit", "TCustomEdit", ControlKind::kWindowed, {}},
    {"TMemo", "TCustomMemo", ControlKind::kWindowed, {}},
    {"TButton", "TWinControl", ControlKind::kWindowed, kButton},
    {"TRzCheckBox", "TWinControl", ControlKind::kWindowed, kCheckBox},
    {"TRzRadioButton", "TWinControl", ControlKind::kWindowed, kRadioButton},
    {"TListBox", "TCustomListBox", ControlKind::kWindowed, {}},
    {"TComboBox", "TCustomComboBox", ControlKind::kWindowed, {}},
    {"TGroupBox", "TWinControl", ControlKind::kWindowed, kGroupBox},
    {"TPanel", "TWinControl", ControlKind::kWindowed, kPanel},
    {"TBitBtn", "TButton", ControlKind::kWindowed, kBitBtn},
    {"TSpeedButton", "TGraphicControl", ControlKind::kGraphic, kSpeedButton},
    {"TMaskEdit", "TCustomEdit", ControlKind::kWindowed, kMaskEdit},
    {"TImage", "TGraphicControl", ControlKind::kGraphic, kImage},
    {"TShape", "TGraphicControl", ControlKind::kGraphic, kShape},
    {"TBevel", "TGraphicControl", ControlKind::kGraphic, kBevel},
    {"TStaticText", "TWinControl", ControlKind::kWindowed, kStaticText},
    {"TGauge", "TGraphicControl", ControlKind::kGraphic, kGauge},
    {"TPageControl", "TWinControl", ControlKind::kWindowed, kPageControl},
    {"TTabSheet", "TWinControl", ControlKind::kWindowed, kTabSheet},
    {"TRichEdit", "TCustomMemo", ControlKind::kWindowed, kRichEdit},
    {"TTrackBar", "TWinControl", ControlKind::kWindowed, kTrackBar},
    {"TProgressBar", "TWinControl", ControlKind::kWindowed, kProgressBar},
    {"TUpDown", "TWinControl", ControlKind::kWindowed, kUpDown},
    {"TAnimate", "TWinControl", ControlKind::kWindowed, kAnimate},
    {"TCheckListBox", "TCustomListBox", ControlKind::kWindowed, kCheckListBox},
    {"TTreeView", "TWinControl", ControlKind::kWindowed, kTreeView},
    {"THTMLViewer", "TWinControl", ControlKind::kWindowed, kHtmlViewer},
    {"TFileListBox", "TCustomListBox", ControlKind::kWindowed, kFileListBox},
    {"TDirectoryListBox", "TCustomListBox", ControlKind::kWindowed, kDirectoryListBox},
    {"TDriveComboBox", "TCustomComboBox", ControlKind::kWindowed, kDriveComboBox},
    {"TFilterComboBox", "TCustomComboBox", ControlKind::kWindowed, kFilterComboBox},
    {"TPTShellTree", "TWinControl", ControlKind::kWindowed, kShellControl},
    {"TPTShellList", "TWinControl", ControlKind::kWindowed, kShellControl},
    {"TPTShellCombo", "TWinControl", ControlKind::kWindowed, kShellControl},
    {"TFlashFrame", "TWinControl", ControlKind::kWindowed, kFlashFrame},
    {"TRzFormShape", "TGraphicControl", ControlKind::kGraphic, kFormShape},
    {"TRzBmpButton", "TWinControl", ControlKind::kWindowed, kBmpButton},
    {"TVistaGlass", "TComponent", ControlKind::kNonVisual, kVistaGlass},
};

// Exactly the entries of kClasses that are not kAbstract, apart from TPoolTemplate: the abstract
// bases and the form class can be looked up and inherited from, but they are not registered.
constexpr std::string_view kRegistered[] = {
    "TLabel",         "TEdit",           "TMemo",        "TButton",      "TRzCheckBox",
    "TRzRadioButton", "TListBox",        "TComboBox",    "TGroupBox",    "TPanel",
    "TBitBtn",        "TSpeedButton",    "TMaskEdit",    "TImage",       "TShape",
    "TBevel",         "TStaticText",     "TGauge",       "TPageControl", "TTabSheet",
    "TRichEdit",      "TTrackBar",       "TProgressBar", "TUpDown",      "TAnimate",
    "TCheckListBox",  "TTreeView",       "THTMLViewer",  "TFileListBox", "TDirectoryListBox",
    "TDriveComboBox", "TFilterComboBox", "TPTShellTree", "TPTShellList", "TPTShellCombo",
    "TFlashFrame",    "TRzFormShape",    "TRzBmpButton", "TVistaGlass"};
// Fails the build if a name is added to or removed from the list while this count stays the same.
static_assert(std::size(kRegistered) == 39);

// Every class and property comparison in this file goes through here, so "tlabel" finds TLabel and
// "font.size" matches "Font.Size".
bool SameName(std::string_view a, std::string_view b) { return EqualsIgnoreCase(a, b); }

// A linear scan; an empty span gives false.
bool Contains(Names names, std::string_view name) {
    for (const auto n : names) {
        if (SameName(n, name)) return true;
    }
    return false;
}

// The class-specific table is consulted first, so a tree view's Items takes kTreeItems before the
// generic Items entry is reached. A class that is not in kClasses fails InheritsFrom and falls
// through to the generic table. Null when no holder matches.
const SubObject* FindSubObject(std::string_view className, std::string_view property) {
    for (const auto& entry : kClassSubObjects) {
        if (InheritsFrom(className, entry.className) &&
            SameName(entry.subObject.property, property)) {
            return &entry.subObject;
        }
    }
    for (const auto& subObject : kSubObjects) {
        if (SameName(subObject.property, property)) return &subObject;
    }
    return nullptr;
}

// Walks from the class up through its parents; a class that is not in kClasses yields no
// iterations and false. The walk stops either at the break on an empty parent or because
// FindControlClass returns null for an empty name.
bool HasOwnOrInherited(std::string_view className, std::string_view property) {
    for (const ControlClass* c = FindControlClass(className); c; c = FindControlClass(c->parent)) {
        if (Contains(c->properties, property)) return true;
        if (c->parent.empty()) break;
    }
    return false;
}

}  // namespace

// A view of a static table, valid for the whole run.
std::span<const std::string_view> RegisteredControlClasses() { return kRegistered; }

// Null for an empty name and for a name that is not in kClasses; otherwise the first entry that
// matches ignoring case.
const ControlClass* FindControlClass(std::string_view name) {
    if (name.empty()) return nullptr;
    for (const auto& c : kClasses) {
        if (SameName(c.name, name)) return &c;
    }
    return nullptr;
}

// False for the abstract bases and for TPoolTemplate, even though FindControlClass finds them.
bool IsRegisteredControlClass(std::string_view name) { return Contains(kRegistered, name); }

// A class counts as inheriting from itself, so InheritsFrom("TEdit", "TEdit") is true. Example:
// TRichEdit reaches TCustomMemo, TCustomEdit, TWinControl, TControl and then TComponent, so
// InheritsFrom("TRichEdit", "TCustomEdit") is true. The ancestor is compared by name only and need
// not be in the table.
bool InheritsFrom(std::string_view name, std::string_view ancestor) {
    for (const ControlClass* c = FindControlClass(name); c; c = FindControlClass(c->parent)) {
        if (SameName(c->name, ancestor)) return true;
        if (c->parent.empty()) break;
    }
    return false;
}

// Only one level of nesting is accepted. Example: ("TLabel", "Font.Size") gives true, because
// TLabel gets Font from TControl and kFont contains Size. "Font.Size.X" gives false because the
// rest still holds a dot. "Caption.X" gives false because Caption has no sub-object. "Font." gives
// false because the empty rest matches no name.
bool ClassHasProperty(std::string_view className, std::string_view property) {
    const auto dot = property.find('.');
    if (dot == std::string_view::npos) return HasOwnOrInherited(className, property);
    const std::string_view holder = property.substr(0, dot);
    const std::string_view rest = property.substr(dot + 1);
    // The holder must belong to the class itself: FindSubObject matches any holder name, so
    // without this check "Glyph.Data" would pass for TButton.
    if (!HasOwnOrInherited(className, holder)) return false;
    const SubObject* subObject = FindSubObject(className, holder);
    return subObject && rest.find('.') == std::string_view::npos &&
           Contains(subObject->properties, rest);
}

// Lists the class's own properties first, then each ancestor's in turn up to TComponent, with no
// deduplication. A holder is replaced by one "Holder.Inner" entry for each inner name and is not
// listed bare. A class that is not in kClasses gives an empty vector.
std::vector<std::string> ClassPropertyNames(std::string_view className) {
    std::vector<std::string> names;
    for (const ControlClass* c = FindControlClass(className); c; c = FindControlClass(c->parent)) {
        for (const auto property : c->properties) {
            // The lookup uses the class being listed, not the level c, so a tree view's inherited
            // or own Items expands through kTreeItems.
            if (const SubObject* subObject = FindSubObject(className, property)) {
                for (const auto inner : subObject->properties) {
                    names.push_back(std::string(property) + "." + std::string(inner));
                }
            } else {
                names.emplace_back(property);
            }
        }
        if (c->parent.empty()) break;
    }
    return names;
}

}  // namespace kel
