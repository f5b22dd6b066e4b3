// The dialog API (see dialog_api.h).
#include "engine/dialogs/dialog_api.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "engine/base/ansi_text.h"
#include "engine/base/text_lines.h"
#include "engine/dialogs/control_bindings.h"
#include "engine/dialogs/form_stream.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Reset to "FALSE" at InitDialogs and at the start of every showing.
constexpr const char* kCancelledVariable = "QORV_IsCancelled";
constexpr const char* kShowDesignReason = "ShowDesign";
constexpr const char* kWindowHandleVariable = "WINDOWHANDLE";
constexpr const char* kDisplayDialogReason = "Display Dialog";
constexpr const char* kHideDialogReason = "Hide Dialog";

// Everything up to and including the last slash or backslash: "pages\welcome.dfm" gives "pages\",
// a bare name gives "". FileNameOf returns the rest.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The file system, directory, pump and windows must outlive the object; `windows` may be null, and
// then nothing is shown.
DialogApi::DialogApi(FileSystem& files, CurrentDirectory& directory, MessagePump& pump,
                     DialogServices services, PreparationServices preparation,
                     DialogWindows* windows)
    : files_(files),
      directory_(directory),
      pump_(pump),
      services_(std::move(services)),
      preparation_(std::move(preparation)),
      windows_(windows) {}

// Freeing here forgets and destroys every window still held.
DialogApi::~DialogApi() { FreeDialogs(); }

// The next showing is centred again. Registered forms are dropped without their windows being
// hidden or destroyed.
void DialogApi::InitDialogs(const std::string& supportDir) {
    supportDir_ = supportDir;
    recenterNext_ = true;
    registry_.clear();
    currentDialogKey_.clear();
    SetVariable(kCancelledVariable, "FALSE", kShowDesignReason);
}

// The guard puts the current directory back on every way out, throws included. Keys are
// upper-cased, so "Welcome" and "WELCOME" share one slot.
WindowHandle DialogApi::LoadDialog(const std::string& key, const std::string& path) {
    // Pictures named in the file resolve against its folder.
    CurrentDirectoryGuard directory(directory_);
    directory_.Set(FolderOf(path));

    const std::string upperKey = UpperCase(key);
    auto entry = std::find_if(registry_.begin(), registry_.end(),
                              [&](const auto& e) { return e.first == upperKey; });
    if (entry == registry_.end()) {
        registry_.emplace_back(upperKey, nullptr);
        entry = std::prev(registry_.end());
    } else if (entry->second) {
        // A reload hides and destroys the old window, clears every handle that named it and lets
        // pending messages run before the new file is read.
        TPoolTemplate* old = entry->second.get();
        if (windows_ && old->Window()) {
            windows_->Hide(old->Window());
            windows_->Destroy(old->Window());
        }
        Forget(old);
        entry->second.reset();
        pump_.ProcessPending();
    }

    // When a read or parse throws, the key stays registered with no form, and a later ShowDesign
    // for it returns "next" at once.
    const auto bytes = files_.ReadFile(path);
    if (!bytes) throw DialogLoadError("Cannot open file \"" + path + "\"");
    const std::string fileName = FileNameOf(path);
    const FormStream stream = ReadFormStream(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), fileName);
    DialogFormModel model = DialogFormModel::FromStream(stream, fileName);
    // The event code file is the form path plus ".kelf": "welcome.dfm" needs "welcome.dfm.kelf".
    const std::string codePath = path + kEventCodeExtensionText;
    const auto code = files_.ReadFile(codePath);
    if (!code) throw DialogLoadError("Cannot open file \"" + codePath + "\"");

    // The window comes with the first display: creating every page's controls at start-up costs
    // more than the start-up may take (measured under Wine: ~1 ms per control).
    entry->second = std::make_unique<TPoolTemplate>(std::move(model), fileName,
                                                    SplitTextLines(*code), services_);
    return 0;
}

WindowHandle DialogApi::WindowOf(TPoolTemplate& form) {
    // The window is created once and kept; without windows the handle stays 0.
    if (windows_ && !form.Window())
        form.AttachWindow(windows_, windows_->Create(form.Model(), form));
    return form.Window();
}

TPoolTemplate* DialogApi::FindDialog(const std::string& key) {
    const std::string upperKey = UpperCase(key);
    for (auto& [registered, form] : registry_) {
        if (registered == upperKey) return form.get();
    }
    return nullptr;
}

