/*
** patcher/patchers/class_factory.cpp
** Class factories of patcher namespaces: "box" patchers use the loader's
** box maker bound to "#N"; every other namespace gets one registered
** factory that makes objects by name in that namespace.
*/
#include "patcher/patchers/class_factory.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

// Supplies the object that makes other objects by name inside one namespace.
// jpatcher_getclassfactory picks or makes the factory for a patcher; a message sent to that
// factory lands in jpatcher_classfactory_anything, where the message name is the class and the
// arguments are passed on. Factories made for a patcher are found again through the registry, so
// patchers with the same namespace share one.
struct jpatcher_classfactory {
    object f_ob;
    symbol *f_namespace;
    jpatcher_classfactory_fn f_fn;
};

qorclass *g_class = nullptr;
std::once_flag g_once;

void make_class() {
    qorclass *c = class_new("jpatcher_classfactory", nullptr, nullptr,
                            sizeof(jpatcher_classfactory), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(jpatcher_classfactory_anything), "anything", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" {

void jpatcher_classfactory_initclass(void) { std::call_once(g_once, make_class); }

object *jpatcher_classfactory_new(symbol *name_space, jpatcher_classfactory_fn fn) {
    jpatcher_classfactory_initclass();
    if (!g_class || !name_space)
        return nullptr;
    auto *x = static_cast<jpatcher_classfactory *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->f_namespace = name_space;
    x->f_fn = fn;
    return &x->f_ob;
}

void *jpatcher_classfactory_anything(object *factory, symbol *s, qlong argc, atom *argv) {
    if (!factory || object_class(factory) != g_class || !s)
        return nullptr;
    auto *x = reinterpret_cast<jpatcher_classfactory *>(factory);
    // A factory's own function takes precedence; factories from jpatcher_getclassfactory are made
    // without one and go through object_new_typed.
    if (x->f_fn)
        return x->f_fn(x->f_namespace, s, argc, argv);
    return object_new_typed(x->f_namespace, s, argc, argv);
}

object *jpatcher_getclassfactory(object *p) {
    jpatcher *x = qor::patcher_record(p);
    symbol *name_space = x ? x->classnamespace : nullptr;
    // No patcher record, no namespace, an empty name and "box" all end here; the result is
    // whatever "#N" is bound to at that moment, which may be null.
    if (!name_space || !name_space->name[0] || name_space == gensym("box"))
        return gensym("#N")->thing;
    symbol *registry = gensym("jpatcher_classfactory");
    if (auto *found = static_cast<object *>(object_findregistered(registry, name_space)))
        return found;
    object *made = jpatcher_classfactory_new(name_space, nullptr);
    if (!made)
        return nullptr;
    // Registration counts only when it returns the same object; otherwise the new factory is freed
    // and the caller gets null.
    if (object_register(registry, name_space, made) != made) {
        object_free(made);
        return nullptr;
    }
    return made;
}

} // extern "C"
