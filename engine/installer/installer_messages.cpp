// The installer message handler (see installer_messages.h).
#include "engine/installer/installer_messages.h"

#include <limits>

namespace kel {
namespace {

namespace kind = installer_message;

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
// The low 24 bits of a message type carry the box style; the top byte carries the message kind.
constexpr unsigned kStyleMask = 0x00FFFFFF;

// On overflow the result is clamped towards the sign of b: the maximum plus 1 stays at the
// maximum, and the minimum minus 1 stays at the minimum.
std::int64_t SaturatedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? kMax64 : kMin64;
}

// The absolute value of the minimum cannot be represented, so it becomes the maximum.
std::int64_t SaturatedAbs(std::int64_t value) {
    if (value == kMin64) return kMax64;
    return value < 0 ? -value : value;
}

std::int64_t SaturatedNegate(std::int64_t value) { return value == kMin64 ? kMax64 : -value; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Reads up to four fields in the form "1: v 2: v 3: v 4: v". The labels must run 1, 2, 3, 4 in
// order, and parsing stops at the first field whose label or digits do not match, leaving that
// field and the ones after it at their initial values. For example, "1: 2 2: -5" fills -5 into
// field 2.
ProgressFields ParseProgressFields(std::string_view text) {
    ProgressFields fields;
    std::size_t at = 0;
    for (int n = 1; n <= 4; ++n) {
        if (at + 3 > text.size() || text[at] != static_cast<char>('0' + n) || text[at + 1] != ':' ||
            text[at + 2] != ' ') {
            break;
        }
        at += 3;
        bool negative = false;
        if (at < text.size() && text[at] == '-') {
            negative = true;
            ++at;
        }
        if (at >= text.size() || !IsDigit(text[at])) break;
        std::int64_t value = 0;
        while (at < text.size() && IsDigit(text[at])) {
            const int digit = text[at] - '0';
            // Accumulate towards the sign so that the most negative number fits as well.
            if (negative) {
                value = value < (kMin64 + digit) / 10 ? kMin64 : value * 10 - digit;
            } else {
                // Once the value saturates, every later digit keeps it at the limit, so
                // "99999999999999999999" reads as the maximum.
                value = value > (kMax64 - digit) / 10 ? kMax64 : value * 10 + digit;
            }
            ++at;
        }
        fields.field[n - 1] = value;
        if (at >= text.size()) break;
        // Any single character is skipped here, not only a space.
        ++at;  // the separating character
    }
    return fields;
}

// Drops everything up to the first '.' and the character after it, so "Start. Copying files" gives
// "Copying files". Text without a dot comes back whole, and text that ends at or just after the
// dot gives an empty string.
std::string ActionStartText(std::string_view message) {
    const std::size_t dot = message.find('.');
    if (dot == std::string_view::npos) return std::string(message);
    const std::size_t start = dot + 2;
    return start >= message.size() ? std::string() : std::string(message.substr(start));
}

// After each message, the UI receives the clamped progress; if it returns false, the answer
// becomes cancel. Any exception becomes the answer 0, because the function cannot throw.
int InstallerMessageHandler::OnInstallerMessage(unsigned type, const std::string& text) noexcept {
    try {
        const unsigned messageKind = type >> 24;
        const int answer = Handle(messageKind, type & kStyleMask, text);
        if (!ui_.ReportProgress(Progress())) return kInstallerAnswerCancel;
        return answer;
    } catch (...) {
        return 0;
    }
}

std::string InstallerMessageHandler::LastErrorMessage() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lastError_;
}

// Only the copy is clamped into the range from minimum to maximum; the stored position can lie
// outside that range, for example after action data.
InstallerProgress InstallerMessageHandler::Progress() const {
    std::lock_guard<std::mutex> guard(lock_);
    InstallerProgress progress = progress_;
    if (progress.position > progress.maximum) progress.position = progress.maximum;
    if (progress.position < progress.minimum) progress.position = progress.minimum;
    return progress;
}

int InstallerMessageHandler::Box(std::string_view prefix, const std::string& text, unsigned style,
                                 unsigned icon, InstallerMessageUi::Mode mode, int silentAnswer) {
    // In silent mode no box is shown, and the caller's fixed answer is returned instead.
    if (silent_) return silentAnswer;
    const std::string shown = prefix.empty() ? text : std::string(prefix) + "\r\r" + text;
    return ui_.ShowBox(shown, style | icon, mode);
}

int InstallerMessageHandler::Handle(unsigned messageKind, unsigned style, const std::string& text) {
    using Mode = InstallerMessageUi::Mode;
    switch (messageKind) {
        case kind::kFatalExit:
        case kind::kError: {
            {
                std::lock_guard<std::mutex> guard(lock_);
                lastError_ = text;
            }
            // Both kinds store the text for LastErrorMessage. A fatal exit uses the error mode and
            // answers 0 when silent, while a plain error answers 1.
            const bool fatal = messageKind == kind::kFatalExit;
            return Box(fatal ? texts_.fatalError : texts_.error, text, style, kBoxIconError,
                       fatal ? Mode::kError : Mode::kNone, fatal ? 0 : 1);
        }
        case kind::kWarning:
            return Box(texts_.warning, text, style, kBoxIconWarning, Mode::kPause, 1);
        case kind::kUser:
            return Box({}, text, style, kBoxIconQuestion, Mode::kPause, 1);
        case kind::kFilesInUse:
        case kind::kRestartManagerFilesInUse:
            return Box(texts_.filesInUse, text, style, kBoxIconWarning, Mode::kPause, 1);
        case kind::kResolveSource:
            return 0;
        case kind::kOutOfDiskSpace:
            return Box(texts_.outOfDiskSpace, text, style, kBoxIconError, Mode::kError, 1);
        case kind::kActionStart: {
            std::lock_guard<std::mutex> guard(lock_);
            progress_.actionText = ActionStartText(text);
            return 1;
        }
        case kind::kActionData: {
            std::lock_guard<std::mutex> guard(lock_);
            progress_.actionText = text;
            // Each action-data message advances the position by the current tick count. The
            // position is not clamped here; Progress clamps it when it is read.
            progress_.position = SaturatedAdd(progress_.position, ticksPerActionData_);
            return 1;
        }
        case kind::kProgress:
            ApplyProgress(text);
            return 1;
        case kind::kInfo:
            // Left to the installer: its log then records the message (the installer under Wine
            // logs only what the handler leaves to it); it has no user interface of its own here.
            return 0;
        case kind::kCommonData:
        case kind::kInitialize:
        case kind::kTerminate:
        case kind::kShowDialog:
            return 1;
        default:
            return 0;
    }
}

void InstallerMessageHandler::ApplyProgress(std::string_view text) {
    if (text.empty()) return;
    const ProgressFields fields = ParseProgressFields(text);
    const std::int64_t* f = fields.field;
    std::lock_guard<std::mutex> guard(lock_);
    switch (f[0]) {
        // The maximum changes only when field 2 is nonzero, and then to its absolute value. Field
        // 3 equal to 1 makes later reports count down.
        case 0:  // reset
            progress_.minimum = 0;
            if (f[1] != 0) progress_.maximum = SaturatedAbs(f[1]);
            progress_.position = 0;
            ticksPerActionData_ = 0;
            direction_ = f[2] == 1 ? -1 : 1;
            break;
        case 1:  // ticks per action data
            // Any other value of field 3 leaves the tick count unchanged.
            if (f[2] == 0) ticksPerActionData_ = 0;
            // Only the low 32 bits are kept: 0x100000005 becomes 5.
            if (f[2] == 1) ticksPerActionData_ = static_cast<std::int32_t>(f[1] & 0xFFFFFFFF);
            break;
        case 2: {  // report
            // When counting down, the step is negated. Only the top of the range is enforced here,
            // so the position can fall below the minimum until Progress clamps it on read.
            const std::int64_t step = direction_ < 0 ? SaturatedNegate(f[1]) : f[1];
            progress_.position = SaturatedAdd(progress_.position, step);
            if (progress_.position > progress_.maximum) progress_.position = progress_.maximum;
            break;
        }
        case 3:  // add to the total
            progress_.maximum = SaturatedAdd(progress_.maximum, SaturatedAbs(f[1]));
            break;
        default:
            break;
    }
}

}  // namespace kel