// Clears every field that names this form or its window. WINDOWHANDLE is reset only when its text
// still equals this window's handle.
void DialogApi::Forget(TPoolTemplate* form) {
    if (!form) return;
    if (shownDialog_ == form) {
        shownDialog_ = nullptr;
        shownHandle_ = 0;
    }
    if (releasedHandle_ == form->Window()) releasedHandle_ = 0;
    if (form->Window() == 0) return;
    if (currentWindowHandle_ == form->Window()) currentWindowHandle_ = 0;
    // The script's copy of the handle may be older than CurrentWindowHandle.
    if (GetVariable(kWindowHandleVariable) == std::to_string(form->Window())) {
        SetVariable(kWindowHandleVariable, "0", kHideDialogReason);
    }
}

void DialogApi::FreeDialogs() {
    for (auto& [key, form] : registry_) {
        if (!form) continue;
        Forget(form.get());
        if (windows_ && form->Window()) windows_->Destroy(form->Window());
    }
    registry_.clear();
    templates_.Clear();
    currentDialogKey_.clear();
}

// A null reason changes the field but leaves the script variable alone.
void DialogApi::SetCurrentWindow(WindowHandle window, const char* reason) {
    currentWindowHandle_ = window;
    if (reason) SetVariable(kWindowHandleVariable, std::to_string(window), reason);
}

void DialogApi::Present(TPoolTemplate& form) {
    // The tray (minimised engine) records a deferred dialog here once it exists.
    windows_->Show(form.Window());
    currentWindowHandle_ = form.Window();
    pump_.ProcessPending();
}

// Also hides ShownHandle and ReleasedHandle, each only when it differs from `window`, from `keep`
// and from the handles already hidden, so no window is hidden twice and `keep` stays up.
void DialogApi::HideWindows(WindowHandle window, WindowHandle keep) {
    // The form's window, then ShownHandle and ReleasedHandle when they are other windows.
    windows_->Hide(window);
    if (shownHandle_ && shownHandle_ != window && shownHandle_ != keep)
        windows_->Hide(shownHandle_);
    if (releasedHandle_ && releasedHandle_ != window && releasedHandle_ != shownHandle_ &&
        releasedHandle_ != keep) {
        windows_->Hide(releasedHandle_);
    }
}

// The new form is made current and presented before the previous one is hidden and allowed to
// close, then presented again. The new form cannot close until it is handed over or hidden.
void DialogApi::HandOver(TPoolTemplate& form) {
    form.canClose = false;
    Present(form);
    if (shownDialog_ && shownDialog_ != &form) {
        shownDialog_->canClose = true;
        HideWindows(shownDialog_->Window(), form.Window());
        pump_.ProcessPending();
    }
    shownDialog_ = &form;
    shownHandle_ = form.Window();
    Present(form);
}

ShowResult DialogApi::ShowDesign(const std::string& key, bool modal, bool silent) {
    SetVariable(kCancelledVariable, "FALSE", kShowDesignReason);
    CurrentDirectoryGuard directory(directory_, true);
    directory_.Set(supportDir_);
    currentDialogKey_ = key;
    TPoolTemplate* form = FindDialog(key);
    // Without windows, in a silent run or for an unknown key, the result is "next" with no window.
    if (!Windowed(silent) || !form) {
        // Nothing is shown: a modal showing is over at once.
        if (modal) currentDialogKey_.clear();
        return {kResultNext, 0, {}};
    }
    const WindowHandle window = WindowOf(*form);
    const WindowRect bounds = windows_->Bounds(window);
    // A size that differs from the one last centred forces centring. For example, a 500-wide
    // window in a work area starting at 0 and 1920 wide is placed at left 710.
    if (!recenterNext_ && (bounds.width != lastWidth_ || bounds.height != lastHeight_)) {
        recenterNext_ = true;
    }
    if (recenterNext_) {
        const WindowRect area = windows_->WorkArea();
        windows_->MoveTo(window, area.left + (area.width - bounds.width) / 2,
                         area.top + (area.height - bounds.height) / 2);
        lastWidth_ = bounds.width;
        lastHeight_ = bounds.height;
    } else {
        windows_->MoveTo(window, lastLeft_, lastTop_);
    }
    recenterNext_ = false;
    SetVariable(kCancelledVariable, "FALSE", kShowDesignReason);

    ShowResult result;
    if (modal) {
        form->resultCode = kResultWaiting;
        form->customResult.clear();
        // Input already queued for the window is dropped before the modal loop starts.
        windows_->DiscardPendingInput(window);
        HandOver(*form);
        while (form->resultCode == kResultWaiting) pump_.ProcessOne();
        result.code = form->resultCode;
        if (result.code == kResultCustom) result.custom = form->customResult;
        currentDialogKey_.clear();
    } else {
        result.code = kResultModeless;
        result.window = window;
        HandOver(*form);
    }
    // The position after the showing is what an uncentred next showing reuses.
    const WindowRect placed = windows_->Bounds(window);
    lastLeft_ = placed.left;
    lastTop_ = placed.top;
    return result;
}

