/*
** qor/jbox.h
** The box accessors: what other subsystems and external objects read
** and set of a box. Each reads or writes one named attribute through the
** attribute layer, so a set runs that attribute's own setter and its
** "attr_modified" notification, and adds none of its own. A getter of
** something the box lacks answers 0, null or the empty symbol; a setter
** answers the attribute layer's error. Rectangles, points and sizes are
** doubles in canvas units; flags are one byte, 0 or 1.
*/
#ifndef QOR_JBOX_H
#define QOR_JBOX_H

#include "qor/geometry.h"

QOR_BEGIN_DECLS

/* The rectangles of the patching and the presentation view. The
   presentation ones read as the patching ones while the box is not in
   presentation. A size set needs exactly two values. */
QOR_API qerr jbox_get_patching_rect(object *box, qrect *rect);
QOR_API qerr jbox_set_patching_rect(object *box, const qrect *rect);
QOR_API qerr jbox_get_presentation_rect(object *box, qrect *rect);
QOR_API qerr jbox_set_presentation_rect(object *box, const qrect *rect);
QOR_API qerr jbox_get_patching_position(object *box, qpt *pos);
QOR_API qerr jbox_set_patching_position(object *box, const qpt *pos);
QOR_API qerr jbox_get_presentation_position(object *box, qpt *pos);
QOR_API qerr jbox_set_presentation_position(object *box, const qpt *pos);
QOR_API qerr jbox_get_patching_size(object *box, qsize *size);
QOR_API qerr jbox_set_patching_size(object *box, const qsize *size);
QOR_API qerr jbox_get_presentation_size(object *box, qsize *size);
QOR_API qerr jbox_set_presentation_size(object *box, const qsize *size);

/* The presentation rectangle when the view's "presentation" is on, else
   the patching one; or the rectangle attribute of that name. */
QOR_API qerr jbox_get_rect_for_view(object *box, object *view, qrect *rect);
QOR_API qerr jbox_set_rect_for_view(object *box, object *view, const qrect *rect);
QOR_API qerr jbox_get_rect_for_sym(object *box, symbol *name, qrect *rect);
QOR_API qerr jbox_set_rect_for_sym(object *box, symbol *name, const qrect *rect);
/* The presentation value first and, only when that set succeeded, the
   patching one; the first error is the answer. */
QOR_API qerr jbox_set_rect(object *box, const qrect *rect);
QOR_API qerr jbox_set_position(object *box, const qpt *pos);
QOR_API qerr jbox_set_size(object *box, const qsize *size);

/* The class name of the held object (of the box when it holds none), the
   held object (the box itself when it holds none), the patcher. */
QOR_API symbol *jbox_get_qorclass(object *box);
QOR_API object *jbox_get_object(object *box);
QOR_API object *jbox_get_patcher(object *box);

QOR_API char jbox_get_hidden(object *box);
QOR_API qerr jbox_set_hidden(object *box, char hidden);
/* Boxes of classes made with font attributes only. */
QOR_API symbol *jbox_get_fontname(object *box);
QOR_API qerr jbox_set_fontname(object *box, symbol *name);
QOR_API double jbox_get_fontsize(object *box);
QOR_API qerr jbox_set_fontsize(object *box, double size);
/* Boxes of classes made with a colour only. */
QOR_API qerr jbox_get_color(object *box, jrgba *color);
QOR_API qerr jbox_set_color(object *box, const jrgba *color);

/* The hint as a symbol, the empty one when none is set. */
QOR_API symbol *jbox_get_hint(object *box);
/* The hint and annotation texts: never null (empty when none is set);
   the box keeps a copy of what is set. */
QOR_API const char *jbox_get_hintstring(object *box);
QOR_API qerr jbox_set_hintstring(object *box, const char *text);
QOR_API const char *jbox_get_annotation(object *box);
QOR_API qerr jbox_set_annotation(object *box, const char *text);
/* Kept for old callers: posts that it is no longer supported and
   answers 0; the set answers -1 for a nonzero flag. */
QOR_API qerr jbox_get_hinttrack(object *box, ...);
QOR_API qerr jbox_set_hinttrack(object *box, char flag, ...);

/* The next and previous box in the patcher's box list. */
QOR_API object *jbox_get_nextobject(object *box);
QOR_API object *jbox_get_prevobject(object *box);
QOR_API symbol *jbox_get_varname(object *box);
QOR_API qerr jbox_set_varname(object *box, symbol *name);
QOR_API symbol *jbox_get_id(object *box);
QOR_API object *jbox_get_textfield(object *box);

QOR_API char jbox_get_canhilite(object *box);
QOR_API char jbox_get_background(object *box);
QOR_API qerr jbox_set_background(object *box, char background);
QOR_API char jbox_get_ignoreclick(object *box);
QOR_API qerr jbox_set_ignoreclick(object *box, char ignoreclick);
QOR_API char jbox_get_drawfirstin(object *box);
QOR_API char jbox_get_outline(object *box);
QOR_API qerr jbox_set_outline(object *box, char outline);
QOR_API char jbox_get_growy(object *box);
QOR_API char jbox_get_growboth(object *box);
QOR_API char jbox_get_nogrow(object *box);
QOR_API char jbox_get_drawinlast(object *box);
QOR_API char jbox_get_mousedragdelta(object *box);
QOR_API qerr jbox_set_mousedragdelta(object *box, char mousedragdelta);
QOR_API char jbox_get_presentation(object *box);

/* 1 when the box answers "understands" with the selector by a nonzero
   number, else 0. */
QOR_API qlong jbox_get_understanding(object *box, symbol *selector);
/* The object the box's "autocompletion" method answers; null when it has
   none. */
QOR_API object *jbox_get_autocompletion(object *box);
/* What the box's "dragtarget" method answers for the flag, or the held
   object when it has no such method. */
QOR_API object *jbox_get_dragtarget(object *box, char flag);
/* Records which prototype the box was made from. */
QOR_API qerr jbox_set_prototypename(object *box, symbol *name);

QOR_END_DECLS

#endif
