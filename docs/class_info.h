/*
** docs/class_info.h
** The reference-page information of a class, requested when it registers.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Gathers the reference information of the named class. */
void *class_getclassinfo_private(symbol *classname);

} // extern "C"
