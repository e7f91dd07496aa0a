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
struct jpatchline_paintentry;

/* Midpoints a line keeps, as x, y pairs. */
constexpr qlong JPATCHLINE_MAXMIDPOINTS = 32;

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
    /* The midpoints, as x, y pairs. */
    qlong l_midpointvalues; /* doubles in l_midpoints (two per midpoint) */
    double l_midpoints[2 * JPATCHLINE_MAXMIDPOINTS];
    /* Cached shapes, rebuilt when stale. */
    void *l_scratchgraphics;
    void *l_path;
    void *l_strokedpath;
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
    void *l_animation;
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

} // extern "C"
