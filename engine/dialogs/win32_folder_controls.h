// The file-system and shell controls of a wizard page over Win32, filled from the file system:
// a directory list (TDirectoryListBox, TPTShellTree) shows ".." and the sub-folders of its folder
// and opens one with a double click; a file list (TFileListBox) shows the files of its folder
// that match its mask, a shell list (TPTShellList) the sub-folders (in brackets) and files; a
// drive combo (TDriveComboBox, TPTShellCombo) the drive roots; a filter combo (TFilterComboBox)
// the descriptions of its filter. What the user picks goes into the model (folder, drive, path,
// the selected file), and the page's change handler runs.
#pragma once

#include <windows.h>

#include "engine/dialogs/form_model.h"

namespace kel {

bool IsFolderControl(const DialogFormModel& model, int component);
// The window class and style of such a control.
const char* FolderControlClass(const DialogFormModel& model, int component, DWORD& style);
void FillFolderControl(HWND control, const DialogFormModel& model, int component);
// A notification of the control: updates the model (and the control, for a new folder) and says
// whether the page's change handler is to run.
bool FolderControlNotified(HWND control, DialogFormModel& model, int component, int code);

}  // namespace kel
