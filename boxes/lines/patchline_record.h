/*
** boxes/lines/patchline_record.h
** The patch line record: its two ends, the outlet and inlet it joins,
** its watchpoint, midpoints, cached shapes, paint method, colour, flags,
** animation and the order last reported to its ends. The patcher reads
** it through its hook table; everything else through the line's
** attributes and messages.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

struct _dictionary;
struct _jgraphics;
struct _jpath;
struct jpatchline_paintentry;

/* The midpoint block: a count, a capacity, then capacity x, y pairs of
   which the first count are used. Never below ten pairs. */
struct jpatchline_trail {
    qlong count;
    qlong capacity;
};
constexpr qlong JPATCHLINE_TRAILMIN = 10;

inline double *jpatchline_trail_points(jpatchline_trail *t) {
    return reinterpret_cast<double *>(t + 1);
}

/* The running animation of one line: how far it is, the share spent
   growing an end before the wiggle, where a moving end comes from or goes
   to, and which end that is. */
struct jpatchline_animation {
    double progress;
    double split;
    double anchor[2];
    char fromstart;
    char fromend;
    char freewhendone;
};

struct jpatchline {
    object l_ob;
    object *l_patcher;
    object *l_box1; /* null while the line is drawn from an inlet */
    qlong l_outletnum;
    object *l_box2; /* null while the line is drawn from an outlet */
    qlong l_inletnum;
    /* The source box's outlet and the destination box's inlet (or the
       receiving object for its leftmost inlet); null after unplugging. */
    void *l_outlet;
    void *l_inlet;
    qlong l_watchpoint_flags;
    qlong l_watchpoint_id;
    object *l_wiretap;
    jpatchline_trail *l_trail; /* the midpoints; owned */
    /* Cached shapes, rebuilt when stale. */
    struct _jgraphics *l_scratchgraphics; /* builds paths only; owned */
    struct _jpath *l_path;                /* null when stale */
    struct _jpath *l_strokedpath;         /* the path's outline; null when stale */
    double l_cachedcurveheight;
    qlong l_cachedcurved;
    double l_bounds[4];
    const jpatchline_paintentry *l_paintmethod; /* null: the default painting */
    void *l_routedata;
    double l_color[4]; /* "patchlinecolor", rgba */
    char l_disabled;   /* drawn, but its connection is out of the outlet's list */
    char l_plugged;    /* the connection is made */
    char l_straightstart;
    char l_straightend;
    char l_hidden;
    char l_pulsate;
    int8_t l_probephase;
    char l_owncolor; /* l_color is the line's own, not the patcher's */
    char l_probing;  /* a probe was started on the source object */
    char l_editactive;
    double l_straightthresh; /* midpoints snap within this distance; 6 at first */
    symbol *l_defpaintmethod; /* the type painted by when the outlet declares none */
    jpatchline_animation *l_animation; /* null when none runs; owned */
    qlong l_lastorder;   /* last order reported to the ends; -1 at first */
    qlong l_outletserial; /* the outlet's message serial when connected */
    /* The canvas keeps a dragged end's former inlet or outlet number here
       while it reconnects a pending line; 0 at creation. */
    qlong l_dragnum;
    qlong l_updates; /* times re-laid after a box moved */
    uint8_t l_tempmark;
};

extern "C" {

/* A line from box1's outlet to box2's inlet, in the patcher's line list. */
object *jpatchline_new(object *patcher, object *box1, qlong outlet, object *box2, qlong inlet);
/* Makes the "jpatchline" class (nobox); once. */
void jpatchline_initclass(void);
/* Applies "patchlinecolor", "hidden" and "disabled" of a dictionary. */
void jpatchline_applyformatting(object *line, struct _dictionary *format);

/* The line's watchpoint (boxes/lines/patchline_wiretap.cpp). Adding
   stores the number and flags; an existing watchpoint takes the flags,
   else one is made on a plugged line with the number as wanted, and the
   line keeps the number actually given. Removing sets both to 0 and
   frees it; disabling sets the flags to 0 and keeps the number; appending
   writes "watchpoint_id" and "watchpoint_flags" when there is one. */
void jpatchline_addwiretap(object *line, qlong id, qlong flags);
void jpatchline_removewiretap(object *line);
void jpatchline_disablewiretap(object *line);
void jpatchline_appendwiretap(object *line, struct _dictionary *d);

} // extern "C"
