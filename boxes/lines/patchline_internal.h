/*
** boxes/lines/patchline_internal.h
** What the patch line's files share: each topic file adds its own
** attributes and messages to the class when the class file asks, in the
** order the class lists them, and the small answers every topic uses.
*/
#pragma once

#include "boxes/lines/patchline_record.h"

#include "qor/class.h"
#include "qor/types.h"

namespace qor {

inline jpatchline *line_rec(object *line) { return reinterpret_cast<jpatchline *>(line); }

/* A placeholder box grows the inlets and outlets its lines name. */
bool patchline_isplaceholder(object *box);

/* Setters of read-only attributes refuse quietly. */
qerr patchline_readonly(object *line, object *attr, qlong argc, atom *argv);

/* The attribute flags of a read-only attribute: opaque to users and code. */
constexpr qlong PATCHLINE_READONLY = 0x202;

/* Points and path (patchline_points.cpp): "startpoint", "endpoint",
   "nummidpoints", "midpoints", "allpoints". */
void patchline_points_attributes(qorclass *c);
/* "straightthresh", "straightstart", "straightend". */
void patchline_straight_attributes(qorclass *c);
/* The midpoint, segment, hit-test, straightening and bounds messages. */
void patchline_points_methods(qorclass *c);
/* Painting and animation (patchline_paint.cpp): "paint", "pulsate",
   "animate", and the paint methods of the built-in types. */
void patchline_paint_methods(qorclass *c);
/* Routing (patchline_route.cpp): "route", "lineup", "movementcost". */
void patchline_route_methods(qorclass *c);
/* Watchpoints (patchline_wiretap.cpp): "addwiretap", "removewiretap",
   "disablewiretap" and "notify". */
void patchline_wiretap_methods(qorclass *c);
/* The connection is made: the stored watchpoint comes back on it. */
void patchline_wiretap_plugged(object *line);
/* The connection is gone: the watchpoint forgets the outlet it watched. */
void patchline_wiretap_unbind(object *line);

} // namespace qor

extern "C" {

/* Drops the cached paths and tells the patcher "linechanged". */
void jpatchline_notifychanged(object *line);
/* Stops the line's running animation, if any. */
void jpatchline_cancelanimations(object *line);
/* The wiggle of a line just connected, over that many milliseconds. */
void jpatchline_wiggle(object *line, qlong duration);
/* Applies the straight flags to the first and last midpoints. */
void jpatchline_straightenends(object *line);
/* Routes the line around the patcher's boxes: 0 when routed, -1 when the
   search failed and the fixed layout was used instead. */
qlong jpatchline_route(object *line);
/* The fixed layout: two midpoints at half height when the inlet is lower,
   else four, 10 units past each end. Answers 0. */
qlong jpatchline_lineup(object *line);
/* The line's price of a search step: turns, negative cells, boxes and
   their margins cost more. */
qlong jpatchline_movementcost(object *line, struct t_astar *search, struct t_astarnode *node,
                              qlong x, qlong y, qlong direction);

} // extern "C"
