/*
** core/registry/registry_classes.cpp
** The registry's record classes: the registration record, the pointer-map
** record, the subscription entry and the subscriber, made and registered
** in "nobox" at boot.
*/
#include "core/objects/obex_record.h"
#include "core/objects/object_internal.h"
#include "core/registry/registry_internal.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstddef>

namespace qor {
namespace {

// Keeps the four classes that registry records are allocated from, and makes the registration and
// pointer-map records. reg_object_init fills these pointers at boot and must run before either
// maker; until then the getters return null. A new registration starts with one reference and is
// tied to its object through that object's mobex. When it is freed, the client table is taken out
// under its lock, and the delivery state kept behind the record goes last.
qorclass *g_reg_class = nullptr;
qorclass *g_pmap_class = nullptr;
qorclass *g_entry_class = nullptr;
qorclass *g_subscriber_class = nullptr;

// The clients belong to nobody here: the table is emptied, never its
// clients freed.
void reg_object_free(reg_object *r) {
    GlobalRegion region;
    hashtab *clients = nullptr;
    {
        ClientTableLock table(r);
        clients = r->r_clients;
        r->r_clients = nullptr;
    }
    // Freed outside the table's lock, which covers no object's freeing.
    if (clients)
        hashtab_chuck(clients);
    // Must stay outside the scope above: it takes the same non-recursive mutex and then destroys
    // it.
    reg_clients_free(r);
}

// The entry owns e_subscribers, so that object goes with it; an entry without one holds null.
void subscription_entry_free(reg_object_subscription_entry *e) {
    if (e->e_subscribers)
        object_free(e->e_subscribers);
}

// A class that could not be made is not registered, and its null goes back to be stored in the
// class pointer.
qorclass *make_class(const char *name, method mfree, qlong size) {
    qorclass *c = class_new(name, nullptr, mfree, size, nullptr, 0);
    if (c)
        class_register(registry_symbols().nobox, c);
    return c;
}

} // namespace

const RegistrySymbols &registry_symbols() {
    // Filled by position, so this order must match the members of RegistrySymbols; a swap would
    // still compile, since all are symbol pointers.
    static const RegistrySymbols s{gensym(""),
                                   gensym("nobox"),
                                   gensym("box"),
                                   gensym("plivet"),
                                   gensym("dictionary"),
                                   gensym("free"),
                                   gensym("subscribe_attach"),
                                   gensym("newcopy")};
    return s;
}

qorclass *reg_object_class() { return g_reg_class; }
qorclass *reg_object_pmap_class() { return g_pmap_class; }
qorclass *reg_object_subscription_entry_class() { return g_entry_class; }
qorclass *reg_object_subscriber_class() { return g_subscriber_class; }

// The caller still has to store the record under the name; if that fails, it must clear the
// mobex's registration again, as store_registration does.
reg_object *reg_object_new(void *x, symbol *name) {
    mobex *record = mobex_of(x);
    if (!record) {
        symbol *classname = object_classname(x);
        error("reg_object_new: no mobex for %s", classname ? classname->name : "");
        return nullptr;
    }
    auto *r = static_cast<reg_object *>(object_alloc(g_reg_class));
    if (!r)
        return nullptr;
    r->r_name = name;
    r->r_object = x;
    r->r_refcount = 1;
    r->r_clients = nullptr;
    // Constructs the delivery state just behind the public record, so the block must be
    // reg_object_size() bytes long.
    reg_clients_init(r);
    record->registration = &r->r_ob;
    return r;
}

reg_object_pmap *reg_object_pmap_new(void *x, symbol *name, symbol *name_space) {
    auto *p = static_cast<reg_object_pmap *>(object_alloc(g_pmap_class));
    if (p) {
        p->p_object = x;
        p->p_name = name;
        p->p_namespace = name_space;
    }
    return p;
}

} // namespace qor

extern "C" {

void reg_object_init(void) {
    using qor::function_cast;
    qor::registry_symbols();
    // The size covers the public record and the delivery state; sizeof(reg_object) would be too
    // small for reg_clients_init.
    qor::g_reg_class = qor::make_class("reg_object", function_cast<method>(qor::reg_object_free),
                                       qlong(qor::reg_object_size()));
    if (qor::g_reg_class)
        class_addattr(qor::g_reg_class,
                      attr_offset_new(gensym("refcount"), gensym("long"),
                                      ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                      offsetof(reg_object, r_refcount)));
    qor::g_pmap_class = qor::make_class("reg_object_pmap", nullptr, sizeof(qor::reg_object_pmap));
    qor::g_entry_class = qor::make_class("reg_object_subscription_entry",
                                         function_cast<method>(qor::subscription_entry_free),
                                         sizeof(reg_object_subscription_entry));
    qor::g_subscriber_class =
        qor::make_class("reg_object_subscriber", nullptr, sizeof(reg_object_subscriber));
}

} // extern "C"
