// Support folder removal (see support_folder.h).
#include "engine/startup/support_folder.h"

namespace kel {

void RemoveSupportFolder(FileSystem& files, const std::string& folder) {
    if (folder.empty() || !files.FolderExists(folder)) return;
    for (int pass = 0; pass < 3; ++pass) DeleteFolderContents(files, folder);
    files.RemoveFolder(folder);
}

}  // namespace kel
