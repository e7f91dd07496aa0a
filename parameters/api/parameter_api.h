/*
** parameters/api/parameter_api.h
** The mapping facts of a box that the patcher views ask for. A box's
** usable parameter, in this least form, is its patcher hub's entry for
** the box or for its object.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The name the box's parameter is kept under in its patcher's hub: the
   hub's entry for the box or for its object. Null when it has none. */
symbol *parameter_api_getparamname(object *patcher, object *box);
/* 1 when the box has a usable parameter. */
qlong parameter_api_objectisparameter(object *patcher, object *box);
/* 1 when the box can be mapped: never when its object's extension holds
   "parameter_mappable" 0; always with a usable parameter; otherwise, with
   include_available, when the object's "parameter_enable" is off and its
   "##parameter_hasminmax##" is not 0 (parameter mode could be turned on). */
qlong parameter_api_objectismappable(object *patcher, object *box, qlong include_available);
/* 1: a usable parameter whose "parameter_enable" attribute is invisible;
   3: one whose attribute is visible; 2: none, but a "parameter_enable"
   attribute and "##parameter_hasminmax##" not 0; 0 otherwise. */
qlong parameter_api_getparameterenablestate(object *patcher, object *box);

} // extern "C"
