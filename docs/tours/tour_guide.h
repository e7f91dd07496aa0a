/*
** docs/tours/tour_guide.h
** The tour guide "tourguide": one guided tour read from its tour file, the
** fixed-size window it opens and the stop patchers it shows there one at
** a time, its buttons' actions and the enabling of the window's commands.
*/
#pragma once

#include "qor/hashtab.h"
#include "qor/jgraphics.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"

// One stop of the tour file, in file order.
struct _tourstop {
    symbol *id;
    symbol *patcher;
    qlong locked;
    qlong notopaque; // 1 when the stop's "opaque" is 0
    qlong lockedit;
};

struct _tourguide {
    object ob;
    symbol *filename;
    _tourstop *stops; // owned
    qlong stopcount;
    hashtab *stopsbyid;      // id -> a stop of the array (references)
    hashtab *maskedcommands; // set: the commands masks of this stop expose
    hashtab *buttoncommands; // set: the commands "pv_" buttons offer
    qlong current;
    qlong width, height;
    symbol *title;
    qlong locked;
    object *tourpatcher;
    object *tourview;
    object *stopview;
    object *stoppatcher; // owned
    qlong offsetx, offsety;
    linklist *maskrects; // owned qrect blocks, overlay coordinates
    linklist *maskboxes; // references, in the rectangles' order
    object *holder;
    char freeing;
    qlong direction; // previous index minus new: < 0 going forward
    qlong previous;
    jrgba overlaycolor;
    jrgba bgcolor;
    linklist *listeners; // references to the stop's listeners
};

extern "C" {

// Makes a guide for the tour file `name` and starts the tour. Nothing
// opens for a file without stops.
void qor_showtour(object *owner, symbol *name);

void tourguide_initclass(void);

} // extern "C"

namespace qor {

// Reads the guide's file into its fields: false when no file, no
// dictionary or no stop was taken. Bad stops are passed over with a
// console error naming the file.
bool tourguide_read(_tourguide *x);

// The guide shows the stop of the id; an unknown id posts an error.
void tourguide_gotostop(_tourguide *x, symbol *id);

// A button's action, as its deferred mouse-up runs it.
void tourguide_doselector(_tourguide *x, symbol *identifier);

// The guide's answer to the tour view: *decides 1 when the guide disables
// the command itself, 0 when the view decides.
void tourguide_updatecommand(_tourguide *x, symbol *command, qlong *decides);

// The guide's new instance (no tour started); null without the class.
_tourguide *tourguide_new(symbol *name);

} // namespace qor
