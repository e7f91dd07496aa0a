// Font handles: makers, counting, setters and getters, null fonts, the
// legacy font number, measures compared with the toolkit font of the
// resolved family, shortening with an ellipsis, and font names.
#include "graphics/text/font_resolver.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/jgraphics.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include "support/hook_scope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Checks font handles against independent references: each test makes a font through the jfont
// calls, then compares what the getters and measures return with given values or with a toolkit
// font of the resolved family. The handle type here ties one counted reference to a scope, so a
// failed assertion that leaves the test early still releases the font. Copying is deleted because
// two owners of one reference would release it twice. Later tests turn to the buffer rules of the
// ellipsis call and to the name lists, where the caller supplies or frees the memory.
struct FontHandle {
    t_jfont *f;
    explicit FontHandle(t_jfont *font) : f(font) {}
    ~FontHandle() { jfont_destroy(f); }
    FontHandle(const FontHandle &) = delete;
    FontHandle &operator=(const FontHandle &) = delete;
};

// The height of 12 is a placeholder: withPointHeight replaces it, so the reference font is sized
// in points as the handles are.
juce::Font toolkit(const char *family, float points) {
    return juce::Font(family, 12.0f, juce::Font::plain).withPointHeight(points);
}

// A maker takes any value other than zero as italic or bold, while a setter compares with the
// exact constant, so the same 5 and 7 give opposite answers.
TEST(JFont, MakersReadAnyNonZeroSlantOrWeightButSettersOnlyOne) {
    FontHandle f(jfont_create("Lato", t_jgraphics_font_slant(5), t_jgraphics_font_weight(7), 12));
    ASSERT_NE(f.f, nullptr);
    EXPECT_EQ(jfont_get_slant(f.f), JGRAPHICS_FONT_SLANT_ITALIC);
    EXPECT_EQ(jfont_get_weight(f.f), JGRAPHICS_FONT_WEIGHT_BOLD);
    // The font is italic and bold at this moment, so a normal result shows that an unknown value
    // is stored as normal, not ignored.
    jfont_set_slant(f.f, t_jgraphics_font_slant(5));
    jfont_set_weight(f.f, t_jgraphics_font_weight(7));
    EXPECT_EQ(jfont_get_slant(f.f), JGRAPHICS_FONT_SLANT_NORMAL);
    EXPECT_EQ(jfont_get_weight(f.f), JGRAPHICS_FONT_WEIGHT_NORMAL);
    jfont_set_slant(f.f, JGRAPHICS_FONT_SLANT_ITALIC);
    jfont_set_weight(f.f, JGRAPHICS_FONT_WEIGHT_BOLD);
    EXPECT_EQ(jfont_get_slant(f.f), JGRAPHICS_FONT_SLANT_ITALIC);
    EXPECT_EQ(jfont_get_weight(f.f), JGRAPHICS_FONT_WEIGHT_BOLD);
}

// The family getter answers with the name that was given, not the installed face it resolves to:
// "Arial" comes back as "Arial" although it is measured as another family.
TEST(JFont, SizesAreKeptInPointsAndTheFamilyAsMade) {
    FontHandle f(
        jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12));
    EXPECT_DOUBLE_EQ(jgraphics_getfontscale(), 1.0);
    EXPECT_NEAR(jfont_get_font_size(f.f), 12, 1e-4);
    jfont_set_font_size(f.f, 17.5);
    EXPECT_NEAR(jfont_get_font_size(f.f), 17.5, 1e-4);
    EXPECT_EQ(jfont_get_family(f.f), gensym("Arial"));
    // Underline is set before the family changes, so the last check can show that it survives the
    // change along with the size of 17.5.
    jfont_set_underline(f.f, 1);
    jfont_set_family(f.f, gensym("Lato Heavy Italic"));
    EXPECT_EQ(jfont_get_family(f.f), gensym("Lato Heavy Italic"));
    EXPECT_NEAR(jfont_get_font_size(f.f), 17.5, 1e-4); // the rest is kept
    EXPECT_EQ(jfont_get_underline(f.f), 1);
}

