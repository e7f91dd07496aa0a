/*
** core/attributes/attr_common.cpp
** What every attribute class shares: the common header (setting it up,
** freeing and cloning its filters), the flag tests, and the messages that
** attr_setup_class gives a class, so that the accessors, attribute
** editors and scripting treat all attributes alike.
*/
#include "core/attributes/attr_internal.h"
#include "core/objects/obex_record.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace qor {
namespace {

// Goes through a plain function pointer type first, so that an accessor of whatever signature can
// travel as the pointer-sized answer of "getmethod".
template <typename F> void *as_word(F *fn) {
    return reinterpret_cast<void *>(reinterpret_cast<void (*)()>(fn));
}

// A look-up that ends in method_false counts as no answer, just like null, so an object without a
// "filter" message of its own is refused as a filter.
bool answers_filter(object *filter) {
    method m = object_getmethod(filter, attr_syms().filter);
    return m && m != method_false;
}

// Replaces one of the two filter slots; the attribute owns what it holds.
qerr install_filter(object **slot, object *filter) {
    // A null filter passes this test and empties the slot. A refused filter leaves the slot as it
    // was and still belongs to the caller, who has to free it.
    if (filter && !answers_filter(filter))
        return QERR_GENERIC;
    object *old = *slot;
    // Installing the filter that is already there must stop here: going on would free the very
    // object the slot keeps.
    if (old == filter)
        return QERR_NONE;
    *slot = filter;
    // The slot already holds the new filter by now, so nothing that runs during the free can reach
    // the old one through the attribute.
    if (old)
        object_free(old);
    return QERR_NONE;
}

// The method type of getter or setter, by the four bits in their order.
qlong method_type(qlong flags, const qlong bits[4]) {
    // The first matching bit wins, in the order 68, 66, 67, 65: flags with both the 66 and the 65
    // bit give 66. With none of the four set the answer is ATOM_GIMME.
    static const qlong types[4] = {68, 66, 67, 65};
    for (int i = 0; i < 4; i++)
        if (flags & bits[i])
            return types[i];
    return ATOM_GIMME;
}

symbol *msg_getname(qorattr *a) { return a ? a->a_name : attr_syms().empty; }

symbol *msg_gettype(qorattr *a) { return a ? a->a_type : attr_syms().empty; }

// With a filter installed the answer is the wrapper, not the attribute's own accessor; the wrapper
// has the same signature and fetches a_get or a_set itself. A caller can therefore call the answer
// without knowing about filters. The answer is null for a selector other than get and set, and
// also when the accessor itself is null.
void *msg_getmethod(qorattr *a, symbol *which) {
    if (!a)
        return nullptr;
    if (which == attr_syms().get)
        return a->a_getfilter ? as_word(attr_filterget_wrap) : as_word(a->a_get);
    if (which == attr_syms().set)
        return a->a_setfilter ? as_word(attr_filterset_wrap) : as_word(a->a_set);
    return nullptr;
}

qlong msg_getmethodtype(qorattr *a, symbol *which) {
    // Both tables must keep the order of the types in method_type, since a bit is matched to its
    // type by position alone.
    static const qlong getbits[4] = {ATTR_FLAG_GETTER_68, ATTR_FLAG_GETTER_66, ATTR_FLAG_GETTER_67,
                                     ATTR_FLAG_GETTER_65};
    static const qlong setbits[4] = {ATTR_FLAG_SETTER_68, ATTR_FLAG_SETTER_66, ATTR_FLAG_SETTER_67,
                                     ATTR_FLAG_SETTER_65};
    if (!a)
        return ATOM_GIMME;
    if (which == attr_syms().get)
        return method_type(attr_flags(a), getbits);
    if (which == attr_syms().set)
        return method_type(attr_flags(a), setbits);
    return ATOM_GIMME;
}

object *as_object(qorattr *a) { return reinterpret_cast<object *>(a); }

qlong msg_canget(qorattr *a) { return attr_canget(as_object(a)); }
qlong msg_canset(qorattr *a) { return attr_canset(as_object(a)); }
qlong msg_usercanget(qorattr *a) { return attr_usercanget(as_object(a)); }
qlong msg_usercanset(qorattr *a) { return attr_usercanset(as_object(a)); }

// Ownership passes to the attribute only when the answer is QERR_NONE. A null filter removes the
// present one and frees it.
qerr msg_filterget(qorattr *a, object *filter) {
    if (!a)
        return QERR_BADARG;
    return install_filter(&a->a_getfilter, filter);
}

qerr msg_filterset(qorattr *a, object *filter) {
    if (!a)
        return QERR_BADARG;
    return install_filter(&a->a_setfilter, filter);
}

object *msg_get_filterset(qorattr *a) { return a ? a->a_setfilter : nullptr; }

// Reads the value as the "getmethod" answer would, but without handing out a function. The result
// reports only whether the arguments were usable; what the getter or wrapper returned is not
// passed on.
qerr msg_get(qorattr *a, void *target, qlong *argc, atom **argv) {
    if (!a || !argc || !argv)
        return QERR_BADARG;
    // The wrapper calls a_get itself, so the getter must not be run here as well. With neither
    // filter nor getter the count becomes 0 and *argv keeps what the caller put there.
    if (a->a_getfilter)
        attr_filterget_wrap(target, &a->a_ob, argc, argv);
    else if (a->a_get)
        as_getter(a->a_get)(target, &a->a_ob, argc, argv);
    else
        *argc = 0;
    return QERR_NONE;
}

// The counterpart of msg_get: the wrapper filters a copy of the values and then calls a_set.
// Without filter and setter nothing is stored, and the answer is still QERR_NONE.
qerr msg_set(qorattr *a, void *target, qlong argc, atom *argv) {
    if (!a)
        return QERR_BADARG;
    if (a->a_setfilter)
        attr_filterset_wrap(target, &a->a_ob, argc, argv);
    else if (a->a_set)
        as_setter(a->a_set)(target, &a->a_ob, argc, argv);
    return QERR_NONE;
}

qerr msg_gettext(qorattr *a, void *target, qlong *size, char **text, qlong maxvalues,
                 qlong maxchars, qlong flags) {
    return attr_gettext(as_object(a), target, size, text, maxvalues, maxchars, flags);
}

// A null name is kept as the empty symbol, which is also what msg_getname gives for a null
// attribute.
qerr msg_setname(qorattr *a, symbol *name) {
    if (a)
        a->a_name = name ? name : attr_syms().empty;
    return QERR_NONE;
}

qerr msg_settype(qorattr *a, symbol *type) {
    if (a)
        a->a_type = type_or_atom(type);
    return QERR_NONE;
}

// A null function brings back the default accessor. Which one that is depends on the attribute's
// class, so the attribute is asked by message and its answer is taken as the function.
qerr msg_setmethod(qorattr *a, symbol *which, method fn) {
    if (!a)
        return QERR_BADARG;
    const AttrSymbols &s = attr_syms();
    if (which == s.get)
        a->a_get = fn ? fn : reinterpret_cast<method>(object_method(a, s.get_default));
    else if (which == s.set)
        a->a_set = fn ? fn : reinterpret_cast<method>(object_method(a, s.set_default));
    // Comes after the pointer is in place, and is also reached when the selector was neither get
    // nor set.
    attribute_layout_changed();
    return QERR_NONE;
}

qerr msg_setflags(qorattr *a, qlong flags) {
    if (a)
        attr_flags_set(a, flags);
    return QERR_NONE;
}

qlong msg_getflags(qorattr *a) { return a ? attr_flags(a) : 0; }

qlong msg_getformat(qorattr *a, void *target, qlong *argc, atom **argv) {
    return attr_getformat(as_object(a), target, argc, argv);
}

void *msg_register(qorattr *a, symbol *name_space, symbol *name) {
    // The registry may free the attribute and answer the holder of the name.
    return object_register(name_space, name, a);
}

// The entry of x's class for s when nothing of x's own can answer first:
// what object_method would call, found without its detour.
const messlist *class_entry(object *x, symbol *s) {
    // An object whose list mark differs from the class's may have methods of its own, and a class
    // with CLASS_FLAG_OBJECT_METHODS is ruled out in the same way. Null then sends the caller to
    // the full object_method call.
    if (!object_isvalid(x) || object_listmark(x) != CLASS_MESSLIST_MAGIC)
        return nullptr;
    qorclass *c = object_classrecord(x);
    if (!c || (c->c_flags & CLASS_FLAG_OBJECT_METHODS))
        return nullptr;
    return class_fastmess(c, s);
}

// Whether an attribute's class answers "getmethod" and "class_attribute"
// with the entries every attribute class is given, found once a class and
// kept until its look-ups are forgotten: every value set and read through
// an attribute asks both, and hardly a class replaces them.
bool standard_attribute(object *attr) {
    // These tests come before the kept answer is read, because that answer describes the class and
    // says nothing about methods a single object may have.
    if (!object_isvalid(attr) || object_listmark(attr) != CLASS_MESSLIST_MAGIC)
        return false;
    qorclass *c = object_classrecord(attr);
    if (!c || (c->c_flags & CLASS_FLAG_OBJECT_METHODS))
        return false;
    // Threads may ask about the same class at once. Two of them can both find it unknown and do
    // the look-ups, but they arrive at the same bits, so it does not matter whose store comes
    // last.
    std::atomic_ref<int32_t> kept(c->c_attr_kind);
    int32_t bits = kept.load(std::memory_order_acquire);
    if (!(bits & CLASS_ATTR_KIND_KNOWN)) {
        const AttrSymbols &s = attr_syms();
        const messlist *get = class_fastmess(c, s.getmethod);
        const messlist *kind = class_fastmess(c, s.class_attribute);
        // The KNOWN bit tells "looked up, not standard" from "not looked up yet". A class with
        // both usual entries keeps KNOWN and STANDARD; one that replaces either entry keeps KNOWN
        // alone and is not looked up again.
        bits = CLASS_ATTR_KIND_KNOWN;
        if (get && get->m_fun == as_method(msg_getmethod) && kind &&
            kind->m_fun == as_method(method_true))
            bits |= CLASS_ATTR_KIND_STANDARD;
        kept.store(bits, std::memory_order_release);
    }
    return bits & CLASS_ATTR_KIND_STANDARD;
}

} // namespace

