/*
** docs/tours/tour_mask.h
** The tour mask box "tourmask": a rectangle of a stop patcher that opens a
** hole in the tour's overlay, over itself or over the toolbar item of its
** command; invisible in a locked view, a dashed outline while unlocked.
*/
#pragma once

#include "boxes/base/box_record.h"

#include "qor/symbol.h"

#include <cstddef>

struct _tourmask {
    jbox b;
    symbol *command;
    char clickenabled;
};

extern "C" void tourmask_initclass(void);

namespace qor {

// What an unlocked view shows of a tour box: its outline dashed `dash`
// on, `dash` off, and the text when there is one. Nothing when locked.
void tour_paint_outline(jbox *box, object *view, double dash, symbol *text);

// A tour box made from its creation dictionary, its symbol at `symoffset`
// starting empty; null without a dictionary.
void *tour_box_new(qorclass *c, size_t symoffset, qlong argc, atom *argv);

// The attributes both tour boxes declare the same way.
void tour_box_addsymbol(qorclass *c, const char *name, size_t offset);
void tour_box_addonoff(qorclass *c, const char *name, size_t offset, const char *label, bool paint,
                       method setter);

} // namespace qor
