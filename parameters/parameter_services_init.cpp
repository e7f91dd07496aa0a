/*
** parameters/parameter_services_init.cpp
** What the object system asks of the parameter layer: its classes at boot,
** its release at shut-down, and the parameter state of each new instance
** of a parameter-enabled class. Least forms until the layer exists.
*/
#include "core/objects/obex_services.h"

extern "C" {

void parameter_init(void) {}
void parameter_free(void) {}
qerr object_parameter_alloc(void *x) { return QERR_NONE; }

} // extern "C"
