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
/* The slot 0..15 whose 16-bit channels equal the colour's, or -1. */
QOR_API qlong get_boxcolor_index_from_jrgba(const jrgba *color);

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
QOR_API object *jpatchline_get_nextline(object *line);
/* No line carries a wiretap yet: null. */
QOR_API object *jpatchline_get_wiretap(object *line);
QOR_API qlong wiretap_get_id(object *wiretap);
QOR_API qlong wiretap_get_flags(object *wiretap);
QOR_API qerr wiretap_set_flags(object *wiretap, qlong flags);

QOR_END_DECLS

#endif
