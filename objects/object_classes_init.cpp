/*
** objects/object_classes_init.cpp
** The built-in box classes that the object system's boot makes: the
** dictionary box "dict". Least form until the class exists.
*/
#include "core/objects/obex_services.h"

extern "C" {

void dictobj_initclass(void) {}

} // extern "C"
