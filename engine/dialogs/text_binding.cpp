// Text templates, text binding, caption suffix and SuppressEvents (see text_binding.h).
#include "engine/dialogs/text_binding.h"

namespace kel {
namespace {

// Main thread only, like the handlers it holds back.
bool suppressEvents = false;

// Joins the two names with a dot. Case is ignored by the map's hash and equality, not here.
std::string Key(std::string_view dialog, std::string_view component) {
    std::string key(dialog);
    key += '.';
    key += component;
    return key;
}

}  // namespace

void TextTemplates::RememberTemplate(std::string_view dialog, std::string_view component,
                                     const std::string& text,
                                     const std::optional<std::string>& translation) {
    // try_emplace leaves an existing entry untouched. A later call with text that was already
    // translated or expanded therefore never replaces the first template.
    templates_.try_emplace(Key(dialog, component), translation ? *translation : text);
}

std::string TextTemplates::GetTemplate(std::string_view dialog, std::string_view component) const {
    const auto found = templates_.find(Key(dialog, component));
    // Returns a copy, so the caller may change it freely.
    return found == templates_.end() ? std::string() : found->second;
}

std::string BindText(TextTemplates& templates, std::string_view dialog, std::string_view component,
                     const std::string& current, const TextSources& sources) {
    // The lambda is called twice per binding, so the translation function may run twice.
    const auto translated = [&]() -> std::optional<std::string> {
        if (!sources.languageActive || !sources.translation) return std::nullopt;
        return sources.translation(dialog, component);
    };
    // Remembering before reading means the first binding stores the control's design-time text and
    // later bindings read the stored one.
    templates.RememberTemplate(dialog, component, current, translated());
    std::string text = templates.GetTemplate(dialog, component);
    if (sources.languageActive) {
        // DialogText: the translation entry, else the stored template.
        text = translated().value_or(text);
    }
    // Without an expansion function the template is returned unexpanded.
    return sources.expand ? sources.expand(text) : text;
}

std::string ApplyCaptionSuffix(const std::string& caption, std::string_view suffix,
                               bool noBranding) {
    // Only the first occurrence counts. An empty suffix is found at position 0, so with branding
    // on it is never appended.
    const std::size_t at = caption.find(suffix);
    if (noBranding) {
        // Example: caption "Setup - Kit" with suffix " - Kit" and branding off gives "Setup". The
        // empty-suffix guard stops the find-at-0 case from cutting anything.
        if (at == std::string::npos || suffix.empty()) return caption;
        return caption.substr(0, at) + caption.substr(at + suffix.size());
    }
    return at == std::string::npos ? caption + std::string(suffix) : caption;
}

bool EventsSuppressed() { return suppressEvents; }

// The previous flag is saved, so when nested scopes end the outer one's suppression is still in
// force.
SuppressEventsScope::SuppressEventsScope() : before_(suppressEvents) { suppressEvents = true; }
SuppressEventsScope::~SuppressEventsScope() { suppressEvents = before_; }

}  // namespace kel
