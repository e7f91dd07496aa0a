/*
** core/registry/registry_register.cpp
** Registering an object under a name and ending the registration: the
** refcount of repeated registrations, the newcomer that loses to the
** holder of a name, bracketed names, and the pointer map that answers
** where an object is registered.
*/
#include "core/objects/obex_record.h"
#include "core/registry/registry_internal.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace qor {
namespace {

// Bracketed names ("foo[12]") are built in this many bytes.
constexpr size_t kBracketedMax = 256;

const char *text_of(symbol *s) { return s ? s->name : ""; }

reg_object *registration_of(mobex *record) {
    return record ? reinterpret_cast<reg_object *>(record->registration) : nullptr;
}

// The classes of two objects match when their names do; an object without
// class counts as the empty name.
bool same_class(void *a, void *b) {
    symbol *empty = registry_symbols().empty;
    symbol *ca = object_classname(a), *cb = object_classname(b);
    return (ca ? ca : empty) == (cb ? cb : empty);
}

// A newcomer that loses a name is released here; whoever passed it must go
// on with object_register's result.
void release_newcomer(void *x) { freeobject(x); }

// One more registration of the object already holding the name.
void *register_again(void *holder) {
    object_retain(holder);
    if (reg_object *r = registration_of(mobex_of(holder)))
        r->r_refcount++;
    return holder;
}

// Makes and stores the registration of x under a free name. False when no
// record could be made (x stays unregistered).
bool store_registration(hashtab *table, symbol *name_space, symbol *s, void *x) {
    reg_object *r = reg_object_new(x, s);
    if (!r)
        return false;
    if (hashtab_store(table, s, r) != QERR_NONE) {
        mobex_of(x)->registration = nullptr;
        freeobject(r);
        return false;
    }
    mobex *record = mobex_of(x);
    mobex_setflags(record, OBEX_FLAG_REGISTERED, true);
    record->name_space = name_space;
    record->name = s;
    reg_object_pmap *p = reg_object_pmap_new(x, s, name_space);
    if (!p || hashtab_store(registered_pointers(), x, p) != QERR_NONE) {
        if (p)
            freeobject(p);
        error("object_register: could not create pointer map object for %s", s->name);
    }
    return true;
}

// What registering under a name came to: the object now holding it, and
// whether that holder is new to the name.
struct Outcome {
    void *holder;
    bool fresh;
};

Outcome register_in_region(hashtab *table, symbol *name_space, symbol *s, void *x) {
    GlobalRegion region;
    bool still_referenced = false;
    symbol *old_namespace = nullptr, *old_name = nullptr;
    if (object_findregisteredbyptr(&old_namespace, &old_name, x) == QERR_NONE) {
        if (old_namespace != name_space) {
            error("object_register: object already registered in %s, cannot reregister in %s",
                  name_space->name, old_namespace->name);
            return {nullptr, false};
        }
        if (old_name == s)
            return {register_again(x), false};
        still_referenced = object_unregister(x) != QERR_NONE;
    }
    void *held = nullptr;
    if (hashtab_lookup(table, s, &held) == QERR_NONE && held) {
        void *holder = static_cast<reg_object *>(held)->r_object;
        if (!same_class(x, holder)) {
            release_newcomer(x);
            return {nullptr, false};
        }
        if (holder == x)
            return {register_again(x), false};
        if (!still_referenced)
            release_newcomer(x);
        return {register_again(holder), false};
    }
    void *target = x;
    if (still_referenced) {
        // x keeps its old name; a copy of it takes the new one.
        target = object_method(x, registry_symbols().newcopy);
        if (!target)
            return {nullptr, false};
        if (!object_obex_enforce(target))
            cpost("trying to register object, but no obex pointer\n");
    }
    return {target, store_registration(table, name_space, s, target)};
}

// The last registration ends: clients hear "free" and lose x from their
// servers; the name, when generated, waits for reuse.
void end_registration(void *x, mobex *record, reg_object *r) {
    symbol *name_space = record->name_space, *name = record->name;
    object_notify(x, registry_symbols().free, nullptr);
    if ((mobex_flags(record) & OBEX_FLAG_HASCLIENTS) && r->r_clients) {
        hashtab_funall(
            r->r_clients,
            [](void *entry, void *server) -> qlong {
                object_detach_removeserver(static_cast<hashtab_entry *>(entry)->e_key, server);
                return 0;
            },
            x);
    }
    mobex_setflags(record, OBEX_FLAG_REGISTERED | OBEX_FLAG_HASCLIENTS, false);
    record->registration = nullptr;
    record->name_space = nullptr;
    record->name = nullptr;
    hashtab_delete(registered_pointers(), x);
    hashtab_delete(reg_object_namespace_lookup(name_space), name);
    if (symbol_is_unique(name))
        unique_pool_add(name);
}

int32_t retain_of(mobex *record) { return std::atomic_ref<int32_t>(record->retain).load(); }

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void *object_register(symbol *name_space, symbol *s, void *x) {
    if (!x)
        return nullptr;
    if (!object_obex_enforce(x))
        cpost("trying to register object, but no obex pointer\n");
    const RegistrySymbols &syms = registry_symbols();
    if (s == syms.empty) {
        object_unregister(x);
        return x;
    }
    if (!s)
        s = symbol_unique();
    if (!name_space)
        name_space = syms.nobox;
    if (g_qor_debug)
        post("registering: %s in %p", s->name, static_cast<void *>(name_space));
    if (std::strncmp(s->name, "obj:", 4) == 0) {
        error("object_register: trying to register object using single symbol registered object "
              "syntax %s",
              s->name);
        return x;
    }
    hashtab *table = reg_object_namespace_fromsym(name_space);
    if (!table)
        return nullptr;
    Outcome outcome = register_in_region(table, name_space, s, x);
    // Subscribers waiting for the name attach to its new holder outside the
    // region, and then every client hears that it is there.
    if (outcome.fresh && registry_attach_waiting(name_space, s, outcome.holder))
        object_notify(outcome.holder, syms.subscribe_attach, outcome.holder);
    return outcome.holder;
}

symbol *object_register_unique(symbol *name_space, symbol *s, void *x) {
    if (!name_space || !s || !x)
        return nullptr;
    hashtab *table = reg_object_namespace_fromsym(name_space);
    if (!table)
        return nullptr;
    // Held throughout, so the free name found stays free until taken.
    GlobalRegion region;
    symbol *name = s;
    void *held = nullptr;
    if (hashtab_lookup(table, s, &held) == QERR_NONE) {
        char base[kBracketedMax];
        std::snprintf(base, sizeof base, "%s", s->name);
        if (char *bracket = std::strchr(base, '['))
            *bracket = 0;
        for (qlong n = 1;; n++) {
            char text[kBracketedMax];
            const int length =
                std::snprintf(text, sizeof text, "%s[%lld]", base, static_cast<long long>(n));
            if (length < 0 || static_cast<size_t>(length) >= sizeof text)
                return nullptr;
            name = gensym(text);
            if (hashtab_lookup(table, name, &held) != QERR_NONE)
                break;
        }
    }
    return object_register(name_space, name, x) ? name : nullptr;
}

qerr object_unregister(void *x) {
    mobex *record = mobex_of(x);
    if (!record)
        return QERR_NONE;
    const bool freeable = retain_of(record) <= 0;
    reg_object *r = registration_of(record);
    if (!(mobex_flags(record) & OBEX_FLAG_REGISTERED) || !record->name_space || !record->name ||
        !r) {
        // An object that was never registered may still hear its own end.
        if (freeable && (mobex_flags(record) & OBEX_FLAG_SELFNOTIFY))
            object_notify(x, registry_symbols().free, nullptr);
        return QERR_NONE;
    }
    GlobalRegion region;
    if (r->r_refcount < 2)
        r->r_refcount--;
    else
        object_release_canfree(x);
    if (g_qor_debug)
        post("unregistering: %s in %p. ref count now %d", record->name->name,
             static_cast<void *>(record->name_space), static_cast<int>(r->r_refcount));
    if (r->r_refcount > 0)
        return QERR_GENERIC;
    end_registration(x, record, r);
    return QERR_NONE;
}

qerr object_decrement_registered(void *x) {
    mobex *record = mobex_of(x);
    reg_object *r = registration_of(record);
    if (!r || !(mobex_flags(record) & OBEX_FLAG_REGISTERED))
        return QERR_NONE;
    GlobalRegion region;
    if (r->r_refcount > 1)
        r->r_refcount--;
    if (g_qor_debug)
        post("decrementing: %s in %p. ref count now %d", text_of(record->name),
             static_cast<void *>(record->name_space), static_cast<int>(r->r_refcount));
    return QERR_NONE;
}

} // extern "C"
