/*
** core/memory/sysmem_freeraw.cpp
** Freeing a light object: its class's destructor, then its block, with
** none of the notification, extension or registration work of freeobject.
*/
#include "core/classes/class_record.h"
#include "qor/sysmem.h"

extern "C" {

void freeraw(object *x, struct qorclass *c) {
    if (!x)
        return;
    if (c && c->c_freefun)
        c->c_freefun(x);
    sysmem_freeptr(x);
}

} // extern "C"
