/*
** tests/parameters/snapshots/snapshot_list_fixture.h
** An owner of the tests that asks for a snapshot list of its own: its
** state is one number, its payload {"value": n}, and it notes each payload
** applied and each "snapshotlistchanged" it announced; messages to it are
** sent as the window and scripts send them.
*/
#pragma once

#include "snapshot_file_fixture.h"

#include "parameters/snapshots/snapshot_list_record.h"
#include "support/class_helpers.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/registry.h"
#include "qor/snapshot.h"

#include <functional>

namespace qor::test::snapshots {

struct TestOwner {
    object ob;
    void *obex;
    double value;
    qlong cansnapshot;
    std::vector<double> *applied;
    std::function<void()> *inside_apply;
};

inline void *owner_cansnapshot(TestOwner *x) { return reinterpret_cast<void *>(x->cansnapshot); }
inline void *owner_snapshotname(TestOwner *) { return gensym("owner"); }
// Builds a new dictionary on each call, so a payload keeps the number it was taken with: at value
// 3 it holds {"value": 3}, whatever the owner is set to afterwards.
inline void *owner_payload(TestOwner *x, symbol **type, symbol **subtype, symbol **origin,
                           dictionary **payload) {
    *type = gensym("patcher");
    *subtype = gensym("Undefined");
    *origin = gensym("song");
    *payload = dictionary_new();
    dictionary_appendfloat(*payload, gensym("value"), x->value);
    return nullptr;
}
inline void *owner_apply(TestOwner *x, dictionary *payload) {
    // Stays -1 if the payload has no "value", so a missing key shows up in `applied` as a number
    // the tests never take.
    double v = -1;
    dictionary_getfloat(payload, gensym("value"), &v);
    x->value = v;
    x->applied->push_back(v);
    // Runs after the state and the record are updated, so a message sent from the hook finds this
    // payload already noted. An empty function is skipped.
    if (*x->inside_apply)
        (*x->inside_apply)();
    return nullptr;
}
inline void *owner_searchdata(TestOwner *, symbol **, symbol **origin, symbol **type, symbol **) {
    *origin = gensym("song");
    *type = gensym("patcher");
    return nullptr;
}
// Frees only the owner's own containers; the snapshot list is a separate object that free_owner
// releases first.
inline void owner_free(TestOwner *x) {
    delete x->applied;
    delete x->inside_apply;
}

// The static local builds and registers the class once for the whole run, however many owners are
// made. The class has just these five callbacks; the messages the tests send, such as
// "addsnapshot" or "restore", reach the owner through the list set up on it.
inline qorclass *test_owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("snapshot_test_owner", nullptr, M(owner_free), sizeof(TestOwner),
                                nullptr, 0);
        class_obexoffset_set(k, offsetof(TestOwner, obex));
        class_addmethod(k, M(owner_cansnapshot), "cansnapshot", ATOM_CANT, 0);
        class_addmethod(k, M(owner_snapshotname), "snapshotname", ATOM_CANT, 0);
        class_addmethod(k, M(owner_payload), "createsnapshotpayload", ATOM_CANT, 0);
        class_addmethod(k, M(owner_apply), "applysnapshotpayload", ATOM_CANT, 0);
        class_addmethod(k, M(owner_searchdata), "getsearchdata", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Counts "snapshotlistchanged" from the owners it is attached to.
struct Listener {
    object ob;
    qlong heard;
};
inline void *listener_notify(Listener *x, symbol *, symbol *message, void *, void *) {
    // Symbols are compared by pointer, which works because gensym gives one symbol per name.
    if (message == gensym("snapshotlistchanged"))
        x->heard++;
    return nullptr;
}
inline qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("snapshot_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, M(listener_notify), "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class SnapshotListTest : public SnapshotFiles {
protected:
    TestOwner *owner = nullptr;
    object *list = nullptr;
    Listener *listener = nullptr;

    void SetUp() override { make_owner(nullptr); }
    void TearDown() override { free_owner(); }

    // Overwrites all three pointers without freeing, so a test that wants a second owner calls
    // free_owner first. A null document gives an empty list. The listener is attached after the
    // set-up, so `heard` counts only what is announced from then on.
    void make_owner(dictionary *document, qlong autosave_default = 0) {
        owner = static_cast<TestOwner *>(object_alloc(test_owner_class()));
        owner->value = 0;
        owner->cansnapshot = 1;
        owner->applied = new std::vector<double>;
        owner->inside_apply = new std::function<void()>;
        symbol *types[] = {gensym("patcher"), gensym("list")};
        list = snapshotlist_setup(&owner->ob, gensym("x"), gensym("y"), 2, types, document,
                                  autosave_default);
        listener = static_cast<Listener *>(object_alloc(listener_class()));
        listener->heard = 0;
        object_attach_byptr_register(listener, owner, gensym("nobox"));
    }
    // The listener is detached while both ends still exist, and the list goes before the owner it
    // was set up on. Only `owner` is nulled, which makes a second call harmless; `list` and
    // `listener` must not be used until make_owner runs again.
    void free_owner() {
        if (!owner)
            return;
        object_detach_byptr(listener, owner);
        object_free(listener);
        object_free(list);
        object_free(owner);
        owner = nullptr;
    }
    SnapshotList *rec() const { return snapshotlist_record(list); }

    // A message to the owner with atoms made from the words: numbers as
    // integers, anything else as symbols.
    void send(const char *selector, std::vector<std::string> words = {}) {
        std::vector<atom> atoms;
        for (const std::string &w : words) {
            atom a;
            char *end = nullptr;
            const long long v = std::strtoll(w.c_str(), &end, 10);
            // The whole word has to be a number: "-1" becomes an integer, "mix2" a symbol. The
            // empty word needs its own check, because strtoll stops at its end at once and it
            // would pass for 0.
            if (!w.empty() && end && !*end)
                atom_setlong(&a, v);
            else
                atom_setsym(&a, gensym(w.c_str()));
            atoms.push_back(a);
        }
        object_method_typed(owner, gensym(selector), qlong(atoms.size()), atoms.data(), nullptr);
    }
    // Reads the pointer-sized result as an integer. Arguments are passed on as they are, so
    // callers cast an index to a pointer themselves.
    template <class... A> qlong ask(const char *selector, A... args) {
        return reinterpret_cast<qlong>(object_method(owner, gensym(selector), args...));
    }
    qlong count() { return ask("getnumsnapshots"); }
    qlong current() { return ask("getcurrentsnapshot"); }
    std::string name(qlong i) {
        return static_cast<symbol *>(object_method(owner, gensym("getsnapshotname"),
                                                   reinterpret_cast<void *>(i)))->name;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (qlong i = 0, n = count(); i < n; i++)
            out.push_back(name(i));
        return out;
    }
    // The values the snapshots hold, in list order.
    std::vector<double> values() {
        std::vector<double> out;
        for (qlong i = 0, n = count(); i < n; i++) {
            // Reads the stored dictionary directly, without a restore, so looking at the values
            // changes neither the owner nor the current index; -1 stands for an entry without a
            // value.
            double v = -1;
            dictionary_getfloat(sub(snapshotlist_snapshot(rec(), i), "snapshot"), gensym("value"), &v);
            out.push_back(v);
        }
        return out;
    }
    // Snapshots named by the words, holding values 1, 2, 3, ...
    void take(std::vector<std::string> named) {
        // Each one is inserted at the index equal to the count, which is the end. With three
        // entries present the next holds 4. The last one taken is left current, and the owner
        // keeps its value.
        for (const std::string &n : named) {
            owner->value = double(count() + 1);
            send("addsnapshot", {std::to_string(count()), n});
        }
    }
};

} // namespace qor::test::snapshots
