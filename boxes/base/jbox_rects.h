/*
** boxes/base/jbox_rects.h
** A box's two rectangles and the size rules every change passes, its
** presentation switch, fonts and justification, and fitting text boxes to
** their text, beside what box_record.h declares for construction
** (jbox_setrect, jbox_validaterects, jbox_setpresentation, jbox_reline,
** jbox_bfixwidth, the font setters). Rectangles are selected by
** "patching_rect" or "presentation_rect"; any other name selects nothing.
** Line counts are qlong and ratios double, as the text field's
** measurements are.
*/
#pragma once

#include "boxes/base/box_record.h"

#include "qor/geometry.h"
#include "qor/systhread.h"
#include "qor/types.h"

extern "C" {

/* Rectangles and size rules */

qerr jbox_getrect(object *box, symbol *which, qrect *rect);
/* Applies the size rules to the proposed rectangle in place. */
void jbox_checksize(object *box, symbol *which, qrect *rect);
bool jbox_intersectsrect(object *box, symbol *which, const qrect *rect);
bool jbox_intersectspt(object *box, symbol *which, const qpt *point);
/* The rectangle a message's first argument names: a view gives its mode
   (and is answered through view), a symbol itself. */
symbol *jbox_whichviewrect(qlong argc, atom *argv, object **view);
/* The size of the class's prototype, in the rectangle the message names;
   a presentation rectangle falls back to the prototype's patching one. */
void jbox_set_to_defaultsize(jbox *b, qlong argc, atom *argv);
/* Scales the font with the height of a text box. */
void jbox_setrect_scalefontsize(object *box, symbol *which, const qrect *rect);

/* Text fitting */

/* Lines and the share of the width the text takes, at the rectangle. */
qerr jbox_measuretext(object *box, symbol *which, qlong *lines, double *ratio);
/* The rectangle fitted to that line count and share of the width. */
void jbox_fontfixwidth(object *box, symbol *which, qlong lines, double ratio);
/* Measures before a font change; afterwards the widths keep the text's
   share of them. */
void jbox_prepareforfontchanges(object *box);
void jbox_updatesizeafterfontchanges(object *box);

/* Fonts, justification and text */

/* The legacy "bfont" message: a font of the legacy table and a size. */
void jbox_bfont(jbox *b, qlong number, qlong size);
/* Sets the text field's text. */
void jbox_settext(jbox *b, const char *text);
/* The text field shows the box text buffer: read directly (lock 0), under
   the mutex, or without one inside the timer region of the box's
   scheduler. jbox_updatetextfield and its _lockmutex and _safe forms
   (qor/jbox.h) call it. */
void jbox_updatetextfield_lock(jbox *b, qlong lock, systhread_mutex mutex);

void jbox_fontchanged(object *box, symbol *changed);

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
