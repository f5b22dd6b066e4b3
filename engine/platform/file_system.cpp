// Folder-tree removal over the file-system port (see file_system.h).
#include "engine/platform/file_system.h"

namespace kel {

void DeleteFolderContents(FileSystem& files, const std::string& folder) {
    // The prefix always ends in exactly one added backslash, so "C:\x" and "C:\x\" both give
    // "C:\x\".
    const std::string prefix = !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
    for (const DirectoryEntry& entry : files.ListFolder(folder)) {
        const std::string path = prefix + entry.name;
        if (entry.isDirectory) {
            // RemoveFolderTree calls back into this function, so subfolders are emptied depth
            // first before they are removed.
            RemoveFolderTree(files, path);
        } else {
            files.SetNormalAttributes(path);
            files.RemoveFile(path);
        }
    }
}

void RemoveFolderTree(FileSystem& files, const std::string& folder) {
    DeleteFolderContents(files, folder);
    // If anything inside stayed, RemoveFolder fails and the folder stays, with nothing reported.
    files.RemoveFolder(folder);
}

}  // namespace kel
