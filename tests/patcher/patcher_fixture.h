/*
** tests/patcher/patcher_fixture.h
** Patchers with boxes, lines and views for the patcher tests: a box class
** built on the box record, a view that logs every notification it takes,
** and a fixture that frees what a test made.
*/
#pragma once

#include "boxes/base/box_record.h"
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/lines/patchline_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "support/class_helpers.h"
#include "qor/inout.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {

struct TestBox {
    jbox b;
    object *sub; // a patcher the box holds, or null
};

inline void *testbox_subpatcher(TestBox *x, qlong index, void *) {
    return index == 0 ? x->sub : nullptr;
}

// When set, every test box logs "box <id>" here as it is freed.
inline std::vector<std::string> *&freelog() {
    static std::vector<std::string> *log = nullptr;
    return log;
}

inline void testbox_free(TestBox *x) {
    if (freelog())
        freelog()->push_back(std::string("box ") + (x->b.b_id ? x->b.b_id->name : "?"));
    jbox_free(&x->b);
    if (x->sub)
        object_free(x->sub);
}

inline qorclass *testbox_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("patcher_test_box", nullptr, M(testbox_free), sizeof(TestBox), nullptr, 0);
        class_addmethod(k, M(testbox_subpatcher), "subpatcher", ATOM_CANT, 0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

// Every notification a view takes, as "selector change object".
struct LogView {
    object ob;
    object *patcher;
    std::vector<std::string> *log;
};

inline std::string describe(object *x) {
    if (!x)
        return "null";
    if (object_classname(x) == gensym("patcher_test_box"))
        return reinterpret_cast<jbox *>(x)->b_id ? reinterpret_cast<jbox *>(x)->b_id->name : "box";
    return object_classname(x)->name;
}

inline void *logview_notice(LogView *x, symbol *s, qlong argc, atom *argv) {
    if (argc >= 2)
        x->log->push_back(std::string(s->name) + " " + atom_getsym(argv)->name + " " +
                          describe(static_cast<object *>(atom_getobj(argv + 1))));
    if (s == gensym("patchernotify") && argc > 0 && atom_getsym(argv) == gensym("free"))
        x->patcher = nullptr;
    return nullptr;
}

inline void logview_free(LogView *x) {
    if (x->patcher)
        jpatcher_unlinkview(x->patcher, &x->ob);
}

inline qorclass *logview_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("patcher_test_view", nullptr, M(logview_free), sizeof(LogView), nullptr, 0);
        for (const char *name : {"boxnotify", "linenotify", "patchernotify"})
            class_addmethod(k, M(logview_notice), name, ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

class PatcherTest : public ::testing::Test {
protected:
    void SetUp() override { jpatcher_initclass(); }
    void TearDown() override {
        for (auto it = views_.rbegin(); it != views_.rend(); ++it)
            object_free(*it);
        for (auto it = patchers_.rbegin(); it != patchers_.rend(); ++it)
            object_free(*it);
    }

    // A top-level patcher (none is loading), freed at the end.
    object *patcher(qlong argc = 0, atom *argv = nullptr) {
        symbol *pound_p = gensym("#P");
        object *loading = pound_p->thing;
        pound_p->thing = nullptr;
        auto *p = static_cast<object *>(
            object_new_typed(gensym("nobox"), gensym("jpatcher"), argc, argv));
        if (pound_p->thing == p) // the legacy form leaves itself bound
            pound_p->thing = nullptr;
        else
            pound_p->thing = loading;
        if (p)
            patchers_.push_back(p);
        return p;
    }
    // A patcher made while parent loads, as its document makes it.
    object *subpatcher(object *parent) {
        symbol *pound_p = gensym("#P");
        object *loading = pound_p->thing;
        pound_p->thing = parent;
        auto *p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
        pound_p->thing = loading;
        return p;
    }
    // A box in the patcher (which frees it), optionally holding sub.
    TestBox *box(object *p, object *sub = nullptr) {
        auto *x = static_cast<TestBox *>(object_alloc(testbox_class()));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        // Holds itself, its own leftmost inlet drawn first.
        jbox_iosetup(&x->b.b_ob, &x->b.b_ob);
        x->sub = sub;
        if (sub)
            record(sub)->box = &x->b.b_ob;
        return x;
    }
    // A line connects only existing inlets and outlets: the boxes grow
    // the ones it names.
    static void grow(TestBox *from, qlong outlet, TestBox *to, qlong inlet) {
        while (jbox_numoutlets(&from->b.b_ob) <= outlet)
            outlet_append(from, nullptr, nullptr);
        while (jbox_numinlets(&to->b.b_ob) <= inlet)
            inlet_append(to, to, nullptr, nullptr);
    }
    object *line(object *p, TestBox *from, qlong outlet, TestBox *to, qlong inlet) {
        grow(from, outlet, to, inlet);
        return jpatchline_new(p, &from->b.b_ob, outlet, &to->b.b_ob, inlet);
    }
    // A view that logs into log, linked into the patcher.
    object *view(object *p, std::vector<std::string> *log) {
        auto *v = static_cast<LogView *>(object_alloc(logview_class()));
        v->patcher = p;
        v->log = log;
        jpatcher_linkview(p, &v->ob);
        views_.push_back(&v->ob);
        return &v->ob;
    }
    // The code under test freed the patcher.
    void freed_elsewhere(object *p) { std::erase(patchers_, p); }
    // Frees a patcher before the test ends.
    void free_now(object *p) {
        std::erase(patchers_, p);
        object_free(p);
    }
    static jpatcher *record(object *p) { return reinterpret_cast<jpatcher *>(p); }
    static std::string id(TestBox *b) { return b->b.b_id ? b->b.b_id->name : ""; }

private:
    std::vector<object *> patchers_;
    std::vector<object *> views_;
};

} // namespace qor::test
