/*
** parameters/objects/class_parameters.h
** What class registration asks of the parameter layer.
*/
#pragma once

#include "qor/class.h"
#include "qor/parameter.h"

extern "C" {

/* class_parameter_init (qor/parameter.h) adds the parameter attributes
   to a box class that answers "getvalueof" and "setvalueof". */

} // extern "C"
