/*
** parameters/hub/parameter_hub.h
** The parameter hub of a patcher in its least form: the parameters its
** holder's name table knows, its bank list, and what the patcher's document keeps of
** it. The hub lives in the extension of the patcher that holds it, under
** "_parameter_hub", and is freed with that patcher.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;

extern "C" {

/* Registers the hub class; once, at the object system's boot. */
void param_hub_initclass(void);
/* A new hub of the patcher (which holds it), or null. */
object *param_hub_new(object *patcher);

/* The live (not stale) record holding a long name in the hub holder's
   name table, or null. */
object *param_hub_getnamedparameter(object *hub, symbol *name);
/* The long name of a record, of an object holding one, or of the box of
   such an object; null when it holds no name. */
symbol *param_hub_getnameofparameter(object *hub, object *parameter);

/* The Parameters window of a hub, or null while there is none. */
object *param_hub_window_new(object *hub);

/* The parameter of that name in the current list of the patcher's hub,
   or null. */
object *object_parameter_get_param_object(object *patcher, symbol *name);

} // extern "C"
