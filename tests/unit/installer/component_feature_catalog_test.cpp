// The component table behind a page's feature list and feature texts: ticks go back by whole
// path steps ("Tools" never reaches "ToolsX"), a fixed choice comes back ticked, and sizes read
// in the dialogs' units.
#include <gtest/gtest.h>

#include "engine/installer/component_feature_catalog.h"

namespace kel {
namespace {

// Core is made a fixed choice by SetChoice(..., false). The test unticks every top-level item,
// re-ticks only Tools, and then reads texts, sizes and free space.
TEST(ComponentFeatureCatalog, FeatureListTicksAndTexts) {
    ComponentTable table;
    table.Reset();
    table.Define("Tools", true, "Handy tools", "Tools");
    table.Define("Tools\\Sub", true, "", "Tools\\Sub");
    table.Define("ToolsX", true, "", "ToolsX");
    table.Define("Core", true, "", "Core");
    table.SetChoice("Core", false);
    // The size is given in bytes as text: 1263616 / 1024 = 1234, which is where the "1,234 KB"
    // checked further down comes from.
    ASSERT_TRUE(table.SetSpace("Tools", "1263616"));
    // The free-space callback ignores the drive it is given and always answers 5000, so FreeSpace
    // only passes that value through.
    ComponentFeatureCatalog catalog(
        table, [](const std::string&) { return std::optional<std::int64_t>(5000); });

    // Tools\Sub is below Tools, so only Tools, ToolsX and Core are top-level items, listed in the
    // order they were defined.
    std::vector<FeatureCheck> items = catalog.TopLevelFeatures();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Tools");
    for (auto& item : items) item.checked = false;
    // ApplyFeatureChecks changes the table and also writes into the items: Core's unticked item is
    // set back to ticked.
    catalog.ApplyFeatureChecks(items);
    EXPECT_FALSE(table.IsSelected("Tools"));
    EXPECT_FALSE(table.IsSelected("Tools\\Sub"));
    EXPECT_FALSE(table.IsSelected("ToolsX")) << "its own item was unticked";
    EXPECT_TRUE(table.IsSelected("Core")) << "a fixed choice stays";
    EXPECT_TRUE(items[2].checked) << "and its tick comes back";

    // Only the Tools item is ticked again. Its sub-path follows it, while ToolsX keeps its own
    // unticked state.
    items[0].checked = true;
    catalog.ApplyFeatureChecks(items);
    EXPECT_TRUE(table.IsSelected("Tools\\Sub"));
    EXPECT_FALSE(table.IsSelected("ToolsX"))
        << "Tools is a whole path step, not a prefix of ToolsX";

    // The lookup ignores case: "tools" finds the description defined for "Tools".
    EXPECT_EQ(catalog.Description("tools"), "Handy tools");
    EXPECT_EQ(catalog.SizeText(catalog.Size("Tools")), "1,234 KB");
    // A negative size is not turned into KB; it is printed as plain bytes.
    EXPECT_EQ(catalog.SizeText(-1), "-1 bytes");
    EXPECT_EQ(catalog.FreeSpace("C:\\"), 5000);
}

// The tree holds nodes in definition order (App 0, Help 1, Pictures 2, Samples 3). Text is the
// last path step, and parent is the index of the node one level up.
TEST(ComponentFeatureCatalog, TreeMarks) {
    ComponentTable table;
    table.Reset();
    table.Define("App", false, "", "App");
    table.Define("App\\Help", false, "", "App\\Help");
    table.Define("App\\Help\\Pictures", false, "", "App\\Help\\Pictures");
    table.Define("App\\Samples", true, "", "App\\Samples");
    ComponentFeatureCatalog catalog(table, {});
    auto tree = catalog.FeatureTree();
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree[2].text, "Pictures");
    EXPECT_EQ(tree[2].parent, 1);

    // kInstallOnly selects the node and its ancestors but leaves its children as they were.
    catalog.MarkFeature(tree, 1, FeatureMark::kInstallOnly);
    EXPECT_TRUE(table.IsSelected("App\\Help"));
    EXPECT_TRUE(table.IsSelected("App")) << "ancestors are selected too";
    EXPECT_FALSE(table.IsSelected("App\\Help\\Pictures"));
    catalog.MarkFeature(tree, 1, FeatureMark::kInstallWithChildren);
    EXPECT_TRUE(table.IsSelected("App\\Help\\Pictures"));
    EXPECT_TRUE(table.IsSelected("App\\Samples")) << "a sibling stays as it was";
    // Removing with children from the root clears every node below it, including Samples, which
    // started out chosen.
    catalog.MarkFeature(tree, 0, FeatureMark::kRemoveWithChildren);
    for (const char* name : {"App", "App\\Help", "App\\Help\\Pictures", "App\\Samples"}) {
        EXPECT_FALSE(table.IsSelected(name)) << name;
    }
    // The root's image follows its selection, so it reads 0 once App has been removed.
    EXPECT_EQ(catalog.FeatureTree()[0].image, 0);
    EXPECT_TRUE(catalog.IsFixedFeature(0)) << "a level without a component";
}

}  // namespace
}  // namespace kel
