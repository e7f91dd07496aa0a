/*
** core/classes/class_extras.cpp
** A class's extras (named values beside the record), and what is kept in
** them: sticky tables, adornments, typed wrappers and the folder a class
** was loaded from; the record's simple fields and flags.
*/
#include "core/classes/class_registry.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdarg>

namespace qor {
namespace {

// Keeps named values beside a class record in one hashtab, c_extra, which comes into being with
// the first store. Sticky tables, adornments and typed wrappers each hang a further hashtab under
// a key of it, made on first use, while the path number is itself the stored value. Look-ups
// create no table and give null when there is none. The remaining functions read or set fields of
// the record and accept a null class.
constexpr int kMaxMethodTypes = 7;

hashtab *extras_enforce(qorclass *c) {
    if (!c->c_extra)
        c->c_extra = hashtab_new(0);
    return c->c_extra;
}

// The named extra holding a table, made on first use.
hashtab *extra_table_enforce(qorclass *c, symbol *name, bool readonly) {
    auto t = static_cast<hashtab *>(class_extra_lookup(c, name));
    if (t)
        return t;
    t = hashtab_new(0);
    if (!t)
        return nullptr;
    if (readonly)
        hashtab_readonly(t, 1);
    if (class_extra_store(c, name, &t->t_ob) != QERR_NONE) {
        // The extras did not take the table, so nothing else holds it and it is freed here.
        object_free(t);
        return nullptr;
    }
    return t;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr class_extra_storeflags(qorclass *c, symbol *key, object *value, qlong flags) {
    if (!c || !key)
        return QERR_BADARG;
    hashtab *extras = extras_enforce(c);
    if (!extras)
        return QERR_GENERIC;
    return hashtab_storeflags(extras, key, value, flags);
}

qerr class_extra_store(qorclass *c, symbol *key, object *value) {
    return class_extra_storeflags(c, key, value, 0);
}

void *class_extra_lookup(qorclass *c, symbol *key) {
    void *value = nullptr;
    if (c && c->c_extra)
        hashtab_lookup(c->c_extra, key, &value);
    return value;
}

qerr class_sticky(qorclass *c, symbol *stickyname, symbol *key, object *value) {
    if (!c || !stickyname || !key || !value)
        return QERR_BADARG;
    hashtab *t = extra_table_enforce(c, stickyname, true);
    if (!t)
        return QERR_GENERIC;
    hashtab_store(t, key, value);
    return QERR_NONE;
}

qerr class_sticky_clear(qorclass *c, symbol *stickyname, symbol *key) {
    if (!c || !stickyname)
        return QERR_BADARG;
    class_symbols_init();
    auto t = static_cast<hashtab *>(class_extra_lookup(c, stickyname));
    if (!t)
        return QERR_GENERIC;
    // A null key or g_sym.all drops the whole table; further clears then answer QERR_GENERIC until
    // class_sticky makes a new one. A particular key removes one entry and leaves the table in
    // place, even when it is now empty.
    if (!key || key == g_sym.all)
        return hashtab_delete(c->c_extra, stickyname);
    return hashtab_delete(t, key);
}

qerr class_addadornment(qorclass *c, object *adornment) {
    if (!c || !adornment)
        return QERR_BADARG;
    class_symbols_init();
    hashtab *t = extra_table_enforce(c, g_sym.adornments, false);
    if (!t)
        return QERR_BADARG;
    qorclass *ac = object_class(adornment);
    // Keyed by the adornment's class name, which is what class_adornment_get looks for, so two
    // adornments of one class share a key.
    hashtab_store(t, ac && ac->c_sym ? ac->c_sym : g_sym.empty, adornment);
    return QERR_NONE;
}

void *class_adornment_get(qorclass *c, symbol *classname) {
    class_symbols_init();
    void *value = nullptr;
    if (auto t = static_cast<hashtab *>(class_extra_lookup(c, g_sym.adornments)))
        hashtab_lookup(t, classname, &value);
    return value;
}

qerr class_addtypedwrapper(qorclass *c, method m, const char *name, ...) {
    if (!c)
        return QERR_BADARG;
    class_symbols_init();
    hashtab *t = extra_table_enforce(c, g_sym.typedwrapper, false);
    if (!t)
        return QERR_BADARG;
    auto entry = static_cast<messlist *>(sysmem_newptrclear(sizeof(messlist)));
    if (!entry)
        return QERR_OUTOFMEM;
    entry->m_sym = gensym(name ? name : "");
    entry->m_fun = m;
    va_list ap;
    va_start(ap, name);
    // The types end with ATOM_NONE unless all seven are given. For ATOM_SYM, ATOM_SYM, ATOM_NONE
    // the loop fills m_type[0] and m_type[1] and stops at i = 2; the bytes behind them are zero
    // because the entry was allocated cleared. After seven types it stops by count and reads no
    // terminator.
    for (int i = 0; i < kMaxMethodTypes; ++i) {
        int type = va_arg(ap, int);
        if (type == ATOM_NONE)
            break;
        entry->m_type[i] = static_cast<char>(type);
    }
    va_end(ap);
    // The entry is a bare messlist without an object header. The flag records that, and
    // hashtab_readonly_deep skips such values because of it.
    hashtab_storeflags(t, entry->m_sym, entry, HASHTAB_RAWMEMORY);
    return QERR_NONE;
}

messlist *class_typedwrapper_get(qorclass *c, symbol *s) {
    class_symbols_init();
    void *entry = nullptr;
    if (auto t = static_cast<hashtab *>(class_extra_lookup(c, g_sym.typedwrapper)))
        hashtab_lookup(t, s, &entry);
    return static_cast<messlist *>(entry);
}

messlist *object_typedwrapper_get(object *x, symbol *s) {
    qorclass *c = object_class(x);
    if (!c)
        return nullptr;
    // Only classes with this flag have their objects' own tables searched. A hit there wins over
    // the class's wrapper; a miss or a null entry falls through to the class.
    if (c->c_flags & CLASS_FLAG_OBJECT_METHODS) {
        hashtab *own = nullptr;
        object_obex_lookup(x, g_sym.typedwrapper, reinterpret_cast<void **>(&own));
        void *entry = nullptr;
        if (own && hashtab_lookup(own, s, &entry) == QERR_NONE && entry)
            return static_cast<messlist *>(entry);
    }
    return class_typedwrapper_get(c, s);
}

qerr class_setpath(qorclass *c, int16_t vol) {
    if (!c)
        return QERR_GENERIC;
    class_symbols_init();
    // The number takes the pointer's place, hence HASHTAB_DATA. It is widened with its sign, so -3
    // comes back from class_getpath as -3.
    return class_extra_storeflags(c, g_sym.filevolume, reinterpret_cast<object *>(qlong{vol}),
                                  HASHTAB_DATA);
}

int16_t class_getpath(qorclass *c) {
    class_symbols_init();
    // A class with no path gives null and so 0, which classname_isexternal takes as not external.
    return static_cast<int16_t>(reinterpret_cast<qlong>(class_extra_lookup(c, g_sym.filevolume)));
}

void class_obexoffset_set(qorclass *c, qlong offset) {
    if (c)
        c->c_obexoffset = offset;
}

qlong class_obexoffset_get(qorclass *c) { return c ? c->c_obexoffset : 0; }

void class_set_ui(qorclass *c) {
    if (c)
        c->c_flags |= CLASS_FLAG_UI;
}

qlong class_is_ui(qorclass *c) { return c && (c->c_flags & CLASS_FLAG_UI) ? 1 : 0; }

void class_set_multitouch(qorclass *c) {
    if (c)
        c->c_flags |= CLASS_FLAG_MULTITOUCH;
}

qlong class_is_multitouch(qorclass *c) { return c && (c->c_flags & CLASS_FLAG_MULTITOUCH) ? 1 : 0; }

// The bit comes from class_register, for classes entered in the box namespace, and from
// class_copy, which carries it over from a box original.
qlong class_is_box(qorclass *c) { return c && (c->c_flags & CLASS_FLAG_BOX) ? 1 : 0; }

void class_set_dictionary_constructor(qorclass *c) {
    if (c)
        c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
}

qlong class_is_dictionary_constructor(qorclass *c) {
    return c && (c->c_flags & CLASS_FLAG_DICTIONARY_CONSTRUCTOR) ? 1 : 0;
}

symbol *class_nameget(qorclass *c) { return c ? c->c_sym : nullptr; }

} // extern "C"
