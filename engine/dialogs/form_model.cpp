// The portable dialog model (see form_model.h).
#include "engine/dialogs/form_model.h"

#include <charconv>

#include "engine/base/ansi_text.h"
#include "engine/base/text_lines.h"

namespace kel {
namespace {

// Names matched, ignoring case, against the last dotted part of a property by PropertyTypeOf. They
// are checked before the integer, string and set lists, so a name here is always boolean. Values
// convert only from "True" or "False", in any case.
constexpr std::string_view kBooleanProperties[] = {"Active",
                                                   "AllowAllUp",
                                                   "AllowGrayed",
                                                   "AlphaBlend",
                                                   "AlignWithMargins",
                                                   "ArrowKeys",
                                                   "AutoComplete",
                                                   "AutoDropDown",
                                                   "AutoExpand",
                                                   "AutoScroll",
                                                   "AutoSelect",
                                                   "AutoSize",
                                                   "Cancel",
                                                   "Center",
                                                   "CheckBoxes",
                                                   "Checked",
                                                   "Ctl3D",
                                                   "Default",
                                                   "DoubleBuffered",
                                                   "Down",
                                                   "Enabled",
                                                   "ExtendedSelect",
                                                   "Flat",
                                                   "FullRepaint",
                                                   "HideScrollBars",
                                                   "HideSelection",
                                                   "Highlighted",
                                                   "HotTrack",
                                                   "IncrementalDisplay",
                                                   "IntegralHeight",
                                                   "KeyPreview",
                                                   "Locked",
                                                   "MultiLine",
                                                   "MultiSelect",
                                                   "OEMConvert",
                                                   "OldCreateOrder",
                                                   "OwnerDraw",
                                                   "ParentBackground",
                                                   "ParentBiDiMode",
                                                   "ParentColor",
                                                   "ParentCtl3D",
                                                   "ParentDoubleBuffered",
                                                   "ParentFont",
                                                   "ParentShowHint",
                                                   "PlainText",
                                                   "Proportional",
                                                   "RaggedRight",
                                                   "ReadOnly",
                                                   "RightClickSelect",
                                                   "RowSelect",
                                                   "Scaled",
                                                   "ScreenSnap",
                                                   "ScrollOpposite",
                                                   "SheetOfGlass",
                                                   "ShowAccelChar",
                                                   "ShowButtons",
                                                   "ShowCaption",
                                                   "ShowGlyphs",
                                                   "ShowHidden",
                                                   "ShowHint",
                                                   "ShowLines",
                                                   "ShowRoot",
                                                   "ShowSelRange",
                                                   "ShowText",
                                                   "SliderVisible",
                                                   "Smooth",
                                                   "Sorted",
                                                   "Stretch",
                                                   "TabStop",
                                                   "TabVisible",
                                                   "Thousands",
                                                   "Timers",
                                                   "ToolTips",
                                                   "Tracking",
                                                   "Transparent",
                                                   "TransparentColor",
                                                   "ViewImages",
                                                   "Visible",
                                                   "WantReturns",
                                                   "WantTabs",
                                                   "WordWrap",
                                                   "Wrap",
                                                   "ElevationRequired",
                                                   "NumbersOnly"};
// Booleans that read "True" when no value is stored; every other boolean reads "False". They are
// matched on the last dotted part, like the type lists.
constexpr std::string_view kTrueByDefault[] = {
    "Enabled",     "Visible",    "ParentFont",  "ParentColor",   "ParentShowHint",  "ShowAccelChar",
    "ParentCtl3D", "Ctl3D",      "AutoSelect",  "HideSelection", "ShowButtons",     "ShowLines",
    "ShowRoot",    "TabVisible", "WantReturns", "ShowCaption",   "ParentBackground"};
// Last dotted parts typed as integers. "Font.Size" is an integer through "Size". Their default
// text is "0", and written texts must parse whole through ParseInteger.
constexpr std::string_view kIntegerProperties[] = {"AlphaBlendValue",
                                                   "BevelWidth",
                                                   "BorderWidth",
                                                   "ChangeDelay",
                                                   "ClientHeight",
                                                   "ClientWidth",
                                                   "Columns",
                                                   "DropDownCount",
                                                   "ExplicitHeight",
                                                   "ExplicitLeft",
                                                   "ExplicitTop",
                                                   "ExplicitWidth",
                                                   "Frequency",
                                                   "GlowSize",
                                                   "GroupIndex",
                                                   "Height",
                                                   "HelpContext",
                                                   "ImageIndex",
                                                   "Increment",
                                                   "Indent",
                                                   "ItemHeight",
                                                   "ItemIndex",
                                                   "Left",
                                                   "LineSize",
                                                   "Margin",
                                                   "MarqueeInterval",
                                                   "Max",
                                                   "MaxHeight",
                                                   "MaxLength",
                                                   "MaxValue",
                                                   "MaxWidth",
                                                   "Min",
                                                   "MinHeight",
                                                   "MinValue",
                                                   "MinWidth",
                                                   "NumGlyphs",
                                                   "PageIndex",
                                                   "PageSize",
                                                   "PixelsPerInch",
                                                   "Position",
                                                   "Progress",
                                                   "Range",
                                                   "Repetitions",
                                                   "SelEnd",
                                                   "SelStart",
                                                   "Size",
                                                   "SnapBuffer",
                                                   "Spacing",
                                                   "StartFrame",
                                                   "Step",
                                                   "StopFrame",
                                                   "TabHeight",
                                                   "TabIndex",
                                                   "TabOrder",
                                                   "TabWidth",
                                                   "Tag",
                                                   "TextHeight",
                                                   "ThumbLength",
                                                   "Top",
                                                   "Width",
                                                   "Zoom",
                                                   "Right",
                                                   "Bottom",
                                                   "Charset",
                                                   "Orientation",
                                                   "DefFontSize"};
// Last dotted parts typed as strings. Any text is accepted and stored as kString up to 255 bytes,
// else as kLString.
constexpr std::string_view kStringProperties[] = {"Caption",      "CommandLinkHint",
                                                  "DefFontName",  "Directory",
                                                  "EditMask",     "FileName",
                                                  "Filter",       "HelpKeyword",
                                                  "Hint",         "ImeName",
                                                  "Mask",         "Name",
                                                  "PasswordChar", "Path",
                                                  "Text",         "TextHint"};
// Font.Style is a set; every other Style (buttons, lists, bevels) is an enumeration.
constexpr std::string_view kSetProperties[] = {"Anchors", "BevelEdges", "BorderIcons",
                                               "Font.Style"};

// Linear scan comparing ignoring case. An empty list never matches.
bool In(std::span<const std::string_view> names, std::string_view name) {
    for (const auto n : names) {
        if (EqualsIgnoreCase(n, name)) return true;
    }
    return false;
}

// Text after the last dot. "Font.Style" gives "Style", "Caption" stays "Caption", and "Font."
// gives an empty name.
std::string_view LastPart(std::string_view property) {
    const auto dot = property.rfind('.');
    return dot == std::string_view::npos ? property : property.substr(dot + 1);
}

// The text a property reads as when nothing is stored for it. Strings, identifiers, string lists
// and Data properties read as an empty text.
std::string DefaultText(std::string_view property) {
    switch (PropertyTypeOf(property)) {
        case PropertyType::kBoolean:
            return In(kTrueByDefault, LastPart(property)) ? "True" : "False";
        case PropertyType::kInteger:
            return "0";
        case PropertyType::kSet:
            return "[]";
        default:
            return "";
    }
}

// Whole-text decimal parse through from_chars. Only an optional leading minus and digits are
// accepted. "12" gives 12, while "+12", " 12", "12a" and values outside int64 give none.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The first character must be a letter or underscore. Later ones may also be digits or dots, so
// "clBtnFace" and "Font.Style" pass, while "1a", ".a" and "" fail. Repeated dots such as "a..b"
// pass.
bool IsIdentifier(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0) && !(c == '.' && i > 0)) return false;
    }
    return true;
}

