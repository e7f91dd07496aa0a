/*
** docs/reference/class_info.h
** The reference information of classes: what registration gathers and
** what the inspector, the browser's lists, completion, hover help, the
** reference bar and the reference window look up. No class reference
** information exists, so each answers null; callers go on without it.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/types.h"

extern "C" {

/* Gathers the reference information of the named class. */
void *class_getclassinfo_private(symbol *classname);
/* The reference dictionary of a class of the namespace, owned by the
   provider. */
dictionary *object_refpage_get_class_info_fromclassname_ex(symbol *name_space, symbol *classname);
/* The fallback entry of a category of the object's reference. */
dictionary *object_refpage_get_fallback_dictionary_item(object *x, symbol *category, symbol *item);

} // extern "C"
