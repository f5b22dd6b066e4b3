// The host form's handlers (see pool_template.h): the change handler of each control class that
// writes the control's value into the variable its Hint names, the folder roles of buttons
// (browse for the target folder, browse for a custom folder), the controls that follow folder
// variables, the feature texts and the scroll watch of the licence page.
#include <algorithm>

#include "engine/base/ansi_text.h"
#include "engine/base/text_lines.h"
#include "engine/base/text_rules.h"
#include "engine/dialogs/control_bindings.h"
#include "engine/dialogs/pool_template.h"
#include "engine/dialogs/text_binding.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

constexpr std::string_view kSetCustomDirectoryReason = "SetCustomDirectoryEditText";

// Appends one backslash unless the folder is empty or already ends in one: "C:\Apps" becomes
// "C:\Apps\", "C:\Apps\" and "" stay as they are.
std::string WithTrailingBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

// Items of a list control's Items property, in order.
std::vector<std::string> Items(const DialogFormModel& model, int component) {
    // A control without an Items.Strings property reads as an empty text and so has no items.
    return SplitTextLines(model.PropertyText(component, "Items.Strings").value_or(""));
}

// Each line followed by the newline marker, as lists are stored in one variable.
std::string MarkedLines(const std::vector<std::string>& lines) {
    // Every line gets the marker, the last one too: {"a", "b"} gives "a", marker, "b", marker, and
    // an empty list gives an empty string.
    std::string value;
    for (const auto& line : lines) {
        value += line;
        value += kNewlineMarker;
    }
    return value;
}

}  // namespace

// One pair of enclosing dollar signs is stripped only when both ends carry one, then the name is
// upper-cased: "$TargetDir$" gives "TARGETDIR", "$x" gives "$X", and "$$" or an empty hint gives
// an empty name, which WriteBound treats as no binding.
std::string BoundVariable(std::string_view hint) {
    if (hint.size() >= 2 && hint.front() == '$' && hint.back() == '$') {
        hint = hint.substr(1, hint.size() - 2);
    }
    return UpperCase(hint);
}

// Does nothing until a windows port and a window are attached, so the model can change before the
// first display.
void TPoolTemplate::Refresh(int component) {
    if (windows_ && window_) windows_->PropertyChanged(window_, component);
}

// A control whose Hint yields no variable name writes nothing; the reason goes along with the
// assignment.
void TPoolTemplate::WriteBound(int component, const std::string& value, std::string_view reason) {
    const std::string name = BoundVariable(model_.Hint(component));
    if (!name.empty()) SetVariable(name, value, reason);
}

