/*
** graphics/text/text_context.cpp
** Text on a drawing context: the context's font, measuring with it, and
** showing a line of text (or its outlines) from the current point, whose
** y is the baseline.
*/
#include "core/utilities/c_edge.h"
#include "platform/system/juce_text.h"
#include "graphics/context/context_record.h"
#include "graphics/paint/pattern_record.h"
#include "graphics/text/textlayout_record.h"
#include "qor/symbol.h"

// Keeps a font in the context's current state and measures or draws text with it. Size, underline
// and measuring calls pass that font record on to the functions for font handles. Showing text and
// adding its outlines both lay one line from the current point with lay_line, then move the point
// to the line's end, so that a following call continues the same line. Showing draws at once,
// while the outlines join the context's path.
void jgraphics_select_font_face(t_jgraphics *g, const char *family, t_jgraphics_font_slant slant,
                                t_jgraphics_font_weight weight) {
    if (!g || !family)
        return;
    t_jfont &font = g->state->font;
    qor::edge([&] {
        symbol *name = gensym(family);
        // The size is read from the font being replaced, so choosing a face keeps the current
        // size.
        font.font = qor::make_font(name, weight != 0, slant != 0, jfont_get_font_size(&font));
        font.family = name;
    });
}

void jgraphics_select_jfont(t_jgraphics *g, t_jfont *font) {
    if (!g || !font)
        return;
    // Copies the font and family, not the handle. No reference is taken, so the caller may destroy
    // the handle afterwards.
    g->state->font.font = font->font;
    g->state->font.family = font->family;
}

void jgraphics_set_font_size(t_jgraphics *g, double size) {
    if (g)
        jfont_set_font_size(&g->state->font, size);
}

void jgraphics_set_underline(t_jgraphics *g, int underline) {
    if (g)
        jfont_set_underline(&g->state->font, underline);
}

void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *extents) {
    if (g)
        jfont_extents(&g->state->font, extents);
}

void jgraphics_text_measure(t_jgraphics *g, const char *utf8, double *width, double *height) {
    if (g)
        jfont_text_measure(&g->state->font, utf8, width, height);
}

void jgraphics_text_measuretext_wrapped(t_jgraphics *g, const char *utf8, double wrapwidth,
                                        int includewhitespace, double *width, double *height,
                                        int *numlines) {
    if (g)
        jfont_text_measuretext_wrapped(&g->state->font, utf8, wrapwidth, includewhitespace, width,
                                       height, numlines);
}

namespace {

// The line laid out from the current point; its x and y, and its width
// with whitespace.
struct Line {
    juce::GlyphArrangement glyphs;
    // lay_line fills these in; the starting zeros give the width a defined value before the line
    // is measured.
    double x = 0, y = 0, width = 0;
};

void lay_line(t_jgraphics *g, const char *utf8, Line &line) {
    jgraphics_get_current_point(g, &line.x, &line.y);
    line.glyphs.addLineOfText(g->state->font.font, qor::juce_text(utf8), float(line.x),
                              float(line.y));
    // Whitespace counts here, so a trailing space still advances the point and "a " followed by
    // "b" keeps its gap.
    line.width = line.glyphs.getBoundingBox(0, -1, true).getWidth();
}

} // namespace

void jgraphics_show_text(t_jgraphics *g, const char *utf8) {
    if (!g || !utf8)
        return;
    Line line;
    qor::edge([&] {
        lay_line(g, utf8, line);
        const t_jgraphics_state *s = g->state;
        juce::Graphics &out = qor::context_graphics(g);
        // The fill must be set before the glyphs are drawn. Without a source, the fill already on
        // the graphics is used.
        if (s->source)
            out.setFillType(s->source->getFillType(s->source_matrix.followedBy(s->base), 1.0f));
        // Glyphs are positioned in user coordinates, so the user transform applies first and the
        // base transform after it.
        line.glyphs.draw(out, s->user.followedBy(s->base));
    });
    jgraphics_move_to(g, line.x + line.width, line.y);
}

void jgraphics_text_path(t_jgraphics *g, const char *utf8) {
    if (!g || !utf8)
        return;
    Line line;
    qor::edge([&] {
        lay_line(g, utf8, line);
        juce::Path outlines;
        line.glyphs.createPath(outlines);
        // Just the user transform is applied; unlike the drawing in jgraphics_show_text, the base
        // transform is not part of the stored outlines.
        g->path.addPath(outlines, g->state->user);
    });
    jgraphics_move_to(g, line.x + line.width, line.y);
}

int jgraphics_system_canantialiastexttotransparentbg(void) { return 1; }
