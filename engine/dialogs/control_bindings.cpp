// The preparation and release passes (see control_bindings.h).
#include "engine/dialogs/control_bindings.h"

#include <algorithm>

#include "engine/base/ansi_text.h"
#include "engine/base/text_lines.h"
#include "engine/base/text_rules.h"
#include "engine/dialogs/pool_template.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// A component with this name gets no preparation and no selection call, but Run still refreshes it
// with the rest.
constexpr std::string_view kComponentLeftOut = "cmpFormDesigner";
// This is also the fallback when the stored Max is no integer; Min falls back to 0.
constexpr std::int64_t kTrackBarMax = 10;  // a track bar's range when the file gives none

// The texts that empty edits with Tags 1 to 4 take.
constexpr std::string_view kEmptyEditDefaults[] = {"$STARTMENU$", "$TARGETDIR$", "$USERNAME$",
                                                   "$USERCOMPANY$"};

// The engine's placeholder sentences for a missing readme or licence, in their pieces.
constexpr std::string_view kAddReadme = "Add a readme.";
// These pieces are joined in DefaultDocumentText with the language code between them (see the
// example there).
constexpr std::string_view kAddLicense = "Add a license.";
constexpr std::string_view kReadmeTxtTail =
    ".txt or readme.txt file to your project as a support file/creative to display it here.";
constexpr std::string_view kLicenseTxtTail =
    ".txt or license.txt file to your project as a support file/creative to display it here.";
constexpr std::string_view kReadmeRtfMiddle = ".rtf or readme.rtf, or readme.";
constexpr std::string_view kLicenseRtfMiddle = ".rtf or license.rtf, or license.";

// Only backslashes split the path, and one trailing backslash is ignored ("C:\a\b\" gives
// "C:\a\"). A drive returns the path unchanged, which is how NearestTargetDir knows to stop. A
// path without a backslash gives empty.
std::string ParentFolder(const std::string& path) {
    std::string trimmed = path;
    if (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
    // A drive ("C:") is its own parent.
    if (trimmed.size() == 2 && trimmed[1] == ':') return path;
    const auto slash = trimmed.rfind('\\');
    if (slash == std::string::npos) return {};
    return trimmed.substr(0, slash + 1);
}

// Unlike the engine's path rules, "/" and ":" do not split here: "C:\dir\file.txt" gives
// "C:\dir\", and "file.txt" gives empty.
std::string FolderPart(const std::string& path) {
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// CR LF for every line break, blanks for NUL bytes, at most `maxLength` characters.
std::string DocumentText(std::string_view text, std::size_t maxLength) {
    std::string shown;
    shown.reserve(std::min(text.size(), maxLength) + 16);
    // The length is checked before each append, so a line break added at maxLength - 1 overshoots
    // by one. With maxLength 5, "ab\ncd" gives "ab\r\nc".
    for (std::size_t i = 0; i < text.size() && shown.size() < maxLength; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one break, not two; a lone CR or LF also becomes CR LF.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            shown += "\r\n";
        } else {
            shown += c == '\0' ? ' ' : c;
        }
    }
    return shown;
}

// Gives the raw, unexpanded value of the variable named in the component's hint. It is nullopt
// both when there is no binding and when the variable does not exist, so the design value stays in
// either case.
std::optional<std::string> BoundValue(const DialogFormModel& model, int component) {
    const std::string name = BoundVariable(model.Hint(component));
    if (name.empty() || !VariableExists(name)) return std::nullopt;
    return GetVariable(name);
}

bool ContainsLine(const std::vector<std::string>& lines, std::string_view item) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return EqualsIgnoreCase(line, item); });
}

// Runs one preparation pass over a form. The watched flags and nearest_ live for that pass only,
// because PrepareControls builds a new Preparation for each call.
class Preparation {
  public:
    Preparation(TPoolTemplate& form, const PreparationContext& context)
        : form_(form), model_(form.Model()), context_(context) {
        const auto& exists = form.Services().folderExists;
        // Without the service, no folder exists, so exists_ is always callable.
        exists_ = exists ? exists : FolderExists([](const std::string&) { return false; });
        // Worked out once per pass from the expanded TARGETDIR and shared by every folder control.
        nearest_ = NearestTargetDir(ExpandVariables(GetVariable("TARGETDIR")), exists_);
    }

