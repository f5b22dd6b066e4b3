// The preparation and release passes of a wizard page. Before each showing the preparation pass
// walks the page's controls and makes the designed page live: texts from their templates,
// translated and expanded afresh; every control bound to a variable (its Hint) shows the
// variable's value; the roles that Tags give (readme and licence texts, the target folder, the
// progress bar, feature lists, empty-text defaults) fill their defaults; the handlers that write
// the controls back are attached. The release pass detaches them before the next page. Both
// passes hold the change handlers back (SuppressEvents), so preparing a page writes no variable.
// Portable core over the form model; the host form's window follows the model afterwards.
//
// Sound behaviour kept here on purpose:
// - a list box shows every item that a multi-line value names as selected (its own write-back
//   stores the selection that way), so a multi-selection survives BACK and NEXT;
// - pairs of backslashes are collapsed in folder values only, never in the text of a memo;
// - the page's own handler calls at the end of the pass refresh what the page shows and write no
//   choice back: sub-feature choices and bound check lists keep what the user or script chose;
// - a cancel control the user confirmed is enabled again for the page's next showing;
// - readme and licence files are shown up to the memo's length, with NUL bytes as blanks and
//   every line break as CR LF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dialogs/form_model.h"
#include "engine/dialogs/text_binding.h"

namespace kel {

class TPoolTemplate;

inline constexpr std::int64_t kReadmeMaxLength = 1048576;

using FolderExists = std::function<bool(const std::string&)>;

// The folder of `targetDir` (expanded) that exists, walking up: pairs of backslashes collapsed
// (a leading pair kept), then parents with a trailing backslash until one exists or the path
// cannot get shorter.
std::string NearestTargetDir(std::string_view targetDir, const FolderExists& exists);

// The position a progress bar with Tag 1 shows for the expanded PROGRESS: 0 to 100, 100 for a
// text that is not a whole number.
int ProgressPosition(std::string_view text);

// The lines of a value that holds a list: "$NEWLINE$" markers and line breaks both separate.
std::vector<std::string> ValueLines(std::string_view value);

// A folder control (file list, directory list, drive combo, shell controls) takes the value as
// its folder when that exists; false when the control did not change.
bool ApplyFolderValue(DialogFormModel& model, int component, const std::string& value,
                      const FolderExists& exists);

// Where the default readme and licence texts come from.
struct ContentSources {
    std::string supportDir;  // with a trailing backslash
    std::string language;    // the active language's name, inserted into file names; may be empty
    std::function<std::optional<std::string>(const std::string& path)> readFile;
};

struct PreparationContext {
    TextTemplates* templates = nullptr;
    TextSources text;
    ContentSources content;
    std::string captionSuffix;
    bool noBranding = false;
};

// The text a readme (Tag 1) or licence (Tag 2) memo or rich edit shows.
std::string DefaultDocumentText(bool richEdit, std::int64_t tag, const ContentSources& content,
                                std::size_t maxLength);

// The passes; nothing reaches the window until the form refreshes its components (they do).
void PrepareControls(TPoolTemplate& form, const PreparationContext& context);
void ReleaseControls(TPoolTemplate& form);

}  // namespace kel
