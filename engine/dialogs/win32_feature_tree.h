// A feature tree in a Win32 tree view: its nodes with a box for each component, ticked when the
// component is selected, every level expanded and the selected node shown; and where the user
// asks for a node's feature menu (a click on the selected node's icon, or the context-menu key).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <vector>

#include "engine/dialogs/form_model.h"

namespace kel {

struct ImageListTraits {
    using Handle = HIMAGELIST;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { ImageList_Destroy(h); }
};

// The images of the nodes: an unticked box, a ticked box, nothing (a level without a component).
HIMAGELIST MakeFeatureImages();

// Fills the tree from the nodes (or, when it already holds them, brings only the images up to
// date) and selects the selected node; `items` keeps the tree's item of each node.
void FillFeatureTree(HWND tree, const ControlState& state, std::vector<HTREEITEM>& items,
                     HIMAGELIST images);

// The screen position of the feature menu that a notification of the tree asks for, if any.
std::optional<POINT> FeatureMenuPosition(HWND tree, const NMHDR* header, LPARAM lParam);

}  // namespace kel
