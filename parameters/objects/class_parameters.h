/*
** parameters/objects/class_parameters.h
** What class registration asks of the parameter layer.
*/
#pragma once

#include "qor/class.h"

extern "C" {

/* Adds the parameter attributes to a box class that answers "getvalueof"
   and "setvalueof". */
void class_parameter_init(qorclass *c);

} // extern "C"