// Converts a written text to the stored value for the property's type. None means the text does
// not fit that type, and SetPropertyText then reports false and stores nothing.
std::optional<FormValue> ValueFromText(std::string_view property, const std::string& text) {
    switch (PropertyTypeOf(property)) {
        case PropertyType::kBoolean:
            if (EqualsIgnoreCase(text, "True")) return MakeValue(ValueKind::kTrue);
            if (EqualsIgnoreCase(text, "False")) return MakeValue(ValueKind::kFalse);
            return std::nullopt;
        case PropertyType::kInteger: {
            const auto value = ParseInteger(text);
            if (!value) return std::nullopt;
            // The value is kept in the smallest integer kind that holds it, as chosen by
            // SmallestIntegerKind.
            return MakeInteger(*value, SmallestIntegerKind(*value));
        }
        case PropertyType::kString:
            // The kind switches at the byte length: 255 bytes still gives kString, 256 gives
            // kLString.
            return MakeBytes(text.size() <= 255 ? ValueKind::kString : ValueKind::kLString, text);
        case PropertyType::kIdentifier:
            // An identifier longer than 255 bytes is refused outright rather than stored under a
            // longer kind.
            if (!IsIdentifier(text) || text.size() > 255) return std::nullopt;
            return MakeBytes(ValueKind::kIdent, text);
        case PropertyType::kSet: {
            // Parsing "[akLeft, akTop]" gives the names akLeft and akTop, trimmed of spaces. "[]"
            // gives an empty set, but "[ ]" and "[a,]" give none, because the trimmed empty name
            // fails IsIdentifier.
            if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
            FormValue set = MakeValue(ValueKind::kSet);
            std::string_view inside = std::string_view(text).substr(1, text.size() - 2);
            while (!inside.empty()) {
                const auto comma = inside.find(',');
                std::string name(inside.substr(0, comma));
                while (!name.empty() && name.front() == ' ') name.erase(0, 1);
                while (!name.empty() && name.back() == ' ') name.pop_back();
                if (!IsIdentifier(name)) return std::nullopt;
                set.names.push_back(std::move(name));
                if (comma == std::string_view::npos) break;
                inside.remove_prefix(comma + 1);
            }
            return set;
        }
        case PropertyType::kStrings: {
            FormValue list = MakeValue(ValueKind::kList);
            // Each line becomes its own item, and each item takes the 255-byte kind rule
            // separately.
            for (auto& line : SplitTextLines(text)) {
                const ValueKind kind =
                    line.size() <= 255 ? ValueKind::kString : ValueKind::kLString;
                list.items.push_back(MakeBytes(kind, std::move(line)));
            }
            return list;
        }
        // Data and NodeData are never set from text.
        case PropertyType::kOther:
            return std::nullopt;
    }
    // Only a value outside the enumerators reaches this return.
    return std::nullopt;
}

