/*
** tests/objects/storage/storage_fixture.h
** The storage objects as a patch uses them: made from box text in a
** patcher, fed messages at their inlets as patch lines deliver them, and
** heard through recorders joined to every outlet, which note in one log
** what each outlet sent and in what order.
*/
#pragma once

#include "objects/objects_entries.h"
#include "patcher/patcher_fixture.h"
#include "support/class_helpers.h"
#include "support/object_box.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qor::test::storage {

// One message an outlet sent: "<outlet>: <selector> <atoms>", floats with
// every digit and their sign (-0 included).
inline std::string sent_text(qlong outlet, symbol *s, qlong argc, const atom *argv) {
    std::string text = std::to_string(outlet) + ": " + s->name;
    for (qlong i = 0; i < argc; i++) {
        char word[64];
        const atom &a = argv[i];
        if (a.a_type == ATOM_LONG)
            std::snprintf(word, sizeof word, "%lld", static_cast<long long>(a.a_w.w_long));
        else if (a.a_type == ATOM_FLOAT)
            std::snprintf(word, sizeof word, "%.17g", a.a_w.w_float);
        else if (a.a_type == ATOM_SYM)
            std::snprintf(word, sizeof word, "%s", a.a_w.w_sym->name);
        else
            std::snprintf(word, sizeof word, "<type %d>", int(a.a_type));
        text += std::string(" ") + word;
    }
    return text;
}

struct StorageRecorder {
    object ob;
    qlong outlet;
    std::vector<std::string> *log;
};

inline void recorder_note(StorageRecorder *x, symbol *s, qlong argc, const atom *argv) {
    x->log->push_back(sent_text(x->outlet, s, argc, argv));
}
inline void recorder_bang(StorageRecorder *x) { recorder_note(x, gensym("bang"), 0, nullptr); }
inline void recorder_int(StorageRecorder *x, qlong n) {
    atom a;
    atom_setlong(&a, n);
    recorder_note(x, gensym("int"), 1, &a);
}
inline void recorder_float(StorageRecorder *x, double f) {
    atom a;
    atom_setfloat(&a, f);
    recorder_note(x, gensym("float"), 1, &a);
}
inline void recorder_anything(StorageRecorder *x, symbol *s, qlong argc, atom *argv) {
    recorder_note(x, s, argc, argv);
}

