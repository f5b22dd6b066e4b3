// The shell's folder browser as the browse buttons of a wizard page use it: a modal "browse for
// folder" window owned by the page, file-system folders only, opening at a given folder; the chosen
// folder's path, or none when the user cancels or picks something that is no folder.
#pragma once

#include "engine/dialogs/dialog_ports.h"

namespace kel {

class Win32FolderBrowser final : public FolderBrowser {
  public:
    std::optional<std::string> BrowseForFolder(WindowHandle owner,
                                               const std::string& start) override;
};

}  // namespace kel
