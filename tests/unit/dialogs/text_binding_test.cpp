// Text binding: the template keeps the design text so every display expands it afresh; a
// translation replaces it while a language is active; the caption suffix; SuppressEvents nests.
#include <gtest/gtest.h>

#include <map>

#include "engine/dialogs/text_binding.h"

namespace kel {
namespace {

TEST(TextBinding, TheTemplateKeepsTheDesignTextAcrossDisplays) {
    // Templates are keyed by form file and component name. The lookups below show that both keys
    // match regardless of case, and that an unknown component gives "".
    TextTemplates templates;
    std::map<std::string, std::string> variables = {{"$TARGETDIR$", "C:\\One\\"}};
    TextSources sources;
    // The expansion replaces every occurrence of each variable name, searching again from the
    // start after each replacement.
    sources.expand = [&](std::string_view text) {
        std::string out(text);
        for (const auto& [name, value] : variables) {
            for (auto at = out.find(name); at != std::string::npos; at = out.find(name)) {
                out.replace(at, name.size(), value);
            }
        }
        return out;
    };
    std::string shown = BindText(templates, "page.dfm", "Label1", "Into $TARGETDIR$", sources);
    EXPECT_EQ(shown, "Into C:\\One\\");
    variables["$TARGETDIR$"] = "D:\\Two\\";
    // The control now shows the expanded text; the template still has the reference.
    shown = BindText(templates, "page.dfm", "Label1", shown, sources);
    EXPECT_EQ(shown, "Into D:\\Two\\");
    EXPECT_EQ(templates.GetTemplate("PAGE.DFM", "label1"), "Into $TARGETDIR$");
    EXPECT_EQ(templates.GetTemplate("page.dfm", "Label2"), "");
}

TEST(TextBinding, TranslationsWhileALanguageIsActive) {
    TextTemplates templates;
    TextSources sources;
    sources.languageActive = true;
    // Only Label1 has a translation; any other component gets nullopt and keeps its design text.
    sources.translation = [](std::string_view,
                             std::string_view component) -> std::optional<std::string> {
        if (component == "Label1") return std::string("Willkommen $NAME$");
        return std::nullopt;
    };
    sources.expand = [](std::string_view text) {
        std::string out(text);
        if (auto at = out.find("$NAME$"); at != std::string::npos) out.replace(at, 6, "Ann");
        return out;
    };
    // The translation replaces "Welcome" before expansion, and it is the translation that is kept
    // as Label1's template.
    EXPECT_EQ(BindText(templates, "p.dfm", "Label1", "Welcome", sources), "Willkommen Ann");
    EXPECT_EQ(BindText(templates, "p.dfm", "Label2", "Plain $NAME$", sources), "Plain Ann");
    EXPECT_EQ(templates.GetTemplate("p.dfm", "Label1"), "Willkommen $NAME$");
}

TEST(TextBinding, CaptionSuffix) {
    const std::string suffix = " - Tarnwick Wizard";
    // The suffix is added once and never doubled. With the third argument true it is removed, also
    // from the middle of the caption, as "Setup (1)" shows.
    EXPECT_EQ(ApplyCaptionSuffix("Setup", suffix, false), "Setup - Tarnwick Wizard");
    EXPECT_EQ(ApplyCaptionSuffix("Setup - Tarnwick Wizard", suffix, false),
              "Setup - Tarnwick Wizard");
    EXPECT_EQ(ApplyCaptionSuffix("Setup - Tarnwick Wizard (1)", suffix, true), "Setup (1)");
    EXPECT_EQ(ApplyCaptionSuffix("Setup", suffix, true), "Setup");
}

TEST(TextBinding, SuppressEventsNestsAndRestores) {
    EXPECT_FALSE(EventsSuppressed());
    {
        // The scopes nest, so the flag stays set until the outermost scope ends.
        SuppressEventsScope outer;
        {
            SuppressEventsScope inner;
            EXPECT_TRUE(EventsSuppressed());
        }
        EXPECT_TRUE(EventsSuppressed()) << "the inner pass must not clear the outer one's flag";
    }
    EXPECT_FALSE(EventsSuppressed());
}

}  // namespace
}  // namespace kel
