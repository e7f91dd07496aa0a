/*
** parameters/parameter_api.h
** The mapping facts of a box that the patcher views ask for.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The name the box's parameter is kept under in its patcher's hub: the
   hub's entry for the box or for its object. Null when it has none. */
symbol *parameter_api_getparamname(object *patcher, object *box);

} // extern "C"