// The ticked state of a check box is stored either way: Checked, or State = cbChecked.
constexpr std::string_view kCheckedProperty = "Checked";
// With kCheckedProperty, this names the two ways a tick is stored. PropertyText falls back from
// Checked to State, and SetPropertyText keeps a stored State in step.
constexpr std::string_view kStateProperty = "State";
constexpr std::string_view kStateChecked = "cbChecked";
constexpr std::string_view kStateUnchecked = "cbUnchecked";

// Depth-first pre-order: a record is pushed before its children, so a parent's index is always
// lower than its children's. Properties the class lacks are dropped without error. Loading fails
// with DialogLoadError on an unknown or unregistered class, on a name already used earlier
// (ignoring case), or on a name of the host form's own components.
void Flatten(const FormComponent& record, int parent, std::vector<DialogComponent>& components,
             const std::string& fileName) {
    const ControlClass* controlClass = FindControlClass(record.className);
    if (!controlClass || !IsRegisteredControlClass(record.className)) {
        throw DialogLoadError(fileName + ": class " + record.className + " not found");
    }
    for (const auto& existing : components) {
        // Unnamed components skip the duplicate check, so several of them may load.
        if (!record.name.empty() && EqualsIgnoreCase(existing.name, record.name)) {
            throw DialogLoadError(fileName + ": a component named " + record.name +
                                  " already exists");
        }
    }
    if (In(kHostFormComponents, record.name)) {
        throw DialogLoadError(fileName + ": a component named " + record.name + " already exists");
    }
    DialogComponent component;
    component.name = record.name;
    component.controlClass = controlClass;
    component.parent = parent;
    for (const auto& property : record.properties) {
        if (ClassHasProperty(controlClass->name, property.name)) {
            component.properties.push_back(property);
        }
    }
    components.push_back(std::move(component));
    // The index just pushed, passed down as the parent of every child record.
    const int self = static_cast<int>(components.size()) - 1;
    for (const auto& child : record.children) Flatten(child, self, components, fileName);
}

}  // namespace

