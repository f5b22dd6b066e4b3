// The file-system and shell controls over Win32 (see win32_folder_controls.h).
#include "engine/dialogs/win32_folder_controls.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/ansi_text.h"

namespace kel {
namespace {

// This entry leads to the parent folder. A double-clicked item is compared with it to decide
// between going up and going down.
constexpr const char* kParentEntry = "..";

bool Is(const DialogFormModel& model, int component, std::string_view ancestor) {
    return model.Is(component, ancestor);
}

bool IsDirectoryList(const DialogFormModel& m, int i) {
    return Is(m, i, "TDirectoryListBox") || Is(m, i, "TPTShellTree");
}
bool IsFileList(const DialogFormModel& m, int i) {
    return Is(m, i, "TFileListBox") || Is(m, i, "TPTShellList");
}
bool IsDriveCombo(const DialogFormModel& m, int i) {
    return Is(m, i, "TDriveComboBox") || Is(m, i, "TPTShellCombo");
}

// The property that holds the control's folder.
const char* FolderProperty(const DialogFormModel& m, int i) {
    // The shell classes keep their folder in "Path" and the others keep it in "Directory".
    return Is(m, i, "TPTShellTree") || Is(m, i, "TPTShellList") || Is(m, i, "TPTShellCombo")
               ? "Path"
               : "Directory";
}

// A trailing backslash lets names be appended, so "C:\Temp" becomes "C:\Temp\". An empty string
// stays empty.
std::string WithBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

std::string FolderOf(const DialogFormModel& m, int i) {
    // A missing or empty property falls back to the process's current directory.
    std::string folder = m.PropertyText(i, FolderProperty(m, i)).value_or("");
    if (folder.empty()) {
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, current);
        folder = current;
    }
    return WithBackslash(folder);
}

struct Entry {
    std::string name;
    bool folder;
};

// The entries of a folder matching `mask`, folders and files each sorted by name.
std::vector<Entry> ListFolder(const std::string& folder, const std::string& mask) {
    std::vector<Entry> entries;
    WIN32_FIND_DATAA found{};
    // The folder must end in a backslash, as FolderOf ensures. For example, "C:\Temp\" with
    // "*.txt" searches "C:\Temp\*.txt". A missing folder or no match gives an empty list.
    HANDLE search = FindFirstFileA((folder + mask).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Folders sort before files because a folder compared with a file returns true. Within
        // each group, names compare case-insensitively through LowerCase.
        if (a.folder != b.folder) return a.folder;
        return LowerCase(a.name) < LowerCase(b.name);
    });
    return entries;
}

