/*
** core/classes/class_attrs.cpp
** A class's attribute table: adding attribute objects by the name they
** answer to "getname", sticky attribute values, and the "get<name>" dump
** methods.
*/
#include "core/classes/class_registry.h"
#include "core/objects/obex_record.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>

namespace qor {
namespace {

// Keeps a class's attributes in a hashtab by name and gives the class methods that report their
// values. class_addattr makes the table on first use, and class_dumpout_wrap walks it to add a
// "get" method for each attribute the user may read, so it covers only attributes added before
// that call. Those methods all run object_attr_dumpout, which works out the attribute from the
// selector it was called with.
constexpr qlong kAttributeSlots = 101;

symbol *attr_name(object *attr) {
    return static_cast<symbol *>(object_method(attr, g_sym.getname));
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// Adds clones and not the table's own objects, so one table can serve many targets. A clone that
// object_addattr refuses is freed here, and the result is QERR_NONE even when entries were
// skipped.
qerr object_attrhash_apply(object *x, struct _hashtab *attrs) {
    if (!x || !attrs)
        return QERR_BADARG;
    class_symbols_init();
    qlong count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(attrs, &count, &keys);
    for (qlong i = 0; i < count; i++) {
        void *value = nullptr;
        hashtab_lookup(attrs, keys[i], &value);
        if (!object_isvalid(value))
            continue;
        auto clone = static_cast<object *>(object_method(value, g_sym.object_clone));
        if (clone && object_addattr(x, clone) != QERR_NONE)
            object_free(clone);
    }
    sysmem_freeptr(keys);
    return QERR_NONE;
}

qerr class_addattr(qorclass *c, object *attr) {
    if (!c || !attr)
        return QERR_BADARG;
    class_symbols_init();
    symbol *name = attr_name(attr);
    if (!name)
        return QERR_BADARG;
    if (!c->c_attributes) {
        c->c_attributes = hashtab_new(kAttributeSlots);
        if (!c->c_attributes)
            return QERR_GENERIC;
        hashtab_readonly(c->c_attributes, 1);
    }
    // The sticky attributes are cloned onto attr now, so what counts is the sticky table as it
    // stands when the attribute is added.
    if (auto sticky = static_cast<hashtab *>(class_extra_lookup(c, g_sym.sticky_attr)))
        object_attrhash_apply(attr, sticky);
    hashtab_store(c->c_attributes, name, attr);
    class_forget_lookups(c);
    qor::attribute_layout_changed();
    return QERR_NONE;
}

void *class_attr_get(qorclass *c, symbol *attrname) {
    void *attr = nullptr;
    if (c && c->c_attributes)
        hashtab_lookup(c->c_attributes, attrname, &attr);
    return attr;
}

qerr class_dumpout_wrap(qorclass *c) {
    if (!c || !c->c_attributes)
        return QERR_GENERIC;
    class_symbols_init();
    qlong count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(c->c_attributes, &count, &keys);
    for (qlong i = 0; i < count; i++) {
        auto attr = static_cast<object *>(class_attr_get(c, keys[i]));
        symbol *name = attr ? attr_name(attr) : nullptr;
        if (!name || !object_method(attr, g_sym.usercanget))
            continue;
        char selector[256];
        std::snprintf(selector, sizeof selector, "get%s", name->name);
        // An attribute named color gets the selector getcolor, and class_addmethod replaces a
        // method already under that name. ATOM_NONE ends the argument types, which class_addmethod
        // reads one by one until it meets it.
        class_addmethod(c, as_method(object_attr_dumpout), selector, ATOM_GIMME, ATOM_NONE);
    }
    sysmem_freeptr(keys);
    return QERR_NONE;
}

qerr object_attr_dumpout(object *x, symbol *s) {
    if (!x || !s || std::strlen(s->name) <= 3 || std::strncmp(s->name, "get", 3) != 0)
        return QERR_GENERIC;
    class_symbols_init();
    // Skips the three letters of "get", so getcolor yields color. The length test above has
    // already turned away a bare "get", which would leave an empty name.
    symbol *name = gensym(s->name + 3);
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(x, name, &argc, &argv);
    object_method(x, g_sym.dumpout, name, reinterpret_cast<void *>(argc), argv);
    sysmem_freeptr(argv);
    return QERR_NONE;
}

} // extern "C"
