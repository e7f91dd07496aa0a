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
struct _jgraphics;
struct _jpath;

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
    jpatchline_trail *l_trail; /* the midpoints; owned */
    /* The messaging connection this line stands for; null when the
       boxes' objects have no such outlet or inlet. */
    void *l_outlet;
    void *l_inlet;

    /* ---- shape, painting and animation ---- */
    struct _jgraphics *l_scratchgraphics; /* builds paths only; owned */
    struct _jpath *l_path;                /* cached; null when stale */
    struct _jpath *l_strokedpath;         /* cached outline of the path */
    double l_cachedcurveheight;           /* what the cached path was built with */
    qlong l_cachedcurved;
    double l_bounds[4];                   /* the cached path with its margin */
    jpatchline_animation *l_animation;    /* null when none runs; owned */
    char l_editactive;                    /* being edited: no selection highlight */
    char l_pulsate;                       /* views pulse the line */
    int8_t l_probephase;                  /* dash phase of a sounding signal line */
};

extern "C" {

/* A line from box1's outlet to box2's inlet, in the patcher's line list. */
object *jpatchline_new(object *patcher, object *box1, qlong outlet, object *box2, qlong inlet);
/* Makes the "jpatchline" class (nobox); once. */
void jpatchline_initclass(void);
/* Applies "patchlinecolor", "hidden" and "disabled" of a dictionary. */
void jpatchline_applyformatting(object *line, struct _dictionary *format);

} // extern "C"