// An index outside the component table is ignored. The class tests run in order and the first
// match wins, so folder controls are handled before every other branch.
void TPoolTemplate::ControlChanged(int component) {
    if (component < 0 || static_cast<std::size_t>(component) >= model_.Components().size()) return;
    // The click-check of a feature list is the one handler that the passes do not hold back.
    const bool checkList = model_.Is(component, "TCheckListBox");
    // While events are suppressed, for example inside RefreshBoundFolders, changes are dropped,
    // except for the check list.
    if (EventsSuppressed() && !checkList) return;
    if (!model_.State(component).handlersAttached) return;
    const ControlState& state = model_.State(component);
    // FolderControlChanged returns false for classes it does not handle, and only then does the
    // dispatch by class go on.
    if (FolderControlChanged(component)) return;
    if (model_.Is(component, "TMaskEdit")) {
        // A mask edit writes its text like a plain edit but never moves the focus when full.
        EditChanged(component, true);
    } else if (model_.Is(component, "TRichEdit")) {
        // The lines, each followed by a line break.
        WriteBound(component,
                   MarkedLines(SplitTextLines(
                       model_.PropertyText(component, "Lines.Strings").value_or(""))),
                   "RichEdit1Change");
        // Unlike the memo, the rich edit's value ends with a marker after its last line.
        RefreshFeatureTexts();
        RunEventCode();
    } else if (model_.Is(component, "TMemo")) {
        // The trailing CRLF is cut before the line breaks become markers: "a\r\nb\r\n" is stored
        // as "a", marker, "b".
        std::string text = model_.PropertyText(component, "Lines.Strings").value_or("");
        // The memo's text has no line break after its last line.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            text.resize(text.size() - 2);
        WriteBound(component, NewlinesToMarker(text), "Memo1Change");
        RefreshFeatureTexts();
        RunEventCode();
    } else if (model_.Is(component, "TEdit")) {
        EditChanged(component, false);
    } else if (model_.Is(component, "TRzCheckBox")) {
        // The Checked text is normalised through IsTrueText and BoolText, so a missing property
        // writes the false text.
        WriteBound(component,
                   BoolText(IsTrueText(model_.PropertyText(component, "Checked").value_or(""))),
                   "CheckBox1Click");
        RunEventCode();
    } else if (model_.Is(component, "TRzRadioButton")) {
        // One click rewrites the variable of every radio button on the form, so the buttons that
        // lost their check are written too.
        for (std::size_t i = 0; i < model_.Components().size(); ++i) {
            const int radio = static_cast<int>(i);
            if (!model_.Is(radio, "TRzRadioButton")) continue;
            WriteBound(radio,
                       BoolText(IsTrueText(model_.PropertyText(radio, "Checked").value_or(""))),
                       "RadioButton1Click");
        }
        RunEventCode();
    } else if (checkList) {
        // A Tag 1 check list is the feature list. Its ticks go to the catalog, and
        // ApplyFeatureChecks is then read back and copied onto the list. Items beyond the stored
        // ticks count as unticked.
        if (model_.Tag(component) == 1) {
            if (services_.features) {
                std::vector<FeatureCheck> checks;
                const auto items = Items(model_, component);
                for (std::size_t i = 0; i < items.size(); ++i) {
                    checks.push_back({items[i], i < state.checked.size() && state.checked[i]});
                }
                services_.features->ApplyFeatureChecks(checks);
                // The state is fetched again here because `state` is a const reference.
                auto& ticks = model_.State(component).checked;
                ticks.assign(items.size(), false);
                for (std::size_t i = 0; i < checks.size() && i < ticks.size(); ++i)
                    ticks[i] = checks[i].checked;
                Refresh(component);
            }
            // The selected item still becomes the selected feature when no catalog is set.
            CheckListSelected(component);
        } else {
            // Any other check list stores its ticked items, in list order, as marked lines.
            std::vector<std::string> ticked;
            const auto items = Items(model_, component);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i < state.checked.size() && state.checked[i]) ticked.push_back(items[i]);
            }
            WriteBound(component, MarkedLines(ticked), "CheckListBox1ClickCheck");
        }
        RunEventCode();
    } else if (model_.Is(component, "TListBox")) {
        std::vector<std::string> selected;
        const auto items = Items(model_, component);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i < state.selected.size() && state.selected[i]) selected.push_back(items[i]);
        }
        WriteBound(component, MarkedLines(selected), "ListBox1Click");
        RunEventCode();
    } else if (model_.Is(component, "TComboBox")) {
        // An ItemIndex in range wins over the Text property. With items {"a", "b"} and ItemIndex
        // "1" the value is "b"; with "-1" or an unparsable index the typed Text is written.
        std::string text = model_.PropertyText(component, "Text").value_or("");
        const auto index = ParseInt32(model_.PropertyText(component, "ItemIndex").value_or("-1"));
        const auto items = Items(model_, component);
        if (index && *index >= 0 && static_cast<std::size_t>(*index) < items.size()) {
            text = items[static_cast<std::size_t>(*index)];
        }
        WriteBound(component, text, "ComboBox1Change");
        RunEventCode();
    } else if (model_.Is(component, "TTreeView")) {
        const auto& nodes = state.nodes;
        const int node = state.selectedNode;
        // Without a selected node in range no variable is written, but TreeSelected and the event
        // code still run.
        if (node >= 0 && static_cast<std::size_t>(node) < nodes.size()) {
            WriteBound(component, nodes[static_cast<std::size_t>(node)].text, "TreeView1Change");
        }
        TreeSelected(component);
        RunEventCode();
    } else if (model_.Is(component, "TTrackBar")) {
        WriteBound(component, model_.PropertyText(component, "Position").value_or("0"),
                   "TrackBar1Change");
        RunEventCode();
    } else {
        RunEventCode();
    }
}

