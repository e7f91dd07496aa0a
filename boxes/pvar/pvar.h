/*
** boxes/pvar/pvar.h
** The named-box forwarder ("pvar"): an object that talks to the box of
** its patcher holding a scripting name, with no patch line. What it gets
** goes to that box's object; what that object sends from its outlets also
** leaves the forwarder's outlets of the same positions.
*/
#pragma once

#include "qor/inout.h"
#include "qor/types.h"

extern "C" {

typedef struct _pvar {
    object ob;
    symbol *name;        /* the target box's scripting name; "" when none */
    outlet **connected;  /* per own outlet, the target outlet it joins, or null */
    object *target;      /* the object the outlets are joined to, or null */
    qlong count;         /* own outlets; 1 by default */
    outlet **outlets;    /* own outlets, left to right */
    qlong pending;       /* named at creation before any box had the name */
    object *patcher;     /* the patcher it was made in */
} t_pvar;

/* Class set-up; once. */
void pvar_initclass(void);
/* Arguments: [name] [outlet count]; an integer first is the count. */
void *pvar_new(symbol *s, qlong argc, atom *argv);
void pvar_free(t_pvar *x);

/* The object of the patcher's box holding the forwarder's name, or null. */
object *pvar_lookup(t_pvar *x);
/* Joins the forwarder's outlets to the object's (leaving any former
   target first) and listens for the object's end. */
void pvar_connect(t_pvar *x, object *target);
/* Leaves the target; answers the outlet count. */
qlong pvar_disconnect(t_pvar *x);

/* The patcher's word that a box took or dropped a name: 0. */
qlong pvar_connectsym(t_pvar *x, symbol *name);
qlong pvar_disconnectsym(t_pvar *x, symbol *name);

} // extern "C"

namespace qor {

/* What the patcher calls on each of its named-box listeners: a forwarder
   follows the name; any other listener that answers "connectsym" or
   "disconnectsym" is told it. */
void pvar_listener_connect(object *listener, symbol *name);
void pvar_listener_disconnect(object *listener, symbol *name);

} // namespace qor
