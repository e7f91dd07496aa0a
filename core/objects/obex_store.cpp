/*
** core/objects/obex_store.cpp
** Named values of the extension: lookups and stores, with the six keys
** that the fixed record mirrors ("attributes", "#P", "#B", "time", "#S",
** "_parameter"), and the end of an extension when its object is freed.
*/
#include "core/containers/linklist_internal.h"
#include "core/objects/obex_record.h"
#include "core/objects/obex_services.h"
#include "core/objects/object_internal.h"
#include "core/objects/object_serial.h"
#include "qor/inout.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysmem.h"

namespace {

enum class Mirror { none, attributes, patcher, box, time, scheduler, parameter };

// The keys, fetched once here: every lookup compares with them.
const qor::ObexKeys &keys() {
    static const qor::ObexKeys &k = qor::obex_keys();
    return k;
}

Mirror mirror_of(symbol *key) {
    const qor::ObexKeys &k = keys();
    if (key == k.attributes)
        return Mirror::attributes;
    if (key == k.patcher)
        return Mirror::patcher;
    if (key == k.box)
        return Mirror::box;
    if (key == k.time)
        return Mirror::time;
    if (key == k.scheduler)
        return Mirror::scheduler;
    if (key == k.parameter)
        return Mirror::parameter;
    return Mirror::none;
}

// A table of own attributes put in or taken out changes what names the
// object answers to; "#P" and "##plugdevice##" what a parameter's
// host-device look-up walks.
void note_binding(symbol *key, Mirror m) {
    if (m == Mirror::attributes)
        qor::attribute_layout_changed();
    else if (m == Mirror::patcher || key == keys().plugdevice)
        qor::binding_changed();
}

// "#P", "#B" and "#S" are never owned, so they are kept only in the record.
bool record_only(Mirror m) {
    return m == Mirror::patcher || m == Mirror::box || m == Mirror::scheduler;
}

void *mirror_read(const mobex *r, Mirror m) {
    switch (m) {
    case Mirror::attributes:
        return r->attributes;
    case Mirror::patcher:
        return r->patcher;
    case Mirror::box:
        return r->box;
    case Mirror::time:
        return r->time;
    case Mirror::scheduler:
        return r->scheduler;
    case Mirror::parameter:
        return r->parameter;
    case Mirror::none:
        break;
    }
    return nullptr;
}

void mirror_write(void *x, mobex *r, Mirror m, void *value) {
    if (!r)
        return;
    switch (m) {
    case Mirror::attributes:
        qor::own_attributes_replaced(r, x, value);
        r->attributes = static_cast<hashtab *>(value);
        break;
    case Mirror::patcher:
        r->patcher = static_cast<object *>(value);
        break;
    case Mirror::box:
        r->box = static_cast<object *>(value);
        break;
    case Mirror::time:
        r->time = value;
        break;
    case Mirror::scheduler:
        r->scheduler = static_cast<object *>(value);
        break;
    case Mirror::parameter:
        r->parameter = value;
        break;
    case Mirror::none:
        break;
    }
}

// Takes the server out of the object's own list of servers.
void drop_server(mobex *r, void *server) {
    if (r->servercount <= 1) {
        r->servers = nullptr;
        r->servercount = 0;
        return;
    }
    auto *list = static_cast<linklist *>(r->servers);
    qor::ll_chuck_from_ends(list, server);
    if (--r->servercount == 1) {
        r->servers = linklist_getindex(list, 0);
        linklist_chuck(list);
    }
}

void *first_server(const mobex *r) {
    if (r->servercount == 1)
        return r->servers;
    return linklist_getindex(static_cast<linklist *>(r->servers), 0);
}

// Detaches the object from every registered object it listens to. Every
// round lowers the count: a server that the detach does not release is
// dropped from the object's own list, so a dangling registration can never
// keep the loop going.
void detach_from_servers(void *x, mobex *r) {
    if (g_qor_debug)
        post("warning: object %p was freed but was still attached to %d registered object(s)", x,
             int(r->servercount));
    while (r->servercount > 0) {
        const int64_t before = r->servercount;
        void *server = first_server(r);
        object_detach_byptr(x, server);
        if (r->servercount < before)
            continue;
        bug("object %p could not be detached from registered object %p", x, server);
        drop_server(r, server);
    }
}

} // namespace