inline qorclass *storage_recorder_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("storage_test_recorder", nullptr, nullptr,
                                sizeof(StorageRecorder), nullptr, 0);
        class_addmethod(k, M(recorder_bang), "bang", 0);
        class_addmethod(k, M(recorder_int), "int", ATOM_LONG, 0);
        class_addmethod(k, M(recorder_float), "float", ATOM_FLOAT, 0);
        class_addmethod(k, M(recorder_anything), "list", ATOM_GIMME, 0);
        class_addmethod(k, M(recorder_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Makes every storage class, as start-up does.
inline void make_storage_classes() {
    int_initclass();
    value_initclass();
    accum_initclass();
    bag_initclass();
    change_initclass();
    random_initclass();
    stripnote_initclass();
    abs_initclass();
}

class StorageFixture : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        make_storage_classes();
        // The creation receiver old names ("f", "stripnote") go through,
        // as the application binds it.
        if (!gensym("#N")->thing)
            gensym("#N")->thing = creator = qnew_make();
        ASSERT_NE(gensym("#N")->thing, nullptr);
        p = patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override {
        // The patchers free the objects, and with them the outlets that
        // reach the recorders.
        PatcherTest::TearDown();
        for (object *r : recorders)
            object_free(r);
        if (creator) {
            gensym("#N")->thing = nullptr;
            object_free(creator);
        }
    }

    // The object a box of that text holds, null when none was made.
    object *make(const char *text) {
        object *box = make_object_box(p, text);
        return box ? jbox_get_object(box) : nullptr;
    }

    // Joins a recorder to every outlet of the object; what they hear goes
    // to `heard`.
    void listen(object *x) {
        const qlong n = outlet_count(x);
        for (qlong i = 0; i < n; i++) {
            auto *r = static_cast<StorageRecorder *>(object_alloc(storage_recorder_class()));
            r->outlet = i;
            r->log = &heard;
            recorders.push_back(&r->ob);
            ASSERT_EQ(outlet_add(outlet_nth(x, i), r), 0) << "outlet " << i;
        }
    }

    // The message as typed into a message box, into inlet n (0 the
    // object's own leftmost), carried by a patch line: an outlet joined
    // to that inlet for the one message.
    static void send(object *x, const char *message, qlong inlet = 0) {
        qlong argc = 0;
        atom *parsed = nullptr;
        ASSERT_EQ(atom_setparse(&argc, &parsed, message), QERR_NONE) << message;
        const std::unique_ptr<atom, void (*)(atom *)> held(parsed, [](atom *a) { sysmem_freeptr(a); });
        ASSERT_GT(argc, 0) << message;
        std::vector<atom> argv(parsed, parsed + argc);
        for (atom &a : argv) // the numbers text does not write as numbers
            if (a.a_type == ATOM_SYM) {
                const char *word = a.a_w.w_sym->name;
                char *end = nullptr;
                const double v = std::strtod(word, &end);
                if (end != word && *end == '\0')
                    atom_setfloat(&a, v);
            }
        void *to = inlet == 0 ? static_cast<void *>(x) : inlet_nth(x, inlet);
        ASSERT_NE(to, nullptr) << "inlet " << inlet;
        outlet *line = outlet_new(nullptr, nullptr);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(outlet_add(line, to), 0) << message;
        const atom &first = argv[0];
        if (first.a_type == ATOM_SYM) {
            symbol *selector = first.a_w.w_sym;
            if (selector == gensym("bang") && argc == 1)
                outlet_bang(line);
            else if (selector == gensym("list"))
                outlet_list(line, selector, argc - 1, argv.data() + 1);
            else
                outlet_anything(line, selector, argc - 1, argv.data() + 1);
        } else if (argc > 1) {
            outlet_list(line, gensym("list"), argc, argv.data());
        } else if (first.a_type == ATOM_FLOAT) {
            outlet_float(line, first.a_w.w_float);
        } else {
            outlet_int(line, first.a_w.w_long);
        }
        outlet_delete(line);
    }

    // What the outlets sent since the last call, and forgets it.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(heard);
        return out;
    }

    // The assistance text of inlet (io 1) or outlet (io 2) n.
    static std::string assist(object *x, qlong io, qlong n) {
        char text[512] = "";
        object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(io),
                      reinterpret_cast<void *>(n), text);
        return text;
    }

    // The class a box text makes, with its counts of inlets and outlets.
    struct ClassShape {
        const char *box;
        const char *classname;
        qlong inlets;
        qlong outlets;
    };
    void expect_shape(const ClassShape &s) {
        SCOPED_TRACE(s.box);
        object *box = make_object_box(p, s.box);
        ASSERT_NE(box, nullptr);
        object *x = jbox_get_object(box);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(object_classname(x), gensym(s.classname));
        EXPECT_EQ(jbox_numinlets(box), s.inlets);
        EXPECT_EQ(jbox_numoutlets(box), s.outlets);
    }

    // The assistance text of every inlet and outlet; past the last one
    // the text is left alone.
    static void expect_assistance(object *x, const std::vector<std::string> &inlets,
                                  const std::vector<std::string> &outlets) {
        for (size_t n = 0; n <= inlets.size(); n++)
            EXPECT_EQ(assist(x, 1, qlong(n)), n < inlets.size() ? inlets[n] : "") << "inlet " << n;
        for (size_t n = 0; n <= outlets.size(); n++)
            EXPECT_EQ(assist(x, 2, qlong(n)), n < outlets.size() ? outlets[n] : "")
                << "outlet " << n;
    }

    object *p = nullptr;
    object *creator = nullptr;
    std::vector<std::string> heard;
    std::vector<object *> recorders;
};

using Log = std::vector<std::string>;

// A message into an inlet (0 the leftmost).
struct Step {
    const char *message;
    qlong inlet = 0;
};

// A box, what reaches it, and what its outlets send, in order.
struct SentCase {
    const char *box;
    std::vector<Step> steps;
    Log sent;
};

class StorageCases : public StorageFixture {
protected:
    void check(const std::vector<SentCase> &cases) {
        for (const SentCase &c : cases) {
            std::string trace = c.box;
            for (const Step &s : c.steps)
                trace += std::string(" | ") + (s.inlet ? std::to_string(s.inlet) + "<" : "") +
                         s.message;
            SCOPED_TRACE(trace);
            object *x = make(c.box);
            ASSERT_NE(x, nullptr);
            listen(x);
            for (const Step &s : c.steps)
                send(x, s.message, s.inlet);
            EXPECT_EQ(take(), c.sent);
        }
    }
};

} // namespace qor::test::storage
