// The component table as the feature controls and texts of a wizard page see it: the top-level
// features of a feature list with their ticks, a list's ticks written back into the selections, the
// feature tree and the marks of its menu,
// a feature's description and size, the total of the selection and the free space of the target
// drive, with sizes in the feature dialogs' units. Portable core; the free space comes in as a
// function (the Windows engine asks the volume).
#pragma once

#include <functional>

#include "engine/dialogs/dialog_ports.h"
#include "engine/installer/component_table.h"

namespace kel {

class ComponentFeatureCatalog final : public FeatureCatalog {
  public:
    using FreeSpaceOf = std::function<std::optional<std::int64_t>(const std::string& folder)>;
    ComponentFeatureCatalog(ComponentTable& components, FreeSpaceOf freeSpace)
        : components_(components), freeSpace_(std::move(freeSpace)) {}

    std::vector<TreeNode> FeatureTree() override;
    bool IsFixedFeature(std::size_t data) override;
    // Install marks select the node (with its children, recursively, or alone) and then every
    // ancestor alone; remove marks deselect the node with its children, or alone.
    void MarkFeature(const std::vector<TreeNode>& tree, int node, FeatureMark mark) override;
    std::vector<FeatureCheck> TopLevelFeatures() override;
    void ApplyFeatureChecks(std::vector<FeatureCheck>& items) override;
    std::string Description(const std::string& feature) override;
    std::int64_t Size(const std::string& feature) override;
    std::int64_t TotalSpace() override { return components_.TotalSpace(); }
    std::optional<std::int64_t> FreeSpace(const std::string& folder) override;
    std::string SizeText(std::int64_t bytes) override;

  private:
    void Mark(const TreeNode& node, bool selected);
    ComponentTable& components_;
    FreeSpaceOf freeSpace_;
};

}  // namespace kel
