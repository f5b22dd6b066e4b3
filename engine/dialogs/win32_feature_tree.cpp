// A feature tree in a Win32 tree view (see win32_feature_tree.h).
#include "engine/dialogs/win32_feature_tree.h"

#include <cstring>

namespace kel {

// Builds three 16x16 images in a fixed order: an unticked box at index 0, a ticked box at 1 and a
// plain white square at 2. White is the mask colour, so index 2 draws nothing and the box's
// surroundings stay transparent. ImageOf uses a node's image value directly as one of these
// indices.
HIMAGELIST MakeFeatureImages() {
    constexpr int kSize = 16;
    HIMAGELIST images = ImageList_Create(kSize, kSize, ILC_COLOR24 | ILC_MASK, 3, 0);
    if (!images) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Each image is drawn into a fresh bitmap held in the memory DC. The bitmap is deselected
    // before it is added to the list and deleted afterwards.
    for (int image = 0; image < 3; ++image) {
        HBITMAP bitmap = CreateCompatibleBitmap(screen, kSize, kSize);
        HGDIOBJ old = SelectObject(memory, bitmap);
        RECT area{0, 0, kSize, kSize};
        FillRect(memory, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The box is inset by one pixel, which leaves a white margin that the mask makes
        // transparent.
        RECT box{1, 1, kSize - 1, kSize - 1};
        if (image < 2) {
            DrawFrameControl(memory, &box, DFC_BUTTON,
                             DFCS_BUTTONCHECK | (image == 1 ? DFCS_CHECKED : 0));
        }
        SelectObject(memory, old);
        ImageList_AddMasked(images, bitmap, RGB(255, 255, 255));
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return images;
}

namespace {

constexpr int kNoImageIndex = 2;

// A negative image marks a level without a component, so it gets the blank image.
int ImageOf(const TreeNode& node) { return node.image < 0 ? kNoImageIndex : node.image; }

}  // namespace

void FillFeatureTree(HWND tree, const ControlState& state, std::vector<HTREEITEM>& items,
                     HIMAGELIST images) {
    // The shape check compares only the node count. The same non-zero count reuses the existing
    // items in order and updates only their images. Any other count rebuilds the tree, so an empty
    // state clears it.
    if (state.nodes.size() == items.size() && !items.empty()) {
        // Same shape: the images follow the selections.
        for (std::size_t n = 0; n < items.size(); ++n) {
            TVITEMA item{};
            item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
            item.hItem = items[n];
            item.iImage = item.iSelectedImage = ImageOf(state.nodes[n]);
            SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
    } else {
        SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
        // Deleting TVI_ROOT removes every item before the rebuild.
        SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        items.clear();
        for (const TreeNode& node : state.nodes) {
            TVINSERTSTRUCTA insert{};
            // A parent is looked up among items already inserted, so parents must come before
            // their children in the nodes. A negative, forward or out-of-range parent puts the
            // node at the root.
            insert.hParent =
                node.parent >= 0 && static_cast<std::size_t>(node.parent) < items.size()
                    ? items[static_cast<std::size_t>(node.parent)]
                    : TVI_ROOT;
            insert.hInsertAfter = TVI_LAST;
            insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
            // The copy gives pszText the non-const buffer it needs, and the copy lives through the
            // insert message.
            std::string text = node.text;
            insert.item.pszText = text.data();
            insert.item.iImage = insert.item.iSelectedImage = ImageOf(node);
            insert.item.lParam = static_cast<LPARAM>(node.data);
            items.push_back(reinterpret_cast<HTREEITEM>(
                SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert))));
        }
        // Expansion runs only after every item exists, so every level opens, including nodes whose
        // children came later.
        for (HTREEITEM item : items)
            SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    }
    // The selection is applied in both paths, and an index outside the items is ignored.
    if (state.selectedNode >= 0 && static_cast<std::size_t>(state.selectedNode) < items.size()) {
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET,
                     reinterpret_cast<LPARAM>(items[static_cast<std::size_t>(state.selectedNode)]));
    }
}

std::optional<POINT> FeatureMenuPosition(HWND tree, const NMHDR* header, LPARAM lParam) {
    const auto selected =
        reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!selected) return std::nullopt;
    // With no selected node the function returns nothing at once. Only these two notifications can
    // produce a position.
    if (header->code == NM_CLICK) {
        // A click on the selected node's icon: at the cursor.
        TVHITTESTINFO hit{};
        GetCursorPos(&hit.pt);
        // The screen position is kept for the menu, while the hit-test copy is converted to client
        // coordinates.
        const POINT screen = hit.pt;
        ScreenToClient(tree, &hit.pt);
        SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        // For example, a click on the selected node's text, or on another node's icon, gives no
        // menu.
        if (hit.hItem == selected && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMSTATEICON)))
            return screen;
        return std::nullopt;
    }
    if (header->code == TVN_KEYDOWN &&
        reinterpret_cast<const NMTVKEYDOWN*>(lParam)->wVKey == VK_APPS) {
        // The context-menu key: at the bottom-right corner of the node's text.
        // The message takes the item in the rectangle's first bytes.
        RECT text{};
        // TVM_GETITEMRECT reads the item handle from the start of the RECT and overwrites it with
        // the result. TRUE asks for the text's rectangle only.
        std::memcpy(&text, &selected, sizeof selected);
        SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
        POINT corner{text.right, text.bottom};
        ClientToScreen(tree, &corner);
        return corner;
    }
    return std::nullopt;
}

}  // namespace kel
