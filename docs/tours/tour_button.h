/*
** docs/tours/tour_button.h
** The tour button box "tourbutton": a rectangle of a stop patcher that
** runs a tour action when clicked (a stop id or one of the tour's
** selectors); invisible in a locked view, a dashed outline while unlocked.
*/
#pragma once

#include "boxes/base/box_record.h"

#include "qor/symbol.h"

struct _tourbutton {
    jbox b;
    symbol *identifier;
    char unlockedclick; // works in an unlocked view too, and is never drawn
};

extern "C" void tourbutton_initclass(void);