// Every value set and read through an attribute asks it for its accessor:
// the attribute classes' own answer is read straight from the header.
method attr_accessor(object *attr, symbol *which) {
    // Goes from the cheapest way to the dearest. The kept class answer needs no look-up; the
    // second test catches a class that has the usual "getmethod" but another "class_attribute";
    // only the rest pay for a real message, which lets their own "getmethod" decide.
    if (standard_attribute(attr))
        return reinterpret_cast<method>(msg_getmethod(reinterpret_cast<qorattr *>(attr), which));
    const messlist *m = class_entry(attr, attr_syms().getmethod);
    if (m && m->m_fun == as_method(msg_getmethod))
        return reinterpret_cast<method>(msg_getmethod(reinterpret_cast<qorattr *>(attr), which));
    return reinterpret_cast<method>(object_method(attr, attr_syms().getmethod, which));
}

// True exactly when attr_accessor takes its first branch, where the answer comes from the header
// fields alone.
bool attr_accessors_kept(object *attr) { return standard_attribute(attr); }

// Turns an object into its attribute header only after the object has shown that it is an
// attribute, by the kept class answer, by the class's entry or by its reply to "class_attribute".
// Other objects give null, so callers must test the result before reading flags.
qorattr *attr_header(void *attr) {
    auto *x = static_cast<object *>(attr);
    if (standard_attribute(x))
        return reinterpret_cast<qorattr *>(x);
    if (!object_isvalid(x))
        return nullptr;
    const messlist *m = class_entry(x, attr_syms().class_attribute);
    if (m && m->m_fun == as_method(method_true))
        return reinterpret_cast<qorattr *>(x);
    return object_method(x, attr_syms().class_attribute) ? reinterpret_cast<qorattr *>(x) : nullptr;
}

} // namespace qor

