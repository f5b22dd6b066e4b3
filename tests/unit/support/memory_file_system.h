// An in-memory file system for host tests of the core: folders and files keyed by their
// case-folded Windows path. Files and folders are what the test planted or the code made; each
// keeps the letter case of the name it was first made with, which ReportedName gives back.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/ansi_text.h"
#include "engine/platform/file_maintenance.h"
#include "engine/platform/file_system.h"

namespace kel::testing {

class MemoryFileSystem : public FileSystem {
  public:
    std::map<std::string, std::string> files;  // key: folded path
    std::set<std::string> folders;             // key: folded path without trailing "\"
    std::set<std::string> readOnlyFolders;     // creating inside fails
    std::set<std::string> lockedFiles;         // key: folded path; reading and writing fail
    // Source paths (folded) that MoveTo cannot move but MoveToInCodePage can: names beyond the
    // system code page.
    std::set<std::string> beyondCodePage;
    std::set<std::string> compressedFolders;        // key: folded path
    std::vector<unsigned> moveCodePages;            // the code page of every MoveToInCodePage
    std::map<std::string, std::string> names;       // key: folded path; the name as first made
    std::map<std::string, std::string> shortNames;  // key: folded path; what ShortPathName gives
    // Files (folded keys) in use by a running program: removing them fails.
    std::set<std::string> inUseFiles;
    // Folders (folded keys) that are links: what lies below them is the view of their target,
    // which removing the link leaves alone.
    std::set<std::string> links;

    static std::string Trimmed(std::string path) {
        while (path.size() > 3 && path.back() == '\\') path.pop_back();
        return path;
    }
    static std::string Key(std::string path) { return LowerCase(Trimmed(std::move(path))); }
    static std::string Parent(const std::string& key) {
        const std::size_t slash = key.find_last_of('\\');
        return slash == std::string::npos ? std::string() : key.substr(0, slash);
    }

    void AddFile(const std::string& path, std::string data) {
        ForceFolders(Parent(Trimmed(path)));
        files[Key(path)] = std::move(data);
        Name(path);
    }
    std::string* Find(const std::string& path) {
        auto it = files.find(Key(path));
        return it == files.end() ? nullptr : &it->second;
    }

    // A drive's root ("c:" or "c:\\") always exists.
    static bool IsDriveRoot(const std::string& key) {
        return (key.size() == 2 || (key.size() == 3 && key[2] == '\\')) && key[1] == ':';
    }

