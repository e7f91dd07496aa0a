/*
** qor/patchline.h
** Patch lines seen from outside: their attribute accessors, the wiretap
** accessors, and the legacy box-colour palette that line and box colours
** given as numbers come from.
*/
#ifndef QOR_PATCHLINE_H
#define QOR_PATCHLINE_H

#include "qor/geometry.h"

QOR_BEGIN_DECLS

/* Entry 1..16 of the legacy box-colour palette; entry 1 (white) for any
   other number. */
QOR_API void set_jrgba_from_boxcolor_index(qlong number, jrgba *color);
/* Entry 0..47 of the legacy 48-colour table (16-bit channels over
   65535, alpha 1); entry 0 (white) for any other index. */
QOR_API void set_jrgba_from_palette_index(qlong index, jrgba *color);
/* The slot 0..15 whose 16-bit channels equal the colour's, or -1. */
QOR_API qlong get_boxcolor_index_from_jrgba(const jrgba *color);

/* Where the line leaves its outlet and meets its inlet, in patcher
   coordinates; either out-argument may be null; -1 for a null line or
   one whose ends cannot be placed. */
QOR_API qerr jpatchline_get_startpoint(object *line, double *x, double *y);
QOR_API qerr jpatchline_get_endpoint(object *line, double *x, double *y);
QOR_API qlong jpatchline_get_nummidpoints(object *line);
QOR_API char jpatchline_get_pending(object *line);
QOR_API char jpatchline_get_hidden(object *line);
QOR_API qerr jpatchline_set_hidden(object *line, char hidden);
QOR_API qerr jpatchline_get_color(object *line, jrgba *color);
QOR_API qerr jpatchline_set_color(object *line, const jrgba *color);
QOR_API object *jpatchline_get_box1(object *line);
QOR_API object *jpatchline_get_box2(object *line);
QOR_API qlong jpatchline_get_outletnum(object *line);
QOR_API qlong jpatchline_get_inletnum(object *line);
/* Midpoints snap straight within this distance (6 for a new line). */
QOR_API double jpatchline_get_straightthresh(object *line);
QOR_API qerr jpatchline_set_straightthresh(object *line, double threshold);
/* Whether the first midpoint stays under the outlet, the last above the
   inlet. */
QOR_API char jpatchline_get_straightstart(object *line);
QOR_API qerr jpatchline_set_straightstart(object *line, char straight);
QOR_API char jpatchline_get_straightend(object *line);
QOR_API qerr jpatchline_set_straightend(object *line, char straight);
QOR_API object *jpatchline_get_nextline(object *line);
/* The line's watchpoint, or null when it has none. */
QOR_API object *jpatchline_get_wiretap(object *line);
QOR_API qlong wiretap_get_id(object *wiretap);
QOR_API qlong wiretap_get_flags(object *wiretap);
QOR_API qerr wiretap_set_flags(object *wiretap, qlong flags);

/* A paint method of a line type: (line, view, selected, flag). */
typedef void (*jpatchline_paintfn)(object *line, object *view, qlong selected, qlong flag);
/* Lines of that outlet type chosen from now on paint with fn, replacing
   what was registered before; the two widths are kept as given. */
QOR_API void jpatchline_addpaintmethod(symbol *type, jpatchline_paintfn fn, double a, double b);

QOR_END_DECLS

#endif
