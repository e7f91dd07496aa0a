// Font names resolved to installed faces, with the fonts the dependency
// script installs: each name's family and style, the face the toolkit then
// loads, and whether the family is monospaced.
#include "graphics/text/font_resolver.h"

#include "qor/jgraphics.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *name;
    const char *family;
    const char *style;          // "" for the regular face
    const char *also = nullptr; // another family fontconfig may prefer
};

const Case resolved[] = {
    {"DejaVu Sans", "DejaVu Sans", ""},            // a listed family
    {"lato", "Lato", ""},                          // listed, in other case
    {"Lato Heavy Italic", "Lato", "Heavy Italic"}, // family + style
    {"Lato Regular", "Lato", "Regular"},           // the interface font
    {"Liberation Sans Bold", "Liberation Sans", "Bold"},
    {"DejaVu Sans Mono Bold", "DejaVu Sans Mono", "Bold"}, // the longest family wins
    {"Arial", "Liberation Sans", ""},                      // fontconfig's metric aliases
    {"Times New Roman", "Liberation Serif", ""},
    {"Courier New", "Liberation Mono", ""},
    // Where the URW fonts are installed (a window manager's dependencies
    // bring them), fontconfig prefers their Courier.
    {"Courier", "Liberation Mono", "", "Nimbus Mono PS"},
    {"<Sans-Serif>", "<Sans-Serif>", ""}, // the toolkit's placeholder stays
};

TEST(FontResolver, NamesResolveToAnInstalledFamilyAndStyle) {
    for (const Case &c : resolved) {
        const qor::ResolvedFont r = qor::resolve_font_name(c.name);
        EXPECT_TRUE(r.family == c.family || (c.also && r.family == c.also))
            << c.name << " -> " << r.family;
        EXPECT_EQ(r.style, c.style) << c.name;
    }
}

// Without resolution the toolkit gives these names an empty face whose
// ascent is the whole height.
TEST(FontResolver, EveryResolvedFontHasARealFace) {
    const juce::StringArray installed = juce::Font::findAllTypefaceNames();
    for (const char *name : {"Arial", "Lato Regular", "Courier", "Lato Heavy Italic",
                             "<Sans-Serif>", "zq nonsense font 17", ""}) {
        const juce::Font font = qor::resolved_font(name, 20.0f, false, false);
        auto face = font.getTypefacePtr();
        ASSERT_NE(face, nullptr) << name;
        EXPECT_TRUE(installed.contains(face->getName())) << name << " -> " << face->getName();
        EXPECT_LT(font.getAscent(), font.getHeight()) << name;
    }
}

TEST(FontResolver, StyleOfTheNameIsTheFaceLoaded) {
    auto face = qor::resolved_font("Lato Heavy Italic", 20.0f, false, false).getTypefacePtr();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getName(), "Lato");
    EXPECT_EQ(face->getStyle(), "Heavy Italic");
    // Bold and italic asked of the maker override the style of the name.
    EXPECT_TRUE(qor::resolved_font("Lato Heavy Italic", 20.0f, true, false).isBold());
}

// The slanted style of a family for each weight: its own "Italic" names,
// "Oblique" where the family uses that, the plainest of several, none for
// a family without one.
TEST(FontResolver, ItalicStyleIsTheFamilysPlainestSlantedStyle) {
    const struct {
        const char *family;
        bool bold;
        const char *style;
    } cases[] = {
        {"Lato", false, "Italic"},          // not "Light Italic" or "Thin Italic"
        {"Lato", true, "Bold Italic"},
        {"Liberation Sans", false, "Italic"},
        {"DejaVu Sans", false, "Oblique"},  // not "Condensed Oblique"
        {"DejaVu Sans", true, "Bold Oblique"},
        {"zq nonsense font 17", false, ""},
    };
    for (const auto &c : cases) {
        const juce::StringArray styles = juce::Font::findAllTypefaceStyles(c.family);
        if (*c.style && !styles.contains(c.style))
            continue; // installed without its slanted faces
        EXPECT_EQ(qor::italic_style(c.family, c.bold), c.style) << c.family << " bold " << c.bold;
    }
}

TEST(FontResolver, NonsenseResolvesToAListedFamily) {
    const qor::ResolvedFont r = qor::resolve_font_name("zq nonsense font 17");
    EXPECT_TRUE(juce::Font::findAllTypefaceNames().contains(r.family)) << r.family;
    EXPECT_EQ(r.style, "");
}

TEST(FontResolver, FixedWidthFollowsFontconfigSpacing) {
    const struct {
        const char *family;
        int fixed;
    } cases[] = {{"DejaVu Sans Mono", 1},
                 {"Liberation Mono", 1},
                 {"Courier", 1},
                 {"<Monospaced>", 1},
                 {"DejaVu Sans", 0},
                 {"Lato", 0},
                 {"Arial", 0},
                 {"Lato Heavy Italic", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(jfont_isfixedwidth(c.family), c.fixed) << c.family;
    EXPECT_EQ(jfont_isfixedwidth(nullptr), 0);
    EXPECT_TRUE(qor::font_is_fixed_width("Courier New"));
}

} // namespace
