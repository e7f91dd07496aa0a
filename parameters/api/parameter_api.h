/*
** parameters/api/parameter_api.h
** What mapping, the mapping overlay and the patcher views ask of
** parameters, by long name or by box. Names are found through the hub of
** the patcher's hub holder (its answer to "gethub"), boxes through their
** own records. Nothing here makes a hub: a patcher whose parameters never
** registered has none, and every question about it fails.
**
** Results follow the parameter layer: 0 for success and -1 for failure
** (qerr), pointers or null. A usable parameter is the record of an object
** whose type is numeric (Float, Int or Enum) and that is not stale.
*/
#pragma once

#include "parameters/hub/param_api_info.h"
#include "parameters/record/param_object_record.h"

#include "qor/types.h"

extern "C" {

/* The hub's information on the parameter of that long name: 0, or -1
   without a hub, an unknown name or no record to fill. */
qerr parameter_api_getinfo(object *patcher, symbol *name, struct param_api_info *info);
/* 1 when the hub knows the name, 0 otherwise (also without a hub). */
qlong parameter_api_verify_paramname(object *patcher, symbol *name);
/* The box of the named parameter's object (the object itself when it has
   no box), or null. */
object *parameter_api_box_fromparamname(object *patcher, symbol *name);

/* Sets the named parameter's real value from the first atom, notifying:
   a value within 2^-23 of a whole number becomes that number. 0, or -1
   without a hub, for an unknown name, without atoms, for a value that is
   not finite, or when the parameter refuses it. */
qerr parameter_api_setvalue(object *patcher, symbol *name, qlong argc, atom *argv);
/* The named parameter's real (normalized) value as one float atom, under
   the result-array rule of getters (the caller's array when *argc and
   *argv are both set, else a new one the caller frees with
   sysmem_freeptr). 0, or -1 as for setting, or when reading fails. */
qerr parameter_api_getvalue(object *patcher, symbol *name, qlong *argc, atom **argv);
qerr parameter_api_getnormalizedvalue(object *patcher, symbol *name, qlong *argc, atom **argv);

/* The usable parameter of the object, or else of the object its box
   holds; null when either argument is null or there is none. */
param_object *parameter_api_getparameter(object *patcher, object *box);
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
/* The usable parameter's long name, or null. */
symbol *parameter_api_getparamname(object *patcher, object *box);

} // extern "C"