// Example: "C:\Temp\Sub\" is trimmed to "C:\Temp\Sub" and becomes "C:\Temp\". For "C:\" the
// trimmed "C:" has no backslash, so the folder comes back unchanged, and FillFolderControl then
// leaves ".." out.
std::string ParentOf(const std::string& folder) {
    std::string trimmed = folder;
    if (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
    const auto slash = trimmed.rfind('\\');
    return slash == std::string::npos ? folder : trimmed.substr(0, slash + 1);
}

std::string ItemText(HWND control, UINT lengthMessage, UINT textMessage, LRESULT index) {
    // The length is asked first and one more byte is allocated for the terminator, then the string
    // is cut back. A negative length, such as an error for a bad index, gives empty text.
    const LRESULT length = SendMessageA(control, lengthMessage, static_cast<WPARAM>(index), 0);
    if (length < 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(control, textMessage, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The filter's descriptions: "Text files (*.txt)|*.txt|All files|*.*".
std::vector<std::string> FilterDescriptions(const std::string& filter) {
    std::vector<std::string> descriptions;
    std::size_t start = 0;
    // The pieces between bars alternate between a description and a pattern, and only descriptions
    // are kept. The bound start <= size still reads the last piece. "Text files (*.txt)|*.txt|All
    // files|*.*" gives "Text files (*.txt)" and "All files", and empty descriptions are skipped.
    for (bool description = true; start <= filter.size(); description = !description) {
        std::size_t bar = filter.find('|', start);
        if (bar == std::string::npos) bar = filter.size();
        if (description && bar > start) descriptions.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    return descriptions;
}

}  // namespace

bool IsFolderControl(const DialogFormModel& model, int component) {
    return IsDirectoryList(model, component) || IsFileList(model, component) ||
           IsDriveCombo(model, component) || Is(model, component, "TFilterComboBox");
}

// Directory and file lists become list boxes. Every other folder control, meaning drive and filter
// combos, becomes a drop-down-list combo box.
const char* FolderControlClass(const DialogFormModel& model, int component, DWORD& style) {
    if (IsDirectoryList(model, component) || IsFileList(model, component)) {
        // LBS_NOTIFY makes the list box send the LBN_SELCHANGE and LBN_DBLCLK that
        // FolderControlNotified handles.
        style = WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
        return "LISTBOX";
    }
    style = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    return "COMBOBOX";
}

void FillFolderControl(HWND control, const DialogFormModel& m, int i) {
    if (IsDriveCombo(m, i) || Is(m, i, "TFilterComboBox")) {
        SendMessageA(control, CB_RESETCONTENT, 0, 0);
        if (Is(m, i, "TFilterComboBox")) {
            // A filter combo lists only the descriptions and selects the first one.
            for (const auto& text : FilterDescriptions(m.PropertyText(i, "Filter").value_or(""))) {
                SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            }
            SendMessageA(control, CB_SETCURSEL, 0, 0);
            return;
        }
        // The current drive comes from Drive for TDriveComboBox and from Path for the shell combo.
        // Only its first character is compared.
        const std::string current = Is(m, i, "TDriveComboBox")
                                        ? m.PropertyText(i, "Drive").value_or("")
                                        : m.PropertyText(i, "Path").value_or("");
        char roots[512] = {};
        const DWORD length = GetLogicalDriveStringsA(sizeof roots, roots);
        // The roots come as consecutive null-terminated strings such as "C:\". Each one is added,
        // and a root whose letter matches the current drive, ignoring case, becomes the selection.
        for (const char* root = roots; root < roots + length && *root; root += lstrlenA(root) + 1) {
            const LRESULT at =
                SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(root));
            if (!current.empty() && FoldCase(root[0]) == FoldCase(current[0])) {
                SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
            }
        }
        return;
    }
    SendMessageA(control, LB_RESETCONTENT, 0, 0);
    const std::string folder = FolderOf(m, i);
    if (IsDirectoryList(m, i)) {
        // ".." is offered only below a root, where ParentOf changes the folder.
        if (ParentOf(folder) != folder)
            SendMessageA(control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kParentEntry));
        for (const auto& entry : ListFolder(folder, "*")) {
            if (entry.folder)
                SendMessageA(control, LB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(entry.name.c_str()));
        }
        return;
    }
    // Only TFileListBox reads a Mask, and a shell list or an empty mask lists everything with "*".
    std::string mask = Is(m, i, "TFileListBox") ? m.PropertyText(i, "Mask").value_or("") : "";
    if (mask.empty()) mask = "*";
    const bool shell = Is(m, i, "TPTShellList");
    // A shell list takes two passes, bracketed sub-folders first and then files, so folders always
    // precede files.
    if (shell) {
        for (const auto& entry : ListFolder(folder, "*")) {
            if (!entry.folder) continue;
            const std::string text = "[" + entry.name + "]";
            SendMessageA(control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    for (const auto& entry : ListFolder(folder, mask)) {
        if (!entry.folder)
            SendMessageA(control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));
    }
}

// The return value is true when the model changed and the page's change handler should run.
bool FolderControlNotified(HWND control, DialogFormModel& m, int i, int code) {
    ControlState& state = m.State(i);
    if (IsDriveCombo(m, i)) {
        if (code != CBN_SELCHANGE) return false;
        const LRESULT at = SendMessageA(control, CB_GETCURSEL, 0, 0);
        if (at < 0) return false;
        const std::string root = ItemText(control, CB_GETLBTEXTLEN, CB_GETLBTEXT, at);
        if (root.empty()) return false;
        if (Is(m, i, "TDriveComboBox")) {
            // TDriveComboBox keeps only the letter, so "D:\" becomes "D". The shell combo keeps
            // the whole root.
            m.SetPropertyText(i, "Drive", root.substr(0, 1));
        } else {
            m.SetPropertyText(i, "Path", root);
        }
        return true;
    }
    // A filter combo's choice changes nothing in the model.
    if (Is(m, i, "TFilterComboBox")) return false;
    const LRESULT at = SendMessageA(control, LB_GETCURSEL, 0, 0);
    if (at < 0) return false;
    const std::string item = ItemText(control, LB_GETTEXTLEN, LB_GETTEXT, at);
    const std::string folder = FolderOf(m, i);
    // Brackets mark a shell list's folder entries. A size above 2 requires at least one character
    // between them.
    const bool bracketed = item.size() > 2 && item.front() == '[' && item.back() == ']';
    const bool opensFolder = IsDirectoryList(m, i) || (Is(m, i, "TPTShellList") && bracketed);
    if (opensFolder) {
        // Folder entries open only on a double click, and a single click on them changes nothing.
        if (code != LBN_DBLCLK) return false;
        const std::string name = bracketed ? item.substr(1, item.size() - 2) : item;
        m.SetPropertyText(i, FolderProperty(m, i),
                          name == kParentEntry ? ParentOf(folder) : folder + name + "\\");
        state.folderChanged = true;
        // The control refills at once because FolderOf now reads the folder property that was just
        // set.
        FillFolderControl(control, m, i);
        return true;
    }
    if (code != LBN_SELCHANGE) return false;
    // A file choice stores the full path and clears folderChanged, so a handler can tell it from a
    // folder change.
    state.selectedPath = folder + item;
    state.folderChanged = false;
    return true;
}

}  // namespace kel
