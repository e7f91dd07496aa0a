// The markup layout engine: markup texts and the pieces they give, read
// back from the view's attributed string and its links (text, bold,
// italic, underline, face, size, colour, target, tooltip); parse errors
// and their lines; the 2,047-byte cut at a whole character; defined
// elements; the colour syntax; escaping plain text for markup.
#include "docs/markup/layout.h"
#include "docs/markup/markup_component.h"
#include "docs/markup/markup_escape.h"
#include "support/headless_view.h"

#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

constexpr jrgba kBlack{0, 0, 0, 1};
constexpr jrgba kBlue{0, 0, 1, 1};
constexpr jrgba kGreen{0, 0.5, 0, 1};

// One attribute run read back from the view's attributed string. Neighbours of one style are
// merged there, so a piece can join text from several elements.
struct Piece {
    std::string text;
    bool bold, italic, underline;
    std::string face;
    int size;
    juce::Colour colour;
};

// What one pass leaves behind. The links are borrowed from the component, which the next run lays
// out anew, so a test reads them before it runs again; the other fields are copies.
struct Pass {
    bool parsed;
    std::vector<Piece> pieces;
    std::vector<const HypertextComponent::Link *> links;
    qlong line;
    std::string error;
};

class MarkupLayout : public ::testing::Test {
protected:
    // The table belongs to the fixture, not to the layouts that use it. In tests that define
    // nothing, this call gets a null table.
    void TearDown() override { element_table_free(elements); }

    // Lays the markup out into the shared component with a fresh engine, in Arial 12 black. The
    // component, font and link style are set before parsing starts, because the pieces are made
    // from them while the text is parsed. The defaults give links an underline and no bold.
    Pass run(const std::string &markup, qlong linkbold = 0, qlong linkunderline = 1) {
        _layout *x = layout_new();
        EXPECT_NE(x, nullptr);
        layout_setcomponent(x, &component);
        layout_setinitialfont(x, gensym("Arial"), 12, &kBlack);
        layout_setlinkstyle(x, linkbold, linkunderline, &kBlue);
        layout_initparsing(x, markup.c_str(), elements);
        Pass pass{layout_parse(x) == 1, {}, {}, 0, {}};
        // The line and the error text are taken before the engine is freed. The pieces and links
        // are read from the component afterwards, so they must outlive the engine.
        pass.line = layout_errorline(x);
        pass.error = layout_errorstring(x);
        object_free(x);
        const juce::AttributedString &text = component.getLayout()->getText();
        for (int i = 0; i < text.getNumAttributes(); ++i) {
            const auto &a = text.getAttribute(i);
            // Attribute ranges count characters of the JUCE string, not UTF-8 bytes, and their end
            // is exclusive, which fits substring. The height is rounded to the nearest whole
            // point, so 11.99 reads as 12 and the tests can compare integers.
            pass.pieces.push_back({text.getText().substring(a.range.getStart(), a.range.getEnd()).toStdString(),
                                   a.font.isBold(), a.font.isItalic(), a.font.isUnderlined(),
                                   a.font.getTypefaceName().toStdString(), int(a.font.getHeightInPoints() + 0.5f),
                                   a.colour});
        }
        for (const auto *link : component.getLayout()->getLinks())
            pass.links.push_back(link);
        return pass;
    }
    std::vector<std::string> texts(const Pass &p) {
        std::vector<std::string> out;
        for (const Piece &piece : p.pieces)
            out.push_back(piece.text);
        return out;
    }
    // The four flags are link, bold, italic and underline, in that order. A null colour leaves the
    // choice to the engine. Definitions add up within a test and hold for each later run in it.
    void define(const char *name, const char *format, qlong link, qlong bold, qlong italic, qlong underline,
                const jrgba *colour = nullptr) {
        if (!elements)
            elements = hashtab_new(0);
        hashtab_store(elements, gensym(name), element_new(gensym(name), gensym(format), link, bold, italic, underline, colour));
    }

    // Declared before the component so that it is built first and destroyed last; members are
    // destroyed in reverse order.
    MessageThreadForTest toolkit;
    // One component serves all the runs of a test, so what it keeps from one pass is still there
    // in the next.
    MarkupComponent component{nullptr, false};
    hashtab *elements = nullptr;
};