using namespace qor;

extern "C" {

void attr_setup_class(qorclass *c) {
    if (!c)
        return;
    struct Entry {
        const char *name;
        method fn;
    };
    // The functions listed for "getmethod" and "class_attribute" are the ones standard_attribute
    // compares against. A class that replaces either still works, but its attributes take the
    // slower routes in attr_accessor and attr_header.
    const Entry entries[] = {
        {"getname", as_method(msg_getname)},
        {"gettype", as_method(msg_gettype)},
        {"getmethod", as_method(msg_getmethod)},
        {"getmethodtype", as_method(msg_getmethodtype)},
        {"canget", as_method(msg_canget)},
        {"canset", as_method(msg_canset)},
        {"usercanget", as_method(msg_usercanget)},
        {"usercanset", as_method(msg_usercanset)},
        {"filterget", as_method(msg_filterget)},
        {"filterset", as_method(msg_filterset)},
        {"get_filterset", as_method(msg_get_filterset)},
        {"get", as_method(msg_get)},
        {"set", as_method(msg_set)},
        {"gettext", as_method(msg_gettext)},
        {"setname", as_method(msg_setname)},
        {"settype", as_method(msg_settype)},
        {"setmethod", as_method(msg_setmethod)},
        {"setflags", as_method(msg_setflags)},
        {"getflags", as_method(msg_getflags)},
        {"getformat", as_method(msg_getformat)},
        {"register", as_method(msg_register)},
        {"class_attribute", method_true},
    };
    for (const Entry &e : entries)
        class_addmethod(c, e.fn, e.name, ATOM_CANT, 0);
}

// Meant for a freshly allocated attribute: the fields are overwritten without freeing, so filters
// already installed would be lost. The name is stored as given, while the type goes through
// type_or_atom.
void attr_object_setup(object *attr, symbol *name, symbol *type, qlong flags, method getter,
                       method setter) {
    auto a = reinterpret_cast<qorattr *>(attr);
    if (!a)
        return;
    a->a_name = name;
    a->a_type = type_or_atom(type);
    a->a_flags = flags;
    a->a_get = getter;
    a->a_set = setter;
    a->a_getfilter = nullptr;
    a->a_setfilter = nullptr;
    a->a_reserved = nullptr;
}

void attr_object_delete(object *attr) {
    auto a = reinterpret_cast<qorattr *>(attr);
    if (!a)
        return;
    // Both slots are emptied before either filter is freed. Code reached from the free then finds
    // no half-destroyed filter, and a second call has nothing left to free.
    object *get = a->a_getfilter, *set = a->a_setfilter;
    a->a_getfilter = a->a_setfilter = nullptr;
    if (get)
        object_free(get);
    if (set)
        object_free(set);
}

// Each attribute frees its own filters in attr_object_delete, so the copy needs clones; sharing
// the pointers would free a filter twice. The copy's slots are overwritten without a free and must
// not own anything yet.
void attr_object_clone(object *attr, object *copy) {
    auto a = reinterpret_cast<qorattr *>(attr);
    auto c = reinterpret_cast<qorattr *>(copy);
    if (!a || !c)
        return;
    c->a_getfilter = a->a_getfilter ? static_cast<object *>(object_clone(a->a_getfilter)) : nullptr;
    c->a_setfilter = a->a_setfilter ? static_cast<object *>(object_clone(a->a_setfilter)) : nullptr;
}

// The four tests read prohibitions, so a clear bit means allowed: an attribute with flags 0
// answers 1 to all of them. A null attribute answers 0.
qlong attr_canget(object *attr) {
    auto a = reinterpret_cast<qorattr *>(attr);
    return a && !(attr_flags(a) & ATTR_FLAG_NOGET);
}

qlong attr_canset(object *attr) {
    auto a = reinterpret_cast<qorattr *>(attr);
    return a && !(attr_flags(a) & ATTR_FLAG_NOSET);
}

qlong attr_usercanget(object *attr) {
    auto a = reinterpret_cast<qorattr *>(attr);
    return a && !(attr_flags(a) & ATTR_FLAG_USER_NOGET);
}

qlong attr_usercanset(object *attr) {
    auto a = reinterpret_cast<qorattr *>(attr);
    return a && !(attr_flags(a) & ATTR_FLAG_USER_NOSET);
}

} // extern "C"
