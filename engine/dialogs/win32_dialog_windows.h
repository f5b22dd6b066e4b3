// The host form's window over Win32: one top-level window of its own class ("TPoolTemplate")
// per loaded dialog, made hidden when the dialog loads and destroyed when it is freed, with its
// controls as real common-controls windows. Every control is a direct child of the form, placed
// at its position inside its parents (so that its notifications reach the form and the dialog
// keys of the message pump move through all of them in tab order); group boxes and panels are
// drawn beneath the controls they hold. Sizes and positions are the form's pixels scaled from
// its PixelsPerInch to the system's.
//
// Controls show the page's values and report the user's changes: list boxes their multi-selection,
// check lists their ticks (as a selection each click turns over), track bars their position; a
// watched text control reports every kind of scrolling.
//
// What this host form leaves to later work: pictures of images and bitmap buttons, page
// controls showing one sheet at a time, rich text, the HTML and Flash controls (shown as
// plain frames), fonts and colours of single controls.
#pragma once

#include <memory>
#include <vector>

#include "engine/dialogs/dialog_ports.h"

namespace kel {

// The window class of every wizard dialog: test drivers and the message pump tell the dialogs
// from message boxes (standard dialog class) by it.
inline constexpr const char* kDialogWindowClass = "TPoolTemplate";

class Win32DialogWindows final : public DialogWindows {
  public:
    Win32DialogWindows();
    ~Win32DialogWindows() override;
    Win32DialogWindows(const Win32DialogWindows&) = delete;
    Win32DialogWindows& operator=(const Win32DialogWindows&) = delete;

    WindowHandle Create(const DialogFormModel& model, DialogEvents& events) override;
    void Destroy(WindowHandle window) override;
    void Show(WindowHandle window) override;
    void Hide(WindowHandle window) override;
    bool IsVisible(WindowHandle window) override;
    WindowRect Bounds(WindowHandle window) override;
    void MoveTo(WindowHandle window, int left, int top) override;
    WindowRect WorkArea() override;
    void DiscardPendingInput(WindowHandle window) override;
    void PropertyChanged(WindowHandle window, int component) override;
    void SetControlEnabled(WindowHandle window, int component, bool enabled) override;
    void WatchScrolling(WindowHandle window, int component, bool on) override;
    bool ShowsTextEnd(WindowHandle window, int component) override;
    void Focus(WindowHandle window, int component) override;
    void LockPainting(WindowHandle window, bool locked) override;

    struct Form;

  private:
    Form* Find(WindowHandle window);
    std::vector<std::unique_ptr<Form>> forms_;
};

}  // namespace kel
