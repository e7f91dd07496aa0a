/*
** docs/reference/classinfo_provider.cpp
** The class-information provider "classinfo_provider" ("nobox"): one
** instance from the object system's start-up to its shut-down. It listens
** to the content index, whose updates may change what is documented, and
** empties itself then, later, on the main thread.
*/
#include "docs/reference/classinfo_provider.h"

#include "docs/reference/refpage.h"

#include "browser/index/qordb.h"
#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/defer.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace {

qorclass *s_class = nullptr;
classinfo_provider *s_provider = nullptr;

// Lists are let go without their elements, which the object slots own;
// so the lists go first and the objects after, in that order.
constexpr int release_order[CLASSINFO_SLOT_COUNT] = {1, 2, 0, 4, 5, 3, 6, 7};
constexpr bool slot_is_list[CLASSINFO_SLOT_COUNT] = {false, true, true, false,
                                                      true,  true, false, false};

void release_slot(classinfo_provider *x, int i) {
    void *held = x->slots[i];
    x->slots[i] = nullptr;
    if (!held)
        return;
    if (slot_is_list[i])
        linklist_chuck(static_cast<linklist *>(held));
    else
        object_free(held);
}

void invalidate_deferred(void *owner, symbol *, short, atom *) {
    qor::classinfo_provider_invalidate(static_cast<classinfo_provider *>(owner));
}

void make_class() {
    qorclass *c = class_new("classinfo_provider", qor::as_method(classinfo_provider_new),
                            qor::as_method(classinfo_provider_free), sizeof(classinfo_provider),
                            nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(classinfo_provider_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}

} // namespace

void classinfo_provider_setup_db_listener(classinfo_provider *x) {
    if (x->listener)
        return;
    object *listener = qordb_getlistener();
    if (!listener)
        return;
    x->listener = listener;
    object_attach_byptr_register(x, listener, gensym("nobox"));
}

void *classinfo_provider_notify(classinfo_provider *x, symbol *, symbol *msg, void *sender,
                                void *data) {
    if (msg == gensym("free")) {
        object_detach_byptr(x, sender);
        if (sender == x->listener)
            x->listener = nullptr;
    } else if (msg == gensym("update") && !data) {
        // A deferred call whose owner is freed is withdrawn, so a provider
        // freed before the queue runs is never touched.
        defer_low(x, invalidate_deferred, gensym("invalidate"), 0, nullptr);
    }
    return nullptr;
}

classinfo_provider *classinfo_provider_new() {
    auto *x = static_cast<classinfo_provider *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->classinfo = hashtab_new(0);
    x->listener = nullptr;
    for (void *&slot : x->slots)
        slot = nullptr;
    classinfo_provider_setup_db_listener(x);
    return x;
}

void classinfo_provider_free(classinfo_provider *x) {
    if (x->listener) {
        object_detach_byptr(x, x->listener);
        x->listener = nullptr;
    }
    qor::classinfo_provider_invalidate(x);
    if (x->classinfo)
        object_free(x->classinfo);
    x->classinfo = nullptr;
}

namespace qor {

classinfo_provider *classinfo_provider_instance() { return s_provider; }

bool classinfo_slot_is_list(int i) { return slot_is_list[i]; }

void classinfo_provider_invalidate(classinfo_provider *x) {
    if (!x || !x->classinfo)
        return;
    hashtab_clear(x->classinfo);
    for (int i : release_order)
        release_slot(x, i);
}

} // namespace qor

extern "C" {

void object_refpage_init() {
    // The class stays registered after shut-down; a second start-up in
    // one process makes a new instance of it.
    if (!s_class)
        make_class();
    if (s_class && !s_provider)
        s_provider = classinfo_provider_new();
}

void *object_refpage_free() {
    if (classinfo_provider *x = s_provider) {
        s_provider = nullptr;
        object_free(x);
    }
    if (object *app = gensym("qor")->thing)
        object_method(app, gensym("killjargon"));
    return nullptr;
}

void object_refpage_invalidate_cache() { qor::classinfo_provider_invalidate(s_provider); }

} // extern "C"
