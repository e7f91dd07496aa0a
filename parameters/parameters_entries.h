/*
** parameters/parameters_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The parameter layer's classes at the object system's boot, its release
   at shut-down, and the parameter state of each new instance of a
   parameter-enabled class. */
void parameter_init();
void parameter_free();
qerr object_parameter_alloc(void *x);

} // extern "C"