using Texts = std::vector<std::string>;
const juce::Colour kBlackColour = juce::Colours::black;
const juce::Colour kLinkColour = juce::Colour::fromFloatRGBA(0, 0, 1, 1);

TEST_F(MarkupLayout, TagsGiveTheirPiecesInTheStyleInForceBeforeEachTag) {
    struct Case {
        const char *markup;
        Texts texts;
        // Pieces not listed must lack the style, so a style that leaks into a neighbour fails as
        // well as one that is missing.
        std::vector<int> bold, italic, underline; // piece indexes
    };
    // A break gives "\r" and swallows a space right after it. A run of tabs and spaces folds into
    // one space. Character references work in decimal and hex: 65 is "A" and hex 42, which is 66,
    // is "B". Tags with unknown names, comments and processing instructions leave nothing, while
    // the "<b>" inside CDATA stays as text.
    const Case cases[] = {
        {"plain <b>bold</b> plain", {"plain ", "bold", " plain"}, {1}, {}, {}},
        {"<B>x</B> y", {"x", " y"}, {0}, {}, {}},
        // The separating space takes the next piece's style; the view's
        // attributed string merges neighbours of one style.
        {"<i>a</i><u>b</u>", {"a", " b"}, {}, {0}, {1}},
        {"<b><i>x</i></b>", {"x"}, {0}, {0}, {}},
        {"a<br/>b", {"a\rb"}, {}, {}, {}},
        {"a<br/> b", {"a\rb"}, {}, {}, {}},
        {"x &amp; y &lt;&#65;&#x42;", {"x & y <AB"}, {}, {}, {}},
        {"a\t\t  b", {"a b"}, {}, {}, {}},
        {"<unknown>in</unknown> out", {"in out"}, {}, {}, {}},
        {"<!-- c --><?pi x?>t<![CDATA[<b>]]>", {"t<b>"}, {}, {}, {}},
        {"", {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        const Pass p = run(c.markup);
        EXPECT_TRUE(p.parsed) << c.markup;
        // This also fixes the number of pieces. It does not stop the test on a mismatch, so the
        // loop below runs over the pieces found rather than those expected.
        EXPECT_EQ(texts(p), c.texts) << c.markup;
        for (size_t i = 0; i < p.pieces.size(); ++i) {
            auto has = [i](const std::vector<int> &v) { return std::find(v.begin(), v.end(), int(i)) != v.end(); };
            EXPECT_EQ(p.pieces[i].bold, has(c.bold)) << c.markup << " piece " << i;
            EXPECT_EQ(p.pieces[i].italic, has(c.italic)) << c.markup << " piece " << i;
            EXPECT_EQ(p.pieces[i].underline, has(c.underline)) << c.markup << " piece " << i;
            EXPECT_EQ(p.pieces[i].face, "Arial");
            EXPECT_EQ(p.pieces[i].size, 12);
            EXPECT_EQ(p.pieces[i].colour, kBlackColour) << c.markup;
        }
    }
}

TEST_F(MarkupLayout, WhitespaceFoldsPerPieceOfCharacterData) {
    // The parser reports a line break as a piece of its own, so a run
    // across it folds into two spaces.
    EXPECT_EQ(texts(run("a \n b")), Texts{"a   b"});
    // The break alone becomes one space. In the case above, "a ", the break and " b" each leave
    // one space, and folding does not join them, so three stand between the letters.
    EXPECT_EQ(texts(run("a\nb")), Texts{"a b"});
    juce::String s("  a \t b  ");
    // The string is changed in place. With false a leading run shrinks to one space; with true,
    // below, it goes altogether.
    layout_fix_whitespace(s, false);
    EXPECT_EQ(s, " a b ");
    s = "  a \t b";
    layout_fix_whitespace(s, true);
    EXPECT_EQ(s, "a b");
}

TEST_F(MarkupLayout, FontElementsStackFaceSizeAndColour) {
    // The inner font gives only a size, so "x" takes face and colour from the outer one. "red"
    // gives black, which makes "k" look just like the plain spaces around it, and the three merge
    // into " k ". That piece already ends in a space, so "r" gets no separating one.
    const Pass p = run("<font face='Courier' color='#00FF00'>g<font size='20'>x</font></font>"
                       "<font color='red'>k</font> <font color='ff0000'>r</font>");
    // Stops the test on a mismatch, because the checks below index four pieces.
    ASSERT_EQ(texts(p), (Texts{"g", " x", " k ", "r"}));
    EXPECT_EQ(p.pieces[0].face, "Courier");
    EXPECT_EQ(p.pieces[0].colour, juce::Colour(0, 255, 0));
    EXPECT_EQ(p.pieces[1].face, "Courier");
    EXPECT_EQ(p.pieces[1].size, 20);
    EXPECT_EQ(p.pieces[1].colour, juce::Colour(0, 255, 0));
    EXPECT_EQ(p.pieces[2].colour, kBlackColour); // not six characters
    EXPECT_EQ(p.pieces[2].face, "Arial");
    EXPECT_EQ(p.pieces[3].colour, juce::Colour(255, 0, 0));
    // A stray end never removes the initial font.
    const Pass stray = run("</font>t");
    EXPECT_FALSE(stray.parsed); // mismatched against the wrapper
    // The font element is well formed here; it is the "</b>" after it that meets the wrapper's
    // start tag. The "a" laid out before that point stays.
    const Pass nested = run("<font size='30'>a</font></b>");
    EXPECT_FALSE(nested.parsed);
    EXPECT_EQ(texts(nested), Texts{"a"});
}

// The style is found once per change of the font stack and the fonts are
// kept by the component: an end must give back the enclosing style, and a
// later pass with another link style must not get the fonts of the first.
TEST_F(MarkupLayout, StylesKeptAcrossPiecesAndPassesFollowTheStackAndTheLinkStyle) {
    const Pass p = run("<font size='20' color='#00FF00'>g</font>h<a href='t'>l</a>");
    // The separating space goes to the piece after it, so " h" is wholly in the initial font
    // again, although the space follows text in 20 points.
    ASSERT_EQ(texts(p), (Texts{"g", " h", " l"}));
    EXPECT_EQ(p.pieces[0].size, 20);
    EXPECT_EQ(p.pieces[1].size, 12);
    EXPECT_EQ(p.pieces[1].colour, kBlackColour);
    EXPECT_FALSE(p.pieces[2].bold);
    EXPECT_TRUE(p.pieces[2].underline);
    // The link style is now bold without underline, the reverse of the first run, on the same
    // component. Both pieces come out bold at 12 points without underline, so the link colour is
    // what keeps them from merging into one.
    const Pass again = run("<a href='t'>l</a><b>b</b>", 1, 0);
    ASSERT_EQ(texts(again), (Texts{"l", " b"}));
    EXPECT_TRUE(again.pieces[0].bold);
    EXPECT_FALSE(again.pieces[0].underline);
    EXPECT_EQ(again.pieces[0].colour, kLinkColour);
    EXPECT_TRUE(again.pieces[1].bold);
    EXPECT_EQ(again.pieces[1].size, 12);
}

TEST_F(MarkupLayout, LinksCarryTargetTooltipAndTheLinkStyle) {
    Pass p = run("<a href='doc' title='Open'>here</a>");
    ASSERT_EQ(p.links.size(), 1u);
    EXPECT_EQ(p.links[0]->text, "here");
    EXPECT_EQ(p.links[0]->target, "doc");
    EXPECT_EQ(p.links[0]->tooltip, "Open");
    EXPECT_EQ(p.pieces[0].colour, kLinkColour);
    EXPECT_TRUE(p.pieces[0].underline);
    EXPECT_FALSE(p.pieces[0].bold);

    // Attribute names match in upper case too, and the link style here is turned round: bold on,
    // underline off.
    p = run("<a HREF='doc'>x</a>", 1, 0);
    ASSERT_EQ(p.links.size(), 1u);
    EXPECT_EQ(p.links[0]->target, "doc");
    EXPECT_TRUE(p.pieces[0].bold);
    EXPECT_FALSE(p.pieces[0].underline);

    // The target of a "link" element is built from the tag: its name, then each attribute's name
    // and value. A value with a space is quoted, one without is not, and a space follows each
    // value, hence the one at the end.
    p = run("<link message='a b' n='1'>go</link>");
    ASSERT_EQ(p.links.size(), 1u);
    EXPECT_EQ(p.links[0]->target, "link message \"a b\" n 1 ");
    EXPECT_EQ(p.links[0]->tooltip, "");

    // An element nested in a link adds its text to that link rather than splitting it. The link
    // style decides the look alone, so "two" is not bold and the whole link is one piece.
    p = run("<a href='x'>one <b>two</b></a>");
    ASSERT_EQ(p.links.size(), 1u);
    EXPECT_EQ(p.links[0]->text, "one two");
    EXPECT_EQ(texts(p), Texts{"one two"});
    EXPECT_FALSE(p.pieces[0].bold);

    // An "a" without "href" does not take the target of the link before.
    p = run("<a href=';r bang'>first</a> <a>second</a>");
    ASSERT_EQ(p.links.size(), 2u);
    EXPECT_EQ(p.links[1]->target, "");
    // An end without its start does nothing.
    p = run("x<b></b>");
    EXPECT_TRUE(p.links.empty());
}

TEST_F(MarkupLayout, DefinedElementsMakeLinksAndPiecesInTheirColourOrTheLinkColour) {
    define("o", "object %s", 1, 0, 0, 1);
    define("k", "unused", 0, 1, 0, 0);
    define("g", "go %s", 1, 0, 1, 0, &kGreen);
    define("Up", "never %s", 1, 0, 0, 0);
    define("f", "%n %s and %s", 1, 0, 0, 0);
    // Three links come out, from "o", "g" and "f": "k" has its link flag at 0 and "Up" is not
    // found. The plain space after "metro" is piece 1, which puts "word" at index 2.
    Pass p = run("<o>metro</o> <k>word  </k><g>x</g> <Up>up</Up> <f>t</f>");
    ASSERT_EQ(p.links.size(), 3u);
    EXPECT_EQ(p.links[0]->text, "metro");
    EXPECT_EQ(p.links[0]->target, "object metro");
    EXPECT_EQ(p.links[0]->tooltip, "");
    EXPECT_TRUE(p.pieces[0].underline);
    EXPECT_EQ(p.pieces[0].colour, kLinkColour);
    // Not a link, no colour: its text without trailing spaces, in the link colour.
    EXPECT_EQ(p.pieces[2].text, "word");
    EXPECT_TRUE(p.pieces[2].bold);
    EXPECT_EQ(p.pieces[2].colour, kLinkColour);
    EXPECT_EQ(p.links[1]->target, "go x");
    EXPECT_TRUE(p.pieces[3].italic);
    EXPECT_EQ(p.pieces[3].colour, juce::Colour::fromFloatRGBA(0, 0.5f, 0, 1));
    // Upper-case names are never found: only the text shows, plain.
    bool up_plain = false;
    // Searched for by content, because plain text can merge with the spaces beside it and so has
    // no fixed index.
    for (const Piece &piece : p.pieces)
        up_plain |= piece.text.find("up") != std::string::npos && piece.colour == kBlackColour;
    EXPECT_TRUE(up_plain);
    // A format is text: only its first "%s" takes the element's text.
    EXPECT_EQ(p.links[2]->target, "%n t and %s");

    // "foo" is the name of the element the engine wraps around the whole markup, so defining it
    // turns all of the text into one link.
    define("foo", "all %s", 1, 0, 0, 0);
    p = run("whole text");
    ASSERT_EQ(p.links.size(), 1u);
    EXPECT_EQ(p.links[0]->target, "all whole text");
}

TEST_F(MarkupLayout, LongTextIsCutAt2047BytesBeforeAPartialCharacter) {
    // Exactly 2,047 of the 3,000 one-byte characters remain.
    Pass p = run(std::string(3000, 'a'));
    ASSERT_EQ(p.pieces.size(), 1u);
    EXPECT_EQ(p.pieces[0].text.size(), 2047u);
    // "é" is two bytes: at 2,046 bytes only one fits, so it goes whole.
    p = run(std::string(2046, 'a') + "\xC3\xA9" + "tail");
    ASSERT_EQ(p.pieces.size(), 1u);
    EXPECT_EQ(p.pieces[0].text, std::string(2046, 'a'));
    // Target and text are cut separately. The euro sign takes three bytes, and 2,045 + 3 = 2,048
    // is one too many, so the target loses it. In the text 2,045 + 2 = 2,047 just fits, so the
    // first "é" stays and the second goes.
    p = run("<a href='" + std::string(2045, 't') + "\xE2\x82\xAC" + "'>" + std::string(2045, 'x') + "\xC3\xA9\xC3\xA9</a>");
    ASSERT_EQ(p.links.size(), 1u);
    EXPECT_EQ(p.links[0]->target.toStdString(), std::string(2045, 't'));
    EXPECT_EQ(p.links[0]->text.toStdString(), std::string(2045, 'x') + "\xC3\xA9");
}

TEST_F(MarkupLayout, AParseErrorKeepsEarlierPiecesAndGivesItsLine) {
    struct Case {
        const char *markup;
        qlong line;
    };
    const Case cases[] = {
        {"one\ntwo <b>bold\nthree", 3}, {"a &nbsp; b", 1}, {"x\n<a href=x>y</a>", 2}, {"\n\n<", 3},
    };
    for (const Case &c : cases) {
        const Pass p = run(c.markup);
        EXPECT_FALSE(p.parsed) << c.markup;
        EXPECT_EQ(p.line, c.line) << c.markup;
        EXPECT_FALSE(p.error.empty());
    }
    const Pass p = run("kept <b>bold</b> <i>x</u>");
    EXPECT_FALSE(p.parsed);
    EXPECT_EQ(p.error, "mismatched tag");
    // At least two, not exactly: how much of the text after "bold" is laid out before the error is
    // left open.
    ASSERT_GE(p.pieces.size(), 2u);
    EXPECT_EQ(p.pieces[0].text, "kept ");
    EXPECT_EQ(p.pieces[1].text, "bold");
}

TEST(MarkupColour, SixHexDigitsWithOrWithoutANumberSignElseBlack) {
    struct Case {
        const char *text;
        jrgba colour;
    };
    // Each pair of digits is divided by 255, so hex 80, which is 128, gives 128 / 255. Five
    // digits, seven digits, a colour name, an empty text and letters beyond F all give opaque
    // black.
    const Case cases[] = {
        {"#FF0000", {1, 0, 0, 1}}, {"00ff00", {0, 1, 0, 1}}, {"#000080", {0, 0, 128 / 255.0, 1}},
        {"#12345", {0, 0, 0, 1}},  {"red", {0, 0, 0, 1}},    {"#GG0000", {0, 0, 0, 1}},
        {"", {0, 0, 0, 1}},        {"#1234567", {0, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        // Starts out of range, so a bad text that left the colour unwritten would fail instead of
        // passing as black.
        jrgba got{9, 9, 9, 9};
        layout_hexcolorstring2jrgba(c.text, &got);
        EXPECT_DOUBLE_EQ(got.red, c.colour.red) << c.text;
        EXPECT_DOUBLE_EQ(got.green, c.colour.green) << c.text;
        EXPECT_DOUBLE_EQ(got.blue, c.colour.blue) << c.text;
        EXPECT_DOUBLE_EQ(got.alpha, 1.0) << c.text;
    }
}

// If "<" were replaced first, the ampersand of its "&#0060;" would be escaped in turn. The third
// case shows that text which already looks escaped is escaped again, so a text must pass through
// just once.
TEST(MarkupEscape, AmpersandFirstThenLessThenGreater) {
    const std::pair<const char *, const char *> cases[] = {
        {"a<b & c>d", "a&#0060;b &#0038; c&#0062;d"},
        {"plain text", "plain text"},
        {"&#0060;", "&#0038;#0060;"},
        {"", ""},
    };
    for (const auto &[in, out] : cases) {
        // The function allocates the result, for an empty text too, and the caller frees it.
        char *escaped = nullptr;
        markup_escapedtext_util(in, &escaped);
        ASSERT_NE(escaped, nullptr);
        EXPECT_STREQ(escaped, out);
        sysmem_freeptr(escaped);
    }
}

} // namespace
} // namespace qor::test
