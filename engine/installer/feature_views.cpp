// The feature tree and check list of the component table (see feature_views.h).
#include "engine/installer/feature_views.h"

#include "engine/base/ansi_text.h"
#include "engine/base/text_rules.h"

namespace kel {
namespace {

// A component takes part in the tree and the check list only when it is not the predefined one and
// the table reports it neither deleted nor hidden.
bool Shown(const ComponentTable& components, const std::string& name) {
    return name != kPredefinedComponent && !components.IsDeleted(name) &&
           !components.IsHidden(name);
}

// The item's own component or one below it.
bool Holds(std::string_view item, std::string_view name) {
    // Matches whole path levels only: with item "Tool", the names "Tool", "TOOL" and "Tool\Sub"
    // pass, but "Toolbox" fails because the character after the prefix must be a backslash.
    if (name.size() < item.size() || !StartsWithIgnoreCase(name, item)) return false;
    return name.size() == item.size() || name[item.size()] == '\\';
}

}  // namespace

// Each shown name is split at backslashes and walked level by level, so nodes appear in first-seen
// order and a parent always comes before its children.
std::vector<FeatureTreeNode> FeatureTree(const ComponentTable& components) {
    std::vector<FeatureTreeNode> nodes;
    const std::vector<std::string>& names = components.Names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!Shown(components, names[i])) continue;
        int parent = -1;
        std::string_view rest = names[i];
        for (;;) {
            const std::size_t cut = rest.find('\\');
            const std::string_view level = rest.substr(0, cut);
            int found = -1;
            // A linear search over every node made so far, so building the tree costs time
            // quadratic in the node count.
            for (std::size_t n = 0; n < nodes.size(); ++n) {
                if (nodes[n].parent == parent && EqualsIgnoreCase(nodes[n].text, level)) {
                    found = static_cast<int>(n);
                    break;
                }
            }
            if (found < 0) {
                nodes.push_back({std::string(level), parent});
                found = static_cast<int>(nodes.size() - 1);
            }
            parent = found;
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
        // After the walk, parent indexes the node of the name's last level; if two shown names
        // reach the same node, the later one sets image and data.
        FeatureTreeNode& own = nodes[static_cast<std::size_t>(parent)];
        own.image = components.IsSelected(names[i]) ? 1 : 0;
        // The index counts every name in Names(), hidden ones too, and is 1-based so that 0 stays
        // free for level nodes: the third name gets 3.
        own.data = i + 1;
    }
    return nodes;
}

std::vector<FeatureCheckItem> FeatureCheckList(const ComponentTable& components) {
    std::vector<FeatureCheckItem> items;
    for (const std::string& name : components.Names()) {
        // Only names without a backslash are listed, so the check list holds top-level components
        // only.
        if (name.find('\\') != std::string::npos || !Shown(components, name)) continue;
        items.push_back({name, components.IsSelected(name)});
    }
    return items;
}

void ReadBackCheckList(ComponentTable& components, std::vector<FeatureCheckItem>& items) {
    const std::vector<std::string> names = components.Names();
    for (FeatureCheckItem& item : items) {
        for (const std::string& name : names) {
            // The item's own component and every one below it take the item's check, except fixed
            // ones, which keep their state.
            if (!Holds(item.text, name)) continue;
            if (!components.IsFixed(name)) components.SetState(name, item.checked);
        }
        // Only a top-level item that names an existing component is refreshed, and it then shows
        // the table's state, so a click on a fixed component is undone.
        if (item.text.find('\\') == std::string::npos && components.Find(item.text)) {
            item.checked = components.IsSelected(item.text);
        }
    }
}

}  // namespace kel
