/*
** styles/inheritance/inheritab.cpp
** The inherit record: which style attributes an object holds itself.
** An attribute with no flags reads through its styles; the record lives
** in the object's extension and goes with it.
*/
#include "styles/inheritance/style_record.h"

#include "qor/symbol.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/sysmem.h"
#include "styles/inheritance/inheritab.h"

namespace qor {
namespace {

// Records per object which style attributes it holds itself, and keeps the object's own fills.
// object_style_init attaches a record to an object that has a "style" attribute, and record_of
// finds it again for the other functions. Objects without a record may instead track this through
// a "defaultattr" property on the attribute, which the flag functions reach by message. Fills are
// shared by retain count: lookups and replacements run under the object's attribute lock, and a
// replaced fill is released, so a reader's retain keeps it alive.
struct Inheritab {
    object header;
    // Flag bits by attribute name; an absent key means the same as 0.
    hashtab *flags;
    hashtab *fills; // made on the first store
};

qorclass *g_inheritab = nullptr;

void *inheritab_new() {
    auto *r = static_cast<Inheritab *>(object_alloc(g_inheritab));
    if (r)
        r->flags = hashtab_new(0);
    return r;
}

// Fills are released, not freed outright, because a reader may still hold a retain from
// inheritab_fill_retain. This has to come before the table is chucked, while the keys can still be
// looked up.
void inheritab_free(Inheritab *r) {
    if (r->flags)
        hashtab_chuck(r->flags);
    if (!r->fills)
        return;
    qlong n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(r->fills, &n, &keys);
    for (qlong i = 0; i < n; ++i) {
        void *fill = nullptr;
        if (hashtab_lookup(r->fills, keys[i], &fill) == QERR_NONE && fill)
            object_release(fill);
    }
    sysmem_freeptr(keys);
    hashtab_chuck(r->fills);
}

// Null also serves as the answer to "has this object a record?", on which the flag functions
// choose their path.
Inheritab *record_of(object *x) {
    void *r = nullptr;
    if (!x || object_obex_lookup(x, style_syms().inheritab, &r) != QERR_NONE)
        return nullptr;
    return static_cast<Inheritab *>(r);
}

bool has_defaultattr(object *x, symbol *attrname) {
    return object_attr_attr_get(x, attrname, gensym("defaultattr")) != nullptr;
}

void notify_modified(object *x, symbol *attrname) {
    if (object *attr = object_attr_get(x, attrname))
        object_notify(x, style_syms().attr_modified, attr);
}

} // namespace

// The global is set last, so a failed class_new leaves it null and a later call tries again; once
// it is set, further calls do nothing.
void inheritab_initclass() {
    if (g_inheritab)
        return;
    qorclass *c = class_new("inheritab", as_method(inheritab_new), as_method(inheritab_free),
                            sizeof(Inheritab), nullptr, 0);
    if (!c)
        return;
    class_register(style_syms().nobox, c);
    g_inheritab = c;
}

qlong inheritab_getflags(object *x, symbol *attrname) {
    if (Inheritab *r = record_of(x)) {
        qlong flags = 0;
        hashtab_lookuplong(r->flags, attrname, &flags);
        return flags;
    }
    // Without a record the object is asked whether the attribute is at its default: yes gives 0,
    // no gives kInheritLocal. An object with neither mechanism gives 0 and so counts as
    // inheriting.
    if (x && has_defaultattr(x, attrname))
        return object_method(x, gensym("defaultattr"), attrname) ? 0 : kInheritLocal;
    return 0;
}

// Adds bits to those already there: a stored 4 with bits 1 becomes 5. With a record, notify is
// unused here, since object_attr_setinherited sends the notification itself.
void inheritab_setflag(object *x, symbol *attrname, qlong bits, qlong notify) {
    if (Inheritab *r = record_of(x)) {
        qlong flags = 0;
        hashtab_lookuplong(r->flags, attrname, &flags);
        hashtab_storelong(r->flags, attrname, flags | bits);
    } else if (x && (bits & kInheritLocal) && has_defaultattr(x, attrname)) {
        // The 0 marks the attribute as no longer at its default; inheritab_clearflag sends 1 for
        // the opposite.
        object_method(x, gensym("setdefaultattr"), attrname, reinterpret_cast<void *>(0),
                      reinterpret_cast<void *>(notify));
    }
}

void inheritab_clearflag(object *x, symbol *attrname, qlong bits, qlong notify) {
    if (Inheritab *r = record_of(x)) {
        qlong flags = 0;
        if (hashtab_lookuplong(r->flags, attrname, &flags) != QERR_NONE)
            return;
        flags &= ~bits;
        // A key whose last bit is cleared is removed, so the table holds only attributes with some
        // flag set: 5 without 1 stays as 4, and 4 without 4 drops the key.
        if (flags)
            hashtab_storelong(r->flags, attrname, flags);
        else
            hashtab_chuckkey(r->flags, attrname);
    } else if (x && (bits & kInheritLocal) && has_defaultattr(x, attrname)) {
        object_method(x, gensym("setdefaultattr"), attrname, reinterpret_cast<void *>(1),
                      reinterpret_cast<void *>(notify));
    }
}

} // namespace qor

