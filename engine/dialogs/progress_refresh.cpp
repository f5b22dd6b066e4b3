// The user-interface side of the background-task protocol (see progress_refresh.h).
#include "engine/dialogs/progress_refresh.h"

#include <algorithm>
#include <limits>

#include "engine/base/text_rules.h"
#include "engine/run/progress_protocol.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// The 32-bit limits a progress control accepts. The scaling loop divides until both ends of the
// range lie between them.
constexpr std::int64_t kLargestBarNumber = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kSmallestBarNumber = std::numeric_limits<std::int32_t>::min();
// Each pass of the scaling loop divides by this. For example, a maximum of 5000000000 becomes
// 4882812 after one pass.
constexpr std::int64_t kBarUnit = 1024;
// When a marquee is requested on a system without the marquee style, the bar moves one step on
// every tenth refresh.
constexpr unsigned kRefreshesPerMarqueeStep = 10;
constexpr std::string_view kProgressModeVariable = "PROGRESSMODE";
constexpr std::string_view kCancelStateReason = "Cancel State";

// Clamps negatives to zero, because the taskbar value and total are unsigned.
std::uint64_t NotNegative(std::int64_t value) {
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

}  // namespace

BarRange ScaleForProgressBar(std::int64_t minimum, std::int64_t maximum, std::int64_t position) {
    // The maximum is raised first so that std::clamp never gets a high bound below its low bound,
    // which std::clamp requires.
    maximum = std::max(maximum, minimum);
    position = std::clamp(position, minimum, maximum);
    // Example: (0, 3000000000, 1500000000) gives (0, 2929687, 1464843) after one pass. Division
    // truncates toward zero and is monotonic, so the position stays between the ends and negative
    // ends shrink toward zero too.
    while (maximum > kLargestBarNumber || minimum < kSmallestBarNumber) {
        maximum /= kBarUnit;
        minimum /= kBarUnit;
        position /= kBarUnit;
    }
    // These casts lose nothing, because the loop only ends once all three numbers fit in 32 bits.
    return {static_cast<std::int32_t>(minimum), static_cast<std::int32_t>(maximum),
            static_cast<std::int32_t>(position)};
}

bool ProgressRefresher::RefreshProgress(std::string_view text, bool reportCancel,
                                        std::int64_t minimum, std::int64_t maximum,
                                        std::int64_t position) {
    using namespace progress_var;
    // Read before the silent check so that the cancel is passed on and returned even when nothing
    // is drawn.
    const bool cancelled = CancelRequested();
    // The only path by which a cancel click reaches the workers.
    if (reportCancel) SetVariable(kCancelled, BoolText(cancelled), kCancelStateReason);
    if (silent_()) return cancelled;

    std::string status(text);
    // The optionals let the reserved-variable path mark a number it could not read. The direct
    // arguments are always present.
    std::optional<std::int64_t> low = minimum, high = maximum, at = position;
    if (text == kProgressFromVariables) {
        // Each read locks on its own: a mix of old and new values is corrected at the next poll.
        status = GetVariable(kProgressText);
        // A value that does not parse leaves its optional empty, which later makes numbersReadable
        // false.
        at = ParseInt64(GetVariable(kProgress));
        high = ParseInt64(GetVariable(kMax));
        low = ParseInt64(GetVariable(kMin));
    }
    ProgressPage* page = pages_.CurrentPage();
    // With no current dialog the cancel has already been passed on. Nothing is drawn, and the
    // taskbar is left as it was.
    if (page == nullptr) return cancelled;

    // The mode is read once and shared by the taskbar and the page, so both show the same value
    // within one refresh.
    const std::string mode = GetVariable(kProgressModeVariable);
    // Only the maximum and position go to the taskbar. Its range always starts at zero, so the
    // minimum is ignored there.
    ShowOnTaskbar(high, at, mode);

    ProgressFrame frame;
    frame.text = std::move(status);
    frame.numbersReadable = low && high && at;
    if (frame.numbersReadable) {
        frame.bar = ScaleForProgressBar(*low, *high, *at);
        // The gauge gets the same scaled range as the bar.
        frame.gauge = frame.bar;
    }
    frame.marquee = mode == kProgressModeMarquee;
    frame.marqueeStyleAvailable = system_.xpOrLater;
    if (frame.marquee && !system_.xpOrLater) {
        // The counter only moves in this branch. Pre-increment makes the 10th, 20th, 30th call set
        // marqueeAdvance.
        frame.marqueeAdvance = ++marqueeStep_ % kRefreshesPerMarqueeStep == 0;
    }
    page->ShowProgress(frame);
    return cancelled;
}

void ProgressRefresher::ShowOnTaskbar(std::optional<std::int64_t> maximum,
                                      std::optional<std::int64_t> position, std::string_view mode) {
    // Without Windows 7 or an available taskbar list, the taskbar is not touched at all.
    if (!system_.windows7OrLater || !taskbar_.Available()) return;
    const WindowHandle window = pages_.CurrentWindowHandle();
    if (mode != kProgressModeMarquee) {
        taskbar_.SetState(window, TaskbarState::kNormal);
        if (maximum && position) {
            // Example: a maximum of -5 and a position of 3 give a total of 0 and a value of 0.
            const std::uint64_t total = NotNegative(*maximum);
            // The position is capped at the total, so the taskbar never shows more than full.
            taskbar_.SetValue(window, std::min(NotNegative(*position), total), total);
        }
    } else {
        taskbar_.SetState(window, TaskbarState::kIndeterminate);
    }
    // Error and pause are set after the normal state and value. The button keeps its value but
    // takes that state. At most one of the two tests matches.
    if (mode == kProgressModeError) taskbar_.SetState(window, TaskbarState::kError);
    if (mode == kProgressModePause) taskbar_.SetState(window, TaskbarState::kPaused);
}

void ProgressRefresher::Timer1Timer() {
    // The zeros are placeholders that the reserved variables replace. The returned cancel is
    // dropped, because the workers learn of it through the variable written with reportCancel.
    if (WorkerActive()) RefreshProgress(kProgressFromVariables, true, 0, 0, 0);
}

}  // namespace kel