// `value` goes to the bound variable and `folder` to ApplyBrowsedFolder for a Tag 1 control. Both
// are the same except for a file list.
bool TPoolTemplate::FolderControlChanged(int component) {
    ControlState& state = model_.State(component);
    std::string value;
    std::string folder;  // what a Tag 1 control applies as the browsed folder
    const char* reason = nullptr;
    if (model_.Is(component, "TFileListBox")) {
        value = state.selectedPath;
        const auto slash = value.rfind('\\');
        // "C:\a\b.txt" gives the folder "C:\a\"; a path without a backslash gives an empty folder.
        folder = slash == std::string::npos ? std::string() : value.substr(0, slash + 1);
        reason = "FileListBox1Change";
    } else if (model_.Is(component, "TDirectoryListBox")) {
        value = folder = model_.PropertyText(component, "Directory").value_or("");
        reason = "DirectoryListBox1Change";
    } else if (model_.Is(component, "TDriveComboBox")) {
        const std::string drive = model_.PropertyText(component, "Drive").value_or("");
        // Only the first character of Drive is kept: "c:" becomes "c:\".
        value = folder = drive.empty() ? std::string() : drive.substr(0, 1) + ":\\";
        reason = "DriveComboBox1Change";
    } else if (model_.Is(component, "TPTShellTree") || model_.Is(component, "TPTShellCombo")) {
        value = folder = model_.PropertyText(component, "Path").value_or("");
        reason =
            model_.Is(component, "TPTShellTree") ? "PTShellTree1Change" : "PTShellCombo1Change";
    } else if (model_.Is(component, "TPTShellList")) {
        // A new folder, or a file (never a folder) selected in it.
        const bool folderChange = state.folderChanged;
        // The flag is consumed here, so the next change reads the selected file unless a new
        // folder change sets it again.
        state.folderChanged = false;
        value = folder =
            folderChange ? model_.PropertyText(component, "Path").value_or("") : state.selectedPath;
        // An empty path counts as handled but writes nothing and runs no event code.
        if (value.empty()) return true;
        reason = folderChange ? "PTShellList1FolderChanged" : "PTShellList1Change";
    } else {
        return false;
    }
    WriteBound(component, value, reason);
    // Controls bound to folder variables follow the value just written before the browsed folder
    // is applied.
    RefreshBoundFolders();
    if (model_.Tag(component) == 1) ApplyBrowsedFolder(folder);
    RunEventCode();
    return true;
}

void TPoolTemplate::EditChanged(int component, bool mask) {
    WriteBound(component, model_.PropertyText(component, "Text").value_or(""),
               mask ? "MaskEdit1Change" : "Edit1Change");
    RefreshFeatureTexts();
    RefreshBoundFolders();
    RunEventCode();
    // The focus moves only after the variable is written and the event code has run.
    if (!mask) MoveFocusAfterFullEdit(component);
}

// Acts only when MaxLength is positive and the text length in bytes equals it exactly. It focuses
// each windowed direct child of the form whose TabOrder is one more than this control's. For
// example, MaxLength 5, text "ABCDE" and TabOrder 3 focus the control with TabOrder 4. A missing
// TabOrder reads as 0 here and as -1 for the candidates.
void TPoolTemplate::MoveFocusAfterFullEdit(int component) {
    const auto limit = ParseInt64(model_.PropertyText(component, "MaxLength").value_or("0"));
    const std::string text = model_.PropertyText(component, "Text").value_or("");
    if (!limit || *limit <= 0 || static_cast<std::int64_t>(text.size()) != *limit) return;
    const std::int64_t order =
        ParseInt64(model_.PropertyText(component, "TabOrder").value_or("0")).value_or(0) + 1;
    for (const int child : model_.ChildrenOf(DialogFormModel::kForm)) {
        if (!model_.Is(child, "TWinControl")) continue;
        if (ParseInt64(model_.PropertyText(child, "TabOrder").value_or("-1")).value_or(-1) != order)
            continue;
        if (windows_ && window_) windows_->Focus(window_, child);
    }
}

// Only the Tag 1 feature list selects features. An ItemIndex out of range keeps the previous
// feature and skips the text refresh.
void TPoolTemplate::CheckListSelected(int component) {
    if (model_.Tag(component) != 1) return;
    const auto index = ParseInt32(model_.PropertyText(component, "ItemIndex").value_or("-1"));
    const auto items = Items(model_, component);
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= items.size()) return;
    selectedFeature = items[static_cast<std::size_t>(*index)];
    RefreshFeatureTexts();
}

// Joins the node texts from the selected node up through the parent links, root first. A node "C"
// under "B" under "A" gives "A\B\C". The walk stops at the first parent index outside the node
// table.
void TPoolTemplate::TreeSelected(int component) {
    if (model_.Tag(component) != 1) return;
    const ControlState& state = model_.State(component);
    std::string path;
    for (int node = state.selectedNode;
         node >= 0 && static_cast<std::size_t>(node) < state.nodes.size();
         node = state.nodes[static_cast<std::size_t>(node)].parent) {
        const std::string& text = state.nodes[static_cast<std::size_t>(node)].text;
        path = path.empty() ? text : text + "\\" + path;
    }
    // With no valid selection the previous feature is kept, but the texts are still refreshed.
    if (!path.empty()) selectedFeature = path;
    RefreshFeatureTexts();
}

