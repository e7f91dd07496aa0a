/*
** core/messaging/dispatch_lookup.cpp
** Finding what handles a selector: the message-list entry (object's own
** methods, the class's fast method table or its list), attribute get and
** set methods, and the function lookups for callers that keep a pointer.
*/
#include "core/messaging/dispatch.h"
#include "core/posting/post_sink.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace qor {

void dispatch_post(int kind, void *x, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    post_vemit(kind, static_cast<object *>(x), fmt, ap);
    va_end(ap);
}

namespace {

// The list ends at an entry without a symbol. A null s therefore finds nothing.
messlist *scan(messlist *m, symbol *s) {
    for (; m->m_sym; ++m)
        if (m->m_sym == s)
            return m;
    return nullptr;
}

// The symbol of "get<name>"'s name. Value reads ask whether an object
// answers such a selector on every call, so the answers found are kept,
// per thread (no lock); symbols live for good, so a kept pair stays true.
// A name without a symbol is not kept: it may get one later.
symbol *get_selector_name(symbol *s) {
    struct Seen {
        symbol *selector;
        symbol *name;
    };
    constexpr size_t kSlots = 64;
    thread_local Seen seen[kSlots] = {};
    // The shift drops low address bits, which alignment tends to make equal. Address 0x1230 gives
    // 0x123, or 291, and so slot 35.
    Seen &slot = seen[(reinterpret_cast<uintptr_t>(s) >> 4) % kSlots];
    // The whole pointer is compared because selectors share slots. A clash costs a fresh lookup
    // and replaces the older pair.
    if (slot.selector == s)
        return slot.name;
    symbol *name = lookupsym(s->name + 3, nullptr);
    if (name)
        slot = {s, name};
    return name;
}

// The attribute named by a selector: "get<name>" asks for its getter,
// anything else names the attribute itself and asks for its setter.
method attr_method_in(hashtab *attrs, symbol *s, void **attr, qlong *isget) {
    // The prefix alone decides: "getcolor" asks for the getter of "color", but "getter" likewise
    // asks for the getter of "ter". s must not be null.
    bool get = std::strncmp(s->name, "get", 3) == 0;
    if (isget)
        *isget = get;
    // A name no symbol has yet cannot name an attribute.
    symbol *name = get ? get_selector_name(s) : s;
    void *found = nullptr;
    if (!attrs || !name || hashtab_lookup(attrs, name, &found) != QERR_NONE || !found)
        return nullptr;
    // Reported as soon as the attribute exists, even if it turns out to have no method for this
    // direction. object_attr_method relies on the difference.
    if (attr)
        *attr = found;
    return reinterpret_cast<method>(
        object_method(found, g_sym.getmethod, get ? g_sym.get : g_sym.set));
}

// What getfn_imp does when nothing handles the selector: post an error and return nullfn, return
// nullfn quietly, or return null.
enum class Missing { Error, Silent, Null };

method getfn_imp(object *x, symbol *s, const char *who, Missing missing) {
    Receiver kind = receiver_kind(x);
    if (kind == Receiver::Invalid) {
        dispatch_post(POST_KIND_BUG, nullptr, "%s (%s): corrupt object", who, selector_text(s));
        // A corrupt object gives nullfn in every mode, so even zgetfn returns a non-null function
        // here.
        return as_method(nullfn);
    }
    messlist *m = nullptr;
    // Old-style and video module objects are searched through their own list. Class objects go
    // through the method cache, unless the class allows per-object methods, which have to be asked
    // first.
    if (kind != Receiver::Class) {
        m = getml(x, s);
    } else if (object_classrecord(x)->c_flags & CLASS_FLAG_OBJECT_METHODS) {
        method_object *mo = object_getmethod_object(x, s);
        m = mo ? &mo->mo_entry : nullptr;
    } else {
        m = class_fastmess(object_classrecord(x), s);
    }
    if (m && m->m_fun)
        return m->m_fun;
    if (missing == Missing::Error)
        dispatch_post(POST_KIND_ERROR, x, "doesn't understand \"%s\"", selector_text(s));
    return missing == Missing::Null ? nullptr : as_method(nullfn);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// Returned in place of a missing method so that the result can be called without a test.
void *nullfn(void *, ...) { return nullptr; }

// Looks in the class's cache slot first, then in the table or the list. A miss is not remembered,
// so asking for an unknown selector repeats the search each time.
messlist *class_fastmess(qorclass *c, symbol *s) {
    if (!c || !c->c_messlist)
        return nullptr;
    // Threads share the slots without a lock. Acquire here pairs with the release store below, and
    // a thread that loses a race merely searches again.
    std::atomic_ref<messlist *> last(c->c_found[class_found_slot(s)]);
    messlist *seen = last.load(std::memory_order_acquire);
    // Different selectors can land in one slot, so the entry's symbol has to match too.
    if (seen && seen->m_sym == s && s)
        return seen;
    messlist *found = nullptr;
    if (c->c_methods && c->c_messcount > CLASS_FASTMESS_MIN) {
        void *mo = nullptr;
        hashtab_lookup(c->c_methods, s, &mo);
        found = mo ? &static_cast<method_object *>(mo)->mo_entry : nullptr;
    } else {
        // The search starts at the second entry; the first is not treated as a method.
        found = scan(c->c_messlist + 1, s);
    }
    if (found && found != seen)
        last.store(found, std::memory_order_release);
    return found;
}

// Two kinds of failure: an unusable class gives the g_mess_nonmethod entry, a usable one without
// the method gives null. Callers have to allow for both.
messlist *class_mess(qorclass *c, symbol *s) {
    if (!c || !c->c_messlist)
        return &g_mess_nonmethod;
    if (s && s == g_sym.free)
        return &g_mess_free;
    return class_fastmess(c, s);
}

messlist *object_mess(object *x, symbol *s) {
    // The list mark is checked before the class record is fetched, because other kinds of object
    // are not to be read as class instances.
    if (!x || !x->o_messlist || object_listmark(x) != CLASS_MESSLIST_MAGIC)
        return &g_mess_nonmethod;
    qorclass *c = object_classrecord(x);
    if (!c || !c->c_messlist)
        return &g_mess_nonmethod;
    // Comes before the object's own methods, so an own method called "free" is not found through
    // here.
    if (s && s == g_sym.free)
        return &g_mess_free;
    if (c->c_flags & CLASS_FLAG_OBJECT_METHODS)
        if (method_object *mo = object_getmethod_object(x, s))
            return &mo->mo_entry;
    return class_fastmess(c, s);
}

messlist *getml(object *x, symbol *s) {
    if (!x || !x->o_messlist)
        return nullptr;
    return scan(x->o_messlist, s);
}

method getfn(object *x, symbol *s) { return getfn_imp(x, s, "getfn", Missing::Error); }

method egetfn(object *x, symbol *s) { return getfn_imp(x, s, "egetfn", Missing::Silent); }

method zgetfn(object *x, symbol *s) { return getfn_imp(x, s, "zgetfn", Missing::Null); }

// The object's own table wins over the class, which lets one instance replace a class method. own
// and mo start as null, so a failed lookup leads on to the class.
method_object *object_getmethod_object(object *x, symbol *s) {
    if (!object_isvalid(x))
        return nullptr;
    class_symbols_init();
    hashtab *own = nullptr;
    object_obex_lookup(x, g_sym.methods, reinterpret_cast<void **>(&own));
    void *mo = nullptr;
    if (own && hashtab_lookup(own, s, &mo) == QERR_NONE && mo)
        return static_cast<method_object *>(mo);
    return receiver_kind(x) == Receiver::Class ? class_getmethod_object(object_classrecord(x), s)
                                               : nullptr;
}

method class_attr_method(qorclass *c, symbol *s, void **attr, qlong *isget) {
    if (!c || !s)
        return nullptr;
    return attr_method_in(c->c_attributes, s, attr, isget);
}

// Class attributes are searched before the object's own. isget follows the selector's prefix once
// a search has run, so it can be 1 although the result is null.
method object_attr_method(object *x, symbol *s, void **attr, qlong *isget) {
    if (isget)
        *isget = 0;
    if (receiver_kind(x) != Receiver::Class || !s)
        return nullptr;
    qorclass *c = object_classrecord(x);
    if (c->c_flags & CLASS_FLAG_NO_ATTRIBUTE_MESSAGES)
        return nullptr;
    void *found = nullptr;
    method m = class_attr_method(c, s, &found, isget);
    // Tests found, not m: a class attribute that lacks the wanted method still hides an own
    // attribute of the same name.
    if (!found) {
        hashtab *own = nullptr;
        object_obex_lookup(x, g_sym.attributes, reinterpret_cast<void **>(&own));
        m = own ? attr_method_in(own, s, &found, isget) : nullptr;
    }
    if (found && attr)
        *attr = found;
    return m;
}

// For a null object, or a class object that lacks the method, the answer is method_false, not
// null. Methods are tried before attribute getters and setters.
method object_getmethod(void *x, symbol *s) {
    if (!x)
        return method_false;
    class_symbols_init();
    switch (receiver_kind(x)) {
    case Receiver::Class: {
        method m = class_method(object_classrecord(static_cast<object *>(x)), s);
        if (m != method_false)
            return m;
        method a = object_attr_method(static_cast<object *>(x), s, nullptr, nullptr);
        return a ? a : method_false;
    }
    case Receiver::Wug:
        // If the video module cannot be brought up, its objects are looked up like old-style ones.
        if (obex_wug_init())
            return wug_object_getmethod()(x, s);
        [[fallthrough]];
    case Receiver::OldStyle:
        if (s && s == g_sym.free)
            return as_method(freeobject);
        return zgetfn(static_cast<object *>(x), s);
    case Receiver::Invalid:
        break;
    }
    return zgetfn(static_cast<object *>(x), s);
}

// Turns method_false into null and nothing else; the nullfn that a corrupt object yields passes
// through.
method my_object_getmethod(void *x, symbol *s) {
    method m = object_getmethod(x, s);
    return m == method_false ? nullptr : m;
}

// Each path returns something callable, with nullfn for failure, so a result that is not null does
// not prove that the method exists.
method object_method_direct_getmethod(object *x, symbol *s) {
    auto none = as_method(nullfn);
    if (!s) {
        dispatch_post(POST_KIND_WARNING, nullptr, "trying to call NULL method");
        return none;
    }
    if (!x || !x->o_messlist) {
        dispatch_post(POST_KIND_WARNING, nullptr, "method %s called on invalid object", s->name);
        return none;
    }
    class_symbols_init();
    if (receiver_kind(x) != Receiver::Class)
        return egetfn(x, s);
    messlist *m = object_mess(x, s);
    if (m && m->m_fun)
        return m->m_fun;
    // An attribute's method is refused: it is found through the attribute object, and the caller
    // would have just the bare function.
    if (object_attr_method(x, s, nullptr, nullptr)) {
        dispatch_post(POST_KIND_WARNING, x,
                      "not allowed to get attr method %s with object_method_get", s->name);
        return none;
    }
    messlist *decorator = object_mess(x, g_sym.decorator);
    // The decorator is asked for the object that stands behind x for this selector, and the
    // function is looked up there, quietly if it is missing.
    if (decorator && decorator->m_fun)
        return egetfn(static_cast<object *>(decorator->m_fun(x, s)), s);
    if (s == g_sym.getvalueof)
        dispatch_post(POST_KIND_WARNING, x,
                      "not allowed to get getvalueof method %s with object_method_get", s->name);
    return none;
}

// Gives the object that belongs with the function from object_method_direct_getmethod. When that
// function came from the decorator's object, x would be the wrong receiver.
void *object_method_direct_getobject(object *x, symbol *s) {
    if (receiver_kind(x) != Receiver::Class)
        return x;
    class_symbols_init();
    messlist *decorator = object_mess(x, g_sym.decorator);
    // x itself is the answer when there is no decorator or when s names an attribute; the
    // decorator is not called in either case.
    if (!decorator || !decorator->m_fun || object_attr_method(x, s, nullptr, nullptr))
        return x;
    messlist *m = object_mess(x, s);
    if (m && m->m_fun)
        return x;
    return decorator->m_fun(x, s);
}

} // extern "C"
