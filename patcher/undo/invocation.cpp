/*
** patcher/undo/invocation.cpp
** The invocation: a message call kept for later (target, selector and
** the arguments it owns), replayed by undo and redo and written to the
** undo log without its target.
*/
#include "patcher/undo/undo_record.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cassert>
#include <mutex>
#include <utility>

namespace {

// Keeps a message call as an object and can send it again later. The class is registered once, on
// first use, and both building and cloning go through alloc_invocation, which fails while g_class
// is null. An invocation owns its atom array and the objects in it, but only refers to its target,
// so freeing one leaves the target alone.
qorclass *g_class = nullptr;
std::once_flag g_once;

void free_objects(qlong argc, atom *argv) {
    for (qlong i = 0; argv && i < argc; i++)
        if (argv[i].a_type == ATOM_OBJ && argv[i].a_w.w_obj)
            object_free(argv[i].a_w.w_obj);
}

void free_arguments(qlong argc, atom *argv) {
    free_objects(argc, argv);
    if (argv)
        sysmem_freeptr(argv);
}

void invocation_free(invocation *x) {
    free_arguments(x->i_argc, x->i_argv);
    x->i_argv = nullptr;
    x->i_argc = 0;
}

// Runs once through call_once. If class_new fails, g_class stays null and is not tried again, so
// later allocations return null.
void make_class() {
    qorclass *c = class_new("invocation", nullptr, qor::as_method(invocation_free),
                            sizeof(invocation), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(invocation_invoke), "invoke", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(invocation_clone), "object_clone", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

invocation *alloc_invocation(object *target, symbol *message) {
    invocation_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<invocation *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->i_target = target;
    x->i_message = message;
    return x;
}

} // namespace

extern "C" {

void invocation_initclass(void) { std::call_once(g_once, make_class); }

// Takes over the objects in argv on success and on failure alike, so the caller must not free them
// afterwards. The array itself is copied and stays the caller's.
invocation *invocation_new(object *target, symbol *message, qlong argc, atom *argv) {
    invocation *x = alloc_invocation(target, message);
    if (!x) {
        // The objects were handed over: they must not leak on the way.
        free_objects(argc, argv);
        return nullptr;
    }
    if (argc > 0 && argv) {
        x->i_argv = static_cast<atom *>(sysmem_newptr(sizeof(atom) * argc));
        if (!x->i_argv) {
            free_objects(argc, argv);
            object_free(x);
            return nullptr;
        }
        for (qlong i = 0; i < argc; i++)
            x->i_argv[i] = argv[i];
        // Set only once the array is filled, so the object_free on the failed path above does not
        // release the objects a second time.
        x->i_argc = argc;
    }
    return x;
}

// The arguments stay with the invocation, so it can be sent repeatedly. The call's result is
// dropped.
void invocation_invoke(invocation *x) {
    if (x && x->i_target && x->i_message)
        object_method_typed(x->i_target, x->i_message, x->i_argc, x->i_argv, nullptr);
}

// The copy gets its own argument array, because each invocation frees what it holds.
invocation *invocation_clone(invocation *x) {
    if (!x)
        return nullptr;
    invocation *copy = alloc_invocation(x->i_target, x->i_message);
    if (!copy || x->i_argc == 0)
        return copy;
    qlong count = 0;
    atom *argv = nullptr;
    if (cloneatoms(x->i_argc, x->i_argv, &count, &argv) != 0) {
        object_free(copy);
        return nullptr;
    }
    copy->i_argc = count;
    copy->i_argv = argv;
    return copy;
}

// Array pointers and counts move together, so ownership changes hands without cloning and each
// array is still freed once.
void invocation_swap(invocation *a, invocation *b) {
    assert(a && b);
    std::swap(a->i_target, b->i_target);
    std::swap(a->i_message, b->i_message);
    std::swap(a->i_argc, b->i_argc);
    std::swap(a->i_argv, b->i_argv);
}

dictionary *invocation_todictionary(invocation *x) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, gensym("message"), x->i_message ? x->i_message : gensym(""));
    dictionary_appendatoms_flags(d, gensym("arguments"), x->i_argc, x->i_argv,
                                 DICTIONARY_ENTRY_CLONED);
    return d;
}

} // extern "C"
