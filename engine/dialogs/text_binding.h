// The text side of the preparation pass: the process-wide table of design-time text templates,
// the text binding that shows a control's template translated and expanded afresh on every
// display, the caption suffix of the form, and SuppressEvents, which holds the controls' change
// handlers back while the passes write into the controls. Portable core; translations and
// variable expansion come in as functions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/base/ansi_text.h"

namespace kel {

// Keyed by dialog file name + "." + component name (the form uses its own file name as
// component name), compared ignoring case. Cleared only when the dialogs are freed.
class TextTemplates {
  public:
    // Stores only when the key is absent: the translation when there is one, else `text`.
    void RememberTemplate(std::string_view dialog, std::string_view component,
                          const std::string& text, const std::optional<std::string>& translation);
    // Empty text when nothing is stored.
    std::string GetTemplate(std::string_view dialog, std::string_view component) const;
    void Clear() { templates_.clear(); }
    std::size_t Size() const { return templates_.size(); }

  private:
    std::unordered_map<std::string, std::string, CaseInsensitiveHash, CaseInsensitiveEqual>
        templates_;
};

struct TextSources {
    // Whether a language is active (LANGUAGE not empty).
    bool languageActive = false;
    // The language's translation entry for (dialog, component), when there is one.
    std::function<std::optional<std::string>(std::string_view dialog, std::string_view component)>
        translation;
    // Variable expansion ($NAME$).
    std::function<std::string(std::string_view)> expand;
};

// The text a bound control shows now: its template (remembered from `current` the first time),
// translated when a language is active, then expanded.
std::string BindText(TextTemplates& templates, std::string_view dialog, std::string_view component,
                     const std::string& current, const TextSources& sources);

// The form's caption with the product suffix: appended when missing, its first occurrence
// removed when branding is off.
std::string ApplyCaptionSuffix(const std::string& caption, std::string_view suffix,
                               bool noBranding);

// While set, every change handler of a dialog returns at once.
bool EventsSuppressed();
// Sets SuppressEvents for its lifetime and puts back the state from before.
class SuppressEventsScope {
  public:
    SuppressEventsScope();
    ~SuppressEventsScope();
    SuppressEventsScope(const SuppressEventsScope&) = delete;
    SuppressEventsScope& operator=(const SuppressEventsScope&) = delete;

  private:
    bool before_;
};

}  // namespace kel
