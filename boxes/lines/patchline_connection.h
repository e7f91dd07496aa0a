/*
** boxes/lines/patchline_connection.h
** The connection a patch line owns: completing a pending line, plugging
** in and unplugging, the disabled state, ordered delivery, the reports
** to the objects at both ends, its numbers kept right, and the line's
** dictionary and formatting.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

struct _dictionary;

extern "C" {

void jpatchline_free(object *line);
/* 0 when plugged in; -1 with the error posted otherwise. */
qlong jpatchline_completeconnection(object *line, object *box, qlong index);
qlong jpatchline_completeconnection_animated(object *line, object *box, qlong index,
                                             qlong wiggletime);
qlong jpatchline_plugin(object *line);
qlong jpatchline_unplug(object *line);
/* A line in a patcher of the "welk" namespace is drawn but silent. */
void jpatchline_disableoutlet(object *line);
/* Kind 0 disconnected, 1 connected, 2 order may have changed (reported
   only when it did); -1 when the line or a box is missing. */
qlong jpatchline_patchlineupdate(object *line, qlong kind);
void jpatchline_updateinletnum(object *line, qlong redraw);
void jpatchline_updateoutletnum(object *line, qlong redraw);

void jpatchline_appendtodictionary(object *line, struct _dictionary *d);
struct _dictionary *jpatchline_getformatting(object *line);
/* The colour is four doubles, red, green, blue, alpha, as "patchlinecolor". */
void jpatchline_setcolor(object *line, const double *color);
qlong jpatchline_defaultattr(object *line, symbol *attrname);
void jpatchline_setdefaultattr(object *line, symbol *attrname, qlong isdefault, qlong redraw);

} // extern "C"

namespace qor {
/* The patcher's way to have a line report (its hook table). */
void patchline_report(object *line, qlong kind);
qorclass *patchline_class();
method patchline_new_method();
/* The attributes and messages of the connection and the dictionary. */
qerr patchline_set_disabled(object *line, object *attr, qlong argc, atom *argv);
qerr patchline_set_hidden(object *line, object *attr, qlong argc, atom *argv);
qerr patchline_get_colour(object *line, object *attr, qlong *argc, atom **argv);
qerr patchline_set_colour(object *line, object *attr, qlong argc, atom *argv);
qerr patchline_get_paintcolor(object *line, object *attr, qlong *argc, atom **argv);
void patchline_connection_methods(qorclass *c);
} // namespace qor
