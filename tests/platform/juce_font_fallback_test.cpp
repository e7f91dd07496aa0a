// The typeface fallback switch: a typeface that lacks a glyph measures it
// with the fallback typeface's only while fallback is on.
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace {

// A typeface with one glyph, "a", half an em wide.
struct OneGlyph : juce::CustomTypeface {
    OneGlyph() {
        setCharacteristics("qor one glyph", 1.0f, false, false, 0);
        juce::Path square;
        square.addRectangle(0.0f, 0.0f, 0.5f, 0.5f);
        addGlyph('a', square, 0.5f);
    }
};

TEST(JuceFontFallback, MissingGlyphsComeFromTheFallbackOnlyWhileOn) {
    ASSERT_TRUE(juce::Typeface::isFontFallbackEnabled()) << "on by default";
    juce::Typeface::Ptr face = new OneGlyph();
    const float on = face->getStringWidth("ab");
    EXPECT_GT(on, 0.5f) << "the fallback's b is measured";
    juce::Typeface::enableFontFallback(false);
    EXPECT_FALSE(juce::Typeface::isFontFallbackEnabled());
    EXPECT_FLOAT_EQ(face->getStringWidth("ab"), 0.5f);
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face->getGlyphPositions("ab", glyphs, offsets);
    ASSERT_EQ(offsets.size(), 3);
    EXPECT_FLOAT_EQ(offsets[2], 0.5f) << "the b takes no room";
    juce::Typeface::enableFontFallback(true);
    EXPECT_FLOAT_EQ(face->getStringWidth("ab"), on);
}

} // namespace