    // Order: every component, then the form caption, then refreshes and event code. Selection
    // calls come only after that, and the scroll watches last, once the texts are in place.
    void Run() {
        std::vector<int> handlerCalls;
        for (std::size_t i = 0; i < model_.Components().size(); ++i) {
            const int component = static_cast<int>(i);
            if (EqualsIgnoreCase(model_.Components()[i].name, kComponentLeftOut)) continue;
            PrepareComponent(component);
            if (model_.Is(component, "TTreeView") || model_.Is(component, "TCheckListBox")) {
                handlerCalls.push_back(component);
            }
        }
        PrepareForm();
        for (std::size_t i = 0; i < model_.Components().size(); ++i)
            form_.Refresh(static_cast<int>(i));
        form_.Refresh(DialogFormModel::kForm);
        form_.RefreshFeatureTexts();
        form_.RunEventCode();
        // The page's own calls show the selected feature; they write no choice back.
        for (const int component : handlerCalls) {
            if (model_.Is(component, "TTreeView")) {
                form_.TreeSelected(component);
            } else {
                form_.CheckListSelected(component);
            }
        }
        // A watched text that fits without scrolling has been read.
        for (std::size_t i = 0; i < model_.Components().size(); ++i) {
            if (!model_.Components()[i].state.scrollWatched) continue;
            form_.StartWatching(static_cast<int>(i));
            // The check runs straight after watching starts, so a text that needs no scrolling is
            // marked as read at once.
            form_.ControlScrolled(static_cast<int>(i));
        }
    }

  private:
    // Binds the text through the template store, keyed by the form's hint and the component's
    // name, using the pass's text sources.
    std::string Text(int component, const std::string& current) {
        return BindText(*context_.templates, form_.Hint(),
                        model_.Components()[static_cast<std::size_t>(component)].name, current,
                        context_.text);
    }

    // A missing Caption is bound as empty text, and the result is written even then.
    void BindCaption(int component) {
        model_.SetPropertyText(
            component, "Caption",
            Text(component, model_.PropertyText(component, "Caption").value_or("")));
    }

    // The items as one block of lines through the text binding; lines that came out empty go.
    void BindItems(int component) {
        const std::string bound =
            Text(component, model_.PropertyText(component, "Items.Strings").value_or(""));
        std::vector<std::string> items = SplitTextLines(bound);
        // Only lines that are exactly empty are removed; a line of blanks stays.
        items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
        model_.SetPropertyText(component, "Items.Strings", JoinTextLines(items));
    }

    // Read from the model each time, so after BindItems it sees the bound lines.
    std::vector<std::string> Items(int component) const {
        return SplitTextLines(model_.PropertyText(component, "Items.Strings").value_or(""));
    }

    std::int64_t StoredInteger(int component, std::string_view property,
                               std::int64_t fallback) const {
        const FormValue* value = model_.StoredValue(component, property);
        // The design value counts only when it is stored as an integer; otherwise the fallback is
        // used.
        return value && IsIntegerKind(value->kind) ? value->integer : fallback;
    }

    // ReleaseControls clears this flag again for every component.
    void Attach(int component) { model_.State(component).handlersAttached = true; }

    void PrepareForm() {
        // The form's own caption is bound with the hint standing for both the form and the
        // component name; the caption suffix is added after binding.
        const std::string caption = BindText(
            *context_.templates, form_.Hint(), form_.Hint(),
            model_.PropertyText(DialogFormModel::kForm, "Caption").value_or(""), context_.text);
        model_.SetPropertyText(
            DialogFormModel::kForm, "Caption",
            ApplyCaptionSuffix(caption, context_.captionSuffix, context_.noBranding));
    }

