/*
** parameters/record/param_hub_least.cpp
** What the record asks of the hub's restores, in the form the record
** gives alone until the hub does that work: a restore never runs.
*/
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "qor/message.h"
#include "qor/object.h"

extern "C" {

qlong param_object_hub_restoring(param_object *) { return 0; }

} // extern "C"
