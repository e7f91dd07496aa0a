/*
** graphics/text/textlayout.cpp
** Text layouts: made, freed, and text laid out in a rect with wrapping,
** justification and cutting, or as one plain line.
*/
#include "core/utilities/c_edge.h"
#include "platform/system/juce_text.h"
#include "graphics/context/jfont_record.h"
#include "graphics/text/textlayout_record.h"

namespace {

// Turns text into positioned glyphs, wrapped or as a single line, and makes and frees the layouts
// that hold them. layout_text does the work for jtextlayout_set and for wrapped measuring. The
// justifications in BLOCK depend on the text as a whole, so that text is laid from baseline 0 and
// then moved into the rect as one block. Setting text replaces the old glyphs, and a failed
// attempt leaves the layout empty.
constexpr int BLOCK = JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED |
                      JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED;

// All glyphs justified as one block into the rounded rect.
void place_block(juce::GlyphArrangement &glyphs, double x, double y, double width, double height,
                 int justification) {
    // Just the corner is rounded: x 10.4 with width 50 covers 10 to 60.
    glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), float(jgraphics_round(x)),
                         float(jgraphics_round(y)), float(width), float(height),
                         juce::Justification(justification));
}

} // namespace

namespace qor {

void layout_text(juce::GlyphArrangement &glyphs, const juce::String &text, const juce::Font &font,
                 double x, double y, double width, double height, int justification, int flags) {
    // Clearing comes before the size check, so a zero width or height gives an empty arrangement,
    // not the previous text.
    glyphs.clear();
    if (width == 0 || height == 0)
        return;
    // Bits above the low seven are dropped before any test: 0x81 is treated as 0x01.
    justification &= 0x7f;
    const bool block = (justification & BLOCK) != 0;
    // Glyphs are placed by baseline, so the ascent is added to the top: y 20 with an ascent of
    // 11.6 gives 32.
    const float baseline = block ? 0.0f : float(jgraphics_round(y + font.getAscent()));
    const float left = float(jgraphics_round(x));
    if (flags & JGRAPHICS_TEXTLAYOUT_NOWRAP) {
        // All bits of the flag must be present. Ellipsis matters just in this unwrapped branch.
        const bool ellipsis =
            (flags & JGRAPHICS_TEXTLAYOUT_USEELLIPSIS) == JGRAPHICS_TEXTLAYOUT_USEELLIPSIS;
        glyphs.addCurtailedLineOfText(font, text, left, baseline, float(width), ellipsis);
        // The line already starts at the left edge, so plain left justification needs no further
        // move.
        if (justification != 0 && justification != JGRAPHICS_TEXT_JUSTIFICATION_LEFT)
            place_block(glyphs, x, y, width, height, justification);
        return;
    }
    // Wrapping looks at the width alone; lines past the bottom of the rect are kept.
    glyphs.addJustifiedText(font, text, left, baseline, float(width),
                            juce::Justification(justification), 0.0f);
    if (block)
        place_block(glyphs, x, y, width, height, justification);
}

} // namespace qor

t_jtextlayout *jtextlayout_create(void) {
    return qor::edge(nullptr, [] { return new t_jtextlayout; });
}

// Both arguments are ignored, so this gives the same layout as jtextlayout_create.
t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *, const jrgba *) {
    return jtextlayout_create();
}

void jtextlayout_destroy(t_jtextlayout *layout) { delete layout; }

void jtextlayout_set(t_jtextlayout *layout, const char *utf8, t_jfont *font, double x, double y,
                     double width, double height, t_jgraphics_text_justification justification,
                     t_jgraphics_textlayout_flags flags) {
    if (!layout)
        return;
    if (!utf8 || !font) {
        layout->glyphs.clear();
        return;
    }
    // A layout that failed partway could hold some of the glyphs, so it is emptied.
    if (!qor::edge([&] {
            qor::layout_text(layout->glyphs, qor::juce_text(utf8), font->font, x, y, width,
                             height, int(justification), int(flags));
        }))
        layout->glyphs.clear();
}

void jtextlayout_settext(t_jtextlayout *layout, const char *utf8, t_jfont *font) {
    if (!layout)
        return;
    layout->glyphs.clear();
    if (!utf8 || !font)
        return;
    // One line from x 0 with its baseline at 0, without wrapping, so letters rise above y 0.
    if (!qor::edge(
            [&] { layout->glyphs.addLineOfText(font->font, qor::juce_text(utf8), 0, 0); }))
        layout->glyphs.clear();
}

void jtextlayout_settextcolor(t_jtextlayout *layout, const jrgba *textcolor) {
    // The colour is read when drawing, so it can be set before or after the text.
    if (layout && textcolor)
        layout->color = *textcolor;
}
