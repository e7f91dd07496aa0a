/*
** boxes/lines/patchline_record.h
** The patch line record: its two ends, the outlet and inlet it joins,
** its colour, flags, midpoints and temporary mark. The patcher reads it
** through its hook table; everything else through the line's attributes.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

struct _dictionary;

/* Midpoints a line keeps, as x, y pairs. */
constexpr qlong JPATCHLINE_MAXMIDPOINTS = 32;

struct jpatchline {
    object l_ob;
    object *l_patcher;
    object *l_box1;
    qlong l_outletnum;
    object *l_box2;
    qlong l_inletnum;
    qlong l_updates; /* times re-laid after a box moved */

    double l_color[4];       /* "color", rgba */
    char l_hidden;           /* "hidden" */
    char l_disabled;         /* "disabled" */
    char l_straightstart;    /* the first midpoint stays under the outlet */
    char l_straightend;      /* the last midpoint stays above the inlet */
    double l_straightthresh; /* midpoints snap within this distance; 6 at first */
    uint8_t l_tempmark;
    qlong l_midpointvalues; /* doubles in l_midpoints (two per midpoint) */
    double l_midpoints[2 * JPATCHLINE_MAXMIDPOINTS];
    /* The messaging connection this line stands for; null when the
       boxes' objects have no such outlet or inlet. */
    void *l_outlet;
    void *l_inlet;
};

extern "C" {

/* A line from box1's outlet to box2's inlet, in the patcher's line list. */
object *jpatchline_new(object *patcher, object *box1, qlong outlet, object *box2, qlong inlet);
/* Makes the "jpatchline" class (nobox); once. */
void jpatchline_initclass(void);
/* Applies "patchlinecolor", "hidden" and "disabled" of a dictionary. */
void jpatchline_applyformatting(object *line, struct _dictionary *format);

} // extern "C"
