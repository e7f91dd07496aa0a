/*
** core/symbols/globalsymbol.cpp — global symbols: objects bound to a name for
** their class, a registry from (name, class name) to the binding, and the
** reference counts that keep a binding alive for the users waiting on it.
*/
#include "core/classes/class_record.h"

#include "qor/globalsymbol.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/systhread.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Ties an object to a name and its class through a globalsymbol entry, which clients can reference
// before or after the object is bound. globalsymbol_reference counts users and attaches them to
// the entry; globalsymbol_bind and globalsymbol_unbind change its object and notify through it. An
// entry lives while it has an object or a reference, and the call that takes away the last of
// these frees it. The registry and the entries' counts and objects are guarded by s_region, which
// exists only after ensure_class.
qorclass *s_class;
hashtab *s_registry;
// Must be re-entrant: globalsymbol_reference holds it while globalsymbol_new enters it again, and
// object_free on an entry leads to globalsymbol_free, which does the same.
critical s_region;
symbol *s_binding, *s_unbinding;

void make_class() {
    s_binding = gensym("globalsymbol_binding");
    s_unbinding = gensym("globalsymbol_unbinding");
    critical_new(&s_region);
    s_registry = hashtab_new(0);
    hashtab_flags(s_registry, 1); // the table never frees what it holds
    qorclass *c =
        class_new("globalsymbol", qor::as_method(globalsymbol_new),
                  qor::as_method(globalsymbol_free), sizeof(globalsymbol), nullptr, ATOM_CANT, 0);
    if (c)
        class_addmethod(c, qor::as_method(globalsymbol_getname), "getname", ATOM_CANT, 0);
    s_class = c;
}

void ensure_class() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

bool empty(const char *name) { return !name || !*name; }

// The name's length leads the key, so no pair of texts can meet under one
// key however many underscores they hold (a_b with c against a with b_c).
symbol *key_of(const char *name, const char *classname) {
    char buf[1024];
    // "a_b" with "c" gives "3:a_b_c", while "a" with "b_c" gives "1:a_b_c".
    snprintf(buf, sizeof buf, "%zu:%s_%s", strlen(name), name, classname);
    return gensym(buf);
}

globalsymbol *find(symbol *key) {
    void *found = nullptr;
    if (hashtab_lookup(s_registry, key, &found) != 0)
        return nullptr;
    return static_cast<globalsymbol *>(found);
}

// Leaves the region on each return path of the functions below. ensure_class has to run before one
// is made, since it creates s_region.
struct RegionHold {
    RegionHold() { critical_enter(s_region); }
    ~RegionHold() { critical_exit(s_region); }
    RegionHold(const RegionHold &) = delete;
    RegionHold &operator=(const RegionHold &) = delete;
};

} // namespace

extern "C" {

void globalsymbol_initclass(void) { ensure_class(); }

void globalsymbol_init(void) { ensure_class(); }

globalsymbol *globalsymbol_new(symbol *name, symbol *classname, object *x) {
    ensure_class();
    if (!s_class || !name || !classname)
        return nullptr;
    auto *gs = static_cast<globalsymbol *>(object_alloc(s_class));
    if (!gs)
        return nullptr;
    gs->gs_name = name;
    gs->gs_classname = classname;
    // The count starts at zero even when globalsymbol_reference makes the entry; that function
    // adds its own reference afterwards.
    gs->gs_refcount = 0;
    gs->gs_object = x;
    object_register_unique(gensym("nobox"), symbol_unique(), gs);
    RegionHold hold;
    hashtab_store(s_registry, key_of(name->name, classname->name), gs);
    return gs;
}

void globalsymbol_free(globalsymbol *x) {
    RegionHold hold;
    symbol *key = key_of(x->gs_name->name, x->gs_classname->name);
    // Remove the key only if it still leads to this entry; a later globalsymbol_new for the same
    // name and class may have put another one there.
    if (find(key) == x)
        hashtab_chuckkey(s_registry, key);
}

symbol *globalsymbol_getname(globalsymbol *x) { return x ? x->gs_name : nullptr; }

void *globalsymbol_reference(object *client, const char *name, const char *classname) {
    if (empty(name) || !classname)
        return nullptr;
    ensure_class();
    RegionHold hold;
    globalsymbol *gs = find(key_of(name, classname));
    if (!gs)
        gs = globalsymbol_new(gensym(name), gensym(classname), nullptr);
    if (!gs)
        return nullptr;
    // Counted even when no object is bound and null is returned, so such a call also needs its
    // globalsymbol_dereference. Repeated calls by one client count separately.
    gs->gs_refcount++;
    if (client)
        object_attach_byptr(client, gs);
    return gs->gs_object;
}

void globalsymbol_dereference(object *client, const char *name, const char *classname) {
    if (empty(name) || !classname)
        return;
    ensure_class();
    RegionHold hold;
    globalsymbol *gs = find(key_of(name, classname));
    if (!gs || gs->gs_classname != gensym(classname))
        return;
    if (client)
        object_detach_byptr(client, gs);
    if (gs->gs_refcount > 0)
        gs->gs_refcount--;
    // With an object still bound the entry stays at count zero, and globalsymbol_unbind frees it
    // later.
    if (gs->gs_refcount == 0 && !gs->gs_object)
        object_free(gs);
}

qerr globalsymbol_bind(object *x, const char *name) {
    if (empty(name) || !x)
        return QERR_GENERIC;
    ensure_class();
    symbol *classname = object_classname(x);
    if (!classname)
        return QERR_GENERIC;
    RegionHold hold;
    globalsymbol *gs = find(key_of(name, classname->name));
    // A full key fixes both name and class, so a different class can turn up here only when the
    // text was cut to fit the buffer in key_of.
    if (gs && gs->gs_classname != classname) {
        object_error(x, "%s: already bound to a %s", name, gs->gs_classname->name);
        return QERR_GENERIC;
    }
    // A new entry has no clients attached yet, so no binding notice is sent for it.
    if (!gs)
        return globalsymbol_new(gensym(name), classname, x) ? QERR_NONE : QERR_OUTOFMEM;
    // Set before the notice, so a client that asks for the object while handling it already gets
    // x.
    gs->gs_object = x;
    object_notify(gs, s_binding, x);
    return QERR_NONE;
}

void globalsymbol_unbind(object *x, const char *name) {
    if (empty(name) || !x)
        return;
    ensure_class();
    symbol *classname = object_classname(x);
    if (!classname)
        return;
    RegionHold hold;
    globalsymbol *gs = find(key_of(name, classname->name));
    if (!gs)
        return;
    // Sent while gs_object is still set, so clients can reach the object one last time. If
    // references remain, the entry stays with a null object and waits for the next bind.
    object_notify(gs, s_unbinding, x);
    gs->gs_object = nullptr;
    if (gs->gs_refcount == 0)
        object_free(gs);
}

// Under the region, so that an unbind or dereference on another thread
// cannot free the entry between the look-up and the notification.
void globalsymbol_notify(object *x, const char *name, symbol *message, void *data) {
    if (empty(name) || !x)
        return;
    ensure_class();
    symbol *classname = object_classname(x);
    if (!classname)
        return;
    RegionHold hold;
    if (globalsymbol *gs = find(key_of(name, classname->name)))
        object_notify(gs, message, data);
}

} // extern "C"
