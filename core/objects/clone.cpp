/*
** core/objects/clone.cpp
** The generic clone: a byte copy of an object that gets an extension of
** its own and clones of the object's own attributes, and nothing else of
** the original's extension (patcher, box, methods, registrations). Also
** the tests of whether a class can clone at all.
*/
#include "core/objects/object_internal.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/subclass.h"
#include "qor/symbol.h"

#include <cstring>

namespace qor {
namespace {

symbol *attributes_key() {
    static symbol *const s = gensym("attributes");
    return s;
}

// The extension slot of a class that keeps it inside the instance.
void **extension_slot(const qorclass *c, object *x) {
    const int64_t header = object_headersize(c);
    if (c->c_obexoffset < header || c->c_obexoffset + int64_t(sizeof(void *)) > c->c_size)
        return nullptr;
    return reinterpret_cast<void **>(reinterpret_cast<char *>(x) + c->c_obexoffset);
}

qlong clone_attr_entry(void *item, void *copy) {
    object_clone_attr_fun(static_cast<hashtab_entry *>(item), copy);
    return 0;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qlong class_clonable(qorclass *c) {
    if (!c)
        return 0;
    return class_method(c, obex_keys().object_clone) != method_false ? 1 : 0;
}

qlong object_clonable(void *x) { return object_isvalid(x) ? class_clonable(object_class(x)) : 0; }

void *object_clone_generic(void *x) {
    if (!object_isvalid(x))
        return nullptr;
    qorclass *c = object_class(x);
    if (!c)
        return nullptr;
    auto source = static_cast<object *>(x);
    auto copy = static_cast<object *>(object_alloc(c));
    if (!copy)
        return nullptr;
    const int64_t header = object_headersize(c);
    void **slot = extension_slot(c, copy);
    void *own_extension = slot ? *slot : nullptr;
    if (c->c_size > header)
        std::memcpy(reinterpret_cast<char *>(copy) + header,
                    reinterpret_cast<char *>(source) + header, size_t(c->c_size - header));
    if (slot)
        *slot = own_extension;
    if (c->c_headerkind == 0) {
        copy->o_inlet = nullptr;
        copy->o_outlet = nullptr;
    }
    hashtab *own = nullptr;
    object_obex_lookup(x, attributes_key(), reinterpret_cast<void **>(&own));
    if (own && hashtab_getsize(own) > 0 && object_obex_enforce(copy))
        hashtab_funall(own, clone_attr_entry, copy);
    return copy;
}

qerr object_clone_attr_fun(hashtab_entry *entry, void *copy) {
    if (!entry || !object_isvalid(entry->e_value))
        return QERR_GENERIC;
    auto clone = static_cast<object *>(object_clone(entry->e_value));
    if (!clone)
        return QERR_GENERIC;
    qerr result = object_addattr(copy, clone);
    if (result != QERR_NONE)
        object_free(clone);
    return result;
}

} // extern "C"
