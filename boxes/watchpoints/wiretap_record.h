/*
** boxes/watchpoints/wiretap_record.h
** The watchpoint and history records. A watchpoint's monitor writes on
** whichever thread sends through the watched connection while the main
** thread reads for the window and the line's bubble, so everything the
** monitor writes (the last message, the count, the history and the
** recording switch) is guarded by the watchpoint's own lock; the flags
** are read there too.
*/
#pragma once

#include "qor/inout.h"
#include "qor/types.h"

#include <cstdint>
#include <mutex>

/* The history ring: capacity atoms; once full, start is the oldest. */
struct t_history {
    object ob;
    qlong capacity;
    qlong start;
    qlong length;
    atom *atoms;
};

struct t_wiretap {
    object ob;
    symbol *classname;     /* the source object's class; the empty symbol without one */
    object *patcher;       /* the line's patcher */
    object *source;        /* the source box's object */
    object *destination;   /* the destination box's object */
    object *patchline;     /* the watched line */
    struct outlet *outlet; /* the line's outlet */
    qlong id;              /* 1..1000; 0 when every number was taken */
    qlong lastcount;       /* atoms in lastatoms */
    atom *lastatoms;       /* the last message; owned */
    void *receiver;        /* the line's inlet: names the connection */
    qlong count;           /* messages seen since creation or the last reset */
    t_history *history;    /* owned */
    qlong recording;       /* messages go to the history while non-zero */
    int32_t flags;         /* WIRETAP_FLAG_ bits */
    std::mutex *lock;      /* guards the fields the monitor writes; owned */
};
