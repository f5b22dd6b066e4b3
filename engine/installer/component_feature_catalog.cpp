// The component table for the feature controls (see component_feature_catalog.h).
#include "engine/installer/component_feature_catalog.h"

#include "engine/installer/feature_views.h"

namespace kel {

std::vector<FeatureCheck> ComponentFeatureCatalog::TopLevelFeatures() {
    std::vector<FeatureCheck> features;
    for (const auto& item : FeatureCheckList(components_)) features.push_back({item.text, item.checked});
    return features;
}

void ComponentFeatureCatalog::ApplyFeatureChecks(std::vector<FeatureCheck>& items) {
    std::vector<FeatureCheckItem> checks;
    for (const auto& item : items) checks.push_back({item.text, item.checked});
    ReadBackCheckList(components_, checks);
    for (std::size_t i = 0; i < items.size() && i < checks.size(); ++i) items[i].checked = checks[i].checked;
}

std::string ComponentFeatureCatalog::Description(const std::string& feature) {
    const auto index = components_.Find(feature);
    if (!index || *index >= components_.Descriptions().size()) return {};
    return components_.Descriptions()[*index];
}

std::int64_t ComponentFeatureCatalog::Size(const std::string& feature) {
    return components_.SizeOf(feature);
}

std::optional<std::int64_t> ComponentFeatureCatalog::FreeSpace(const std::string& folder) {
    return freeSpace_ ? freeSpace_(folder) : std::nullopt;
}

std::string ComponentFeatureCatalog::SizeText(std::int64_t bytes) {
    return kel::SizeText(bytes, "bytes", "KB", "MB");
}

}  // namespace kel