namespace qor {

namespace {

void *mirrored(void *x, Mirror m, symbol *key) {
    hashtab *obex = obex_of(x);
    if (const mobex *r = obex_record(obex))
        return mirror_read(r, m);
    void *value = nullptr;
    if (obex && !record_only(m))
        hashtab_lookup(obex, key, &value);
    return value;
}

} // namespace

hashtab *obex_own_attributes(void *x) {
    // Most classes' objects never have attributes of their own: while none
    // has, an attribute found by name reads nothing of the extension.
    if (!may_have_own_attributes(x))
        return nullptr;
    return static_cast<hashtab *>(mirrored(x, Mirror::attributes, keys().attributes));
}

void *obex_parameter(void *x) { return mirrored(x, Mirror::parameter, keys().parameter); }

object *obex_patcher(void *x) {
    return static_cast<object *>(mirrored(x, Mirror::patcher, keys().patcher));
}

qerr obex_delete(void *x, symbol *key) {
    hashtab *obex = obex_of(x);
    if (!obex)
        return QERR_GENERIC;
    const Mirror m = mirror_of(key);
    mirror_write(x, obex_record(obex), m, nullptr);
    note_binding(key, m);
    return record_only(m) ? qerr(QERR_NONE) : hashtab_delete(obex, key);
}

} // namespace qor

extern "C" {

int16_t g_qor_debug = 0;

qerr object_obex_lookup(void *x, symbol *key, void **value) {
    if (!value)
        return QERR_GENERIC;
    *value = nullptr;
    hashtab *obex = qor::obex_of(x);
    if (!obex)
        return QERR_GENERIC;
    const Mirror m = mirror_of(key);
    if (m != Mirror::none && qor::obex_record(obex)) {
        *value = mirror_read(qor::obex_record(obex), m);
        return QERR_NONE;
    }
    return hashtab_lookup(obex, key, value);
}

qerr object_obex_lookuplong(void *x, symbol *key, qlong *value) {
    void *v = nullptr;
    qerr result = object_obex_lookup(x, key, &v);
    if (value)
        *value = reinterpret_cast<qlong>(v);
    return result;
}

qerr object_obex_lookupsym(void *x, symbol *key, symbol **value) {
    void *v = nullptr;
    qerr result = object_obex_lookup(x, key, &v);
    if (value)
        *value = static_cast<symbol *>(v);
    return result;
}

qerr object_obex_storeflags(void *x, symbol *key, void *value, qlong flags) {
    auto *obex = static_cast<hashtab *>(object_obex_enforce(x));
    if (!obex)
        return QERR_GENERIC;
    const Mirror m = mirror_of(key);
    if (record_only(m)) {
        mirror_write(x, qor::obex_record(obex), m, value);
        note_binding(key, m);
        return QERR_NONE;
    }
    qerr result = hashtab_storeflags(obex, key, value, flags);
    if (result == QERR_NONE)
        mirror_write(x, qor::obex_record(obex), m, value);
    note_binding(key, m);
    return result;
}

qerr object_obex_store(void *x, symbol *key, void *value) {
    return object_obex_storeflags(x, key, value, 0);
}

qerr object_obex_storelong(void *x, symbol *key, qlong value) {
    return object_obex_storeflags(x, key, reinterpret_cast<void *>(value), HASHTAB_DATA);
}

qerr object_obex_storesym(void *x, symbol *key, symbol *value) {
    return object_obex_storeflags(x, key, value, HASHTAB_DATA);
}

// The record must not keep answering for a value the table gave up.
qerr object_obex_chuck(void *x, symbol *key) {
    hashtab *obex = qor::obex_of(x);
    if (!obex)
        return QERR_GENERIC;
    const Mirror m = mirror_of(key);
    mirror_write(x, qor::obex_record(obex), m, nullptr);
    note_binding(key, m);
    return record_only(m) ? qerr(QERR_NONE) : hashtab_chuckkey(obex, key);
}

// The "dumpout" entry is a reference to one of the object's own outlets;
// a lookup that finds nothing (or an empty entry) says why nothing went.
qerr object_obex_dumpout(void *x, symbol *selector, qlong argc, atom *argv) {
    void *out = nullptr;
    const qerr found = object_obex_lookup(x, qor::obex_keys().dumpout, &out);
    if (found != QERR_NONE || !out)
        return found;
    outlet_anything(static_cast<outlet *>(out), selector, argc, argv);
    return QERR_NONE;
}

void object_obex_free_internal(void *x) {
    hashtab *obex = qor::obex_of(x);
    if (!obex)
        return;
    if (!qor::object_isvalid(obex)) {
        cpost("object_obex_free: %lx: bad obex object",
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(obex)));
        return;
    }
    mobex *r = qor::obex_record(obex);
    if (r && r->servercount > 0)
        detach_from_servers(x, r);
    obex_free(obex);
    object_obex_set(x, nullptr);
}

