/*
** core/attributes/attr_access.cpp
** Attributes of an object by name: finding the attribute (the object's
** own, its class's, or what its class supplies) and the object holding
** the storage, setting through the setter with the modified mark and the
** "attr_modified" notification, touching, names, user access, the answer
** to "get<name>" messages, and clearing the modified marks.
*/
#include "core/attributes/attr_internal.h"
#include "core/objects/obex_record.h"
#include "core/objects/obex_services.h"
#include "core/objects/object_internal.h"
#include "qor/atom.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace qor {
namespace {

// Classes supply attributes, targets and names through methods, looked up
// once per class; the three caches of the class record keep them, with
// method_false standing for "none".
enum class Hook { attr_get, attr_gettarget, attr_getnames };

// The slot comes back by reference, so class_hook can read it and fill it in place. attr_getnames
// leaves the switch for the final return, which gives each of the three hooks its own field.
void *&hook_slot(qorclass *c, Hook h) {
    switch (h) {
    case Hook::attr_get:
        return c->c_attr_gethook;
    case Hook::attr_gettarget:
        return c->c_attr_sethook;
    case Hook::attr_getnames:
        break;
    }
    return c->c_attr_getvaluehook;
}

symbol *hook_selector(Hook h) {
    const AttrSymbols &s = attr_syms();
    switch (h) {
    case Hook::attr_get:
        return s.attr_get;
    case Hook::attr_gettarget:
        return s.attr_gettarget;
    case Hook::attr_getnames:
        break;
    }
    return s.attr_getnames;
}

// A null slot means the class has not been asked yet, so class_method runs and its answer is
// stored, method_false included; later calls then skip the lookup. Callers see null for a hook the
// class lacks and need not test for method_false.
method class_hook(qorclass *c, Hook h) {
    // The field is a plain pointer in the class record, so it is read and written through
    // atomic_ref. Two threads may both find it null and both do the lookup, which stores the
    // answer for the same class and selector twice.
    std::atomic_ref<void *> slot(hook_slot(c, h));
    void *m = slot.load(std::memory_order_acquire);
    if (!m) {
        m = reinterpret_cast<void *>(class_method(c, hook_selector(h)));
        slot.store(m, std::memory_order_release);
    }
    auto found = reinterpret_cast<method>(m);
    return found == method_false ? nullptr : found;
}

using AttrGetHook = object *(*)(void *x, symbol *name);
using TargetHook = void *(*)(void *x, symbol *name);
using NamesHook = qerr (*)(void *x, qlong *count, symbol ***names);

// The cast passes through the generic type void (*)() on its way to the real signature. F must
// match the way the method was defined, as nothing checks it here.
template <typename F> F hook_as(method m) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m));
}

// While this is null, attr_box_held_object finds nothing and resolve looks at x alone.
std::atomic<BoxObjectFn> box_object_fn{nullptr};

// The attribute and the object it belongs to: x itself, or, for an object
// box lacking the attribute, the object the box holds.
struct Found {
    object *attr = nullptr;
    void *holder = nullptr;
    // Set only when the attribute was found on the held object; set_found picks its way of
    // notifying by it.
    void *box = nullptr;
};

// An attribute of x itself wins over one of the same name on the held object. A null attr is the
// sign of failure; holder is then still x.
Found resolve(void *x, symbol *name) {
    Found f;
    f.holder = x;
    f.attr = object_attr_get(x, name);
    if (f.attr)
        return f;
    if (object *held = attr_box_held_object(x)) {
        f.attr = object_attr_get(held, name);
        if (f.attr) {
            f.box = x;
            f.holder = held;
        }
    }
    return f;
}

void mark_modified(object *attr) {
    if (qorattr *a = attr_header(attr))
        attr_mark_modified(a);
}

} // namespace

// Hands back the function that was installed before, so a caller can put it back later.
BoxObjectFn attr_box_object_install(BoxObjectFn fn) { return box_object_fn.exchange(fn); }

object *attr_box_held_object(void *x) {
    BoxObjectFn fn = box_object_fn.load();
    if (!fn || !object_isvalid(x) || object_classname(x) != attr_syms().newobj)
        return nullptr;
    object *held = fn(static_cast<object *>(x));
    // An answer of x itself counts as nothing held, which spares resolve a second identical
    // lookup.
    return held != x ? held : nullptr;
}

} // namespace qor

using namespace qor;