// The order of checks decides the type. The four full names of string lists come first, then Data
// and NodeData by their last part, then the boolean, integer and string lists. The set list is
// checked on the whole name, so "Font.Style" is a set while a bare "Style" falls through to
// kIdentifier. "Color" is an identifier and "Font.Height" an integer.
PropertyType PropertyTypeOf(std::string_view property) {
    if (EqualsIgnoreCase(property, "Lines") || EqualsIgnoreCase(property, "Items") ||
        EqualsIgnoreCase(property, "Lines.Strings") ||
        EqualsIgnoreCase(property, "Items.Strings")) {
        return PropertyType::kStrings;
    }
    const std::string_view last = LastPart(property);
    if (EqualsIgnoreCase(last, "Data") || EqualsIgnoreCase(last, "NodeData")) {
        return PropertyType::kOther;
    }
    if (In(kBooleanProperties, last)) return PropertyType::kBoolean;
    if (In(kIntegerProperties, last)) return PropertyType::kInteger;
    if (In(kStringProperties, last)) return PropertyType::kString;
    if (In(kSetProperties, property)) return PropertyType::kSet;
    return PropertyType::kIdentifier;
}

// Texts read back in canonical form. Integers are decimal, sets are joined with commas and no
// spaces, so "[akLeft, akTop]" reads "[akLeft,akTop]". Lists are joined through JoinTextLines.
// Kinds not listed read as an empty text.
std::string ValueText(const FormValue& value) {
    switch (value.kind) {
        case ValueKind::kTrue:
            return "True";
        case ValueKind::kFalse:
            return "False";
        case ValueKind::kInt8:
        case ValueKind::kInt16:
        case ValueKind::kInt32:
        case ValueKind::kInt64:
            return std::to_string(value.integer);
        case ValueKind::kIdent:
        case ValueKind::kString:
        case ValueKind::kLString:
        case ValueKind::kUtf8String:
            return value.bytes;
        case ValueKind::kWString: {
            std::string text;
            for (const char16_t unit : value.wide) {
                // UTF-16 units below 256 become one byte each; every other unit becomes '?'.
                text.push_back(unit < 256 ? static_cast<char>(unit) : '?');
            }
            return text;
        }
        case ValueKind::kSet: {
            std::string text = "[";
            for (std::size_t i = 0; i < value.names.size(); ++i) {
                if (i) text += ',';
                text += value.names[i];
            }
            return text + "]";
        }
        case ValueKind::kList: {
            std::vector<std::string> lines;
            for (const auto& item : value.items) lines.push_back(ValueText(item));
            return JoinTextLines(lines);
        }
        default:
            return "";
    }
}

// The root record becomes the form itself, not a component. It keeps only the properties the host
// form class has. Each child record is flattened with kForm as its parent, so components_ holds
// every nested component in load order.
DialogFormModel DialogFormModel::FromStream(const FormStream& stream, const std::string& fileName) {
    DialogFormModel model;
    model.name_ = stream.root.name;
    for (const auto& property : stream.root.properties) {
        if (ClassHasProperty(kHostFormClass, property.name)) {
            model.formProperties_.push_back(property);
        }
    }
    for (const auto& child : stream.root.children) {
        Flatten(child, kForm, model.components_, fileName);
    }
    return model;
}

// First match ignoring case, on the name fixed at load time. Writing the Name property through
// SetPropertyText does not change what this lookup finds.
std::optional<int> DialogFormModel::FindComponent(std::string_view name) const {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (EqualsIgnoreCase(components_[i].name, name)) return static_cast<int>(i);
    }
    return std::nullopt;
}

// Ancestry test by class name; kForm is tested as the host form class.
bool DialogFormModel::Is(int component, std::string_view ancestor) const {
    return InheritsFrom(ClassOf(component)->name, ancestor);
}

// Linear scan returning children in load order. kForm gives the top-level components.
std::vector<int> DialogFormModel::ChildrenOf(int parent) const {
    std::vector<int> children;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (components_[i].parent == parent) children.push_back(static_cast<int>(i));
    }
    return children;
}

// Any index other than kForm goes through at(), so an index outside components_ throws
// std::out_of_range.
const ControlClass* DialogFormModel::ClassOf(int component) const {
    return component == kForm ? FindControlClass(kHostFormClass)
                              : components_.at(static_cast<std::size_t>(component)).controlClass;
}