// The menu opens only for a Tag 1 control whose selected node carries non-zero data that the
// catalog does not call fixed. The texts are refreshed and the event code runs whether or not a
// mark was chosen.
void TPoolTemplate::FeatureMenuRequested(int component, int x, int y) {
    if (component < 0 || static_cast<std::size_t>(component) >= model_.Components().size()) return;
    if (!model_.State(component).handlersAttached || model_.Tag(component) != 1) return;
    FeatureCatalog* features = services_.features;
    ControlState& state = model_.State(component);
    const int node = state.selectedNode;
    if (features && services_.featureMenu && node >= 0 &&
        static_cast<std::size_t>(node) < state.nodes.size()) {
        const std::size_t data = state.nodes[static_cast<std::size_t>(node)].data;
        if (data != 0 && !features->IsFixedFeature(data)) {
            if (const auto mark = services_.featureMenu->Choose(window_, x, y)) {
                features->MarkFeature(state.nodes, node, *mark);
                // The images follow the selections; the tree keeps its shape and selection.
                const auto fresh = features->FeatureTree();
                // Only the images are copied, index by index up to the shorter tree, so the node
                // texts, parents and selection stay as they are.
                for (std::size_t i = 0; i < fresh.size() && i < state.nodes.size(); ++i) {
                    state.nodes[i].image = fresh[i].image;
                }
                Refresh(component);
            }
        }
    }
    RefreshFeatureTexts();
    RunEventCode();
}

void TPoolTemplate::StartWatching(int component) {
    if (windows_ && window_) windows_->WatchScrolling(window_, component, true);
}

void TPoolTemplate::StopWatching(int component) {
    if (windows_ && window_) windows_->WatchScrolling(window_, component, false);
}

// Once a watched control shows the end of its text, MaxLength is set to kScrolledToEndMarker. The
// event code runs only that first time, because later scrolls find the marker already set. Without
// windows the visibility test is skipped, so the first scroll marks it.
void TPoolTemplate::ControlScrolled(int component) {
    if (component < 0 || static_cast<std::size_t>(component) >= model_.Components().size()) return;
    if (!model_.State(component).scrollWatched) return;
    if (model_.PropertyText(component, "MaxLength") == std::to_string(kScrolledToEndMarker)) return;
    if (windows_ && window_ && !windows_->ShowsTextEnd(window_, component)) return;
    model_.SetPropertyText(component, "MaxLength", std::to_string(kScrolledToEndMarker));
    Refresh(component);
    RunEventCode();
}

// Static texts with Tag 2 to 6 show the selected feature's description (2) or size (3), the total
// space (4), the free space at TARGETDIR (5) or free minus total (6). Without a catalog, or when
// the computation throws, the caption is empty.
void TPoolTemplate::RefreshFeatureTexts() {
    FeatureCatalog* features = services_.features;
    for (std::size_t i = 0; i < model_.Components().size(); ++i) {
        const int component = static_cast<int>(i);
        if (!model_.Is(component, "TStaticText")) continue;
        const std::int64_t tag = model_.Tag(component);
        if (tag < 2 || tag > 6) continue;
        std::string text;
        if (features) {
            try {
                const std::string target =
                    CollapseBackslashPairs(ExpandVariables(GetVariable("TARGETDIR")));
                // Free space is -1 when TARGETDIR expands to nothing or the catalog gives no
                // figure; the lambda runs only for tags 5 and 6.
                const auto free = [&]() -> std::int64_t {
                    if (target.empty()) return -1;
                    return features->FreeSpace(target).value_or(-1);
                };
                switch (tag) {
                    case 2:
                        text = MarkerToNewlines(features->Description(selectedFeature));
                        break;
                    case 3:
                        text = features->SizeText(features->Size(selectedFeature));
                        break;
                    case 4:
                        text = features->SizeText(features->TotalSpace());
                        break;
                    case 5:
                        text = features->SizeText(free());
                        break;
                    default:
                        text = features->SizeText(free() - features->TotalSpace());
                        break;
                }
            } catch (...) {
                text.clear();  // a text that cannot be computed shows empty
            }
        }
        // The caption is rewritten and repainted only when it differs, so a repeated refresh
        // repaints nothing.
        if (model_.PropertyText(component, "Caption") != text) {
            model_.SetPropertyText(component, "Caption", text);
            Refresh(component);
        }
    }
}

