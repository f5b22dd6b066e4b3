// Shell-folder port: the path of a special folder of the shell, looked up by its CSIDL number
// through the folder's item identifier list. The core chooses the folders and adds the trailing
// backslash; the adapter (win32_shell_folders.cpp) only asks the shell.
#pragma once

#include <optional>
#include <string>

namespace kel {

// The folders the engine asks for.
inline constexpr int kFolderDesktopDirectory = 0x10;
inline constexpr int kFolderPersonal = 0x05;       // the user's documents
inline constexpr int kFolderAppData = 0x1a;        // roaming application data
inline constexpr int kFolderLocalAppData = 0x1c;   // local application data
inline constexpr int kFolderCommonAppData = 0x23;  // application data of all users

class ShellFolders {
  public:
    virtual ~ShellFolders() = default;

    // The folder's file-system path as the shell reports it; nothing when the shell has no path
    // for it.
    virtual std::optional<std::string> FolderPath(int csidl) = 0;
};

}  // namespace kel
