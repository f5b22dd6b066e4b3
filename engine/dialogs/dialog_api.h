// The dialog API: the preloaded wizard dialogs and the process-wide state of their showing.
// Start-up loads every dialog (InitDialogs, LoadDialog); "Display Dialog" prepares one, shows it
// modal or modeless with the hand-over that keeps the old page up until the new one is visible,
// and turns the outcome into a result; "Hide Dialog" hides the modeless one; FreeDialogs ends it
// all. Portable core over the DialogWindows port; without windows (none given, or a silent run)
// every showing returns "next" at once.
//
// Sound behaviour kept here on purpose:
// - a dialog's window is made once, at its first display, and kept until it is freed, so the
// handles
//   kept here (ShownHandle, ReleasedHandle, CurrentWindowHandle and WINDOWHANDLE) always name a
//   live window; replacing or freeing a form forgets every reference to it;
// - the current directory is put back on every way out of loading and showing;
// - "Hide Dialog" after a modal showing hides that dialog, though the showing has already
//   cleared CurrentDialogKey;
// - input still queued for a window when its modal showing starts is dropped, so the second
//   click of a double click on Next does not end the next showing too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/dialogs/dialog_ports.h"
#include "engine/dialogs/pool_template.h"
#include "engine/dialogs/text_binding.h"
#include "engine/platform/file_system.h"
#include "engine/platform/message_pump.h"

namespace kel {

// What the preparation pass needs besides the forms.
struct PreparationServices {
    std::function<TextSources()> textSources;
    std::string captionSuffix;  // " - " + product + " Wizard", as StandardCaption() writes it
    std::function<bool()> noBranding;
    // The active language's name for the readme and licence file names; none: no language.
    std::function<std::string()> language;
};

inline constexpr const char* kDialogExtensionText = ".dfm";
inline constexpr const char* kEventCodeExtensionText = ".kelf";

class DialogApi {
  public:
    DialogApi(FileSystem& files, CurrentDirectory& directory, MessagePump& pump,
              DialogServices services, PreparationServices preparation,
              DialogWindows* windows = nullptr);
    ~DialogApi();
    DialogApi(const DialogApi&) = delete;
    DialogApi& operator=(const DialogApi&) = delete;

    void InitDialogs(const std::string& supportDir);
    // Loads (or reloads) the dialog of `key` from the form file and its ".kelf" file; a missing
    // or unreadable file raises. The dialog's window is made at its first display (WindowOf)
    // and kept until the dialog is freed; LoadDialog returns 0.
    WindowHandle LoadDialog(const std::string& key, const std::string& path);
    // The dialog's window, made now when it has none yet (0 without windows).
    WindowHandle WindowOf(TPoolTemplate& form);
    TPoolTemplate* FindDialog(const std::string& key);
    void FreeDialogs();

    ShowResult ShowDesign(const std::string& key, bool modal, bool silent);
    // "Display Dialog" from its key on (the skip condition and the result variable are the
    // statement's): release of the pending dialog, preparation, showing, WINDOWHANDLE.
    ShowResult DisplayDialog(const std::string& key, bool wizardLoop, bool modal, bool silent,
                             DialogRunState& run);
    // "Hide Dialog".
    void HideDialog(DialogRunState& run);

    // The component table the feature controls show, for the run of a script; none afterwards.
    void SetFeatureCatalog(FeatureCatalog* features) { services_.features = features; }

    void PrepareDialog(const std::string& key, bool silent);
    void ReleaseDialog(const std::string& key, bool silent);

    const std::string& CurrentDialogKey() const { return currentDialogKey_; }
    WindowHandle CurrentWindowHandle() const { return currentWindowHandle_; }
    WindowHandle ShownHandle() const { return shownHandle_; }
    WindowHandle ReleasedHandle() const { return releasedHandle_; }
    const TextTemplates& Templates() const { return templates_; }
    std::size_t DialogCount() const { return registry_.size(); }

  private:
    void SetCurrentWindow(WindowHandle window, const char* reason);
    void Present(TPoolTemplate& form);
    void HandOver(TPoolTemplate& form);
    void HideWindows(WindowHandle window, WindowHandle keep);
    void Forget(TPoolTemplate* form);
    bool Windowed(bool silent) const { return windows_ && !silent; }

    FileSystem& files_;
    CurrentDirectory& directory_;
    MessagePump& pump_;
    DialogServices services_;
    PreparationServices preparation_;
    DialogWindows* windows_;

    std::string supportDir_;
    std::vector<std::pair<std::string, std::unique_ptr<TPoolTemplate>>> registry_;
    TextTemplates templates_;
    std::string currentDialogKey_;
    TPoolTemplate* shownDialog_ = nullptr;
    WindowHandle shownHandle_ = 0;
    WindowHandle releasedHandle_ = 0;
    WindowHandle currentWindowHandle_ = 0;
    int lastLeft_ = 0;
    int lastTop_ = 0;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    bool recenterNext_ = true;
};

}  // namespace kel
