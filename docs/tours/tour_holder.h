/*
** docs/tours/tour_holder.h
** The tour holder "tourholder": what a stop's patcher view shows itself
** through inside the tour window, owning the overlay that holds it.
*/
#pragma once

#include "qor/object.h"

class TourHolderComponent;

struct _tourholder {
    object ob;
    void *obex;
    object *view; // the stop view
    TourHolderComponent *component; // owned
};

extern "C" void tourholder_initclass(void);