void DialogApi::PrepareDialog(const std::string& key, bool silent) {
    if (silent) return;
    TPoolTemplate* form = FindDialog(key);
    if (!form) return;
    // The window must exist before the pass, which prepares its controls.
    WindowOf(*form);
    PreparationContext context;
    context.templates = &templates_;
    context.text = preparation_.textSources ? preparation_.textSources() : TextSources{};
    context.content.supportDir = supportDir_;
    context.content.language = preparation_.language ? preparation_.language() : std::string();
    context.content.readFile = [this](const std::string& path) { return files_.ReadFile(path); };
    context.captionSuffix = preparation_.captionSuffix;
    context.noBranding = preparation_.noBranding && preparation_.noBranding();
    // Painting resumes on every way out of the pass.
    struct PaintingLock {
        DialogWindows* windows;
        WindowHandle window;
        PaintingLock(DialogWindows* w, WindowHandle h) : windows(w), window(h) {
            if (windows && window) windows->LockPainting(window, true);
        }
        ~PaintingLock() {
            if (windows && window) windows->LockPainting(window, false);
        }
    } lock(windows_, form->Window());
    PrepareControls(*form, context);
    // The target folder is remembered after the pass, so browsing works from TARGETDIR as it stood
    // at preparation.
    form->RememberTargetDir();
}

void DialogApi::ReleaseDialog(const std::string& key, bool silent) {
    if (silent) return;
    TPoolTemplate* form = FindDialog(key);
    if (!form) return;
    // The released window is remembered so that a later hand-over or hide also hides it.
    releasedHandle_ = form->Window();
    ReleaseControls(*form);
}

ShowResult DialogApi::DisplayDialog(const std::string& key, bool wizardLoop, bool modal,
                                    bool silent, DialogRunState& run) {
    run.lastDisplayedKey = key;
    // The previous dialog's controls are released only now, when the next dialog is displayed.
    if (!run.pendingReleaseKey.empty()) {
        ReleaseDialog(run.pendingReleaseKey, silent);
        run.pendingReleaseKey.clear();
    }
    PrepareDialog(key, silent);
    if (wizardLoop) {
        // The wizard loop always shows modally and leaves this key to be released at the next
        // display.
        ShowResult result = ShowDesign(key, true, silent);
        run.pendingReleaseKey = key;
        return result;
    }
    ShowResult result = ShowDesign(key, modal, silent);
    if (modal) {
        SetCurrentWindow(0, kDisplayDialogReason);
        run.pendingReleaseKey = key;
    } else {
        // Modeless results always carry kResultModeless, even when nothing was shown.
        SetCurrentWindow(Windowed(silent) ? result.window : 0, kDisplayDialogReason);
        result.code = kResultModeless;
    }
    return result;
}

void DialogApi::HideDialog(DialogRunState& run) {
    // After a modal showing CurrentDialogKey is empty; the dialog still up is the one shown last.
    TPoolTemplate* form = FindDialog(currentDialogKey_);
    // After a modal showing the key is empty, so the dialog shown last is hidden instead.
    if (!form && currentDialogKey_.empty()) form = shownDialog_;
    if (form) {
        form->canClose = true;
        if (windows_ && form->Window()) {
            HideWindows(form->Window(), 0);
            pump_.ProcessPending();
            const WindowRect placed = windows_->Bounds(form->Window());
            lastLeft_ = placed.left;
            lastTop_ = placed.top;
        }
        if (form == shownDialog_) {
            shownDialog_ = nullptr;
            shownHandle_ = 0;
        }
    }
    currentDialogKey_.clear();
    // The dialog displayed last becomes the one the next display releases.
    if (!run.lastDisplayedKey.empty()) {
        run.pendingReleaseKey = run.lastDisplayedKey;
        run.lastDisplayedKey.clear();
    }
    SetCurrentWindow(0, kHideDialogReason);
}

}  // namespace kel