void TPoolTemplate::RefreshBoundFolders() {
    // Events are held back for the whole pass, so changes made here are not written back as user
    // changes.
    SuppressEventsScope suppress;
    const auto exists = [this](const std::string& folder) {
        // Without a folderExists service every folder counts as missing.
        return services_.folderExists && services_.folderExists(folder);
    };
    for (std::size_t i = 0; i < model_.Components().size(); ++i) {
        const int component = static_cast<int>(i);
        if (model_.Tag(component) != kTagBoundFolder) continue;
        const std::string name = BoundVariable(model_.Hint(component));
        if (name.empty()) continue;
        const std::string value = CollapseBackslashPairs(ExpandVariables(GetVariable(name)));
        // Single-line edits take the expanded value as their text; every other control goes
        // through ApplyFolderValue, and a false result skips the repaint.
        if (model_.Is(component, "TCustomEdit") && !model_.Is(component, "TCustomMemo")) {
            model_.SetPropertyText(component, "Text", value);
        } else if (!ApplyFolderValue(model_, component, value, exists)) {
            continue;
        }
        Refresh(component);
    }
}

// Splits TARGETDIR into the nearest folder NearestTargetDir finds and the rest. For
// "C:\Apps\Tool\" with nearest "C:\Apps\" the tail is "Tool\". When the nearest folder is not a
// prefix, ignoring case, the tail stays empty.
void TPoolTemplate::RememberTargetDir() {
    targetDir_ = CollapseBackslashPairs(ExpandVariables(GetVariable("TARGETDIR")));
    targetTail_.clear();
    if (targetDir_.empty()) return;
    const std::string nearest = NearestTargetDir(targetDir_, services_.folderExists);
    if (StartsWithIgnoreCase(targetDir_, nearest)) targetTail_ = targetDir_.substr(nearest.size());
}

// A browsed folder that the current target, or the folder itself when no target is remembered,
// already starts with leaves that text as it is. Any other folder gets the remembered tail: target
// "C:\Apps\Tool\" with tail "Tool\" and browse "D:\" give "D:\Tool\". An empty folder clears the
// edits.
void TPoolTemplate::ApplyBrowsedFolder(const std::string& folder) {
    std::string text = targetDir_.empty() ? folder : targetDir_;
    if (folder.empty()) {
        text.clear();
    } else if (!StartsWithIgnoreCase(text, folder)) {
        text = WithTrailingBackslash(folder) + targetTail_;
    }
    for (std::size_t i = 0; i < model_.Components().size(); ++i) {
        const int component = static_cast<int>(i);
        if (!model_.Is(component, "TCustomEdit") || model_.Is(component, "TCustomMemo") ||
            model_.Tag(component) != kTagTargetEdit) {
            continue;
        }
        model_.SetPropertyText(component, "Text", text);
        Refresh(component);
        // The change handler is called directly, so each target edit's bound variable is written
        // as if typed.
        ControlChanged(component);
    }
    RefreshFeatureTexts();
    RunEventCode();
}

void TPoolTemplate::SetCustomDirectoryEditText(const std::string& folder,
                                               const std::string& controlName) {
    // The variable is named after the clicked control, upper-cased, and the folder always ends in
    // a backslash.
    SetVariable(UpperCase(controlName), WithTrailingBackslash(folder), kSetCustomDirectoryReason);
    RefreshFeatureTexts();
    RefreshBoundFolders();
    RunEventCode();
}

void TPoolTemplate::Browse(int component, std::int64_t role) {
    if (!services_.folders) return;
    // The attention callback brackets the modal browser, on and then off.
    if (services_.attention) services_.attention(true);
    // The browser opens at the folder the target lies in.
    const auto chosen = services_.folders->BrowseForFolder(
        window_, NearestTargetDir(targetDir_, services_.folderExists));
    if (services_.attention) services_.attention(false);
    if (!chosen) return;  // cancelled: nothing changes
    // The target role rewrites the target edits; any other role writes the clicked control's own
    // variable, and `at` throws for a bad index.
    if (role == kTagBrowseTarget) {
        ApplyBrowsedFolder(*chosen);
    } else {
        SetCustomDirectoryEditText(
            *chosen, model_.Components().at(static_cast<std::size_t>(component)).name);
    }
}

}  // namespace kel
