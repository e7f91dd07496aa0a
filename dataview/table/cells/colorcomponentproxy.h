/*
** dataview/table/cells/colorcomponentproxy.h
** The colour-cell link "colorcomponentproxy": attached to the colour well
** and the colour pop-up a colour cell opens, it turns their notifications
** into value changes of the cell bracketed by begin and end change, and
** owns the table's click screen so that a click outside closes the pop-up.
**
** Times are 64-bit signed wall-clock milliseconds; flags are bytes.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/types.h"

#include <cstdint>

class ColorCustomComponent;

typedef struct _colorcomponentproxy {
    object ob;
    ColorCustomComponent *cell;
    int64_t lasthidetime; // when a pop-up of the cell last hid; 0 at first
    char intransaction;   // between the colour well's begin and end of a transaction
    char popupfreed;      // the cell's pop-up object is gone; cleared when it opens one
    object *patcher;      // private: holds the hidden colour well, never a document's
    object *well;         // the hidden colour well of the open pop-up, or null
} t_colorcomponentproxy;

extern "C" {
void colorcomponentproxy_initclass(void);
t_colorcomponentproxy *colorcomponentproxy_new(ColorCustomComponent *cell);
void colorcomponentproxy_free(t_colorcomponentproxy *x);
void colorcomponentproxy_notify(t_colorcomponentproxy *x, symbol *registeredname, symbol *msg, void *sender,
                                void *data);
void colorcomponentproxy_clickinscreen(t_colorcomponentproxy *x);
/* The hidden "colorwell" that carries a pop-up for the cell: made in the
   link's own patcher, so it never joins, dirties or is saved with the
   user's document; its creation dictionary takes the attribute name as one
   value, whatever characters it holds. The link hears its notifications.
   Any earlier well of the link is freed first. */
object *colorcomponentproxy_makewell(t_colorcomponentproxy *x, symbol *attrname, char isfill,
                                     const t_fillspec *fill);
void colorcomponentproxy_freewell(t_colorcomponentproxy *x);
}