extern "C" {

// The search runs from the object's own table to the class and then to the class's hook, so an own
// attribute hides a class attribute of the same name. An own entry that is null does not end the
// search.
object *object_attr_get(void *x, symbol *attrname) {
    qorclass *c = object_isvalid(x) ? object_class_of(static_cast<object *>(x)) : nullptr;
    if (!c || !attrname)
        return nullptr;
    void *attr = nullptr;
    if (hashtab *own = obex_own_attributes(x))
        if (hashtab_lookup(own, attrname, &attr) == QERR_NONE && attr)
            return static_cast<object *>(attr);
    if ((attr = class_attr_get(c, attrname)))
        return static_cast<object *>(attr);
    if (method supply = class_hook(c, Hook::attr_get))
        return hook_as<AttrGetHook>(supply)(x, attrname);
    return nullptr;
}

// Without a hook the target is x itself. A hook's answer is passed on unchecked, which is why
// set_found tests it for null before notifying.
void *object_attr_gettarget(void *x, symbol *attrname) {
    qorclass *c = object_isvalid(x) ? object_class_of(static_cast<object *>(x)) : nullptr;
    if (!c)
        return x;
    if (method supply = class_hook(c, Hook::attr_gettarget))
        return hook_as<TargetHook>(supply)(x, attrname);
    return x;
}

// The caller owns the returned array and releases it with sysmem_freeptr, as object_attr_cleanall
// does.
qerr object_attr_getnames(void *x, qlong *count, symbol ***names) {
    if (!count || !names)
        return QERR_BADARG;
    qorclass *c = object_isvalid(x) ? object_class(x) : nullptr;
    // Nothing is listed for objects without attributes; the outputs are
    // still cleared, so that a caller never frees what it did not get.
    *count = 0;
    *names = nullptr;
    if (!c)
        return QERR_GENERIC;
    if (c->c_flags & CLASS_FLAG_NO_ATTRIBUTE_MESSAGES)
        return QERR_NONE;
    // A class with this hook answers for the whole list; the class and own tables are not merged
    // into it.
    if (method supply = class_hook(c, Hook::attr_getnames))
        return hook_as<NamesHook>(supply)(x, count, names);

    qlong nclass = 0, nown = 0;
    symbol **classkeys = nullptr, **ownkeys = nullptr;
    if (c->c_attributes)
        hashtab_getkeys(c->c_attributes, &nclass, &classkeys);
    if (hashtab *own = obex_own_attributes(x))
        hashtab_getkeys(own, &nown, &ownkeys);
    // With no own attributes the class key array is handed to the caller without a copy. An empty
    // one is freed here, since the caller gets a null array with a count of zero.
    if (nown == 0) {
        *count = nclass;
        *names = nclass ? classkeys : nullptr;
        if (!nclass)
            sysmem_freeptr(classkeys);
        return QERR_NONE;
    }
    // Sized for the case of no shared names. With 5 class names and 3 own ones, one of them
    // shared, 8 slots are allocated and 7 are filled.
    auto all = static_cast<symbol **>(sysmem_newptr((nclass + nown) * qlong(sizeof(symbol *))));
    if (!all) {
        sysmem_freeptr(classkeys);
        sysmem_freeptr(ownkeys);
        return QERR_OUTOFMEM;
    }
    qlong n = 0;
    for (qlong i = 0; i < nclass; i++)
        all[n++] = classkeys[i];
    // An own name the class also has is already in the list, so it is skipped to keep names from
    // appearing twice.
    for (qlong i = 0; i < nown; i++)
        if (!class_attr_get(c, ownkeys[i]))
            all[n++] = ownkeys[i];
    sysmem_freeptr(classkeys);
    sysmem_freeptr(ownkeys);
    *count = n;
    *names = all;
    return QERR_NONE;
}

namespace {

// The setter runs first, then the attribute is marked and the notification sent, so listeners that
// read the value see what the setter stored. The setter's result is returned but does not decide
// whether those steps happen.
qerr set_found(const Found &f, symbol *attrname, qlong argc, atom *argv) {
    const AttrSymbols &s = attr_syms();
    method setter = attr_accessor(f.attr, s.set);
    if (!setter)
        return QERR_GENERIC;
    void *target = object_attr_gettarget(f.holder, attrname);
    qerr result = as_setter(setter)(target, f.attr, argc, argv);
    // For a box the notification is sent from the box, the object the caller addressed, and not
    // from the held object.
    if (f.box) {
        mark_modified(f.attr);
        object_notify(f.box, s.attr_modified, f.attr);
    } else {
        object_attr_setvalueof_done(f.holder, f.attr);
        // A target separate from the holder sends its own notification; the comparison keeps a
        // holder that is its own target from sending two.
        if (target && target != f.holder)
            object_notify(target, s.attr_modified, f.attr);
    }
    return result;
}

} // namespace

qerr object_attr_setvalueof(void *x, symbol *attrname, qlong argc, atom *argv) {
    if (!x || !attrname)
        return QERR_GENERIC;
    Found f = resolve(x, attrname);
    if (!f.attr)
        return QERR_GENERIC;
    return set_found(f, attrname, argc, argv);
}

// Skips the lookup for a caller that already has the attribute. The held object of a box is not
// considered, so x must be the object that attr belongs to.
qerr object_attr_setvalueof_found(void *x, object *attr, symbol *attrname, qlong argc,
                                  atom *argv) {
    if (!x || !attr || !attrname)
        return QERR_GENERIC;
    Found f;
    f.attr = attr;
    f.holder = x;
    return set_found(f, attrname, argc, argv);
}

void object_attr_setvalueof_done(void *x, object *attr) {
    mark_modified(attr);
    object_notify(x, attr_syms().attr_modified, attr);
}

void object_attr_setvalueof_done_skipping(void *x, object *attr, void *skip) {
    mark_modified(attr);
    object_notify_skipping(x, attr_syms().attr_modified, attr, skip);
}

// Asks x only, not an object held in a box. The method's pointer-sized result is read as an
// integer, and a missing attribute gives 0.
qlong object_attr_usercanget(void *x, symbol *attrname) {
    object *attr = object_attr_get(x, attrname);
    return attr ? reinterpret_cast<qlong>(object_method(attr, attr_syms().usercanget)) : 0;
}

qlong object_attr_usercanset(void *x, symbol *attrname) {
    object *attr = object_attr_get(x, attrname);
    return attr ? reinterpret_cast<qlong>(object_method(attr, attr_syms().usercanset)) : 0;
}

qerr object_attr_getdump(void *x, symbol *selector) {
    // The first three characters are dropped without being compared, so "getsize" asks for "size".
    // A selector of three characters or fewer would leave no name and is refused.
    if (!x || !selector || !selector->name || std::strlen(selector->name) <= 3)
        return QERR_GENERIC;
    const AttrSymbols &s = attr_syms();
    method dump = object_getmethod(x, s.dumpout);
    if (!dump || dump == method_false)
        return QERR_GENERIC;
    symbol *name = gensym(selector->name + 3);
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(x, name, &argc, &argv);
    const auto count = static_cast<int16_t>(argc);
    object_method(x, s.dumpout, name, reinterpret_cast<void *>(static_cast<intptr_t>(count)), argv);
    // The array is released as soon as the dumpout method returns, so that method must not keep
    // the pointer.
    sysmem_freeptr(argv);
    return QERR_NONE;
}

// Marks and notifies without running the setter, so the value stays as it is. The notification
// comes from x even when the attribute was found on the held object.
qerr object_attr_touch(void *x, symbol *attrname) {
    if (!x || !attrname)
        return QERR_GENERIC;
    Found f = resolve(x, attrname);
    if (!f.attr)
        return QERR_GENERIC;
    mark_modified(f.attr);
    return object_notify(x, attr_syms().attr_modified, f.attr);
}

qerr object_attr_touch_parse(void *x, const char *text) {
    constexpr qlong kMaxNames = 256;
    atom names[kMaxNames];
    qlong count = kMaxNames;
    atom *parsed = names;
    if (x && text && atom_setparse(&count, &parsed, text) == QERR_NONE)
        for (qlong i = 0; i < count; i++)
            if (names[i].a_type == ATOM_SYM)
                object_attr_touch(x, names[i].a_w.w_sym);
    return QERR_GENERIC;
}

// Goes by the names object_attr_getnames lists and looks each one up again on x. Only the marks
// are cleared; no notification is sent.
qerr object_attr_cleanall(void *x) {
    qlong count = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(x, &count, &names) != QERR_NONE)
        return QERR_GENERIC;
    for (qlong i = 0; i < count; i++)
        if (qorattr *a = attr_header(object_attr_get(x, names[i])))
            attr_clear_modified(a);
    sysmem_freeptr(names);
    return QERR_NONE;
}

} // extern "C"
