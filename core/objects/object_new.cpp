/*
** core/objects/object_new.cpp
** Making objects by class name: with up to eight word-size arguments handed
** straight to the constructor, or with atoms converted to the types the
** constructor declared.
*/
#include "core/messaging/dispatch.h"
#include "core/legacy/legacy_creation.h"
#include "core/objects/object_internal.h"
#include "core/classes/subclass.h"
#include "qor/message.h"
#include "qor/object.h"

#include <cstdarg>

namespace {

using constructor8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *);

messlist *constructor_entry(qorclass *c) {
    if (!c || !c->c_newmess || !c->c_newmess->m_fun)
        return nullptr;
    return c->c_newmess;
}

// Dictionary-built classes get one object atom holding the creation
// dictionary; user-interface classes also find it bound to "#D".
void *new_from_dictionary(qorclass *c, messlist *entry, qlong argc, atom *argv, qlong flags) {
    qlong owned = 0;
    void *dict = object_dictionary_fromnewargs(qor::obex_keys().patcher->thing, c, argc, argv,
                                               flags, &owned);
    if (!dict)
        return nullptr;
    atom arg;
    arg.a_type = ATOM_OBJ;
    arg.a_w.w_obj = static_cast<object *>(dict);
    symbol *hash_d = qor::obex_keys().hash_d;
    object *previous = hash_d->thing;
    const bool ui = c->c_flags & CLASS_FLAG_UI;
    if (ui)
        hash_d->thing = arg.a_w.w_obj;
    void *x = typedmess_fun(qor::legacy_creation_receiver(), entry, c->c_sym, 1, &arg);
    if (ui)
        hash_d->thing = previous;
    if (owned)
        object_free(dict);
    return x;
}

} // namespace

extern "C" {

void *object_new_imp(symbol *name_space, symbol *classname, void *p1, void *p2, void *p3, void *p4,
                     void *p5, void *p6, void *p7, void *p8) {
    qorclass *c = class_findbyname(name_space, classname);
    messlist *entry = constructor_entry(c);
    if (!entry)
        return nullptr;
    qor::InheritedConstruction own_instance(c);
    auto fn = qor::function_cast<constructor8>(entry->m_fun);
    return fn(p1, p2, p3, p4, p5, p6, p7, p8);
}

// Parenthesised so that the header's macro does not apply: this is the
// exported function that code built elsewhere calls with all eight words.
void *(object_new)(symbol *name_space, symbol *classname, ...) {
    void *p[8];
    va_list args;
    va_start(args, classname);
    qor::read_eight_words(args, p);
    va_end(args);
    return object_new_imp(name_space, classname, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

void *object_new_typed(symbol *name_space, symbol *classname, qlong argc, atom *argv) {
    return object_new_typed_flags(name_space, classname, argc, argv, 0);
}

void *object_new_typed_flags(symbol *name_space, symbol *classname, qlong argc, atom *argv,
                             qlong flags) {
    qorclass *c = class_findbyname(name_space, classname);
    messlist *entry = constructor_entry(c);
    if (!entry)
        return nullptr;
    if (entry->m_type[0] == ATOM_CANT) {
        if (messlist *wrapper = class_typedwrapper_get(c, qor::obex_keys().newsel))
            entry = wrapper;
    }
    if (argc < 0 || (argc > 0 && !argv))
        return nullptr;
    qor::InheritedConstruction own_instance(c);
    if (c->c_flags & CLASS_FLAG_DICTIONARY_CONSTRUCTOR)
        return new_from_dictionary(c, entry, argc, argv, flags);
    return typedmess_fun(qor::legacy_creation_receiver(), entry, c->c_sym, argc, argv);
}

void *object_dictionaryarg(qlong argc, atom *argv) {
    if (argc <= 0 || !argv || argv[0].a_type != ATOM_OBJ)
        return nullptr;
    object *dict = argv[0].a_w.w_obj;
    if (object_isnogood(dict) || !object_classname_compare(dict, qor::obex_keys().dictionary))
        return nullptr;
    return dict;
}

void *object_dictionary_fromnewargs(void *patcher, qorclass *c, qlong argc, atom *argv, qlong flags,
                                    qlong *owned) {
    // A box dictionary given as the one argument is the creation
    // dictionary itself, still the caller's. Making one from legacy
    // arguments and class prototypes comes later; until then there is none.
    if (owned)
        *owned = 0;
    return argc == 1 ? object_dictionaryarg(argc, argv) : nullptr;
}

} // extern "C"