std::vector<FormProperty>& DialogFormModel::PropertiesOf(int component) {
    return component == kForm ? formProperties_
                              : components_.at(static_cast<std::size_t>(component)).properties;
}

const std::vector<FormProperty>& DialogFormModel::PropertiesOf(int component) const {
    return component == kForm ? formProperties_
                              : components_.at(static_cast<std::size_t>(component)).properties;
}

// First stored entry whose name matches ignoring case; null when the value was never stored. The
// pointer is into the component's property vector, which an appended property can reallocate.
const FormValue* DialogFormModel::StoredValue(int component, std::string_view property) const {
    for (const auto& stored : PropertiesOf(component)) {
        if (EqualsIgnoreCase(stored.name, property)) return &stored.value;
    }
    return nullptr;
}

// None when the class lacks the property. A stored value comes first. An unstored Checked falls
// back to a stored State, where "cbChecked" reads "True" and any other state reads "False".
// Anything else reads its default.
std::optional<std::string> DialogFormModel::PropertyText(int component,
                                                         std::string_view property) const {
    const ControlClass* controlClass = ClassOf(component);
    if (!ClassHasProperty(controlClass->name, property)) return std::nullopt;
    if (const FormValue* value = StoredValue(component, property)) return ValueText(*value);
    if (EqualsIgnoreCase(property, kCheckedProperty)) {
        if (const FormValue* state = StoredValue(component, kStateProperty)) {
            return EqualsIgnoreCase(state->bytes, kStateChecked) ? "True" : "False";
        }
    }
    return DefaultText(property);
}

// False, with nothing changed, when the class lacks the property or the text does not convert.
// When Checked is written and a State value is already stored, State is rewritten too. For
// example, "true" over State cbGrayed stores Checked as True and State as cbChecked.
bool DialogFormModel::SetPropertyText(int component, std::string_view property,
                                      const std::string& text) {
    const ControlClass* controlClass = ClassOf(component);
    if (!ClassHasProperty(controlClass->name, property)) return false;
    auto value = ValueFromText(property, text);
    if (!value) return false;
    auto& properties = PropertiesOf(component);
    // An entry matched ignoring case keeps its stored name spelling and only takes the new value.
    // A property not yet stored is appended under the name as written.
    auto store = [&properties](std::string_view name, FormValue stored) {
        for (auto& existing : properties) {
            if (EqualsIgnoreCase(existing.name, name)) {
                existing.value = std::move(stored);
                return;
            }
        }
        properties.push_back({std::string(name), std::move(stored)});
    };
    if (EqualsIgnoreCase(property, kCheckedProperty) &&
        ClassHasProperty(controlClass->name, kStateProperty) &&
        StoredValue(component, kStateProperty)) {
        store(kStateProperty,
              MakeBytes(
                  ValueKind::kIdent,
                  std::string(value->kind == ValueKind::kTrue ? kStateChecked : kStateUnchecked)));
    }
    store(property, std::move(*value));
    return true;
}

// Reads only the stored value: a missing or non-integer Tag gives 0.
std::int64_t DialogFormModel::Tag(int component) const {
    const FormValue* tag = StoredValue(component, "Tag");
    return tag && IsIntegerKind(tag->kind) ? tag->integer : 0;
}

// An empty text when no Hint is stored, not the class default.
std::string DialogFormModel::Hint(int component) const {
    const FormValue* hint = StoredValue(component, "Hint");
    return hint ? ValueText(*hint) : std::string();
}

// None when no component has that name, or its class lacks the property.
std::optional<std::string> DialogEventProperties::ReadProperty(std::string_view component,
                                                               std::string_view property) {
    const auto index = model_.FindComponent(component);
    if (!index) return std::nullopt;
    return model_.PropertyText(*index, property);
}

// Texts are compared before and after the write, so the callback fires only on a real change.
// Writing "true" to a Checked that already reads "True" stores the value but reports nothing. An
// unknown component, a missing property or a refused text changes nothing and reports nothing.
void DialogEventProperties::WriteProperty(std::string_view component, std::string_view property,
                                          const std::string& text) {
    const auto index = model_.FindComponent(component);
    if (!index) return;
    const auto before = model_.PropertyText(*index, property);
    if (!model_.SetPropertyText(*index, property, text)) return;
    if (changed_ && model_.PropertyText(*index, property) != before) changed_(*index, property);
}

}  // namespace kel
