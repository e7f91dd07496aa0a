/*
** styles/colors/jcolor_listener.cpp
** Linking colour attributes to named interface colours. The listener lives
** in its owner's extension, so it goes when the owner goes; it detaches
** from the notifier then, or a later change would reach a freed owner.
** Only the on colour is pushed: the off colour is for readers that ask.
*/
#include "styles/colors/jcolor_listener.h"

#include "styles/colors/jcolor.h"
#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <vector>

namespace {

qorclass *s_listener_class = nullptr;

qorclass *listener_class() {
    if (!s_listener_class) {
        qorclass *c = class_new("jcolorlistener", qor::as_method(jcolorlistener_new),
                                qor::as_method(jcolorlistener_free),
                                sizeof(t_jcolorlistener), nullptr, 0);
        if (!c)
            return nullptr;
        class_addmethod(c, qor::as_method(jcolorlistener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        s_listener_class = c;
    }
    return s_listener_class;
}

// Symbols lie at a fixed stride, so their low address bits share few
// values: a multiplicative mix spreads them over all 64 bits of the filter.
uint64_t id_bit(const void *id) {
    return uint64_t(1) << ((uint64_t(reinterpret_cast<uintptr_t>(id)) * 0x9E3779B97F4A7C15u) >> 58);
}

qlong collect_name(void *item, void *names) {
    auto *entry = static_cast<hashtab_entry *>(item);
    static_cast<std::vector<symbol *> *>(names)->push_back(static_cast<symbol *>(entry->e_key));
    return 0;
}

qlong collect_set(void *item, void *sets) {
    auto *entry = static_cast<hashtab_entry *>(item);
    if (entry->e_value)
        static_cast<std::vector<void *> *>(sets)->push_back(entry->e_value);
    return 0;
}

} // namespace

extern "C" {

t_jcolorlistener *jcolorlistener_new(object *owner) {
    qorclass *c = listener_class();
    auto *x = c ? static_cast<t_jcolorlistener *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    x->owner = owner;
    x->links = hashtab_new(3);
    if (x->links)
        hashtab_readonly(x->links, 1);
    if (object *notifier = jcolor_notifier())
        object_attach_byptr_register(x, notifier, gensym("nobox"));
    return x;
}

void jcolorlistener_link(t_jcolorlistener *x, symbol *id, symbol *attrname) {
    if (!x || !x->links || !id || !attrname)
        return;
    void *found = nullptr;
    hashtab_lookup(x->links, id, &found);
    auto *names = static_cast<hashtab *>(found);
    if (!names) {
        if (!(names = hashtab_new(1)))
            return;
        hashtab_readonly(names, 1);
        hashtab_storeflags(x->links, id, names, HASHTAB_REFERENCE);
        x->ids |= id_bit(id);
    }
    void *present = nullptr;
    if (hashtab_lookup(names, attrname, &present) != QERR_NONE)
        hashtab_storeflags(names, attrname, attrname, HASHTAB_DATA);
}

void jcolorlistener_notify(t_jcolorlistener *x, symbol *, symbol *msg, void *, void *data) {
    if (msg || !data || !(x->ids & id_bit(data)) || !x->links)
        return;
    void *found = nullptr;
    if (hashtab_lookup(x->links, data, &found) != QERR_NONE || !found)
        return;
    jrgba on;
    if (jcolor_getcolor(static_cast<symbol *>(data), &on, nullptr) != QERR_NONE)
        return;
    // Setting an attribute may link more: walk a copy of the names.
    std::vector<symbol *> names;
    hashtab_funall(static_cast<hashtab *>(found), collect_name,
                   &names);
    for (symbol *name : names)
        object_attr_setcolor(x->owner, name, &on);
}

void jcolorlistener_free(t_jcolorlistener *x) {
    if (object *notifier = jcolor_notifier())
        object_detach_byptr(x, notifier);
    if (!x->links)
        return;
    // The links hold their sets by reference: they are freed here, once,
    // after the table that still looks at them.
    std::vector<void *> sets;
    hashtab_funall(x->links, collect_set, &sets);
    object_free(x->links);
    for (void *set : sets)
        object_free(set);
}

qerr jcolor_linkcolor(void *owner, symbol *id, symbol *attrname) {
    if (!owner || !id || !attrname)
        return QERR_BADARG;
    void *found = nullptr;
    object_obex_lookup(owner, nullptr, &found);
    auto *listener = static_cast<t_jcolorlistener *>(found);
    if (!listener) {
        if (!(listener = jcolorlistener_new(static_cast<object *>(owner))))
            return QERR_OUTOFMEM;
        if (object_obex_store(owner, nullptr, listener) != QERR_NONE) {
            object_free(listener);
            return QERR_GENERIC;
        }
    }
    jcolorlistener_link(listener, id, attrname);
    jrgba on;
    if (jcolor_getcolor(id, &on, nullptr) != QERR_NONE)
        return QERR_NONE;
    return object_attr_setcolor(owner, attrname, &on);
}

} // extern "C"
