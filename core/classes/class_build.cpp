/*
** core/classes/class_build.cpp
** Making a class: its record and message list, adding methods (each also
** kept as a method object in the "methods" extra), and freeing a class
** that was never registered.
*/
#include "core/classes/class_registry.h"
#include "core/objects/obex_record.h"
#include "qor/attrprops.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cstdarg>
#include <vector>

namespace qor {
namespace {

// Lists that moved when they grew. Objects, aliases and copies made before
// the move still point into them, so they are kept, never freed (nor is
// the vector, which outlives every class).
std::vector<messlist *> *const g_retired_lists = new std::vector<messlist *>;

constexpr int kMaxMethodTypes = 7;
constexpr int kMaxNewTypes = 6;

bool ends_constructor_types(int t) {
    return t == ATOM_GIMME || t == ATOM_CANT || t == ATOM_GIMMEBACK;
}

// Room for one more entry; the list grows by doubling so that a class set
// up method by method moves it only a few times.
messlist *messlist_reserve(qorclass *c) {
    int64_t capacity = sysmem_ptrsize(c->c_messlist) / static_cast<int64_t>(sizeof(messlist));
    if (c->c_messcount < capacity)
        return c->c_messlist;
    int64_t grown = capacity * 2;
    auto list = static_cast<messlist *>(sysmem_newptrclear(grown * sizeof(messlist)));
    if (!list)
        return nullptr;
    sysmem_copyptr(c->c_messlist, list, c->c_messcount * sizeof(messlist));
    g_retired_lists->push_back(c->c_messlist);
    class_forget_lookups(c);
    c->c_messlist = list;
    return list;
}

messlist *messlist_find(qorclass *c, symbol *s) {
    for (messlist *m = c->c_messlist + 1; m->m_sym; ++m)
        if (m->m_sym == s)
            return m;
    return nullptr;
}

hashtab *class_methods_table(qorclass *c) {
    return static_cast<hashtab *>(class_extra_lookup(c, g_sym.methods));
}

// Applies a class's sticky table (if any) to a new attribute or method object.
void apply_sticky(qorclass *c, symbol *tablename, object *target) {
    auto sticky = static_cast<hashtab *>(class_extra_lookup(c, tablename));
    if (sticky)
        object_attrhash_apply(target, sticky);
}

void add_method_object(qorclass *c, const messlist &entry, method_object *old) {
    method_object *mo = method_object_new_messlist(const_cast<messlist *>(&entry));
    if (!mo)
        return;
    apply_sticky(c, g_sym.sticky_method, &mo->mo_ob);
    if (old && c->c_superclass) {
        // An override keeps what the inherited method carried, and is
        // marked as one.
        hashtab *attrs = nullptr;
        object_obex_lookup(old, g_sym.attributes, reinterpret_cast<void **>(&attrs));
        if (attrs)
            object_attrhash_apply(&mo->mo_ob, attrs);
        object_addattr_format(&mo->mo_ob, gensym("overridden"), gensym("long"), 0, "l", 1);
    }
    hashtab *methods = class_methods_table(c);
    if (!methods) {
        methods = hashtab_new(101);
        if (!methods || class_extra_store(c, g_sym.methods, &methods->t_ob) != QERR_NONE) {
            if (methods)
                object_free(methods);
            object_free(mo);
            return;
        }
    }
    hashtab_store(methods, entry.m_sym, mo);
    // The method this one replaces may be gone now, and with it what an
    // attribute of the class answered for its accessors.
    class_forget_lookups(c);
    qor::attribute_layout_changed();
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void *method_true(void *, ...) { return reinterpret_cast<void *>(1); }

void *method_false(void *, ...) { return nullptr; }

qorclass *class_new(const char *name, method mnew, method mfree, qlong size, method mmenu, int type,
                    ...) {
    class_symbols_init();
    auto c = static_cast<qorclass *>(sysmem_newptrclear(sizeof(qorclass)));
    if (!c)
        return nullptr;
    auto list = static_cast<messlist *>(sysmem_newptrclear(4 * sizeof(messlist)));
    auto ctor = static_cast<messlist *>(sysmem_newptrclear(sizeof(messlist)));
    if (!list || !ctor) {
        post("class_new: could not allocate messlist handle");
        sysmem_freeptr(list);
        sysmem_freeptr(ctor);
        sysmem_freeptr(c);
        return nullptr;
    }
    c->c_sym = gensym(name ? name : "");
    c->c_filename = c->c_sym;
    c->c_freefun = mfree;
    c->c_size = size;
    c->c_menufun = mmenu;

    list[0].m_sym = reinterpret_cast<symbol *>(c);
    messlist_settypeword(&list[0], CLASS_MESSLIST_MAGIC);
    list[1].m_sym = g_sym.classname;
    list[1].m_fun = as_method(object_classname);
    list[1].m_type[0] = ATOM_CANT;
    c->c_messlist = list;
    c->c_messcount = 3;

    // "classname" joins the method objects too, so that a class large
    // enough to dispatch through them still answers it.
    add_method_object(c, list[1], nullptr);

    ctor->m_sym = c->c_sym;
    ctor->m_fun = mnew;
    va_list ap;
    va_start(ap, type);
    for (int i = 0, t = type; t != ATOM_NONE;) {
        ctor->m_type[i++] = static_cast<char>(t);
        if (ends_constructor_types(t) || i == kMaxNewTypes)
            break;
        t = va_arg(ap, int);
    }
    va_end(ap);
    c->c_newmess = ctor;
    return c;
}

qerr class_addmethod(qorclass *c, method m, const char *name, ...) {
    if (!c)
        return QERR_BADARG;
    class_symbols_init();
    messlist entry = {};
    entry.m_sym = gensym(name ? name : "");
    entry.m_fun = m;
    va_list ap;
    va_start(ap, name);
    for (int i = 0, t = va_arg(ap, int); t != ATOM_NONE; t = va_arg(ap, int)) {
        entry.m_type[i++] = static_cast<char>(t);
        if (i == kMaxMethodTypes) {
            bug("class_addmethod: too many args!");
            break;
        }
    }
    va_end(ap);

    method_object *old = nullptr;
    if (hashtab *methods = class_methods_table(c))
        hashtab_lookup(methods, entry.m_sym, reinterpret_cast<void **>(&old));
    if (!(c->c_flags & CLASS_FLAG_METHODS_ONLY)) {
        if (old) {
            if (messlist *same = messlist_find(c, entry.m_sym)) {
                same->m_fun = entry.m_fun;
                std::memcpy(same->m_type, entry.m_type, sizeof entry.m_type);
            }
        } else {
            messlist *list = messlist_reserve(c);
            if (!list)
                return QERR_OUTOFMEM;
            list[c->c_messcount - 1] = entry;
            list[c->c_messcount] = messlist{};
            c->c_messcount++;
        }
    }
    add_method_object(c, entry, old);
    return QERR_NONE;
}

qerr class_free(qorclass *c) {
    if (!c)
        return QERR_BADARG;
    if (c->c_attributes)
        object_free(c->c_attributes);
    if (c->c_extra)
        object_free(c->c_extra);
    sysmem_freeptr(c->c_messlist);
    sysmem_freeptr(c->c_newmess);
    sysmem_freeptr(c);
    return QERR_NONE;
}

} // extern "C"
