/*
** docs/reference/class_info.h
** The reference-page information of a class, requested when it registers.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

extern "C" {

/* Gathers the reference information of the named class. */
void *class_getclassinfo_private(symbol *classname);
/* The reference dictionary of a class of the namespace, owned by the
   reference store; null while there are no reference pages. */
dictionary *object_refpage_get_class_info_fromclassname_ex(symbol *name_space, symbol *classname);

} // extern "C"
