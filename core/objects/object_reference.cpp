/*
** core/objects/object_reference.cpp
** Object references: an object that stands for another. Its class answers
** "decorator" with the referenced object, so dispatch hands that object
** every message the reference itself does not answer. The reference never
** owns what it refers to.
*/
#include "core/objects/object_internal.h"
#include "qor/object.h"
#include "qor/subclass.h"
#include "qor/symbol.h"

namespace qor {
namespace {

struct ObjectReference {
    object ob;
    object *referenced;
};

qorclass *reference_class = nullptr;

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void object_reference_init(void) {
    if (reference_class)
        return;
    qorclass *c =
        class_new("object_reference", as_method(object_reference_new),
                  as_method(object_reference_free), sizeof(ObjectReference), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(object_reference_decorator), "decorator", ATOM_CANT, 0);
    class_addmethod(c, as_method(object_clone_generic), "object_clone", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    reference_class = c;
}

object *object_reference_new(object *referenced) {
    auto x = static_cast<ObjectReference *>(object_alloc(reference_class));
    if (x)
        x->referenced = referenced;
    return x ? &x->ob : nullptr;
}

void object_reference_free(object *) {}

void *object_reference_decorator(object *x, symbol *) {
    return x ? reinterpret_cast<ObjectReference *>(x)->referenced : nullptr;
}

} // extern "C"
