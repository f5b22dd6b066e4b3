// The message handler of an installer run: it runs on the installer's own thread inside the
// installer call and turns the installer's messages into the action text and the progress numbers
// that the progress variables carry, and into message boxes for errors, warnings, questions, files
// in use and a full disk when the run is not silent. After every message it reports progress; a
// report that finds the run cancelled answers the installer with a cancel, which makes it roll
// back. Portable core.
//
// The handler never throws into the installer: whatever fails inside it answers 0 (no action).
// Progress fields are read as 64-bit numbers that saturate instead of overflowing, and the
// position never passes the maximum (the installer under Wine sends about a fifth more ticks
// than its own total).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/message_boxes.h"
#include "engine/platform/windows_installer.h"

namespace kel {

// Message kinds (the top byte of the installer's message type).
namespace installer_message {
inline constexpr unsigned kFatalExit = 0x00;
inline constexpr unsigned kError = 0x01;
inline constexpr unsigned kWarning = 0x02;
inline constexpr unsigned kUser = 0x03;
inline constexpr unsigned kInfo = 0x04;
inline constexpr unsigned kFilesInUse = 0x05;
inline constexpr unsigned kResolveSource = 0x06;
inline constexpr unsigned kOutOfDiskSpace = 0x07;
inline constexpr unsigned kActionStart = 0x08;
inline constexpr unsigned kActionData = 0x09;
inline constexpr unsigned kProgress = 0x0A;
inline constexpr unsigned kCommonData = 0x0B;
inline constexpr unsigned kInitialize = 0x0C;
inline constexpr unsigned kTerminate = 0x0D;
inline constexpr unsigned kShowDialog = 0x0E;
inline constexpr unsigned kRestartManagerFilesInUse = 0x19;
}  // namespace installer_message

// The kinds handed to the handler: 0x00 to 0x0E without 0x05.
inline constexpr unsigned kInstallerMessageFilter = 0x7FDF;
inline constexpr int kInstallerAnswerCancel = 2;

// The progress fields 1 to 4 of a progress message; missing fields are 0.
struct ProgressFields {
    std::int64_t field[4] = {0, 0, 0, 0};
};
ProgressFields ParseProgressFields(std::string_view text);

// The action-start text shown: what follows the first "." and the character after it.
std::string ActionStartText(std::string_view message);

struct InstallerProgress {
    std::string actionText;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    std::int64_t position = 0;
};

// The user-visible side of the handler, separate so that the core decides and the caller shows.
class InstallerMessageUi {
  public:
    virtual ~InstallerMessageUi() = default;
    // Shows a box; `mode` colours the taskbar meanwhile (none: left as it is).
    enum class Mode { kNone, kError, kPause };
    virtual int ShowBox(const std::string& text, unsigned style, Mode mode) = 0;
    // Publishes the progress; false when the run has been cancelled.
    virtual bool ReportProgress(const InstallerProgress& progress) = 0;
};

// The engine messages that prefix the boxes.
struct InstallerMessageTexts {
    std::string fatalError = "Fatal Error";
    std::string error = "Error";
    std::string warning = "Warning";
    std::string filesInUse = "Files in Use";
    std::string outOfDiskSpace = "Out of Disk Space";
};

class InstallerMessageHandler final : public InstallerMessageSink {
  public:
    InstallerMessageHandler(InstallerMessageUi& ui, InstallerMessageTexts texts, bool silent)
        : ui_(ui), texts_(std::move(texts)), silent_(silent) {}

    int OnInstallerMessage(unsigned type, const std::string& text) noexcept override;

    // The text of the last fatal-exit or error message; empty when none came.
    std::string LastErrorMessage() const;
    InstallerProgress Progress() const;

  private:
    int Handle(unsigned kind, unsigned style, const std::string& text);
    void ApplyProgress(std::string_view text);
    int Box(std::string_view prefix, const std::string& text, unsigned style, unsigned icon,
            InstallerMessageUi::Mode mode, int silentAnswer);

    InstallerMessageUi& ui_;
    const InstallerMessageTexts texts_;
    const bool silent_;
    mutable std::mutex lock_;
    InstallerProgress progress_;
    std::int32_t ticksPerActionData_ = 0;
    int direction_ = 1;
    std::string lastError_;
};

}  // namespace kel
