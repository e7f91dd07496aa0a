/*
** core/objects/obex_methods.cpp
** Tables an object keeps in its extension: its own methods (looked up
** before its class's once the class carries the per-object flag), its own
** attributes, and sticky tables; and the namespace of a class or object.
*/
#include "core/objects/obex_record.h"
#include "core/objects/object_internal.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdarg>

namespace {

// A table of the extension, or null when there is no extension or no table.
hashtab *obex_table(void *x, symbol *name) {
    void *table = nullptr;
    object_obex_lookup(x, name, &table);
    return static_cast<hashtab *>(table);
}

// The named table, made (7 slots, owned by the extension) when missing.
hashtab *obex_table_enforce(void *x, symbol *name) {
    if (hashtab *table = obex_table(x, name))
        return table;
    hashtab *table = hashtab_new(7);
    if (!table)
        return nullptr;
    // Flags 0 hand the table to the extension. If storing fails it is still ours, hence the free.
    if (object_obex_storeflags(x, name, table, 0) != QERR_NONE) {
        object_free(table);
        return nullptr;
    }
    return table;
}

} // namespace

extern "C" {

// The argument types follow name as ints and end with 0. At most seven are read, so a full set of
// seven needs no 0 after it.
qerr object_addmethod(void *x, method m, const char *name, ...) {
    qorclass *c = object_isnogood(x) ? nullptr : object_class(x);
    if (!c || !name)
        return QERR_BADARG;
    // The flag sits on the class, so one object's own method turns on the per-object look-up for
    // every instance, and deleting the method does not clear it.
    c->c_flags |= CLASS_FLAG_OBJECT_METHODS;
    // The types start out zeroed: after two types and a 0, m_type[2] onwards stay 0.
    messlist entry = {gensym(name), m, {}};
    va_list args;
    va_start(args, name);
    for (int i = 0; i < 7; i++) {
        const int type = va_arg(args, int);
        if (type == 0)
            break;
        entry.m_type[i] = char(type);
    }
    va_end(args);
    method_object *mo = method_object_new_messlist(&entry);
    if (!mo)
        return QERR_NONE;
    // Attributes kept under sticky_method are applied to the method object before it is stored, so
    // a look-up finds it complete.
    if (hashtab *sticky = obex_table(x, qor::obex_keys().sticky_method))
        object_attrhash_apply(reinterpret_cast<object *>(mo), sticky);
    // Once stored, the method object belongs to the methods table; on an error it is still ours
    // and is freed below.
    qerr result =
        object_sticky(x, qor::obex_keys().methods, entry.m_sym, reinterpret_cast<object *>(mo));
    if (result != QERR_NONE)
        object_free(mo);
    // What a look-up by name answers for the object changed.
    qor::attribute_layout_changed();
    return result;
}

// QERR_GENERIC means the object has no methods table. A symbol that is not in the table still
// answers QERR_NONE, since the result of the removal is not passed on.
qerr object_deletemethod(void *x, symbol *s) {
    if (!x || !s)
        return QERR_BADARG;
    hashtab *methods = obex_table(x, qor::obex_keys().methods);
    if (!methods)
        return QERR_GENERIC;
    hashtab_delete(methods, s);
    qor::attribute_layout_changed();
    return QERR_NONE;
}

qerr object_chuckmethod(void *x, symbol *s) {
    if (!x || !s)
        return QERR_BADARG;
    hashtab *methods = obex_table(x, qor::obex_keys().methods);
    if (!methods)
        return QERR_GENERIC;
    hashtab_chuckkey(methods, s);
    qor::attribute_layout_changed();
    return QERR_NONE;
}

namespace {

// flags 0: the object owns the attribute; HASHTAB_REFERENCE: it shares it.
qerr add_own_attribute(void *x, object *attr, qlong flags) {
    if (!x || !attr)
        return QERR_BADARG;
    const qor::ObexKeys &k = qor::obex_keys();
    // The table key is the name the attribute itself gives when asked, so one without a name
    // cannot be added.
    auto *name = static_cast<symbol *>(object_method(attr, k.getname));
    if (!name)
        return QERR_BADARG;
    hashtab *attributes = obex_table_enforce(x, k.attributes);
    if (!attributes)
        return QERR_GENERIC;
    hashtab_storeflags(attributes, name, attr, flags);
    // The epoch moves before the notice goes out, so a subscriber that looks the attribute up by
    // name does not rely on an answer kept from before.
    qor::attribute_layout_changed();
    object_notify(x, k.attr_added, attr);
    return QERR_NONE;
}

} // namespace

qerr object_addattr(void *x, object *attr) { return add_own_attribute(x, attr, 0); }

qerr object_addattr_shared(void *x, object *attr) {
    return add_own_attribute(x, attr, HASHTAB_REFERENCE);
}

// Answers false for a null argument or an object without attributes of its own; attributes that
// come from the class are not looked at.
bool object_attr_isshared(void *x, symbol *attrname) {
    hashtab *attributes = x && attrname ? obex_table(x, qor::obex_keys().attributes) : nullptr;
    return attributes && (hashtab_getkeyflags(attributes, attrname) & HASHTAB_REFERENCE);
}

qerr object_deleteattr(void *x, symbol *attrname) {
    if (!x || !attrname)
        return QERR_BADARG;
    const qor::ObexKeys &k = qor::obex_keys();
    hashtab *attributes = obex_table(x, k.attributes);
    if (!attributes)
        return QERR_GENERIC;
    void *attr = nullptr;
    // Subscribers hear of it while the attribute is still in the table and can be read. A name
    // that is not there sends no notice.
    if (hashtab_lookup(attributes, attrname, &attr) == QERR_NONE)
        object_notify(x, k.attr_deleted, attr);
    hashtab_delete(attributes, attrname);
    qor::attribute_layout_changed();
    return QERR_NONE;
}

// Takes the entry out by key without the attr_deleted notice that object_deleteattr sends.
qerr object_chuckattr(void *x, symbol *attrname) {
    if (!x || !attrname)
        return QERR_BADARG;
    hashtab *attributes = obex_table(x, qor::obex_keys().attributes);
    if (!attributes)
        return QERR_GENERIC;
    hashtab_chuckkey(attributes, attrname);
    qor::attribute_layout_changed();
    return QERR_NONE;
}

// Makes the named table on first use. On an error the value was not stored, so the caller still
// has to free it, as object_addmethod does.
qerr object_sticky(void *x, symbol *stickyname, symbol *key, object *value) {
    if (!x || !stickyname || !key || !value)
        return QERR_BADARG;
    hashtab *table = obex_table_enforce(x, stickyname);
    if (!table)
        return QERR_GENERIC;
    hashtab_store(table, key, value);
    return QERR_NONE;
}

qerr object_sticky_clear(void *x, symbol *stickyname, symbol *key) {
    hashtab *table = obex_table(x, stickyname);
    if (!table)
        return QERR_GENERIC;
    // A null key or "all" drops the whole table from the extension, and the next object_sticky
    // makes a new one; another key removes just its entry. A missing table is an error in both
    // cases.
    if (!key || key == qor::obex_keys().all)
        return qor::obex_delete(x, stickyname);
    return hashtab_delete(table, key);
}

// Does not answer null: a null class, or one with no name_space entry, gives the empty key, so
// callers can compare the result directly.
symbol *class_namespace(qorclass *c) {
    const qor::ObexKeys &k = qor::obex_keys();
    if (!c)
        return k.empty;
    auto *ns = static_cast<symbol *>(class_extra_lookup(c, k.name_space));
    return ns ? ns : k.empty;
}

symbol *object_namespace(void *x) { return class_namespace(object_class(x)); }

} // extern "C"