    // The first matching class test decides. A component that is both a TCustomMemo and a
    // TCustomEdit is therefore handled as a memo, and any class matched by no test is left alone.
    void PrepareComponent(int c) {
        ControlState& state = model_.State(c);
        // This runs before any class test, so every component disabled by a cancel is enabled
        // again.
        if (state.disabledByCancel) {
            model_.SetPropertyText(c, "Enabled", "True");
            state.disabledByCancel = false;
        }
        const std::int64_t tag = model_.Tag(c);
        const auto value = BoundValue(model_, c);
        // bound separates "no binding" from "bound to a missing variable", both of which leave
        // value empty; memos treat them differently.
        const bool bound = !BoundVariable(model_.Hint(c)).empty();

        if (model_.Is(c, "TFileListBox") || model_.Is(c, "TPTShellList") ||
            model_.Is(c, "TDirectoryListBox") || model_.Is(c, "TPTShellTree") ||
            model_.Is(c, "TDriveComboBox") || model_.Is(c, "TPTShellCombo")) {
            PrepareFolderControl(c, tag, value);
            Attach(c);
            return;
        }
        if (model_.Is(c, "TLabel") || model_.Is(c, "TPanel") || model_.Is(c, "TGroupBox") ||
            model_.Is(c, "TTabSheet") || model_.Is(c, "TButton") || model_.Is(c, "TRzBmpButton") ||
            model_.Is(c, "TSpeedButton")) {
            BindCaption(c);
            Attach(c);
            return;
        }
        if (model_.Is(c, "TImage") || model_.Is(c, "TShape")) {
            Attach(c);
            return;
        }
        // Tag 1 replaces the bound caption with the expanded PROGRESSTEXT. Static texts get no
        // handlers.
        if (model_.Is(c, "TStaticText")) {
            BindCaption(c);
            if (tag == 1)
                model_.SetPropertyText(c, "Caption", ExpandVariables(GetVariable("PROGRESSTEXT")));
            return;
        }
        if (model_.Is(c, "TProgressBar")) {
            // The position changes only for tag 1 with a non-empty PROGRESS. Text that is no
            // number puts the bar at 100.
            const std::string progress = ExpandVariables(GetVariable("PROGRESS"));
            if (tag == 1 && !progress.empty()) {
                model_.SetPropertyText(c, "Position", std::to_string(ProgressPosition(progress)));
            }
            return;
        }
        if (model_.Is(c, "TGauge")) {
            // Unlike the progress bar, this needs only that PROGRESS exists, so existing text that
            // does not parse sets the gauge to 100.
            if (tag == 1 && VariableExists("PROGRESS")) {
                model_.SetPropertyText(
                    c, "Progress",
                    std::to_string(ProgressPosition(ExpandVariables(GetVariable("PROGRESS")))));
            }
            return;
        }
        if (model_.Is(c, "TTrackBar")) {
            Attach(c);
            if (!value) return;
            // A value that is no whole number leaves the position as designed.
            const auto position = ParseInt64(*value);
            if (!position) return;
            // Min and Max may be stored either way round, and min/max keep clamp's low bound at or
            // below its high bound. With Min 0, no Max and the value "25", the position is 10.
            const std::int64_t low = StoredInteger(c, "Min", 0);
            const std::int64_t high = StoredInteger(c, "Max", kTrackBarMax);
            model_.SetPropertyText(
                c, "Position",
                std::to_string(std::clamp(*position, std::min(low, high), std::max(low, high))));
            return;
        }
        if (model_.Is(c, "TCustomMemo")) {
            PrepareMemo(c, tag, value, bound);
            return;
        }
        if (model_.Is(c, "TRzCheckBox") || model_.Is(c, "TRzRadioButton")) {
            BindCaption(c);
            Attach(c);
            // Only IsTrueText decides. Any value that is not true text unticks the box.
            if (value) model_.SetPropertyText(c, "Checked", IsTrueText(*value) ? "True" : "False");
            return;
        }
        if (model_.Is(c, "TCheckListBox")) {
            BindItems(c);
            Attach(c);
            const auto items = Items(c);
            // The flags are resized to the bound items and reset, so ticks from an earlier pass
            // never carry over. Each line of the value ticks every item that equals it, ignoring
            // case.
            state.checked.assign(items.size(), false);
            if (value) {
                const auto lines = ValueLines(*value);
                for (std::size_t i = 0; i < items.size(); ++i)
                    state.checked[i] = ContainsLine(lines, items[i]);
            }
            // Tag 1 with a feature service replaces both the items and the ticks with the
            // top-level features, whatever the value said.
            if (tag == 1 && form_.Services().features) {
                std::vector<std::string> names;
                std::vector<bool> ticks;
                for (const auto& feature : form_.Services().features->TopLevelFeatures()) {
                    names.push_back(feature.text);
                    ticks.push_back(feature.checked);
                }
                model_.SetPropertyText(c, "Items.Strings", JoinTextLines(names));
                state.checked = ticks;
            }
            return;
        }
        if (model_.Is(c, "TListBox")) {
            BindItems(c);
            Attach(c);
            const auto items = Items(c);
            state.selected.assign(items.size(), false);
            if (!value) return;
            // Every line of the value selects its item; a single selection takes the first.
            const auto lines = ValueLines(ExpandVariables(*value));
            // Unlike the other lists, the value is expanded first. With items A, B and C and the
            // value "c" then "A", ItemIndex becomes 0. A multi-select list selects items 0 and 2;
            // a single-select list selects only 0. No match writes -1.
            const bool multi = IsTrueText(model_.PropertyText(c, "MultiSelect").value_or(""));
            int first = -1;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!ContainsLine(lines, items[i])) continue;
                if (first < 0) first = static_cast<int>(i);
                if (multi || first == static_cast<int>(i)) state.selected[i] = true;
            }
            model_.SetPropertyText(c, "ItemIndex", std::to_string(first));
            return;
        }
        if (model_.Is(c, "TComboBox")) {
            BindItems(c);
            Attach(c);
            if (!value) return;
            // A drop-down list can only select an item equal to the value, ignoring case, and with
            // no such item ItemIndex stays as designed. Other styles take the value as free text
            // and clear the selection.
            if (EqualsIgnoreCase(model_.PropertyText(c, "Style").value_or(""), "csDropDownList")) {
                const auto items = Items(c);
                for (std::size_t i = 0; i < items.size(); ++i) {
                    if (!EqualsIgnoreCase(items[i], *value)) continue;
                    model_.SetPropertyText(c, "ItemIndex", std::to_string(i));
                    break;
                }
            } else {
                model_.SetPropertyText(c, "Text", *value);
                model_.SetPropertyText(c, "ItemIndex", "-1");
            }
            return;
        }
        if (model_.Is(c, "TCustomEdit")) {
            PrepareEdit(c, tag, value, model_.Is(c, "TMaskEdit"));
            return;
        }
        if (model_.Is(c, "TTreeView")) {
            Attach(c);
            model_.SetPropertyText(c, "ReadOnly", "True");
            // Node texts are expanded first. Tag 1 with a feature service then replaces the nodes
            // with the feature tree and selects the first node, or -1 when the tree is empty.
            for (auto& node : state.nodes) node.text = ExpandVariables(node.text);
            if (tag == 1 && form_.Services().features) {
                state.nodes = form_.Services().features->FeatureTree();
                state.selectedNode = state.nodes.empty() ? -1 : 0;
            }
            return;
        }
        // Only animations reach this line with something left to do.
        if (model_.Is(c, "TAnimate")) model_.SetPropertyText(c, "Active", "True");
    }

    // A bound value is applied first, and tag 1 then overrides it with the nearest target folder.
    // When that folder is missing, a directory list or shell tree takes its parent instead, if the
    // parent exists.
    void PrepareFolderControl(int c, std::int64_t tag, const std::optional<std::string>& value) {
        if (value) ApplyFolderValue(model_, c, *value, exists_);
        if (tag != 1 || nearest_.empty()) return;
        if (exists_(nearest_)) {
            ApplyFolderValue(model_, c, nearest_, exists_);
        } else if ((model_.Is(c, "TDirectoryListBox") || model_.Is(c, "TPTShellTree")) &&
                   exists_(ParentFolder(nearest_))) {
            ApplyFolderValue(model_, c, ParentFolder(nearest_), exists_);
        }
    }

    // The design lines are stored as the template and the template is read back. A bound memo
    // shows the value with markers turned into line breaks. An unbound memo becomes read-only and
    // shows the expanded template.
    void PrepareMemo(int c, std::int64_t tag, const std::optional<std::string>& value, bool bound) {
        const bool rich = model_.Is(c, "TRichEdit");
        const std::string name = model_.Components()[static_cast<std::size_t>(c)].name;
        context_.templates->RememberTemplate(
            form_.Hint(), name, model_.PropertyText(c, "Lines.Strings").value_or(""), std::nullopt);
        std::string text = context_.templates->GetTemplate(form_.Hint(), name);
        const bool document = tag == 1 || tag == 2;
        // A missing or non-numeric MaxLength counts as 0.
        std::int64_t maxLength =
            ParseInt64(model_.PropertyText(c, "MaxLength").value_or("0")).value_or(0);
        // Tags 1 and 2 mark readme and licence memos, whose limit is raised to at least
        // kReadmeMaxLength and written back.
        if (document && maxLength < kReadmeMaxLength) {
            maxLength = kReadmeMaxLength;
            model_.SetPropertyText(c, "MaxLength", std::to_string(maxLength));
        }
        if (bound) {
            Attach(c);
            // The value is the memo's text, not a path: its backslashes stay as they are.
            if (value) text = MarkerToNewlines(*value);
        } else {
            model_.SetPropertyText(c, "ReadOnly", "True");
            text = MarkerToNewlines(ExpandVariables(text));
        }
        // A document memo's text comes from the support files or the placeholder and replaces
        // whatever the binding gave.
        if (document) {
            text = DefaultDocumentText(
                rich, tag, context_.content,
                static_cast<std::size_t>(maxLength > 0 ? maxLength : kReadmeMaxLength));
        }
        model_.SetPropertyText(c, "Lines.Strings", text);
        // The first read-only memo and rich edit of the page: its end must be shown.
        if (IsTrueText(model_.PropertyText(c, "ReadOnly").value_or("")) &&
            (rich ? !watchedRich_ : !watchedMemo_)) {
            (rich ? watchedRich_ : watchedMemo_) = true;
            model_.State(c).scrollWatched = true;
        }
    }

    void PrepareEdit(int c, std::int64_t tag, const std::optional<std::string>& value, bool mask) {
        Attach(c);
        // Template, then translation: an edit's design text is not expanded.
        TextSources literal = context_.text;
        literal.expand = nullptr;
        std::string text = Text(c, model_.PropertyText(c, "Text").value_or(""), literal);
        if (value) text = mask ? *value : CollapseBackslashPairs(*value);
        // The range check keeps tag - 1 within the four defaults. An empty edit with Tag 2 gets
        // the expanded "$TARGETDIR$".
        if (text.empty() && tag >= 1 && tag <= 4) {
            text = ExpandVariables(kEmptyEditDefaults[tag - 1]);
            if (!mask) text = CollapseBackslashPairs(text);
        }
        model_.SetPropertyText(c, "Text", text);
    }

    // PrepareEdit uses this overload to bind with sources that do not expand.
    std::string Text(int component, const std::string& current, const TextSources& sources) {
        return BindText(*context_.templates, form_.Hint(),
                        model_.Components()[static_cast<std::size_t>(component)].name, current,
                        sources);
    }

    TPoolTemplate& form_;
    DialogFormModel& model_;
    const PreparationContext& context_;
    FolderExists exists_;
    std::string nearest_;
    bool watchedMemo_ = false;
    bool watchedRich_ = false;
};

}  // namespace

