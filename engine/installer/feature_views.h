// What the wizard's feature controls show of the component table, and how a check list's
// choices go back into it. The tree holds every component that is not the built-in one, not
// deleted and not hidden (itself or an ancestor), one node per level of its path, nodes of equal
// text (ignoring case) under one parent shared; a component's own node shows image 1 when it is
// selected, else 0, and carries its 1-based index. The check list holds the top-level components
// under the same rules. Reading a check list back changes every component the item names or
// holds (whole names: "Tool" is not "Toolbox") unless it is fixed, and then shows the state of
// the item's own component, so a fixed component's check returns. Portable core.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/installer/component_table.h"

namespace kel {

inline constexpr int kNoImage = -1;

struct FeatureTreeNode {
    std::string text;
    int parent = -1;       // index of the parent node; -1 at the top
    int image = kNoImage;  // a component's own node: 1 selected, 0 not; a level node: none
    std::size_t data = 0;  // a component's own node: its 1-based index; a level node: 0
    bool operator==(const FeatureTreeNode&) const = default;
};

struct FeatureCheckItem {
    std::string text;
    bool checked = false;
    bool operator==(const FeatureCheckItem&) const = default;
};

std::vector<FeatureTreeNode> FeatureTree(const ComponentTable& components);
std::vector<FeatureCheckItem> FeatureCheckList(const ComponentTable& components);
void ReadBackCheckList(ComponentTable& components, std::vector<FeatureCheckItem>& items);

}  // namespace kel
