/*
** core/attributes/attr_perthread.cpp
** The "attribute_threadspecific" class: one integer per thread, kept under
** a per-thread key of the attribute, so that each thread reads back
** what it set itself and none needs a lock.
*/
#include "core/attributes/attr_internal.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/object.h"
#include "qor/subclass.h"

#include <cstdint>

namespace qor {
namespace {

// Implements an attribute whose value is one integer kept in thread-specific storage instead of in
// the target object. Each attribute record has its own key; the setter stores the integer itself
// in the calling thread's slot and the getter turns it back into an atom. The class must be set up
// before the constructor runs, since the constructor allocates from the pointer below. Both
// accessors ignore the target, so objects that share an attribute also share its value within a
// thread.
qorclass *perthread_class = nullptr;

// Marks a key that was never made (keys are counted from 0).
constexpr systhread_key kNoKey = ~systhread_key(0);

AttrPerThread *record(object *attr) { return reinterpret_cast<AttrPerThread *>(attr); }

void perthread_free(AttrPerThread *a) {
    attr_object_delete(&a->a.a_ob);
    if (a->values)
        object_free(a->values);
    a->values = nullptr;
    // The marker is tested because a constructor or clone whose key could not be created is also
    // freed through here, and has no key to delete.
    if (a->key != kNoKey)
        systhread_key_delete(a->key);
    a->key = kNoKey;
}

qlong perthread_getsize(AttrPerThread *) { return 1; }

// Accepts a new size and ignores it, as the count is fixed at 1.
qerr perthread_size(AttrPerThread *, qlong) { return QERR_NONE; }

object *perthread_clone(AttrPerThread *a) {
    auto copy = static_cast<AttrPerThread *>(object_clone_generic(&a->a.a_ob));
    if (!copy)
        return nullptr;
    copy->a.a_getfilter = copy->a.a_setfilter = nullptr;
    copy->values = a->values ? atomarray_duplicate(a->values) : nullptr;
    // The clone needs a key of its own: sharing one would mix the two attributes' values, and
    // freeing either would delete the key of both. No destructor is given because the slots hold
    // plain integers, not memory.
    if (systhread_key_create(&copy->key, nullptr) != QERR_NONE) {
        if (copy->values)
            object_free(copy->values);
        copy->values = nullptr;
        // Must come before object_free, or perthread_free would delete a key the copy does not
        // own.
        copy->key = kNoKey;
        object_free(copy);
        return nullptr;
    }
    attr_object_clone(&a->a.a_ob, &copy->a.a_ob);
    return &copy->a.a_ob;
}

void *perthread_get_default(AttrPerThread *) {
    return reinterpret_cast<void *>(as_method(attribute_threadspecific_method_get));
}

void *perthread_set_default(AttrPerThread *) {
    return reinterpret_cast<void *>(as_method(attribute_threadspecific_method_set));
}

} // namespace

void attr_perthread_initclass() {
    qorclass *c =
        class_new("attribute_threadspecific", as_method(attribute_threadspecific_new),
                  as_method(perthread_free), sizeof(AttrPerThread), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    attr_setup_class(c);
    class_addmethod(c, as_method(perthread_getsize), "getsize", ATOM_CANT, 0);
    class_addmethod(c, as_method(perthread_size), "size", ATOM_CANT, 0);
    class_addmethod(c, as_method(perthread_clone), "object_clone", ATOM_CANT, 0);
    class_addmethod(c, as_method(perthread_get_default), "get_default", ATOM_CANT, 0);
    class_addmethod(c, as_method(perthread_set_default), "set_default", ATOM_CANT, 0);
    class_register(attr_syms().nobox, c);
    perthread_class = c;
}

} // namespace qor

using namespace qor;

extern "C" {

object *attribute_threadspecific_new(symbol *name, symbol *type, qlong flags, method getter,
                                     method setter) {
    auto a = static_cast<AttrPerThread *>(object_alloc(perthread_class));
    if (!a)
        return nullptr;
    attr_object_setup(&a->a.a_ob, name, type, flags,
                      getter ? getter : as_method(attribute_threadspecific_method_get),
                      setter ? setter : as_method(attribute_threadspecific_method_set));
    if (systhread_key_create(&a->key, nullptr) != QERR_NONE) {
        a->key = kNoKey;
        object_free(a);
        return nullptr;
    }
    // A null result is tolerated, since both the clone and the free function test the array before
    // using it.
    a->values = atomarray_new(0, nullptr);
    return &a->a.a_ob;
}

qerr attribute_threadspecific_method_get(void *, object *attr, qlong *argc, atom **argv) {
    AttrPerThread *a = record(attr);
    if (!a || !argc || !argv)
        return QERR_BADARG;
    qlong capacity = 0;
    atom *out = result_atoms(argc, argv, 1, &capacity);
    if (!out) {
        *argc = 0;
        return QERR_OUTOFMEM;
    }
    // A slot holding null reads as 0. The attribute's type is not consulted, so the answer is an
    // integer atom.
    atom_setlong(out,
                 static_cast<qlong>(reinterpret_cast<intptr_t>(systhread_getspecific(a->key))));
    *argv = out;
    *argc = 1;
    return QERR_NONE;
}

qerr attribute_threadspecific_method_set(void *, object *attr, qlong argc, atom *argv) {
    AttrPerThread *a = record(attr);
    if (!a)
        return QERR_BADARG;
    // An empty list stores 0 instead of failing, which resets the value for this thread only.
    qlong value = argc > 0 && argv ? atom_getlong(argv) : 0;
    systhread_setspecific(a->key, reinterpret_cast<void *>(static_cast<intptr_t>(value)));
    return QERR_NONE;
}

} // extern "C"