// Climbs from the target folder towards its root until a folder exists. It stops at a drive,
// because ParentFolder returns a drive unchanged, or at empty text. Example: with only "C:\Apps\"
// existing, "C:\Apps\Tool" gives "C:\Apps\". With no exists function, the climb runs to the drive.
std::string NearestTargetDir(std::string_view targetDir, const FolderExists& exists) {
    std::string path = CollapseBackslashPairs(targetDir);
    while (!path.empty() && !(exists && exists(path))) {
        const std::string parent = ParentFolder(path);
        if (parent == path) break;
        path = parent;
    }
    return path;
}

int ProgressPosition(std::string_view text) {
    const auto value = ParseInt64(text);
    // Text that is no number counts as full; "150" gives 100 and "-5" gives 0.
    if (!value) return 100;
    return static_cast<int>(std::clamp<std::int64_t>(*value, 0, 100));
}

std::vector<std::string> ValueLines(std::string_view value) {
    // Markers become line breaks first, so one value can carry several lines.
    return SplitTextLines(MarkerToNewlines(value));
}

// Returns whether a property was written. File lists and shell lists take the folder part of a
// file path. Directory controls need the value itself to exist. The drive combo takes the first
// character as the drive letter and checks its root, so "D:\data\x.txt" sets "D".
bool ApplyFolderValue(DialogFormModel& model, int component, const std::string& value,
                      const FolderExists& exists) {
    const auto existing = [&](const std::string& folder) {
        // Empty text is rejected without asking exists.
        return !folder.empty() && exists(folder);
    };
    if (model.Is(component, "TFileListBox")) {
        const std::string folder = FolderPart(value);
        return existing(folder) && model.SetPropertyText(component, "Directory", folder);
    }
    if (model.Is(component, "TPTShellList")) {
        const std::string folder = FolderPart(value);
        return existing(folder) && model.SetPropertyText(component, "Path", folder);
    }
    if (model.Is(component, "TDirectoryListBox")) {
        return existing(value) && model.SetPropertyText(component, "Directory", value);
    }
    if (model.Is(component, "TPTShellTree") || model.Is(component, "TPTShellCombo")) {
        return existing(value) && model.SetPropertyText(component, "Path", value);
    }
    if (model.Is(component, "TDriveComboBox")) {
        // value.empty() is tested first, so substr(0, 1) always has a character to take.
        if (value.empty() || !exists(value.substr(0, 1) + ":\\")) return false;
        return model.SetPropertyText(component, "Drive", value.substr(0, 1));
    }
    return false;
}

