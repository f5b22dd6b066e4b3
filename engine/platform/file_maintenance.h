// File-maintenance port: the attribute, compression, rename and restart-time changes that the
// setup cache makes to its folders beyond what the file-system port offers. The Win32 adapter
// (win32_file_maintenance.cpp) translates each call into one API call; nothing here decides.
#pragma once

#include <string>

namespace kel {

class FileMaintenance {
  public:
    virtual ~FileMaintenance() = default;

    // Adds the hidden attribute to a file or folder, keeping its other attributes.
    virtual bool SetHidden(const std::string& path) = 0;
    // NTFS compression of a folder (the files made in it later follow it): on with the default
    // format, or off; false when the volume cannot compress.
    virtual bool SetCompression(const std::string& folder, bool compressed) = 0;
    // Renames a folder (or a file) on its volume; fails when `to` exists.
    virtual bool RenameFolder(const std::string& from, const std::string& to) = 0;
    // Asks the system to delete a file, or an empty folder, at the next restart (needs the rights
    // of an administrator).
    virtual bool DeleteAtRestart(const std::string& path) = 0;
};

}  // namespace kel