// A null font is an accepted argument throughout. The getters answer zero or the empty symbol, the
// ratio answers a neutral 1, and two null fonts do not count as equal.
TEST(JFont, NullFontsAreIgnoredAndAnswerZero) {
    jfont_set_family(nullptr, gensym("Lato"));
    jfont_set_slant(nullptr, JGRAPHICS_FONT_SLANT_ITALIC);
    jfont_set_weight(nullptr, JGRAPHICS_FONT_WEIGHT_BOLD);
    jfont_set_font_size(nullptr, 12);
    jfont_set_underline(nullptr, 1);
    jfont_destroy(nullptr);
    EXPECT_EQ(jfont_get_family(nullptr), gensym(""));
    EXPECT_EQ(jfont_get_slant(nullptr), 0);
    EXPECT_EQ(jfont_get_weight(nullptr), 0);
    EXPECT_EQ(jfont_get_font_size(nullptr), 0);
    EXPECT_EQ(jfont_get_underline(nullptr), 0);
    EXPECT_EQ(jfont_reference(nullptr), nullptr);
    EXPECT_EQ(jfont_isequalto(nullptr, nullptr), 0);
    EXPECT_DOUBLE_EQ(jfont_get_heighttocharheightratio(nullptr), 1.0);
    // Starting at -1 makes a write visible: both measuring calls must leave the outputs alone when
    // there is no font.
    double w = -1, h = -1;
    jfont_text_measure(nullptr, "x", &w, &h);
    jfont_get_em_dimensions(nullptr, &w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
}

// This font is counted by hand, without the scoped handle: making it gives one reference,
// jfont_reference a second, the first destroy leaves one, and the destroy at the end of the test
// frees it.
TEST(JFont, ReferencesKeepTheFontUntilTheLastRelease) {
    t_jfont *f =
        jfont_create("Lato", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 10);
    EXPECT_EQ(jfont_reference(f), f);
    jfont_destroy(f);
    EXPECT_NEAR(jfont_get_font_size(f), 10, 1e-4); // still alive (the sanitizer would say)
    FontHandle same(
        jfont_create("Lato", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 10));
    FontHandle bold(
        jfont_create("Lato", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, 10));
    // Equality is by content, not by pointer: these are separate handles with the same family,
    // size, slant and weight. A different weight alone is enough to make two fonts unequal.
    EXPECT_EQ(jfont_isequalto(f, same.f), 1);
    EXPECT_EQ(jfont_isequalto(f, bold.f), 0);
    jfont_destroy(f);
}

// Stands in for the font table: number 3 has a name, and other numbers give the empty symbol,
// which the maker must treat as not found.
symbol *named_lato(qlong n) { return n == 3 ? gensym("Lato") : gensym(""); }

TEST(JFont, LegacyNumbersGoThroughTheFontTableElseCourier) {
    // The hooks must be empty before the first font is made, so that the lookup has no name
    // function to call.
    qor::test::HooksEmptied<qor::PatchersHooks> emptied(qor::patchers_hooks());
    {
        // Without a name function even number 3, which is found further down, falls back to
        // Courier.
        FontHandle f(jfont_create_from_qorfont(3, 10));
        EXPECT_EQ(jfont_get_family(f.f), gensym("Courier"));
    }
    // With the function in place there are two outcomes: 3 gives "Lato", and 999 gives an empty
    // name and so Courier again.
    qor::patchers_hooks().fontinfo_getname = named_lato;
    FontHandle lato(jfont_create_from_qorfont(3, 10));
    FontHandle unknown(jfont_create_from_qorfont(999, 10));
    EXPECT_EQ(jfont_get_family(lato.f), gensym("Lato"));
    EXPECT_EQ(jfont_get_family(unknown.f), gensym("Courier"));
    EXPECT_EQ(jfont_get_slant(lato.f), 0);
    EXPECT_EQ(jfont_get_weight(lato.f), 0);
    EXPECT_NEAR(jfont_get_font_size(lato.f), 10, 1e-4);
}

// Measures are the toolkit font's of the family the name resolves to.
TEST(JFont, MeasuresAreTheToolkitFontsOfTheResolvedFamily) {
    // Courier: the URW one where those fonts are installed.
    const struct {
        // The third name is an accepted alternative. Where it equals the second, the choice made
        // in the loop changes nothing.
        const char *name, *family, *also;
    } cases[] = {{"Arial", "Liberation Sans", "Liberation Sans"},
                 {"Lato", "Lato", "Lato"},
                 {"Courier", "Liberation Mono", "Nimbus Mono PS"}};
    for (const auto &c : cases) {
        FontHandle f(
            jfont_create(c.name, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 13));
        // The resolver is asked which family it picked on this machine, so the reference font is
        // the one the handle is measured with.
        const bool also = qor::resolve_font_name(c.name).family == c.also;
        const juce::Font k = toolkit(also ? c.also : c.family, 13);
        // The fields start at -1, so the zeros expected for both maximum advances prove that they
        // were written.
        t_jgraphics_font_extents e{-1, -1, -1, -1, -1};
        jfont_extents(f.f, &e);
        EXPECT_DOUBLE_EQ(e.ascent, k.getAscent()) << c.name;
        EXPECT_DOUBLE_EQ(e.descent, k.getDescent()) << c.name;
        EXPECT_DOUBLE_EQ(e.height, k.getHeight()) << c.name;
        EXPECT_EQ(e.max_x_advance, 0);
        EXPECT_EQ(e.max_y_advance, 0);
        double w = -1, h = -1;
        jfont_text_measure(f.f, "Hello, world", &w, &h);
        EXPECT_DOUBLE_EQ(w, k.getStringWidthFloat("Hello, world")) << c.name;
        EXPECT_DOUBLE_EQ(h, k.getHeight());
        // Reset so that the next call can show that a null text leaves the width unwritten.
        w = -1;
        jfont_text_measure(f.f, nullptr, &w, &h); // the height without a text
        EXPECT_EQ(w, -1);
        jfont_get_em_dimensions(f.f, &w, &h);
        EXPECT_NEAR(w, k.getStringWidthFloat("M"), 0.01) << c.name;
        EXPECT_DOUBLE_EQ(h, k.getHeight());
        // The toolkit's factor turns a height into points, so its inverse is the height per point:
        // a factor of 0.8 would give a ratio of 1.25.
        EXPECT_NEAR(jfont_get_heighttocharheightratio(f.f),
                    1.0 / k.getTypefacePtr()->getHeightToPointsFactor(), 1e-6);
    }
}

// Runs the call on a 64-byte buffer filled with 'Z', so no stray zero can pass for a terminator.
// The text must fit the buffer with its own terminator, but the size passed on may be smaller than
// the text.
std::string ellipsified(t_jfont *f, const char *text, qlong size, double width) {
    char buffer[64];
    std::memset(buffer, 'Z', sizeof buffer);
    std::strcpy(buffer, text);
    jfont_ellipsifytext(f, buffer, size, width);
    // The search covers just the stated size: with 12 bytes of accents and a size of 4, the
    // terminator that strcpy left at byte 12 does not count.
    EXPECT_NE(std::memchr(buffer, 0, size_t(size)), nullptr) << "unterminated: " << text;
    return buffer;
}

bool valid_utf8(const std::string &s) {
    return juce::CharPointer_UTF8::isValidString(s.c_str(), int(s.size()));
}

TEST(JFont, EllipsisShortensByWholeCharactersAndStaysInTheBuffer) {
    FontHandle f(
        jfont_create("DejaVu Sans", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12));
    const juce::Font &k = toolkit("DejaVu Sans", 12);
    // Decoding as UTF-8 matters for the accents and the ellipsis, since a plain char pointer given
    // to a juce::String is meant to be ASCII.
    const auto w = [&](const char *s) {
        return double(k.getStringWidthFloat(juce::String::fromUTF8(s)));
    };
    const double dots = w("\xE2\x80\xA6");
    // If "abc" were 20 wide, "abcd" 28 and the ellipsis 10, the limit would be 34, between 30 for
    // the shorter result and 38 for the longer.
    const double between = (w("abc") + w("abcd")) / 2 + dots; // abc… fits, abcd… does not
    EXPECT_EQ(ellipsified(f.f, "abcdef", 64, between), "abc\xE2\x80\xA6");
    EXPECT_EQ(ellipsified(f.f, "abcdef", 64, w("abcdef") + 1), "abcdef"); // fits
    // A width too small for the ellipsis itself leaves the text whole instead of emptying it. From
    // exactly the ellipsis's width on, shortening takes place.
    EXPECT_EQ(ellipsified(f.f, "abcdef", 64, dots / 2), "abcdef");        // not even …
    EXPECT_EQ(ellipsified(f.f, "abcdef", 64, dots), "\xE2\x80\xA6");      // only …

    // Two-byte characters are dropped whole; a small buffer cuts before a
    // character that would not fit whole, and always ends the text.
    const char *accents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"; // éééééé
    // The extra half unit keeps rounding from rejecting a text of just this width.
    const double three = w("\xC3\xA9\xC3\xA9\xC3\xA9") + dots + 0.5;
    const std::string cut = ellipsified(f.f, accents, 64, three);
    EXPECT_EQ(cut, "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6");
    // The full result is 9 bytes, three accents of two and an ellipsis of three, so size 10 is the
    // first to hold it with its terminator. Size 8 leaves 7 bytes, room for the three accents but
    // not the ellipsis, and size 1 leaves an empty string.
    for (qlong size = 1; size <= 10; size++) {
        const std::string small = ellipsified(f.f, accents, size, three);
        EXPECT_TRUE(valid_utf8(small)) << size;
        EXPECT_LT(small.size(), size_t(size));
        EXPECT_EQ(cut.compare(0, small.size(), small), 0) << size;
    }
    // A buffer with no terminator inside it gets one, at a character's start.
    char full[5] = {'\xC3', '\xA9', '\xC3', '\xA9', '\xC3'};
    // The fifth byte is the first half of a character. It has to give way to the terminator,
    // leaving two whole accents, and the width of 1000 rules out any shortening for width.
    jfont_ellipsifytext(f.f, full, sizeof full, 1000);
    EXPECT_STREQ(full, "\xC3\xA9\xC3\xA9");
}

TEST(JFontNames, FontListHasOneEntryPerFaceAndRegularAlone) {
    qlong count = 0;
    symbol **list = nullptr;
    ASSERT_EQ(jfont_getfontlist(&count, &list), QERR_NONE);
    std::set<std::string> names;
    for (qlong i = 0; i < count; i++)
        names.insert(list[i]->name);
    // The caller owns the array and frees it here. The entries are symbols and are not freed, and
    // their names were copied into the set beforehand.
    sysmem_freeptr(list);
    // A face whose style is "Regular" is listed under the family name alone, while "Book" is kept
    // in the name although it is the plain face of its family.
    for (const char *present :
         {"Lato", "Lato Heavy Italic", "Liberation Sans Bold", "DejaVu Sans Book"})
        EXPECT_EQ(names.count(present), 1u) << present;
    EXPECT_EQ(names.count("Lato Regular"), 0u);
    EXPECT_EQ(jfont_getfontlist(nullptr, &list), QERR_GENERIC);
    EXPECT_EQ(jfont_getfontlist(&count, nullptr), QERR_GENERIC);
}

TEST(JFontNames, NormalisedNamesAreTheLoadedFaces) {
    const struct {
        const char *name, *family, *style;
    } cases[] = {{"Lato Heavy Italic", "Lato", "Heavy Italic"},
                 {"Arial", "Liberation Sans", "Regular"},
                 {"Lato", "Lato", "Regular"}};
    // A name without a style still gets one back, because the style is read from the loaded face:
    // "Arial" gives "Regular", where the resolver alone gives an empty style.
    for (const auto &c : cases) {
        symbol *family = nullptr, *style = nullptr;
        jfont_normalizefontname(gensym(c.name), &family, &style);
        ASSERT_NE(family, nullptr);
        EXPECT_STREQ(family->name, c.family) << c.name;
        EXPECT_STREQ(style->name, c.style) << c.name;
    }
    symbol *family = nullptr;
    // The style output may be null. The placeholder name, which the resolver passes through
    // unchanged, must come out here as an installed family.
    jfont_normalizefontname(gensym("<Sans-Serif>"), &family, nullptr);
    ASSERT_NE(family, nullptr);
    EXPECT_TRUE(juce::Font::findAllTypefaceNames().contains(family->name)) << family->name;
}

TEST(JFontNames, DefaultNamesAreCopiedTerminated) {
    const char *mono = jfont_get_default_fixedwidth_name();
    // The two pointers are compared, not the texts, so both calls must return the same stored
    // string.
    EXPECT_EQ(mono, jfont_get_default_fixedwidth_name()); // found once
    EXPECT_TRUE(juce::Font::findAllTypefaceNames().contains(mono)) << mono;
    EXPECT_EQ(jfont_isfixedwidth(mono), 1);

    const std::string full = juce::Font::getDefaultSansSerifFontName().toStdString();
    char buffer[64];
    jfont_copy_juce_default_fontname(buffer, sizeof buffer);
    EXPECT_EQ(buffer, full);
    // No byte is zero at the start, so reading it as a string relies on the copy keeping one of
    // the four bytes for the terminator and three for the name.
    char small[4] = {'x', 'x', 'x', 'x'};
    jfont_copy_juce_default_fontname(small, sizeof small);
    EXPECT_EQ(std::string(small), full.substr(0, 3));
    jfont_copy_juce_platform_fontname(nullptr, 0); // fills the kept name
    jfont_copy_juce_platform_fontname(buffer, sizeof buffer);
    EXPECT_EQ(buffer, full);
}

} // namespace
