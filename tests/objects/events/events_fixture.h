/*
** tests/objects/events/events_fixture.h
** Documents written into a folder of the test's own and opened by the
** loader, for the patcher-event objects: a recorder box that notes what
** reaches it under its name, a box that makes another box when banged (a
** load started by a load bang), and a small builder of patcher text.
*/
#pragma once

#include "files/loading/loading_fixture.h"
#include "objects/events/loadbang_queue.h"
#include "objects/objects_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "runtime/application/application_hooks.h"
#include "support/object_box.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/loadbang.h"
#include "qor/jbox.h"
#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace qor::test::events {

// What reached the recorders, in order: "<name>" for a bang, else
// "<name> <message>".
inline std::vector<std::string> &heard() {
    static std::vector<std::string> log;
    return log;
}

struct Recorder {
    object ob;
    void *obex;
    symbol *name;
};

struct Spawner {
    object ob;
    void *obex;
    symbol *what;
};

inline qorclass *&recorder_class() {
    static qorclass *c = nullptr;
    return c;
}
inline qorclass *&spawner_class() {
    static qorclass *c = nullptr;
    return c;
}

inline void *recorder_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Recorder *>(object_alloc(recorder_class()));
    if (x)
        x->name = argc > 0 ? atom_getsym(argv) : gensym("?");
    return x;
}
// The event context of the last bang a recorder took.
inline eventcontext &last_context() {
    static eventcontext context;
    return context;
}

inline void recorder_bang(Recorder *x) {
    heard().push_back(x->name->name);
    eventcontext *e = eventcontext_get();
    last_context() = e ? *e : eventcontext{};
}
inline void recorder_int(Recorder *x, qlong n) {
    heard().push_back(std::string(x->name->name) + " " + std::to_string(n));
}
inline void recorder_anything(Recorder *x, symbol *s, qlong argc, atom *argv) {
    std::string text = std::string(x->name->name) + " " + s->name;
    for (qlong i = 0; i < argc; i++)
        text += std::string(" ") + atom_getsym(argv + i)->name;
    heard().push_back(text);
}

// Makes a box of its text in its own patcher when banged.
inline void *spawner_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Spawner *>(object_alloc(spawner_class()));
    if (x)
        x->what = argc > 0 ? atom_getsym(argv) : gensym("");
    return x;
}
inline void spawner_bang(Spawner *x) {
    void *patcher = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    heard().push_back(std::string("spawn ") + x->what->name);
    if (patcher)
        make_object_box(static_cast<object *>(patcher), x->what->name);
}

// Asks for a drain of the load-bang queue when banged.
inline void *drainer_new() {
    return object_alloc(class_findbyname(gensym("box"), gensym("evtest_drain")));
}
inline void drainer_bang(object *) {
    heard().push_back("drain " + std::to_string(loadbang_dequeue()));
}

inline void make_test_classes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qorclass *c = class_new("evtest_rec", as_method(recorder_new), nullptr, sizeof(Recorder),
                                nullptr, ATOM_GIMME, 0);
        class_obexoffset_set(c, offsetof(Recorder, obex));
        class_addmethod(c, as_method(recorder_bang), "bang", 0);
        class_addmethod(c, as_method(recorder_int), "int", ATOM_LONG, 0);
        class_addmethod(c, as_method(recorder_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("box"), c);
        recorder_class() = c;
        c = class_new("evtest_spawn", as_method(spawner_new), nullptr, sizeof(Spawner), nullptr,
                      ATOM_GIMME, 0);
        class_obexoffset_set(c, offsetof(Spawner, obex));
        class_addmethod(c, as_method(spawner_bang), "bang", 0);
        class_register(gensym("box"), c);
        spawner_class() = c;
        c = class_new("evtest_drain", as_method(drainer_new), nullptr, sizeof(object), nullptr, 0);
        class_addmethod(c, as_method(drainer_bang), "bang", 0);
        class_register(gensym("box"), c);
    });
}

