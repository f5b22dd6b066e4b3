// The defaults of the run's seams that do more than nothing, and the notes of those asked for work
// that is not built yet (see run_seams.h).
#include "engine/script/run_seams.h"

#include "engine/script/command_context.h"

namespace kel {

namespace seam_gap {
inline constexpr std::string_view kCommandHeaderProperties =
    "installer properties of command headers (RunPhases::QueueCommandHeaderProperties)";
inline constexpr std::string_view kLanguageSelection =
    "language selection (Localizer::SelectLanguage)";
inline constexpr std::string_view kTranslations = "translation tables (Localizer::LoadLanguage)";
inline constexpr std::string_view kPlugins = "plug-in statements (PluginSeam::RunPlugin)";
inline constexpr std::string_view kRedirection =
    "file-system redirection of 64-bit platform modes (PlatformViews)";
}  // namespace seam_gap

void RunPhases::QueueCommandHeaderProperties(const ScriptModel& script) {
    if (script.commandHeaderTable.Count() > 0) NotBuilt(seam_gap::kCommandHeaderProperties);
}

void Localizer::SelectLanguage(const ScriptModel& script) {
    if (script.showLanguageDialog) NotBuilt(seam_gap::kLanguageSelection);
}

void Localizer::LoadLanguage(const std::string& language) {
    if (!language.empty()) NotBuilt(seam_gap::kTranslations);
}

std::string Localizer::Localize(std::string_view text, std::string_view, int) {
    NotBuilt(seam_gap::kTranslations);
    return std::string(text);
}

// Command names compare exactly, as in the dispatch table.
bool PluginSeam::IsPlugin(const ScriptModel& script, const std::string& command) {
    for (const std::string& plugin : script.pluginNames.Lines()) {
        if (plugin == command) return true;
    }
    return false;
}

void PluginSeam::RunPlugin(CommandContext&) { NotBuilt(seam_gap::kPlugins); }

void PlatformViews::DisableRedirection(const std::string& platformMode, bool force) {
    if (force || platformMode != kPlatformModeWin32) NotBuilt(seam_gap::kRedirection);
}

void PlatformViews::RevertRedirection(const std::string& platformMode, bool force) {
    if (force || platformMode != kPlatformModeWin32) NotBuilt(seam_gap::kRedirection);
}

}  // namespace kel
