// The file-system port over the ANSI Win32 file functions.
#pragma once

#include "engine/platform/file_system.h"

namespace kel {

// Declares the Win32 implementation of the FileSystem interface as a final class with no data
// members of its own. Its overrides cover existence tests, creating, forcing and removing folders,
// reading, writing, appending and replacing whole files, and creating a new file with a
// NewFileResult. They also cover copying and moving, where one move variant takes a code page,
// plus compression, attribute reset, folder listing and name queries. Paths arrive as std::string
// and file data as std::string_view.
class Win32FileSystem final : public FileSystem {
  public:
    bool FileExists(const std::string& path) override;
    bool FolderExists(const std::string& path) override;
    bool CreateFolder(const std::string& path) override;
    bool ForceFolders(const std::string& path) override;
    bool RemoveFolder(const std::string& path) override;
    std::optional<std::string> ReadFile(const std::string& path) override;
    bool WriteFile(const std::string& path, std::string_view data) override;
    bool AppendFile(const std::string& path, std::string_view data) override;
    NewFileResult CreateNewFile(const std::string& path) override;
    bool ReplaceFileContent(const std::string& path, std::string_view data) override;
    bool RemoveFile(const std::string& path) override;
    bool CopyTo(const std::string& from, const std::string& to) override;
    bool MoveTo(const std::string& from, const std::string& to) override;
    bool MoveToInCodePage(const std::string& from, const std::string& to,
                          unsigned codePage) override;
    bool CompressFolder(const std::string& path) override;
    bool SetNormalAttributes(const std::string& path) override;
    std::vector<DirectoryEntry> ListFolder(const std::string& folder) override;
    std::string ShortPathName(const std::string& path) override;
    std::optional<std::string> ReportedName(const std::string& path) override;
};

}  // namespace kel
