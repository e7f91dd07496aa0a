/*
** parameters/objects/object_parameter_live_stub.h
** STUB: least forms of two host-device questions that registration
** answers in full; removed when registration's own forms arrive.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* 1 when the object's host device is a device of the Rira host. */
qlong object_parameter_is_in_Live(object *x);
/* 1 when the object is a visible numeric parameter with an index. */
qlong object_parameter_is_automated(object *x);

} // extern "C"
