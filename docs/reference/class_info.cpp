/*
** docs/reference/class_info.cpp
** Class reference information looked up by class, name or object. The
** provider's table is never filled, so every lookup answers null.
*/
#include "docs/reference/class_info.h"

#include "qor/message.h"

extern "C" {

void *class_getclassinfo_private(symbol *) { return nullptr; }

dictionary *object_refpage_get_class_info_fromclassname_ex(symbol *, symbol *) { return nullptr; }

void *object_refpage_get_class_info(qorclass *) { return nullptr; }

void *object_refpage_get_class_info_fromclassname(symbol *) { return nullptr; }

dictionary *object_refpage_get_fallback_dictionary_item(object *x, symbol *, symbol *) {
    // Reference entries of video objects are filled by that module's
    // interface, which must be found before any entry is asked for.
    if (x)
        obex_wug_init();
    return nullptr;
}

} // extern "C"
