/*
** graphics/text/textlayout_query.cpp
** What a laid-out text answers: its bounds and line count, its glyphs'
** boxes and characters, its outlines, and drawing it on a context.
*/
#include "core/utilities/c_edge.h"
#include "graphics/context/context_record.h"
#include "graphics/path/path_record.h"
#include "graphics/text/textlayout_record.h"

namespace qor {

// Reads a finished layout back by glyph index and draws it, without laying the text out again.
// Indexes count glyphs, not bytes of the UTF-8 text. layout_bounds and layout_lines also serve the
// wrapped measuring of fonts. A range that is too long is shortened to the glyphs present, while a
// request for a single glyph outside the layout is refused with an error.
juce::Rectangle<float> layout_bounds(const juce::GlyphArrangement &glyphs, int first, int count,
                                     bool whitespace) {
    const int n = glyphs.getNumGlyphs();
    if (first < 0 || first >= n)
        return {};
    // With 10 glyphs, first 7 and count 5, the count becomes 3.
    if (count < 0 || count > n - first)
        count = n - first;
    return glyphs.getBoundingBox(first, count, whitespace);
}

int layout_lines(const juce::GlyphArrangement &glyphs) {
    int lines = 0;
    float baseline = 0;
    for (int i = 0; i < glyphs.getNumGlyphs(); i++) {
        const float y = glyphs.begin()[i].getBaselineY();
        // Counts baseline changes between neighbours, starting with the first glyph: baselines 12,
        // 12, 26 make 2 lines, and no glyphs make 0.
        if (i == 0 || y != baseline)
            lines++;
        baseline = y;
    }
    return lines;
}

} // namespace qor

void jtextlayout_measuretext(t_jtextlayout *layout, qlong startindex, qlong numchars,
                             int includewhitespace, double *width, double *height,
                             int *numlines) {
    if (!layout)
        return;
    const qlong n = layout->glyphs.getNumGlyphs();
    // A start outside the text becomes n, for which layout_bounds gives an empty box. The check is
    // made on the wide value, before it is narrowed to int.
    const int first = startindex < 0 || startindex > n ? int(n) : int(startindex);
    const int count = numchars < 0 || numchars > n ? -1 : int(numchars);
    const auto box = qor::layout_bounds(layout->glyphs, first, count, includewhitespace != 0);
    if (width)
        *width = box.getWidth();
    if (height)
        *height = box.getHeight();
    // The line count covers the whole layout, even when the box is for a part of it.
    if (numlines)
        *numlines = qor::layout_lines(layout->glyphs);
}

void jtextlayout_draw(t_jtextlayout *layout, t_jgraphics *g) {
    if (!layout || !g)
        return;
    // Saving and restoring keeps the layout's colour from replacing the caller's source.
    jgraphics_save(g);
    const jrgba &c = layout->color;
    jgraphics_set_source_rgba(g, c.red, c.green, c.blue, c.alpha);
    qor::edge([&] {
        juce::Graphics &out = qor::context_graphics(g);
        // The colour comes from the state, so the source has to be set before this.
        out.setColour(g->state->colour);
        layout->glyphs.draw(out, g->state->user.followedBy(g->state->base));
    });
    jgraphics_restore(g);
}

qlong jtextlayout_getnumchars(t_jtextlayout *layout) {
    return layout ? layout->glyphs.getNumGlyphs() : 0;
}

qerr jtextlayout_getcharbox(t_jtextlayout *layout, qlong index, qrect *rect) {
    // On a bad index the rect is left unwritten.
    if (!layout || !rect || index < 0 || index >= layout->glyphs.getNumGlyphs())
        return QERR_GENERIC;
    // The box is where the glyph was placed in the layout's coordinates, before any context
    // transform.
    const auto box = layout->glyphs.getGlyph(int(index)).getBounds();
    *rect = {box.getX(), box.getY(), box.getWidth(), box.getHeight()};
    return QERR_NONE;
}

qerr jtextlayout_getchar(t_jtextlayout *layout, qlong index, qlong *uchar) {
    if (!layout || !uchar || index < 0 || index >= layout->glyphs.getNumGlyphs())
        return QERR_GENERIC;
    *uchar = qlong(layout->glyphs.getGlyph(int(index)).getCharacter());
    return QERR_NONE;
}

t_jpath *jtextlayout_createpath(t_jtextlayout *layout) {
    return qor::edge(nullptr, [&] {
        juce::Path outlines;
        // A null layout still goes on to path_handle, with an empty path.
        if (layout)
            layout->glyphs.createPath(outlines);
        return qor::path_handle(outlines);
    });
}
