/*
** boxes/lines/patchline_types.h
** The type a patch line carries, taken from its outlet through inlet
** relays, the paint method that type chooses, and the probes the line
** runs on its source object.
*/
#pragma once

#include "qor/class.h"
#include "qor/patchline.h"
#include "qor/types.h"

struct outlet;


/* An entry of the paint-method table; the two widths are kept as given. */
struct jpatchline_paintentry {
    jpatchline_paintfn fn;
    double a;
    double b;
};

extern "C" {

/* The type at the end of the outlet's source chain, its owner and its
   ordinal among the owner's outlets; null when a relay leads nowhere. */
symbol *outlet_gets2(struct outlet *o, object **owner, qlong *ordinal);
/* The n-th chain: at every relay the first n sources are passed over.
   Sets *type only when a chain is found; answers 1 then, else 0. */
qlong outlet_gets2_nth(struct outlet *o, qlong n, object **owner, symbol **type, qlong *ordinal,
                       qlong allow);

/* The entry registered for the type, or null. */
const jpatchline_paintentry *jpatchline_findpaintmethod(symbol *type);
void jpatchline_initpaintmethod(object *line);
symbol *jpatchline_gettype(object *line);
qlong jpatchline_istype(object *line, symbol *type);
qlong jpatchline_issignaltype(object *line);
qlong jpatchline_ismultichannelsignal(object *line);

/* Calls "<type>_<name>" on the object the line's source chains reach,
   with the outlet's ordinal; its answer in *result (0 when none). */
void jpatchline_probemessage(object *line, symbol *name, qlong *result);

void jpatchline_paint_signal(object *line, object *view, qlong selected, qlong flag);
void jpatchline_paint_multichannelsignal(object *line, object *view, qlong selected, qlong flag);
void jpatchline_paint_wug_matrix(object *line, object *view, qlong selected, qlong flag);
void jpatchline_paint_wug_gl_texture(object *line, object *view, qlong selected, qlong flag);

} // extern "C"

namespace qor {
/* The probe messages and the "channels" attribute (patchline_probes.cpp). */
void patchline_probe_methods(qorclass *c);
qerr patchline_get_channels(object *line, object *attr, qlong *argc, atom **argv);
} // namespace qor