void obex_free(void *p) {
    auto *obex = static_cast<hashtab *>(p);
    if (!obex)
        return;
    const qor::ObexKeys &k = qor::obex_keys();
    const bool valid = qor::object_isvalid(obex);
    if (valid) {
        hashtab_chuckkey(obex, k.dumpout);
        hashtab_chuckkey(obex, k.patcher);
        hashtab_chuckkey(obex, k.box);
    }
    if (mobex *r = qor::obex_record(obex)) {
        qor::own_attributes_replaced(r, nullptr, nullptr);
        qor::object_serial_forget(r->serial);
        obex->t_extra = nullptr;
        sysmem_freeptr(r);
    }
    if (valid)
        freeobject(obex);
}

void object_obex_free(void) {}

void object_obex_quickref(void *x, qlong *count, symbol **names) {
    warn("object_obex_quickref obsolete");
}

qlong object_obex_flags_get(void *x) {
    mobex *r = qor::mobex_of(x);
    return r ? qor::mobex_flags(r) : 0;
}

} // extern "C"

namespace {

qerr set_flag(void *x, int64_t bit, qlong on) {
    if (!object_obex_enforce(x))
        return QERR_GENERIC;
    mobex *r = qor::mobex_of(x);
    if (!r)
        return QERR_GENERIC;
    qor::mobex_setflags(r, bit, on != 0);
    return QERR_NONE;
}

} // namespace

extern "C" {

qerr object_obex_autostimulate_set(void *x, qlong flag) {
    return set_flag(x, OBEX_FLAG_SELFNOTIFY, flag);
}

qerr object_obex_needsschedpurge_set(void *x, qlong flag) {
    return set_flag(x, OBEX_FLAG_SCHEDPURGE, flag);
}

qerr object_obex_needsqueuepurge_set(void *x, qlong flag) {
    return set_flag(x, OBEX_FLAG_QUEUEPURGE, flag);
}

qlong object_obex_needsconsolepurge_get(void *x) {
    return (object_obex_flags_get(x) & OBEX_FLAG_CONSOLEPURGE) != 0;
}

method object_obex_notify_get(void *x) {
    const qor::ObexKeys &k = qor::obex_keys();
    mobex *r = qor::mobex_of(x);
    if (!r)
        return object_getmethod(x, k.notify);
    // Notifiers on several threads may look it up at once: each finds the
    // same method, and every access is whole.
    std::atomic_ref<method> cached(r->notify);
    method known = cached.load(std::memory_order_relaxed);
    if (known == MOBEX_NOTIFY_UNKNOWN) {
        method m = object_getmethod(x, k.notify);
        known = m == qor::function_cast<method>(method_false) ? nullptr : m;
        cached.store(known, std::memory_order_relaxed);
    }
    return known;
}

} // extern "C"
