/*
** boxes/base/jbox_rects.h
** A box's two rectangles and the size rules every change passes, its
** presentation switch, fonts and justification, and fitting text boxes to
** their text. Rectangles are selected by "patching_rect" or
** "presentation_rect"; any other name selects nothing. Line counts are
** qlong and ratios double, as the text field's measurements are.
*/
#pragma once

#include "boxes/base/box_record.h"

#include "qor/geometry.h"
#include "qor/types.h"

extern "C" {

/* Rectangles and size rules */

qerr jbox_getrect(object *box, symbol *which, qrect *rect);
/* Through the size rules; an unchanged result tells nobody. */
void jbox_setrect(object *box, symbol *which, double x, double y, double width, double height);
/* Applies the size rules to the proposed rectangle in place. */
void jbox_checksize(object *box, symbol *which, qrect *rect);
/* Every size rule again on both rectangles, unless layout is deferred. */
void jbox_validaterects(object *box);
void jbox_setpresentation(object *box, char flag);
bool jbox_intersectsrect(object *box, symbol *which, const qrect *rect);
bool jbox_intersectspt(object *box, symbol *which, const qpt *point);
/* The rectangle a message's first argument names: a view gives its mode
   (and is answered through view), a symbol itself. */
symbol *jbox_whichviewrect(qlong argc, atom *argv, object **view);
/* Scales the font with the height of a text box. */
void jbox_setrect_scalefontsize(object *box, symbol *which, const qrect *rect);

/* Text fitting */

/* Fits the rectangle to the text for the wanted line count (0: none). */
void jbox_reline(object *box, symbol *which, qlong lines);
/* The "bfixwidth" message: the width fitted to the text. */
void jbox_bfixwidth(object *box, qlong argc, atom *argv);
/* Lines and the share of the width the text takes, at the rectangle. */
qerr jbox_measuretext(object *box, symbol *which, qlong *lines, double *ratio);
/* The rectangle fitted to that line count and share of the width. */
void jbox_fontfixwidth(object *box, symbol *which, qlong lines, double ratio);
/* Measures before a font change; afterwards the widths keep the text's
   share of them. */
void jbox_prepareforfontchanges(object *box);
void jbox_updatesizeafterfontchanges(object *box);

/* Fonts and justification */

void jbox_setfontsize(object *box, double size);
void jbox_updatefont(object *box, symbol *changed, symbol *fontname, char face, char justification,
                     double size);
void jbox_fontchanged(object *box, symbol *changed);
void jbox_settextjustification(object *box, char value);

} // extern "C"

namespace qor {

/* The text field's measurement of the box's text at a width and height:
   the needed width and height, lines, minimum width and height. False
   for a box without a text field or one that does not measure. */
struct TextLayout {
    double width;
    double height;
    qlong lines;
    double minwidth;
    double minheight;
};
bool box_text_layout(object *box, double width, double height, TextLayout *out);

} // namespace qor
