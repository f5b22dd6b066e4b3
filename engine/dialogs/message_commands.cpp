// "MessageBox", "MessageBalloon" and "System Tray" (see message_commands.h).
#include "engine/dialogs/message_commands.h"

#include <algorithm>

#include "engine/base/text_rules.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

constexpr std::uint32_t kShortestBalloon = 10;
constexpr std::uint32_t kLongestBalloon = 30;
// The flags of "System Tray" act only on exactly this text.
constexpr std::string_view kTrayFlagOn = "TRUE";

// The argument's localized text for the given slot, with its variables expanded; the caption and
// the text of both boxes and balloons are read this way.
std::string LocalizedText(const CommandContext& context, std::size_t n, int slot) {
    return ExpandVariables(context.Localized(n, slot));
}

// Arguments: 1 caption, 2 text, 3 icon, 4 buttons, 5 result variable. A silent run returns before
// any box is shown, so the result variable is not written and keeps its earlier value.
void ShowMessageBox(CommandContext& context) {
    std::string caption = LocalizedText(context, 1, 1);
    const std::string text = LocalizedText(context, 2, 2);
    const unsigned style = MessageBoxStyle(context.Raw(3), context.Raw(4));
    RunState& run = context.Run();
    if (run.globals.silentMode) return;
    // An empty caption falls back to the standard caption built from the run's caption title and
    // branding flag.
    if (caption.empty()) {
        caption = StandardCaption(run.globals.captionTitle, run.globals.noBrandingFlag);
    }

    DialogSeam& dialogs = run.seams.dialogs;
    // Attention is asked only when the style is exactly OK with the error icon (icon 3, buttons
    // 1); every other style passes false.
    dialogs.SetTaskbarAttention(style == (kBoxOk | kBoxIconError));
    int pressed = run.ports.boxes.Show(text, caption, style, dialogs.CurrentWindowHandle());
    // A stale owner: the box is shown again without one.
    if (pressed == 0) pressed = run.ports.boxes.Show(text, caption, style, 0);
    dialogs.EndTaskbarAttention();

    // The result variable is written only when argument 5 is given; a box that failed on both
    // tries gives 0, which reads as "CANCEL".
    if (!context.Raw(5).empty())
        context.SetResult(context.VariableName(5), MessageBoxResultText(pressed));
}

// Arguments: 1 title, 2 text, 3 icon, 4 seconds. All four are read even in a silent run, which
// then shows nothing.
void ShowMessageBalloon(CommandContext& context, EngineTray& tray) {
    const std::string title = LocalizedText(context, 1, 1);
    const std::string text = LocalizedText(context, 2, 2);
    const BalloonIcon icon = BalloonIconOf(context.Raw(3));
    const std::uint32_t seconds = BalloonSeconds(context.Raw(4));
    if (context.Globals().silentMode) return;
    tray.ShowBalloon(title, text, icon, seconds);
}

// The four flags are independent and run in this order, so one call may minimise, show, restore
// and hide. A silent run still minimises (told that it is silent), restores and hides; only
// showing the icon is skipped. The test is exact: "true" does nothing.
void SystemTray(CommandContext& context, EngineTray& tray) {
    const bool silent = context.Globals().silentMode;
    if (context.Raw(1) == kTrayFlagOn) tray.MinimizeToTray(silent);
    if (context.Raw(2) == kTrayFlagOn && !silent) tray.ShowIcon();
    if (context.Raw(3) == kTrayFlagOn) tray.RestoreWindow();
    if (context.Raw(4) == kTrayFlagOn) tray.HideIcon();
}

}  // namespace

// Icon and button bits are ORed together. For example, icon "2" and buttons "4" give
// kBoxIconWarning | kBoxYesNo. An index out of range or unreadable adds no bits.
unsigned MessageBoxStyle(std::string_view icon, std::string_view buttons) {
    static constexpr unsigned kIcons[] = {kBoxIconInformation, kBoxIconQuestion, kBoxIconWarning,
                                          kBoxIconError};
    static constexpr unsigned kButtons[] = {kBoxAbortRetryIgnore, kBoxOk,    kBoxOkCancel,
                                            kBoxRetryCancel,      kBoxYesNo, kBoxYesNoCancel};
    unsigned style = 0;
    const auto iconIndex = ParseInt32(icon);
    if (iconIndex && *iconIndex >= 0 && *iconIndex < 4) style |= kIcons[*iconIndex];
    const auto buttonIndex = ParseInt32(buttons);
    if (buttonIndex && *buttonIndex >= 0 && *buttonIndex < 6) style |= kButtons[*buttonIndex];
    return style;
}

// 2 (Cancel), 0 (box never shown) and any unlisted value all fall to "CANCEL".
std::string_view MessageBoxResultText(int result) {
    switch (result) {
        case 1:
            return "OK";
        case 3:
            return "ABORT";
        case 4:
            return "RETRY";
        case 5:
            return "IGNORE";
        case 6:
            return "YES";
        case 7:
            return "NO";
        default:
            return "CANCEL";
    }
}

// For example, "45" gives 30, "3" and "-5" give 10, and "abc" gives 10.
std::uint32_t BalloonSeconds(std::string_view text) {
    const auto seconds = ParseInt32(text);
    if (!seconds) return kShortestBalloon;
    return static_cast<std::uint32_t>(
        std::clamp<std::int32_t>(*seconds, kShortestBalloon, kLongestBalloon));
}

// An unreadable text compares unequal to both numbers, so it gives information like any other
// value.
BalloonIcon BalloonIconOf(std::string_view text) {
    const auto icon = ParseInt32(text);
    if (icon == 1) return BalloonIcon::kWarning;
    if (icon == 2) return BalloonIcon::kError;
    return BalloonIcon::kInformation;
}

// The tray is captured by reference, so it must outlive the table's use of these commands.
void RegisterMessageCommands(CommandTable& table, EngineTray& tray) {
    table.Add(kMessageBoxCommand, ShowMessageBox);
    table.Add(kMessageBalloonCommand,
              [&tray](CommandContext& context) { ShowMessageBalloon(context, tray); });
    table.Add(kSystemTrayCommand, [&tray](CommandContext& context) { SystemTray(context, tray); });
}

// Must list the same names that RegisterMessageCommands adds.
std::vector<std::string> MessageCommandNames() {
    return {kMessageBoxCommand, kMessageBalloonCommand, kSystemTrayCommand};
}

}  // namespace kel
