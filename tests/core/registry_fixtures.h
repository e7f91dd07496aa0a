// Objects for the registration and notification tests: listeners that keep
// every notification they hear in one shared journal, in delivery order.
#pragma once

#include "tests/core/class_fixtures.h"
#include "core/objects/obex_record.h"
#include "qor/obex.h"
#include "qor/registry.h"

#include <string>
#include <vector>

namespace qor::test {

struct Heard {
    void *receiver;
    symbol *name;
    symbol *message;
    void *sender;
    void *data;
};

struct Listener {
    object ob;
    std::vector<Heard> *journal;
    int *freed; // counts destructor runs, when set
};

inline void listener_notify(Listener *x, symbol *name, symbol *message, void *sender, void *data) {
    if (x->journal)
        x->journal->push_back({x, name, message, sender, data});
}

inline void listener_free(Listener *x) {
    if (x->freed)
        ++*x->freed;
}

// A class of listeners; several classes are made when a test needs objects
// of different classes. flags: class flags to add (box, user interface).
inline qorclass *listener_class(const char *stem, bool notify = true, int64_t flags = 0) {
    qorclass *c = class_new(fresh_name(stem).c_str(), nullptr, M(listener_free), sizeof(Listener),
                            nullptr, 0);
    if (notify)
        class_addmethod(c, M(listener_notify), "notify", ATOM_CANT, 0);
    c->c_flags |= flags;
    class_register(sym("nobox"), c);
    return c;
}

inline Listener *listener_new(qorclass *c, std::vector<Heard> *journal, int *freed = nullptr) {
    auto *x = static_cast<Listener *>(object_alloc(c));
    x->journal = journal;
    x->freed = freed;
    return x;
}

// Names and namespaces no other test uses.
inline symbol *fresh_sym(const char *stem) { return sym(fresh_name(stem).c_str()); }

inline mobex *record_of(void *x) { return qor::mobex_of(x); }

inline qlong refcount_of(symbol *name_space, symbol *name) {
    reg_object *r = object_findregistered_regob(name_space, name);
    return r ? r->r_refcount : 0;
}

// The messages a journal holds, in order, as text.
inline std::vector<std::string> messages(const std::vector<Heard> &journal) {
    std::vector<std::string> out;
    for (const Heard &h : journal)
        out.push_back(h.message ? h.message->name : "(null)");
    return out;
}

} // namespace qor::test
