// The component table for the feature controls (see component_feature_catalog.h).
#include "engine/installer/component_feature_catalog.h"

#include "engine/installer/feature_views.h"

namespace kel {

// A node's data is a 1-based index into the component names, with 0 meaning no component, as Mark
// and IsFixedFeature read it.
std::vector<TreeNode> ComponentFeatureCatalog::FeatureTree() {
    std::vector<TreeNode> nodes;
    for (const auto& node : kel::FeatureTree(components_)) {
        nodes.push_back({node.text, node.parent, node.image, node.data});
    }
    return nodes;
}

// Data of 0 or past the end counts as fixed, so a node without a component is treated as
// unchangeable.
bool ComponentFeatureCatalog::IsFixedFeature(std::size_t data) {
    return data == 0 || data > components_.Names().size() ||
           components_.IsFixed(components_.Names()[data - 1]);
}

void ComponentFeatureCatalog::Mark(const TreeNode& node, bool selected) {
    if (node.data == 0 || node.data > components_.Names().size()) return;
    components_.SetState(components_.Names()[node.data - 1], selected);
}

// Marks the node, all its descendants for the with-children marks, and, on install, every ancestor
// up to the root so an installed feature's parents are installed too; a removal leaves the parents
// alone. Example: with A at 0, B at 1 under A and C at 2 under B, install-only on C marks C, then
// B, then A. A node index out of range does nothing.
void ComponentFeatureCatalog::MarkFeature(const std::vector<TreeNode>& tree, int node,
                                          FeatureMark mark) {
    if (node < 0 || static_cast<std::size_t>(node) >= tree.size()) return;
    const bool install =
        mark == FeatureMark::kInstallWithChildren || mark == FeatureMark::kInstallOnly;
    const bool withChildren =
        mark == FeatureMark::kInstallWithChildren || mark == FeatureMark::kRemoveWithChildren;
    Mark(tree[static_cast<std::size_t>(node)], install);
    if (withChildren) {
        // Parents come before their children: one pass finds every descendant.
        std::vector<bool> below(tree.size(), false);
        below[static_cast<std::size_t>(node)] = true;
        for (std::size_t i = static_cast<std::size_t>(node) + 1; i < tree.size(); ++i) {
            const int parent = tree[i].parent;
            // A node whose parent lies outside the marked subtree, or that has no parent, is
            // skipped.
            if (parent < 0 || !below[static_cast<std::size_t>(parent)]) continue;
            below[i] = true;
            Mark(tree[i], install);
        }
    }
    if (!install) return;
    for (int up = tree[static_cast<std::size_t>(node)].parent; up >= 0;
         up = tree[static_cast<std::size_t>(up)].parent) {
        Mark(tree[static_cast<std::size_t>(up)], true);
    }
}

std::vector<FeatureCheck> ComponentFeatureCatalog::TopLevelFeatures() {
    std::vector<FeatureCheck> features;
    for (const auto& item : FeatureCheckList(components_))
        features.push_back({item.text, item.checked});
    return features;
}

// ReadBackCheckList may change the checks; only the states are copied back, up to the shorter of
// the two lists.
void ComponentFeatureCatalog::ApplyFeatureChecks(std::vector<FeatureCheck>& items) {
    std::vector<FeatureCheckItem> checks;
    checks.reserve(items.size());
    for (const auto& item : items) checks.push_back({item.text, item.checked});
    ReadBackCheckList(components_, checks);
    for (std::size_t i = 0; i < items.size() && i < checks.size(); ++i)
        items[i].checked = checks[i].checked;
}

// An unknown feature, or one without a description entry, gives empty text.
std::string ComponentFeatureCatalog::Description(const std::string& feature) {
    const auto index = components_.Find(feature);
    if (!index || *index >= components_.Descriptions().size()) return {};
    return components_.Descriptions()[*index];
}

std::int64_t ComponentFeatureCatalog::Size(const std::string& feature) {
    return components_.SizeOf(feature);
}

// Without a free-space function the catalog reports nothing, not zero.
std::optional<std::int64_t> ComponentFeatureCatalog::FreeSpace(const std::string& folder) {
    return freeSpace_ ? freeSpace_(folder) : std::nullopt;
}

std::string ComponentFeatureCatalog::SizeText(std::int64_t bytes) {
    return kel::SizeText(bytes, "bytes", "KB", "MB");
}

}  // namespace kel
