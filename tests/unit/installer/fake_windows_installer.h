// A scripted Windows Installer for the apply tests: each run returns the next planned code
// (the last one stays) after sending the planned messages to the handler, and records the command
// lines, the hand-off file as it was while the installer ran, and what was deleted.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/windows_installer.h"

namespace kel::testing {

class FakeWindowsInstaller : public WindowsInstaller {
  public:
    std::deque<unsigned> codes{kInstallSuccess};
    std::vector<std::pair<unsigned, std::string>> messages;  // sent during every run
    std::vector<int> answers;                                // what the handler answered
    std::vector<std::string> commandLines;
    std::map<std::string, std::string> files;  // private files now present
    std::vector<std::string> handOffSeen;      // every file's content while the installer ran
    std::vector<std::string> deleted;
    std::string logPath;
    std::function<void()> duringRun;  // before the messages of every run
    int state = -1;
    int sleeps = 0;
    bool refuseFiles = false;
    std::map<unsigned, std::string> errorTexts{{1603, "Fatal error during installation.  "}};

    int ProductState(const std::string&) override { return state; }
    void ClearTemporaryPackages(const std::string&) override {}
    std::optional<std::string> ShortPath(const std::string&) override { return std::nullopt; }
    void EnableLog(const std::string& path) override { logPath = path; }
    unsigned InstallProduct(const std::string&, const std::string& commandLine,
                            InstallerMessageSink& sink) override {
        commandLines.push_back(commandLine);
        for (const auto& [path, content] : files) handOffSeen.push_back(content);
        if (duringRun) duringRun();
        for (const auto& [type, text] : messages)
            answers.push_back(sink.OnInstallerMessage(type, text));
        const unsigned code = codes.front();
        if (codes.size() > 1) codes.pop_front();
        return code;
    }
    std::string ErrorText(unsigned code) override {
        const auto found = errorTexts.find(code);
        return found == errorTexts.end() ? std::string() : found->second;
    }
    bool WritePrivateFile(const std::string& path, std::string_view data) override {
        if (refuseFiles || files.count(path)) return false;
        files[path] = std::string(data);
        return true;
    }
    bool RemovePrivateFile(const std::string& path) override {
        deleted.push_back(path);
        return files.erase(path) > 0;
    }
    void Sleep(unsigned) override { ++sleeps; }
};

}  // namespace kel::testing
