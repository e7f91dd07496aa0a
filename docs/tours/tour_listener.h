/*
** docs/tours/tour_listener.h
** The tour listener "tourlistener": a box of a stop patcher that reports
** the patch lines the user connects or disconnects in the stop, naming
** each end by its scripting name or else its object's class name.
*/
#pragma once

#include "qor/inout.h"
#include "qor/object.h"

struct _tourguide;

struct _tourlistener {
    object ob;
    _tourguide *guide; // the guide of the loading stop, if any
    outlet *out;
};

extern "C" void tourlistener_initclass(void);
