/*
** patcher/patchers/patcher_extra.h
** The parts of the patcher record that are C++ containers: the box-id
** cache, the tables that say whether a box or line is still the patcher's
** (with each box's element of the box list), the scripting-name count,
** the message bar and the bookkeeping of nesting and the scheduler.
*/
#pragma once

#include "patcher/patchers/patcher_record.h"

#include <atomic>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/* Every linked box under its id. Holding every id, not only the ones
   asked for, lets a candidate id be checked without walking the boxes. */
struct jpatcher_boxids {
    std::unordered_map<symbol *, object *> byid;
};

/* The four ends of a connection: a patcher holds one line per key, so
   a duplicate is refused without walking the lines. */
struct jpatcher_linekey {
    object *box1;
    qlong outlet;
    object *box2;
    qlong inlet;
    bool operator==(const jpatcher_linekey &) const = default;
};

struct jpatcher_linekey_hash {
    size_t operator()(const jpatcher_linekey &k) const {
        size_t h = std::hash<const void *>()(k.box1);
        h = h * 31 + std::hash<qlong>()(k.outlet);
        h = h * 31 + std::hash<const void *>()(k.box2);
        return h * 31 + std::hash<qlong>()(k.inlet);
    }
};

/* One end a line meets: a box's inlet or outlet. */
struct jpatcher_ioletkey {
    object *box;
    qlong index;
    bool outlet;
    bool operator==(const jpatcher_ioletkey &) const = default;
};

struct jpatcher_ioletkey_hash {
    size_t operator()(const jpatcher_ioletkey &k) const {
        size_t h = std::hash<const void *>()(k.box);
        return (h * 31 + std::hash<qlong>()(k.index)) * 2 + (k.outlet ? 1 : 0);
    }
};

struct jpatcher_extra {
    /* Membership of the box and line lists, checked before a notification
       queued from another thread is delivered. Each box is kept with its
       element of the box list, so that placing a box never searches the
       list; every change of the box list's order therefore goes through
       the patcher (jpatcher_linkbox, jpatcher_unlinkbox, patcher_movebox),
       which keeps a box in one element from link to unlink. */
    std::unordered_map<object *, struct _linklist_element *> boxes;
    /* Each linked line with the ends it was last keyed and counted by: a
       line renumbered behind the patcher's back still leaves both tables
       by the ends it entered them with. */
    std::unordered_map<object *, jpatcher_linekey> lines;
    /* How many linked lines meet each inlet and outlet: a box draws its
       connected inlets and outlets on every paint, which must not walk the
       lines. An end that no line meets has no entry. */
    std::unordered_map<jpatcher_ioletkey, qlong, jpatcher_ioletkey_hash> ioletlines;
    std::unordered_map<jpatcher_linekey, object *, jpatcher_linekey_hash> linekeys;
    object *lastline; /* the last line made by connecting, while it lives */
    object *announcedfree; /* a box being freed after its "free" went out */
    /* Lines that plugged in before the patcher linked them: their
       "lineconnected" goes out to the views once they are linked. */
    std::vector<object *> connecting;
    std::vector<object *> boxlisteners; /* told "boxmouseenter", "boxmouseleave" */
    object *standin_view; /* a view given without the view layer */
    object *scheduler;    /* "#S" */
    bool owns_scheduler;
    bool owns_prototype; /* "##obexprototype##" was made here */
    bool counted;        /* in the instance count */
    object *snapshotlist;
    jpatcher *nestedin; /* enclosing patcher without a box */
    double pasteoffset[2]; /* added to every box made while nonzero */
    std::vector<object *> pvars; /* named-box listeners ("addpvar") */
    qlong varnamecount = 0;      /* names in p_varnames */
    std::vector<struct _hashtab *> oldvarnames; /* outgrown name tables */
    bool visited;                /* cleared by "traverseclear" */
    double boxscale = 1.0;       /* the factor of "scale" */
    double fontscale = 1.0;      /* the factor of "scalefonts" */
    qlong linecount;             /* "window linecount" */
    bool compiled;               /* "setcompiledflag" */
    object *dspchain;            /* the patcher's own signal chain */
    struct _linklist *tinges;    /* views tinted since "startmoveboxes" */
    bool dragging;               /* a view's drag holds the tinges back */
    struct _linklist *tabs;      /* the tab records this patcher shows */
    object *roottab;             /* the tab showing this patcher among them */
    bool holds_collective;       /* "setcoll" holds the collective it names */
    /* Views shown now: changed by the views on the main thread, read by
       redraw requests from any thread. */
    std::atomic<qlong> visviews{0};
    /* The box linked last while it stays linked: the legacy text's
       messages act on it wherever the stacking order has put it. */
    object *lastlinked = nullptr;
    /* The box list's items in order as jpatcher_getboxes last listed them,
       and the list's count of edits then: while the list stands, a listing
       copies them instead of walking one element after another. */
    std::vector<object *> boxes_listed;
    qlong boxes_listed_edits = -1;
};
