/*
** core/classes/method_object.cpp
** Method objects: one message-list entry (selector, function, argument
** types) held behind an object header, so that a method can be kept in a
** hash table and carry attributes of its own; and the attribute setter
** that hands an attribute's value to the typed method such an object holds.
*/
#include "core/classes/class_registry.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/subclass.h"
#include "qor/symbol.h"

#include <cstdarg>

namespace qor {
namespace {

// Null until the class is made: classes set up before it (the containers)
// get no method objects and dispatch by scanning their lists.
qorclass *g_method_object_class = nullptr;

constexpr int kMaxMethodTypes = 7;

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

method_object *method_object_new_messlist(messlist *m) {
    if (!g_method_object_class)
        return nullptr;
    auto x = static_cast<method_object *>(object_alloc(g_method_object_class));
    if (!x)
        return nullptr;
    x->mo_entry = m ? *m : messlist{};
    return x;
}

method_object *method_object_new(method m, const char *name, ...) {
    if (!m || !name)
        return method_object_new_messlist(nullptr);
    messlist entry = {};
    entry.m_sym = gensym(name);
    entry.m_fun = m;
    va_list ap;
    va_start(ap, name);
    for (int i = 0; i < kMaxMethodTypes; ++i) {
        int t = va_arg(ap, int);
        if (t == ATOM_NONE)
            break;
        entry.m_type[i] = static_cast<char>(t);
    }
    va_end(ap);
    return method_object_new_messlist(&entry);
}

void method_object_free(method_object *) {}

symbol *method_object_getname(method_object *x) { return x ? x->mo_entry.m_sym : nullptr; }

void method_object_setname(method_object *x, symbol *s) {
    if (x)
        x->mo_entry.m_sym = s;
}

method method_object_getmethod(method_object *x) { return x ? x->mo_entry.m_fun : nullptr; }

void method_object_setmethod(method_object *x, method m) {
    if (x)
        x->mo_entry.m_fun = m;
}

messlist *method_object_getmesslist(method_object *x) { return x ? &x->mo_entry : nullptr; }

void method_object_setmesslist(method_object *x, messlist *m) {
    if (x && m)
        x->mo_entry = *m;
}

qerr method_object_initclass(void) {
    if (g_method_object_class)
        return QERR_NONE;
    qorclass *c = class_new("method_object", as_method(method_object_new_messlist),
                            as_method(method_object_free), sizeof(method_object), nullptr,
                            ATOM_CANT, ATOM_NONE);
    if (!c)
        return QERR_OUTOFMEM;
    class_addmethod(c, as_method(object_clone_generic), "object_clone", ATOM_CANT, 0);
    class_addmethod(c, as_method(method_object_getname), "getname", ATOM_CANT, 0);
    class_addmethod(c, as_method(method_object_setname), "setname", ATOM_CANT, 0);
    class_addmethod(c, as_method(method_object_getmesslist), "getmesslist", ATOM_CANT, 0);
    class_addmethod(c, as_method(method_object_setmesslist), "setmesslist", ATOM_CANT, 0);
    class_register(nullptr, c);
    g_method_object_class = c;
    return QERR_NONE;
}

qerr attr_typedfun_set(void *x, object *attr, qlong argc, atom *argv) {
    if (!attr)
        return QERR_BADARG;
    static symbol *const typedfun = gensym("typedfun");
    auto mo = static_cast<method_object *>(object_attr_getobj(attr, typedfun));
    bool held = mo && object_class(mo) == g_method_object_class;
    messlist *entry = held ? method_object_getmesslist(mo) : nullptr;
    if (!entry || !entry->m_fun) {
        error("attr_typedfun_set: no method object");
        return QERR_NONE;
    }
    object_method_typedfun(x, entry, entry->m_sym, argc, argv, nullptr);
    return QERR_NONE;
}

} // extern "C"