    bool FileExists(const std::string& path) override { return files.count(Key(path)) != 0; }
    bool FolderExists(const std::string& path) override {
        return folders.count(Key(path)) != 0 || IsDriveRoot(Key(path));
    }
    bool CreateFolder(const std::string& path) override {
        const std::string key = Key(path);
        if (folders.count(key) || files.count(key) || readOnlyFolders.count(Parent(key)))
            return false;
        if (IsDriveRoot(key) || !FolderExists(Parent(key))) return false;
        folders.insert(key);
        Name(path);
        return true;
    }
    bool ForceFolders(const std::string& path) override {
        const std::string key = Key(path);
        if (key.empty()) return false;
        if (!folders.count(key)) {
            const std::string parent = Parent(Trimmed(path));
            if (!parent.empty() && parent.size() > 2) ForceFolders(parent);
            folders.insert(key);
            Name(path);
        }
        return true;
    }
    bool RemoveFolder(const std::string& path) override {
        const std::string key = Key(path);
        if (links.erase(key)) {
            std::erase_if(files, [&](const auto& f) { return f.first.rfind(key + "\\", 0) == 0; });
            std::erase_if(folders, [&](const auto& f) { return f.rfind(key + "\\", 0) == 0; });
            return folders.erase(key) != 0;
        }
        for (const auto& [file, data] : files) {
            if (file.rfind(key + "\\", 0) == 0) return false;
        }
        for (const auto& folder : folders) {
            if (folder.rfind(key + "\\", 0) == 0) return false;
        }
        names.erase(key);
        return folders.erase(key) != 0;
    }
    std::optional<std::string> ReadFile(const std::string& path) override {
        if (lockedFiles.count(Key(path))) return std::nullopt;
        if (auto* data = Find(path)) return *data;
        return std::nullopt;
    }
    bool WriteFile(const std::string& path, std::string_view data) override {
        if (!folders.count(Parent(Key(path))) || lockedFiles.count(Key(path))) return false;
        files[Key(path)] = std::string(data);
        Name(path);
        return true;
    }
    bool AppendFile(const std::string& path, std::string_view data) override {
        if (!folders.count(Parent(Key(path))) || lockedFiles.count(Key(path))) return false;
        files[Key(path)].append(data);
        Name(path);
        return true;
    }
    NewFileResult CreateNewFile(const std::string& path) override {
        if (files.count(Key(path)) || folders.count(Key(path))) return NewFileResult::AlreadyExists;
        return WriteFile(path, {}) ? NewFileResult::Created : NewFileResult::Failed;
    }
    // In memory every write is whole; the atomicity itself is tested against the Win32 adapter.
    bool ReplaceFileContent(const std::string& path, std::string_view data) override {
        return WriteFile(path, data);
    }
    bool RemoveFile(const std::string& path) override {
        if (inUseFiles.count(Key(path))) return false;
        names.erase(Key(path));
        return files.erase(Key(path)) != 0;
    }
    bool CopyTo(const std::string& from, const std::string& to) override {
        auto* data = Find(from);
        return data && WriteFile(to, std::string(*data));
    }
    bool MoveTo(const std::string& from, const std::string& to) override {
        if (beyondCodePage.count(Key(from)) || FileExists(to) || FolderExists(to)) return false;
        return MoveFile(from, to);
    }
    bool MoveToInCodePage(const std::string& from, const std::string& to,
                          unsigned codePage) override {
        moveCodePages.push_back(codePage);
        if (FolderExists(to)) return false;
        return MoveFile(from, to);
    }
    bool CompressFolder(const std::string& path) override {
        if (!FolderExists(path)) return false;
        compressedFolders.insert(Key(path));
        return true;
    }
    bool SetNormalAttributes(const std::string& path) override { return FileExists(path); }
    std::vector<DirectoryEntry> ListFolder(const std::string& folder) override {
        std::vector<DirectoryEntry> entries;
        const std::string prefix = Key(folder) + "\\";
        auto direct = [&](const std::string& key) {
            return key.rfind(prefix, 0) == 0 && key.find('\\', prefix.size()) == std::string::npos;
        };
        for (const auto& [key, data] : files) {
            if (direct(key)) entries.push_back({key.substr(prefix.size()), false});
        }
        for (const auto& key : folders) {
            if (direct(key))
                entries.push_back({key.substr(prefix.size()), true, links.count(key) != 0});
        }
        return entries;
    }
    std::string ShortPathName(const std::string& path) override {
        if (!FileExists(path) && !FolderExists(path)) return {};
        auto it = shortNames.find(Key(path));
        return it == shortNames.end() ? path : it->second;
    }
    std::optional<std::string> ReportedName(const std::string& path) override {
        if (path.find_first_of("*?") != std::string::npos) return std::nullopt;
        if (!FileExists(path) && !FolderExists(path)) return std::nullopt;
        auto it = names.find(Key(path));
        return it == names.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    // Renames a folder with everything below it (the file-maintenance double uses it).
    bool RenameTree(const std::string& from, const std::string& to) {
        const std::string source = Key(from);
        const std::string target = Key(to);
        if (!folders.count(source) || FolderExists(to) || FileExists(to)) return false;
        auto moved = [&](const std::string& key) { return target + key.substr(source.size()); };
        auto inside = [&](const std::string& key) {
            return key == source || key.rfind(source + "\\", 0) == 0;
        };
        std::map<std::string, std::string> keptFiles;
        for (auto it = files.begin(); it != files.end();) {
            if (inside(it->first)) {
                keptFiles[moved(it->first)] = std::move(it->second);
                it = files.erase(it);
            } else {
                ++it;
            }
        }
        files.merge(keptFiles);
        std::set<std::string> keptFolders;
        std::erase_if(folders, [&](const std::string& key) {
            if (!inside(key)) return false;
            keptFolders.insert(moved(key));
            return true;
        });
        folders.merge(keptFolders);
        std::set<std::string> busy;
        std::erase_if(inUseFiles, [&](const std::string& key) {
            if (!inside(key)) return false;
            busy.insert(moved(key));
            return true;
        });
        inUseFiles.merge(busy);
        return true;
    }

  private:
    // The last component as first made.
    void Name(const std::string& path) {
        const std::string trimmed = Trimmed(path);
        const std::size_t slash = trimmed.find_last_of('\\');
        names.emplace(Key(trimmed),
                      slash == std::string::npos ? trimmed : trimmed.substr(slash + 1));
    }
    bool MoveFile(const std::string& from, const std::string& to) {
        auto source = files.find(Key(from));
        if (source == files.end() || lockedFiles.count(Key(from)) ||
            !folders.count(Parent(Key(to)))) {
            return false;
        }
        std::string data = std::move(source->second);
        files.erase(source);
        names.erase(Key(from));
        files[Key(to)] = std::move(data);
        names.erase(Key(to));
        Name(to);
        return true;
    }
};

// The file-maintenance port over a memory file system: it records what it was asked.
class MemoryFileMaintenance : public FileMaintenance {
  public:
    explicit MemoryFileMaintenance(MemoryFileSystem& files) : files_(files) {}

    std::set<std::string> hidden;               // folded paths
    std::map<std::string, bool> compression;    // folded path -> compressed
    std::vector<std::string> deletedAtRestart;  // folded paths, in order

    bool SetHidden(const std::string& path) override {
        if (!files_.FolderExists(path) && !files_.FileExists(path)) return false;
        hidden.insert(MemoryFileSystem::Key(path));
        return true;
    }
    bool SetCompression(const std::string& folder, bool compressed) override {
        if (!files_.FolderExists(folder)) return false;
        compression[MemoryFileSystem::Key(folder)] = compressed;
        return true;
    }
    bool RenameFolder(const std::string& from, const std::string& to) override {
        return files_.RenameTree(from, to);
    }
    bool DeleteAtRestart(const std::string& path) override {
        deletedAtRestart.push_back(MemoryFileSystem::Key(path));
        return true;
    }

  private:
    MemoryFileSystem& files_;
};

}  // namespace kel::testing
