// The working lists of the installation definitions for one run of the interpreter: the installer
// property queue that the next "Apply Changes" writes into the database, the recorded property
// list that the setup cache keeps across runs, the shortcut and file-type text lists used when a
// language is active, the shortcut pin list and the current web media block. Also the engine's
// start-up pass that records every definition statement's enable property as "FALSE", so that a
// statement the script never reaches keeps its database rows out of the install.
//
// Every value that enters the queue or the recorded list carries its line breaks as "$NEWLINE$".
// The queue never drops entries while recording; the writer keeps the last entry of each name
// (LastEntryPerName). Portable core.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/script_model.h"

namespace kel {

inline constexpr std::string_view kEnablePrefix = "A";
inline constexpr std::string_view kParameterPrefix = "P";
inline constexpr std::string_view kPinSeparator = "|";

struct QueuedProperty {
    std::string name;
    std::string value;
    bool operator==(const QueuedProperty&) const = default;
};

// A shortcut's directory key ("P" + header + "_1"), its file name in the installer's
// "short|long" form and its description.
struct ShortcutText {
    std::string directoryKey;
    std::string fileName;
    std::string description;
    bool operator==(const ShortcutText&) const = default;
};

// The ProgId the database holds, the ProgId to put in its place and the new description.
struct FileTypeText {
    std::string progId;
    std::string newProgId;
    std::string description;
    bool operator==(const FileTypeText&) const = default;
};

// Where on-demand web media comes from; shared by every fetch of the run.
struct WebMediaBlock {
    std::vector<std::string> locations;
    std::string archivePath;
    std::string password;
    bool resume = true;
    std::string proxyServer;
    std::string proxyPort;
    std::string proxyUser;
    std::string proxyPassword;
};

class InstallerLists {
  public:
    // Queue and recorded list, in that order; the value's CR LF pairs become "$NEWLINE$".
    void RecordProperty(std::string_view name, std::string_view value);
    // "A" + header = "TRUE" or "FALSE".
    void RecordEnable(std::string_view header, bool enabled);
    // "P" + header + "_" + n.
    void RecordParameter(std::string_view header, int n, std::string_view value);

    // The queue exists from the first recording until it is taken.
    bool QueueCreated() const { return queue_.has_value(); }
    const std::vector<QueuedProperty>& Queue() const;
    // Empties and forgets the queue; the next recording starts a new one.
    std::vector<QueuedProperty> TakeQueue();

    // Alternating name and value lines.
    std::vector<std::string>& RecordedProperties() { return recorded_; }
    const std::vector<std::string>& RecordedProperties() const { return recorded_; }

    std::vector<ShortcutText>& ShortcutTexts() { return shortcutTexts_; }
    std::vector<FileTypeText>& FileTypeTexts() { return fileTypeTexts_; }
    // Lines "link path|pin flags|target path".
    std::vector<std::string>& PinList() { return pinList_; }
    // The pin list an earlier run saved: what the next install unpins.
    std::vector<std::string>& PreviousPinList() { return previousPinList_; }
    WebMediaBlock& CurrentWebMedia() { return webMedia_; }

    // The executed-statement list of the compile check, which the definitions mark; none: no
    // marks are kept (a run without the check).
    void SetExecutedStatements(std::vector<std::string>* executed) { executed_ = executed; }
    void MarkExecuted(std::size_t statement);
    const std::vector<std::string>* ExecutedStatements() const { return executed_; }

    // At the start of the interpreter: every list empty, the web media block at its defaults.
    void Reset();

  private:
    std::optional<std::vector<QueuedProperty>> queue_;
    std::vector<std::string> recorded_;
    std::vector<ShortcutText> shortcutTexts_;
    std::vector<FileTypeText> fileTypeTexts_;
    std::vector<std::string> pinList_;
    std::vector<std::string> previousPinList_;
    WebMediaBlock webMedia_;
    std::vector<std::string>* executed_ = nullptr;
};

// "A" + header = "FALSE" for every statement that has a command header, in statement order.
void QueueCommandHeaderProperties(const ScriptModel& script, InstallerLists& lists);

// The queue as it reaches the database: one entry per name (names compare exactly, as the
// database's keys do), at the position of its last entry, with the last value. Linear time.
std::vector<QueuedProperty> LastEntryPerName(const std::vector<QueuedProperty>& queue);

}  // namespace kel
