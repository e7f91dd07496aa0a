/*
** files/preferences/preferences_access.cpp
** Reading and setting preferences by name: each call makes the symbol,
** so hot paths read their module's own variable or option byte instead.
*/
#include "files/preferences/preferences_internal.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"

using namespace qor;

namespace {

// A null name reaches the accessors as a missing attribute does.
symbol *key(const char *name) { return name ? gensym(name) : nullptr; }

} // namespace

namespace qor {

float preferences_getfloat(const char *name) {
    return static_cast<float>(object_attr_getfloat(preferences_object(), key(name)));
}

} // namespace qor

extern "C" {

symbol *preferences_getsym(const char *name) {
    return object_attr_getsym(preferences_object(), key(name));
}

qlong preferences_getlong(const char *name) {
    return object_attr_getlong(preferences_object(), key(name));
}

int8_t preferences_getchar(const char *name) {
    return object_attr_getchar(preferences_object(), key(name));
}

qerr preferences_setsym(const char *name, symbol *value) {
    return object_attr_setsym(preferences_object(), key(name), value);
}

qerr preferences_setlong(const char *name, qlong value) {
    return object_attr_setlong(preferences_object(), key(name), value);
}

qerr preferences_setchar(const char *name, int8_t value) {
    return object_attr_setchar(preferences_object(), key(name), value);
}

qerr preferences_getatoms(const char *name, qlong *argc, atom **argv) {
    return object_attr_getvalueof(preferences_object(), key(name), argc, argv);
}

qerr preferences_setatoms(const char *name, qlong argc, atom *argv) {
    return object_attr_setvalueof(preferences_object(), key(name), argc, argv);
}

} // extern "C"
