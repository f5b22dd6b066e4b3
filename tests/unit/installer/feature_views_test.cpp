// The feature tree and check list built from the component table, and a check list's choices
// read back: shared level nodes, what is left out, whole-name matching, fixed components.
#include "engine/installer/feature_views.h"

#include <gtest/gtest.h>

namespace kel {
void PrintTo(const FeatureTreeNode& n, std::ostream* out) {
    *out << n.text << " parent " << n.parent << " image " << n.image << " data " << n.data;
}
void PrintTo(const FeatureCheckItem& i, std::ostream* out) { *out << i.text << " " << i.checked; }

namespace {

ComponentTable Table() {
    ComponentTable table;
    table.Reset();
    table.Define("Tools\\Extras", false, "", "Tools\\Extras");  // 2: before its parent
    table.Define("Tools", true, "", "Tools");                   // 3
    table.Define("tools\\More", true, "", "tools\\More");       // 4
    table.Define("Toolbox", true, "", "Toolbox");               // 5
    table.Define("Hidden", true, "", "Hidden");                 // 6
    table.Define("Hidden\\Child", true, "", "Hidden\\Child");   // 7
    table.Define("Gone", true, "", "Gone");                     // 8
    table.SetVisibility("Hidden", false);
    table.Delete("Gone");
    return table;
}

TEST(FeatureViews, TheTreeSharesLevelsAndLeavesOutWhatIsNotShown) {
    const std::vector<FeatureTreeNode> expected{
        {"Tools", -1, 1, 3},  // made as a level for Tools\Extras, then its own node
        {"Extras", 0, 0, 2},
        {"More", 0, 1, 4},
        {"Toolbox", -1, 1, 5},
    };
    EXPECT_EQ(FeatureTree(Table()), expected);
}

TEST(FeatureViews, TheCheckListHoldsTopLevelComponents) {
    EXPECT_EQ(FeatureCheckList(Table()),
              (std::vector<FeatureCheckItem>{{"Tools", true}, {"Toolbox", true}}));
}

TEST(FeatureViews, ReadingBackChangesWholeNamesAndRestoresFixedChecks) {
    ComponentTable table = Table();
    table.SetChoice("Toolbox", false);
    std::vector<FeatureCheckItem> items{{"Tools", false}, {"Toolbox", false}};
    ReadBackCheckList(table, items);
    EXPECT_FALSE(table.IsSelected("Tools"));
    EXPECT_FALSE(table.IsSelected("Tools\\More"));  // below the item
    EXPECT_TRUE(table.IsSelected("Toolbox"));       // fixed; "Tools" does not name it
    EXPECT_EQ(items, (std::vector<FeatureCheckItem>{{"Tools", false}, {"Toolbox", true}}));
}

}  // namespace
}  // namespace kel