std::string DefaultDocumentText(bool richEdit, std::int64_t tag, const ContentSources& content,
                                std::size_t maxLength) {
    // Tag 1 means readme; every other tag means licence.
    const std::string base = tag == 1 ? "readme" : "license";
    const std::string& language = content.language;
    // Candidates in order: for a rich edit, the language RTF and then the plain RTF, followed by
    // the language TXT and the plain TXT ("readme.de.rtf", "readme.rtf", "readme.de.txt",
    // "readme.txt"). supportDir is joined with no separator added, and the first file the reader
    // returns wins.
    std::vector<std::string> names;
    if (richEdit) {
        if (!language.empty()) names.push_back(base + "." + language + ".rtf");
        names.push_back(base + ".rtf");
    }
    if (!language.empty()) names.push_back(base + "." + language + ".txt");
    names.push_back(base + ".txt");
    if (content.readFile) {
        for (const auto& name : names) {
            if (const auto text = content.readFile(content.supportDir + name)) {
                return DocumentText(*text, maxLength);
            }
        }
    }
    // With the language "de" and a rich edit, this reads "Add a readme.de.rtf or readme.rtf, or
    // readme.de.txt or readme.txt file to your project ...".
    std::string placeholder(tag == 1 ? kAddReadme : kAddLicense);
    placeholder += language;
    if (richEdit) {
        placeholder += tag == 1 ? kReadmeRtfMiddle : kLicenseRtfMiddle;
        placeholder += language;
    }
    placeholder += tag == 1 ? kReadmeTxtTail : kLicenseTxtTail;
    return placeholder;
}

void PrepareControls(TPoolTemplate& form, const PreparationContext& context) {
    SuppressEventsScope suppress;
    // A new Preparation per call, so the watched flags and the nearest target folder are worked
    // out again for every pass.
    Preparation(form, context).Run();
}

// Undoes the pass for every component: handlers are marked detached, tree views go back to
// read-only, and scroll watches end. Feature texts and event code then run as they do after
// preparation.
void ReleaseControls(TPoolTemplate& form) {
    SuppressEventsScope suppress;
    DialogFormModel& model = form.Model();
    for (std::size_t i = 0; i < model.Components().size(); ++i) {
        const int component = static_cast<int>(i);
        ControlState& state = model.State(component);
        state.handlersAttached = false;
        if (model.Is(component, "TTreeView")) model.SetPropertyText(component, "ReadOnly", "True");
        if (state.scrollWatched) {
            state.scrollWatched = false;
            form.StopWatching(component);
        }
    }
    form.RefreshFeatureTexts();
    form.RunEventCode();
}

}  // namespace kel
