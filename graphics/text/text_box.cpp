/*
** graphics/text/text_box.cpp
** Text fitted into a rectangle: the largest whole point size between two
** bounds at which the text fits inside the rectangle less its margins,
** drawn there; nothing when no size fits.
*/
#include "qor/jgraphics.h"

extern "C" {

void jgraphics_textbox(t_jgraphics *g, const char *text, const qrect *rect, const jrgba *color,
                       t_jgraphics_text_justification justification, const char *fontname,
                       double margin, double minsize, double maxsize,
                       t_jgraphics_font_slant slant, t_jgraphics_font_weight weight) {
    if (!g || !text || !rect || !color || !fontname)
        return;
    jgraphics_select_font_face(g, fontname, slant, weight);
    const double available_w = rect->width - rect->width * margin;
    const double available_h = rect->height - rect->height * margin;
    for (double size = maxsize; size >= minsize; size -= 1) {
        t_jfont *font = jfont_create(fontname, slant, weight, size);
        if (!font)
            return;
        double w = 0, h = 0;
        jfont_text_measure(font, text, &w, &h);
        if (w < available_w && h < available_h) {
            t_jtextlayout *layout = jtextlayout_create();
            if (layout) {
                jtextlayout_set(layout, text, font, rect->x + rect->width * margin,
                                rect->y + rect->height * margin, available_w, available_h,
                                justification, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
                jtextlayout_settextcolor(layout, color);
                jtextlayout_draw(layout, g);
                jtextlayout_destroy(layout);
            }
            jfont_destroy(font);
            return;
        }
        jfont_destroy(font);
    }
}

} // extern "C"
