/*
** docs/tours/tour_patcher.h
** The tour patcher box "tourpatcher": a box of a stop patcher whose
** messages script the tour window's patcher, through a "thispatcher" made
** as if it stood in that window.
*/
#pragma once

#include "qor/object.h"

struct _tourpatcher {
    object ob;
    object *target; // the "thispatcher" acting on the tour patcher, owned
};

extern "C" void tourpatcher_initclass(void);
