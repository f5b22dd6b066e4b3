// The user-interface side of the background-task protocol: RefreshProgress, which passes the
// user's cancel on to the workers and brings the current dialog's progress controls and the
// taskbar button up to date, and Timer1Timer, the once-a-second poll of every loaded dialog that
// calls it while a worker runs. The numbers come as 64-bit values; a progress bar has 32 bits,
// so ranges above 2147483647 are shown in units of 1024 (and of 1024 again, as often as the
// maximum needs). Portable core: the dialog host form implements ProgressPage (it walks its
// controls by class and tag and runs the dialog's event code), the taskbar goes through the
// taskbar list port.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/message_boxes.h"
#include "engine/platform/taskbar_list.h"

namespace kel {

inline constexpr std::string_view kProgressModeMarquee = "MARQUEE";
inline constexpr std::string_view kProgressModeError = "ERROR";
inline constexpr std::string_view kProgressModePause = "PAUSE";

// What a 32-bit progress control is given.
struct BarRange {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t position = 0;
};

// The range of a progress bar with Tag 1: as it is while the maximum fits 31 bits, otherwise
// every number divided by 1024 until the maximum fits. A maximum below the minimum, or a
// position outside the range, is brought into the range (the position to its nearest end).
BarRange ScaleForProgressBar(std::int64_t minimum, std::int64_t maximum, std::int64_t position);

// One refresh of a page's progress controls.
struct ProgressFrame {
    std::string text;  // the status line (static texts with Tag 1)
    // False when a reserved number could not be read: bars and gauges then show their maximum.
    bool numbersReadable = true;
    // Progress bars with Tag 1. With `marquee` the page gives them the marquee style (100 ms);
    // without it, it removes the style and shows `bar`. Systems without the marquee style get
    // `marqueeAdvance`: move the position on by one, wrapping to the minimum after the maximum.
    BarRange bar;
    bool marquee = false;
    bool marqueeStyleAvailable = true;
    bool marqueeAdvance = false;
    // Gauges with Tag 1: the low 32 bits, brought into the range like the bar.
    BarRange gauge;
};

// A loaded dialog as the progress protocol sees it.
class ProgressPage {
  public:
    virtual ~ProgressPage() = default;
    // Refreshes labels, panels, tab sheets and button captions, the progress texts, bars and
    // gauges (Tag 100 ones from the variable their Hint names), then runs the event code.
    virtual void ShowProgress(const ProgressFrame& frame) = 0;
};

// Where the protocol finds the current dialog.
class ProgressPages {
  public:
    virtual ~ProgressPages() = default;
    // The engine's current window (CurrentWindowHandle), 0 when none.
    virtual WindowHandle CurrentWindowHandle() = 0;
    // The dialog that CurrentDialogKey names, null when none.
    virtual ProgressPage* CurrentPage() = 0;
};

struct ProgressSystem {
    bool windows7OrLater = true;  // taskbar progress
    bool xpOrLater = true;        // the marquee style of progress bars
};

class ProgressRefresher {
  public:
    ProgressRefresher(ProgressPages& pages, TaskbarList& taskbar, ProgressSystem system,
                      std::function<bool()> silent)
        : pages_(pages), taskbar_(taskbar), system_(system), silent_(std::move(silent)) {}

    // The user's cancel (QORV_IsCancelled), copied into QORV_thCancelled with `reportCancel`;
    // then, unless silent, the taskbar and the current page show (text, minimum, maximum,
    // position), or the reserved variables' values when `text` is "$QORV$". Main thread.
    bool RefreshProgress(std::string_view text, bool reportCancel, std::int64_t minimum,
                         std::int64_t maximum, std::int64_t position);

    // The poll of a dialog's Timer1 (the dialog switches its timer off around the call): while a
    // worker runs, RefreshProgress("$QORV$") with the cancel passed on.
    void Timer1Timer();

  private:
    void ShowOnTaskbar(std::optional<std::int64_t> maximum, std::optional<std::int64_t> position,
                       std::string_view mode);

    ProgressPages& pages_;
    TaskbarList& taskbar_;
    const ProgressSystem system_;
    std::function<bool()> silent_;
    unsigned marqueeStep_ = 0;
};

}  // namespace kel
