// The ports through which the dialog subsystem reaches the operating system: the host forms'
// windows (DialogWindows; Win32 adapter: the host form and its controls) and the process's
// current directory, with a guard that puts it back on every path out. Portable core.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dialogs/form_model.h"
#include "engine/platform/message_boxes.h"

namespace kel {

class DialogFormModel;

struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Receives what the user does in a dialog's window (main thread, from the message pump).
class DialogEvents {
  public:
    virtual ~DialogEvents() = default;
    // A button-like control (button, label, image, shape...) was clicked.
    virtual void ControlClicked(int component) = 0;
    // The user changed a control's value (text, tick, selection); the model already holds it.
    virtual void ControlChanged(int /*component*/) {}
    // The window frame asks to close (close box, Alt+F4, the window menu's Close).
    virtual bool CloseRequested() = 0;
    // The window was minimised from its window menu or title bar.
    virtual void Minimized() {}
    // A watched text control was scrolled (scroll bar, wheel or keys).
    virtual void ControlScrolled(int /*component*/) {}
    // The user asks for the feature menu of a tree's selected node (a click on its icon, or the
    // context-menu key), to be shown at the screen position given.
    virtual void FeatureMenuRequested(int /*component*/, int /*x*/, int /*y*/) {}
};

// The windows of the loaded dialogs. One window per loaded dialog, made when it loads and kept
// until it is freed: its handle stays valid for the dialog's whole life.
class DialogWindows {
  public:
    virtual ~DialogWindows() = default;
    // Makes the hidden window of a dialog, with its controls, from the model.
    virtual WindowHandle Create(const DialogFormModel& model, DialogEvents& events) = 0;
    virtual void Destroy(WindowHandle window) = 0;
    virtual void Show(WindowHandle window) = 0;  // shows, activates and gives the focus
    virtual void Hide(WindowHandle window) = 0;
    virtual bool IsVisible(WindowHandle window) = 0;
    virtual WindowRect Bounds(WindowHandle window) = 0;
    virtual void MoveTo(WindowHandle window, int left, int top) = 0;
    virtual WindowRect WorkArea() = 0;
    // Drops mouse and keyboard input still queued for the window, so that a click meant for the
    // page before (the second click of a double click on Next) does not end this showing.
    virtual void DiscardPendingInput(WindowHandle window) = 0;
    // The model changed a property of a control (event code): the window follows.
    virtual void PropertyChanged(WindowHandle window, int component) = 0;
    virtual void SetControlEnabled(WindowHandle window, int component, bool enabled) = 0;
    // Reports scrolling of the text control through DialogEvents::ControlScrolled, or stops.
    virtual void WatchScrolling(WindowHandle /*window*/, int /*component*/, bool /*on*/) {}
    // Whether the text control shows the end of its text: scrolled down to it, or a text that
    // fits without scrolling.
    virtual bool ShowsTextEnd(WindowHandle /*window*/, int /*component*/) { return true; }
    virtual void Focus(WindowHandle /*window*/, int /*component*/) {}
    // No painting while the preparation pass fills the controls.
    virtual void LockPainting(WindowHandle /*window*/, bool /*locked*/) {}
};

// The shell's folder browser, owned by a dialog, showing `start` selected when it exists; none
// when the user cancels.
class FolderBrowser {
  public:
    virtual ~FolderBrowser() = default;
    virtual std::optional<std::string> BrowseForFolder(WindowHandle owner,
                                                       const std::string& start) = 0;
};

// What the feature controls and texts of a page show of the component table, and how a feature
// list's ticks go back into it.
struct FeatureCheck {
    std::string text;
    bool checked = false;
};
// The choices of the feature menu of a tree node.
enum class FeatureMark { kInstallWithChildren, kInstallOnly, kRemoveWithChildren, kRemoveOnly };

class FeatureMenu {
  public:
    virtual ~FeatureMenu() = default;
    // None when the user closes the menu without a choice.
    virtual std::optional<FeatureMark> Choose(WindowHandle owner, int x, int y) = 0;
};

class FeatureCatalog {
  public:
    virtual ~FeatureCatalog() = default;
    // The feature tree: nodes of the components' path levels, parents first; a component's own
    // node shows image 1 when it is selected, else 0, and carries its 1-based index.
    virtual std::vector<TreeNode> FeatureTree() = 0;
    // Whether the user may not change the component of a node's data.
    virtual bool IsFixedFeature(std::size_t data) = 0;
    // Marks the node of `tree` (and its children or ancestors, as the mark says).
    virtual void MarkFeature(const std::vector<TreeNode>& tree, int node, FeatureMark mark) = 0;
    virtual std::vector<FeatureCheck> TopLevelFeatures() = 0;
    // Writes the ticks into the selections (fixed choices stay) and shows the stored ticks again.
    virtual void ApplyFeatureChecks(std::vector<FeatureCheck>& items) = 0;
    virtual std::string Description(const std::string& feature) = 0;
    virtual std::int64_t Size(const std::string& feature) = 0;
    virtual std::int64_t TotalSpace() = 0;
    // Bytes free to the user on the drive of `folder`; none when unknown.
    virtual std::optional<std::int64_t> FreeSpace(const std::string& folder) = 0;
    virtual std::string SizeText(std::int64_t bytes) = 0;
};

class CurrentDirectory {
  public:
    virtual ~CurrentDirectory() = default;
    virtual std::string Get() = 0;
    virtual bool Set(const std::string& folder) = 0;
    virtual bool Exists(const std::string& folder) = 0;
};

// Saves the current directory and puts it back when it goes, whichever way the scope is left;
// with `onlyIfExists`, only when the saved folder still exists.
class CurrentDirectoryGuard {
  public:
    explicit CurrentDirectoryGuard(CurrentDirectory& directory, bool onlyIfExists = false)
        : directory_(directory), saved_(directory.Get()), onlyIfExists_(onlyIfExists) {}
    ~CurrentDirectoryGuard() {
        if (!onlyIfExists_ || directory_.Exists(saved_)) directory_.Set(saved_);
    }
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

  private:
    CurrentDirectory& directory_;
    std::string saved_;
    bool onlyIfExists_;
};

}  // namespace kel
