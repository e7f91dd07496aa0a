/*
** docs/refpage_services_init.cpp
** The class-information provider of the reference pages, made by the object
** system's boot and freed at its shut-down. Least forms until it exists.
*/
#include "core/objects/obex_services.h"

extern "C" {

void object_refpage_init(void) {}
void *object_refpage_free(void) { return nullptr; }

} // extern "C"
