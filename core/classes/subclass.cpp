/*
** core/classes/subclass.cpp
** Deriving a class from another (methods, method-object attributes,
** attributes, flags and layout) and constructing an instance through the
** superclass's constructor, with the per-thread inheritance slot telling
** the superclass's allocation which class to really allocate.
*/
#include "core/messaging/dispatch.h"
#include "core/classes/subclass.h"

#include "core/classes/class_registry.h"
#include "core/objects/object_internal.h"
#include "qor/attrprops.h"
#include "qor/hashtab.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/subclass.h"
#include "qor/symbol.h"

#include <cstdarg>

namespace qor {
namespace {

struct SubclassSymbols {
    symbol *originalfreefun, *name_space, *derived, *symbol_type, *attributes;
};

const SubclassSymbols &subclass_syms() {
    static const SubclassSymbols s = {gensym("originalfreefun"), gensym("namespace"),
                                      gensym("derived"), gensym("symbol"), gensym("attributes")};
    return s;
}

using constructor8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *);

hashtab *own_attributes(void *x) {
    hashtab *own = nullptr;
    object_obex_lookup(x, subclass_syms().attributes, reinterpret_cast<void **>(&own));
    return own && hashtab_getsize(own) > 0 ? own : nullptr;
}

// Adds one inherited method to sub, with what super's method object
// carried and the mark naming the class it came from.
void inherit_method(qorclass *super, qorclass *sub, const messlist &m) {
    int t[7];
    for (int i = 0; i < 7; i++)
        t[i] = static_cast<unsigned char>(m.m_type[i]);
    class_addmethod(sub, m.m_fun, m.m_sym->name, t[0], t[1], t[2], t[3], t[4], t[5], t[6], 0);
    method_object *mine = class_getmethod_object(sub, m.m_sym);
    if (!mine)
        return;
    if (hashtab *carried = own_attributes(class_getmethod_object(super, m.m_sym)))
        object_attrhash_apply(reinterpret_cast<object *>(mine), carried);
    object_addattr_format(mine, subclass_syms().derived, subclass_syms().symbol_type, 0, "s",
                          super->c_sym);
}

qlong inherit_attribute(void *item, void *data) {
    auto entry = static_cast<hashtab_entry *>(item);
    auto sub = static_cast<qorclass *>(data);
    if (!object_isvalid(entry->e_value))
        return 0;
    auto clone = static_cast<object *>(object_clone(entry->e_value));
    if (clone && class_addattr(sub, clone) != QERR_NONE)
        object_free(clone);
    return 0;
}

// The class a superclass constructor must allocate: the slot keeps a more
// derived class than c when one is already under construction.
qorclass *most_derived(qorclass *slot, qorclass *c) {
    return slot && (slot == c || class_derives_from(slot, c)) ? slot : c;
}

// After the superclass's constructor: an inner level of one construction
// whose instance has been allocated (the slot was used up) leaves the slot
// empty, so that what the rest of the constructors allocate is what they
// ask for; otherwise the slot is given back as it was.
void slot_restore(qorclass *previous, qorclass *armed) {
    if (armed == previous && !class_inheritance_stack_get())
        return;
    class_inheritance_stack_set(previous);
}

} // namespace

bool class_derives_from(const qorclass *sub, const qorclass *ancestor) {
    if (!sub || !ancestor)
        return false;
    for (const qorclass *c = sub->c_superclass; c; c = c->c_superclass)
        if (c == ancestor)
            return true;
    return false;
}

InheritedConstruction::InheritedConstruction(qorclass *c) {
    if (!c || !c->c_superclass || !c->c_newmess)
        return;
    const qorclass *super = c->c_superclass;
    if (!super->c_newmess || c->c_newmess->m_fun != super->c_newmess->m_fun)
        return;
    previous = class_inheritance_stack_get();
    armed = most_derived(previous, c);
    class_inheritance_stack_set(armed);
    active = true;
}

InheritedConstruction::~InheritedConstruction() {
    if (active)
        slot_restore(previous, armed);
}

} // namespace qor

using namespace qor;

extern "C" {

qerr class_subclass(qorclass *superclass, qorclass *subclass) {
    if (!superclass || !subclass || superclass == subclass)
        return QERR_BADARG;
    const SubclassSymbols &k = subclass_syms();
    subclass->c_superclass = superclass;
    subclass->c_headerkind = superclass->c_headerkind;
    subclass->c_noinlet = superclass->c_noinlet;
    subclass->c_flags = superclass->c_flags;
    subclass->c_obexoffset = superclass->c_obexoffset;

    if (subclass->c_newmess && !subclass->c_newmess->m_fun && superclass->c_newmess)
        subclass->c_newmess->m_fun = superclass->c_newmess->m_fun;
    if (!subclass->c_freefun)
        subclass->c_freefun = superclass->c_freefun;
    if (void *freefun = class_extra_lookup(superclass, k.originalfreefun))
        class_extra_storeflags(subclass, k.originalfreefun, static_cast<object *>(freefun),
                               HASHTAB_DATA);

    symbol *classname = g_sym.classname;
    for (const messlist *m = superclass->c_messlist + 1; m->m_sym; ++m)
        if (m->m_sym != classname)
            inherit_method(superclass, subclass, *m);
    if (superclass->c_attributes)
        hashtab_funall(superclass->c_attributes, inherit_attribute, subclass);
    return QERR_NONE;
}

void *class_super_construct_imp(qorclass *c, void *p1, void *p2, void *p3, void *p4, void *p5,
                                void *p6, void *p7, void *p8) {
    if (!c || !c->c_superclass)
        return nullptr;
    qorclass *super = c->c_superclass;
    auto name_space = static_cast<symbol *>(class_extra_lookup(super, subclass_syms().name_space));
    qorclass *found = class_findbyname(name_space, super->c_sym);
    if (!found || !found->c_newmess || !found->c_newmess->m_fun)
        return nullptr;
    qorclass *previous = class_inheritance_stack_get();
    qorclass *armed = most_derived(previous, c);
    class_inheritance_stack_set(armed);
    void *x = function_cast<constructor8>(found->c_newmess->m_fun)(p1, p2, p3, p4, p5, p6, p7, p8);
    slot_restore(previous, armed);
    return x;
}

// Parenthesised so that the header's macro does not apply: this is the
// exported function that code built elsewhere calls with all eight words.
void *(class_super_construct)(qorclass *c, ...) {
    void *w[8];
    va_list ap;
    va_start(ap, c);
    qor::read_eight_words(ap, w);
    va_end(ap);
    return class_super_construct_imp(c, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

} // extern "C"
