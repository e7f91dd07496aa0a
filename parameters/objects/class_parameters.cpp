/*
** parameters/objects/class_parameters.cpp
** The parameter attributes of parameter-enabled box classes. The layer's
** attributes come with the parameter subsystem; until then a class gets
** only the flag that registration sets.
*/
#include "parameters/objects/class_parameters.h"

extern "C" {

void class_parameter_init(qorclass *) {}

} // extern "C"