using namespace qor;

extern "C" {

// Calling this again is harmless: an existing record makes it return early, which keeps the flags
// and fills already stored.
void object_style_init(object *x) {
    if (!x || !object_attr_get(x, style_syms().style) || record_of(x))
        return;
    inheritab_initclass();
    if (object *r = static_cast<object *>(object_new(style_syms().nobox, style_syms().inheritab)))
        object_obex_store(x, style_syms().inheritab, r);
}

qlong object_hasstyle(object *x) { return record_of(x) ? 1 : 0; }

qlong object_attr_getinherited(object *x, symbol *attrname) {
    if (!x || !attrname)
        return 1;
    return (inheritab_getflags(x, attrname) & kInheritLocal) ? 0 : 1;
}

qerr object_attr_setinherited(object *x, symbol *attrname, qlong inherited, qlong notify) {
    if (!x || !attrname)
        return QERR_BADARG;
    if (inherited)
        inheritab_clearflag(x, attrname, kInheritLocal, notify);
    else
        inheritab_setflag(x, attrname, kInheritLocal, notify);
    // Sent after the flag has changed, so that a listener asking object_attr_getinherited sees the
    // new state.
    if (notify)
        notify_modified(x, attrname);
    return QERR_NONE;
}

} // extern "C"

extern "C" {

dictionary *inheritab_fill_retain(object *x, symbol *attrname) {
    Inheritab *r = record_of(x);
    if (!r || !attrname)
        return nullptr;
    void *fill = nullptr;
    // The lookup and the retain share one hold of the lock; otherwise another thread could replace
    // and release the fill between them.
    object_attr_lock(x);
    if (r->fills && hashtab_lookup(r->fills, attrname, &fill) == QERR_NONE && fill)
        object_retain(fill);
    else
        fill = nullptr;
    object_attr_unlock(x);
    return static_cast<dictionary *>(fill);
}

// Takes over the fill whatever the outcome: each path that returns false has freed it, so the
// caller must not touch it afterwards.
bool inheritab_fill_store(object *x, symbol *attrname, dictionary *fill) {
    Inheritab *r = record_of(x);
    if (!r || !attrname || !fill) {
        if (fill)
            object_free(fill);
        return false;
    }
    void *old = nullptr;
    object_attr_lock(x);
    if (!r->fills)
        r->fills = hashtab_new(3);
    if (r->fills && hashtab_lookup(r->fills, attrname, &old) == QERR_NONE)
        hashtab_chuckkey(r->fills, attrname); // released below, not by the table
    else
        old = nullptr;
    const bool stored = r->fills && hashtab_store(r->fills, attrname, fill) == QERR_NONE;
    object_attr_unlock(x);
    // A reader may still hold the old one; it goes with the last release.
    if (stored && old && old != fill)
        object_release(old);
    if (!stored)
        object_free(fill);
    return stored;
}

} // extern "C"