// The text of a patcher: object boxes numbered from 1 in the order
// added, and the lines between them.
class Patch {
public:
    int add(const std::string &text, const Patch *inner = nullptr) {
        const int id = int(boxes_.size()) + 1;
        std::string b = "{ \"box\" : { \"id\" : \"obj-" + std::to_string(id) +
                        "\", \"qorclass\" : \"newobj\", \"patching_rect\" : [ 20.0, " +
                        std::to_string(30 * id) + ".0, 120.0, 22.0 ], \"text\" : \"" + text + "\"";
        if (inner)
            b += ", \"patcher\" : " + inner->json();
        boxes_.push_back(b + " } }");
        return id;
    }
    void wire(int from, int outlet, int to, int inlet) {
        lines_.push_back("{ \"patchline\" : { \"source\" : [ \"obj-" + std::to_string(from) +
                         "\", " + std::to_string(outlet) + " ], \"destination\" : [ \"obj-" +
                         std::to_string(to) + "\", " + std::to_string(inlet) + " ] } }");
    }
    // A box of that text whose first outlet goes to a recorder of that name.
    int heard_by(const std::string &text, const std::string &name) {
        const int source = add(text);
        wire(source, 0, add("evtest_rec " + name), 0);
        return source;
    }
    std::string json() const {
        std::string out = "{ \"rect\" : [ 50.0, 50.0, 400.0, 300.0 ], \"boxes\" : [ ";
        for (size_t i = 0; i < boxes_.size(); i++)
            out += (i ? ", " : "") + boxes_[i];
        out += " ], \"lines\" : [ ";
        for (size_t i = 0; i < lines_.size(); i++)
            out += (i ? ", " : "") + lines_[i];
        return out + " ] }";
    }
    std::string document() const { return "{ \"patcher\" : " + json() + " }\n"; }

private:
    std::vector<std::string> boxes_;
    std::vector<std::string> lines_;
};

// The box of that id in the patcher, and the object it holds.
inline object *box_of(object *p, int id) {
    return jpatcher_getboxfromid(p, gensym(("obj-" + std::to_string(id)).c_str()));
}
inline object *object_in(object *p, int id) {
    object *b = box_of(p, id);
    return b ? jbox_get_object(b) : nullptr;
}

class EventsTest : public WithDocumentFolder {
protected:
    EventsTest() : WithDocumentFolder("qor_events") {}
    void SetUp() override {
        WithDocumentFolder::SetUp();
        // Documents open without windows.
        patchers_hooks().view_new = nullptr;
        loading_hooks().texteditor_openfile = nullptr;
        loading_hooks().texteditor_showbinbuf = nullptr;
        make_test_classes();
        for (auto initclass : {loadbang_initclass, closebang_initclass, savebang_initclass,
                               freebang_initclass, active_initclass})
            initclass();
        // Box texts reach their classes through the creation receiver, as
        // after start-up.
        if (!gensym("#N")->thing && application_hooks().qnew_make)
            gensym("#N")->thing = creator = application_hooks().qnew_make();
        heard().clear();
    }
    void TearDown() override {
        for (auto p = made.rbegin(); p != made.rend(); ++p)
            object_free(*p);
        if (creator) {
            gensym("#N")->thing = nullptr;
            freeobject(creator);
        }
        WithDocumentFolder::TearDown();
    }

    // The document written into the folder and opened by the loader; the
    // test frees it at its end.
    object *load(const std::string &name, const Patch &patch) {
        folder.put(name, patch.document());
        object *p = fileload(name.c_str(), path);
        if (p)
            made.push_back(p);
        return p;
    }
    void put(const std::string &name, const Patch &patch) { folder.put(name, patch.document()); }
    // Freed by the test itself: no longer the fixture's to free.
    void forget(object *p) { std::erase(made, p); }

    object *creator = nullptr;
    std::vector<object *> made;
};

} // namespace qor::test::events
