// File-system port: what the engine's core asks of files and folders. Paths are the engine's
// 8-bit texts in the system code page. The Win32 adapter (win32_file_system.cpp) translates each
// call into one or two API calls; nothing here decides anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// Outcome of creating a file that must not exist yet.
enum class NewFileResult { Created, AlreadyExists, Failed };

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    // A junction or symbolic link (a reparse point): its target may lie outside the tree.
    bool isLink = false;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    virtual bool FileExists(const std::string& path) = 0;
    virtual bool FolderExists(const std::string& path) = 0;
    // Creates one folder; false when it already exists or cannot be made. Never reuses a folder
    // that someone else created.
    virtual bool CreateFolder(const std::string& path) = 0;
    // Creates a folder and every missing parent; true when the folder exists afterwards.
    virtual bool ForceFolders(const std::string& path) = 0;
    virtual bool RemoveFolder(const std::string& path) = 0;
    virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
    // Replaces the file's content with `data`.
    virtual bool WriteFile(const std::string& path, std::string_view data) = 0;
    virtual bool AppendFile(const std::string& path, std::string_view data) = 0;
    // Creates an empty file in one step that fails when the file exists, so that of two
    // processes racing for the same name exactly one gets Created.
    virtual NewFileResult CreateNewFile(const std::string& path) = 0;
    // Replaces the file's content with `data` so that the file holds either its old content or
    // the whole new one, never a part: the data goes to a new file beside it, which then takes the
    // file's place in one step. Creates the file when it is missing; false changes nothing.
    virtual bool ReplaceFileContent(const std::string& path, std::string_view data) = 0;
    virtual bool RemoveFile(const std::string& path) = 0;
    virtual bool CopyTo(const std::string& from, const std::string& to) = 0;  // overwrites
    // Moves a file, also to another volume; fails when `to` exists.
    virtual bool MoveTo(const std::string& from, const std::string& to) = 0;
    // Moves a file with both paths read in `codePage` (a Windows code page number) instead of the
    // system's: names the system code page cannot carry still find their file. A file at `to`
    // is replaced, read-only or not.
    virtual bool MoveToInCodePage(const std::string& from, const std::string& to,
                                  unsigned codePage) = 0;
    // Marks a folder compressed, so that the files made in it later are; false when the volume
    // cannot compress.
    virtual bool CompressFolder(const std::string& path) = 0;
    virtual bool SetNormalAttributes(const std::string& path) = 0;
    // Entries of a folder, without "." and "..".
    virtual std::vector<DirectoryEntry> ListFolder(const std::string& folder) = 0;
    // The system's short (8.3) form of an existing file or folder path; empty when the path does
    // not exist or has no short form.
    virtual std::string ShortPathName(const std::string& path) = 0;
    // The name that the file system reports for the last component of an existing file or folder
    // (its stored letter case and long form), without the folders before it. Nothing for a path
    // that cannot be found, a root, and a last component holding a wildcard ("*", "?").
    virtual std::optional<std::string> ReportedName(const std::string& path) = 0;
};

// Empties a folder through the port, depth first: files (made normal first, so that read-only
// ones go too) and subfolders. What cannot be removed stays.
void DeleteFolderContents(FileSystem& files, const std::string& folder);
// The folder's contents, then the folder itself.
void RemoveFolderTree(FileSystem& files, const std::string& folder);

}  // namespace kel
