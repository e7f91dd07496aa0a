/*
** parameters/colors/param_global.h
** The host-colour object: the colours the host reports by name and the
** class colour attributes that follow them.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

extern "C" {

/* Registers the class "param_global" (nobox); once, from parameter_init. */
void param_global_init(void);
/* The one instance, made on first use; null before param_global_init. */
object *param_global_new(void);
/* The class's destructor: the instance owns nothing it would free. */
void param_global_free(object *x);
/* The index of a built-in colour name, or -1. */
qlong param_global_colorname_to_index(symbol *name);
/* ClassesHooks' colour registration. */
void param_global_register_default_color(qorclass *c, symbol *attrname, symbol *colorname,
                                         qlong flags);
/* Frees the registrations, the reported colours and the instance; at
   shut-down (a later use makes a new one). */
void param_global_free_colors(void);

} // extern "C"
