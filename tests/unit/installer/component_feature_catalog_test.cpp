// The component table behind a page's feature list and feature texts: ticks go back by whole
// path steps ("Tools" never reaches "ToolsX"), a fixed choice comes back ticked, and sizes read
// in the dialogs' units.
#include <gtest/gtest.h>

#include "engine/installer/component_feature_catalog.h"

namespace kel {
namespace {

TEST(ComponentFeatureCatalog, FeatureListTicksAndTexts) {
    ComponentTable table;
    table.Reset();
    table.Define("Tools", true, "Handy tools", "Tools");
    table.Define("Tools\\Sub", true, "", "Tools\\Sub");
    table.Define("ToolsX", true, "", "ToolsX");
    table.Define("Core", true, "", "Core");
    table.SetChoice("Core", false);
    ASSERT_TRUE(table.SetSpace("Tools", "1263616"));
    ComponentFeatureCatalog catalog(table, [](const std::string&) { return std::optional<std::int64_t>(5000); });

    std::vector<FeatureCheck> items = catalog.TopLevelFeatures();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Tools");
    for (auto& item : items) item.checked = false;
    catalog.ApplyFeatureChecks(items);
    EXPECT_FALSE(table.IsSelected("Tools"));
    EXPECT_FALSE(table.IsSelected("Tools\\Sub"));
    EXPECT_FALSE(table.IsSelected("ToolsX")) << "its own item was unticked";
    EXPECT_TRUE(table.IsSelected("Core")) << "a fixed choice stays";
    EXPECT_TRUE(items[2].checked) << "and its tick comes back";

    items[0].checked = true;
    catalog.ApplyFeatureChecks(items);
    EXPECT_TRUE(table.IsSelected("Tools\\Sub"));
    EXPECT_FALSE(table.IsSelected("ToolsX")) << "Tools is a whole path step, not a prefix of ToolsX";

    EXPECT_EQ(catalog.Description("tools"), "Handy tools");
    EXPECT_EQ(catalog.SizeText(catalog.Size("Tools")), "1,234 KB");
    EXPECT_EQ(catalog.SizeText(-1), "-1 bytes");
    EXPECT_EQ(catalog.FreeSpace("C:\\"), 5000);
}

}  // namespace
}  // namespace kel
