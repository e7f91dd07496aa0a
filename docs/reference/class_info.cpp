/*
** docs/reference/class_info.cpp
** Reference information of classes. The reference pages come with the
** documentation subsystem; until then a request gathers nothing.
*/
#include "docs/reference/class_info.h"

extern "C" {

void *class_getclassinfo_private(symbol *) { return nullptr; }

dictionary *object_refpage_get_class_info_fromclassname_ex(symbol *, symbol *) { return nullptr; }

} // extern "C"
