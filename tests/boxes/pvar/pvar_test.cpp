/*
** tests/boxes/pvar/pvar_test.cpp
** The named-box forwarder: what it passes to the named box's object and
** back out of its outlets, its arguments, how it follows the name as
** boxes take and drop it, its assistance, and the end of its target in
** the middle of a burst of messages.
*/
#include "boxes/pvar/pvar.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/patcher_fixture.h"
#include "patcher/patchers/patcher_extra.h"
#include "patcher/patchers/patchers_hooks.h"
#include "support/object_box.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

std::vector<std::string> g_log;

// Logs what it gets and sends it from each of its outlets (its argument
// says how many), the leftmost last.
struct Emitter {
    object ob;
    std::vector<outlet *> *outs;
};
qorclass *g_emitter = nullptr;

void *emitter_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Emitter *>(object_alloc(g_emitter));
    x->outs = new std::vector<outlet *>;
    const qlong n = argc > 0 ? atom_getlong(argv) : 1;
    for (qlong i = 0; i < n; i++)
        x->outs->insert(x->outs->begin(), c_outlet_new(x, nullptr));
    return x;
}
void emitter_free(Emitter *x) { delete x->outs; }
void emitter_int(Emitter *x, qlong n) {
    g_log.push_back("got int " + std::to_string(n));
    for (auto it = x->outs->rbegin(); it != x->outs->rend(); ++it)
        outlet_int(*it, n);
}
void emitter_anything(Emitter *, symbol *s, qlong argc, atom *argv) {
    std::string line = std::string("got ") + s->name;
    for (qlong i = 0; i < argc; i++)
        line += " " + std::to_string(atom_getlong(argv + i));
    g_log.push_back(line);
}
void emitter_bang(Emitter *) { g_log.push_back("got bang"); }
void emitter_float(Emitter *, double f) { g_log.push_back("got float " + std::to_string(int(f * 10))); }

// Records which forwarder outlet a message left by.
struct Tap {
    object ob;
    int index;
};
qorclass *g_tap = nullptr;
void tap_int(Tap *x, qlong n) { g_log.push_back("out" + std::to_string(x->index) + " " + std::to_string(n)); }

void make_classes() {
    if (g_emitter)
        return;
    g_emitter = class_new("pv_emit", M(emitter_new), M(emitter_free), sizeof(Emitter), nullptr, ATOM_GIMME, 0);
    class_addmethod(g_emitter, M(emitter_int), "int", ATOM_LONG, 0);
    class_addmethod(g_emitter, M(emitter_float), "float", ATOM_FLOAT, 0);
    class_addmethod(g_emitter, M(emitter_bang), "bang", 0);
    class_addmethod(g_emitter, M(emitter_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(g_emitter, M(emitter_anything), "list", ATOM_GIMME, 0);
    class_addmethod(g_emitter, M(emitter_anything), "preset", ATOM_GIMME, 0);
    class_register(gensym("box"), g_emitter);
    g_tap = class_new("pv_tap", nullptr, nullptr, sizeof(Tap), nullptr, 0);
    class_addmethod(g_tap, M(tap_int), "int", ATOM_LONG, 0);
}

// Named-box listeners hear nothing while one lives.
class Unheard {
public:
    Unheard() : connect_(hooks().pvar_connectsym), disconnect_(hooks().pvar_disconnectsym) {
        hooks().pvar_connectsym = nullptr;
        hooks().pvar_disconnectsym = nullptr;
    }
    ~Unheard() {
        hooks().pvar_connectsym = connect_;
        hooks().pvar_disconnectsym = disconnect_;
    }

private:
    static qor::PatchersHooks &hooks() { return qor::patchers_hooks(); }
    decltype(qor::PatchersHooks::pvar_connectsym) connect_;
    decltype(qor::PatchersHooks::pvar_disconnectsym) disconnect_;
};

class Forwarder : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        make_classes();
        g_log.clear();
        p = patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override {
        // The forwarders' outlets leave the taps as the patcher frees them.
        PatcherTest::TearDown();
        for (Tap *t : taps)
            object_free(t);
    }
    object *named_box(const char *text, const char *name) {
        object *box = make_object_box(p, text);
        if (box && name)
            jbox_set_varname(box, gensym(name));
        return box;
    }
    // The forwarder an object box of that text holds, its outlets tapped.
    t_pvar *forwarder(const char *text, object **box_out = nullptr) {
        object *box = make_object_box(p, text);
        if (box_out)
            *box_out = box;
        auto *x = box ? reinterpret_cast<t_pvar *>(jbox_get_object(box)) : nullptr;
        if (!x || object_classname(x) != gensym("pvar"))
            return nullptr;
        for (qlong i = 0; i < x->count; i++) {
            auto *t = static_cast<Tap *>(object_alloc(g_tap));
            t->index = int(i);
            taps.push_back(t);
            outlet_add(x->outlets[i], t);
        }
        return x;
    }
    void remove(object *box) {
        atom a;
        atom_setobj(&a, box);
        jpatcher_remove(p, gensym("remove"), 1, &a);
    }
    std::string assist(t_pvar *x, qlong kind, qlong index) {
        char text[512] = {};
        object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(kind),
                      reinterpret_cast<void *>(index), text);
        return text;
    }
    std::vector<std::string> take() { return std::exchange(g_log, {}); }

    object *p = nullptr;
    std::vector<Tap *> taps;
};

TEST_F(Forwarder, ArgumentsGiveNameAndOutletCount) {
    struct Case {
        const char *text;
        const char *name;
        qlong count;
        const char *error; // null: none
    };
    const Case cases[] = {
        {"pvar", "", 1, nullptr},
        {"pvar 3", "", 3, nullptr},
        {"pvar knob", "knob", 1, nullptr},
        {"pvar knob 2", "knob", 2, nullptr},
        {"pvar knob 0", "knob", 0, nullptr},
        {"pvar knob -1", "knob", 0, "pvar: bad outlet count argument"},
        {"pvar -4", "", 0, "pvar: bad outlet count argument"},
        {"pvar 1.5 knob", "", 1, nullptr},
    };
    for (const Case &c : cases) {
        PostCapture posts;
        t_pvar *x = forwarder(c.text);
        ASSERT_NE(x, nullptr) << c.text;
        EXPECT_STREQ(x->name->name, c.name) << c.text;
        EXPECT_EQ(x->count, c.count) << c.text;
        EXPECT_EQ(outlet_count(x), c.count) << c.text;
        EXPECT_EQ(x->patcher, p) << c.text;
        if (c.error)
            EXPECT_TRUE(posts.contains(c.error)) << c.text;
        else
            EXPECT_EQ(posts.count("pvar:"), 0u) << c.text;
    }
}

TEST_F(Forwarder, PassesMessagesAndJoinsOutletsOfTheSamePositions) {
    named_box("pv_emit 3", "knob");
    t_pvar *x = forwarder("pvar knob 2");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->pending, 0);
    object_method(x, gensym("int"), reinterpret_cast<void *>(qlong(5)));
    // Outlets 1 and 2 of the target leave by the forwarder's; 3 stays free.
    EXPECT_EQ(take(), (std::vector<std::string>{"got int 5", "out1 5", "out0 5"}));

    atom two[2];
    atom_setlong(two, 1);
    atom_setlong(two + 1, 2);
    object_method_typed(x, gensym("list"), 2, two, nullptr);
    object_method_typed(x, gensym("preset"), 0, nullptr, nullptr);
    object_method_typed(x, gensym("volume"), 1, two, nullptr);
    object_method(x, gensym("bang"));
    atom f;
    atom_setfloat(&f, 2.5);
    object_method_typed(x, gensym("float"), 1, &f, nullptr);
    EXPECT_EQ(take(), (std::vector<std::string>{"got list 1 2", "got preset", "got volume 1", "got bang",
                                                "got float 25"}));

    EXPECT_EQ(assist(x, 1, 0), "Messages for Object knob (Connected)");
    EXPECT_EQ(assist(x, 2, 1), "Object knob (Connected) output 2 (In Use)");
}

TEST_F(Forwarder, FollowsTheNameAsBoxesTakeAndDropIt) {
    object *first = named_box("pv_emit 1", "knob");
    t_pvar *x = forwarder("pvar knob 2");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(assist(x, 2, 1), "Object knob (Connected) output 2 (Not In Use)");

    jbox_set_varname(first, gensym("dial"));
    EXPECT_EQ(x->target, nullptr);
    object_method(x, gensym("int"), reinterpret_cast<void *>(qlong(1)));
    EXPECT_TRUE(take().empty()) << "dropped with no box of the name";
    EXPECT_EQ(assist(x, 1, 0), "Messages for Object knob (Disconnected)");
    EXPECT_EQ(assist(x, 2, 0), "Object knob (Disconnected) output 1 (Not In Use)");

    object *second = named_box("pv_emit 2", "knob");
    EXPECT_EQ(x->target, jbox_get_object(second));
    object_method(x, gensym("int"), reinterpret_cast<void *>(qlong(2)));
    EXPECT_EQ(take(), (std::vector<std::string>{"got int 2", "out1 2", "out0 2"}));

    // "setname": the same name changes nothing; another follows that box.
    object_method(x, gensym("setname"), gensym("knob"));
    EXPECT_EQ(x->target, jbox_get_object(second));
    object_method(x, gensym("setname"), gensym("dial"));
    EXPECT_EQ(x->target, jbox_get_object(first));
    object_method(x, gensym("int"), reinterpret_cast<void *>(qlong(3)));
    EXPECT_EQ(take(), (std::vector<std::string>{"got int 3", "out0 3"}));
}

TEST_F(Forwarder, ANameTakenUnheardConnectsAtLoadbang) {
    t_pvar *x = forwarder("pvar later");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->pending, 1);
    object *box = nullptr;
    {
        // The box takes the name while no listener is told, as in a load.
        Unheard quiet;
        box = named_box("pv_emit 1", "later");
    }
    EXPECT_EQ(x->target, nullptr);
    object_method(x, gensym("loadbang"));
    EXPECT_EQ(x->target, jbox_get_object(box));
    EXPECT_EQ(x->pending, 0);
}

TEST_F(Forwarder, WithoutOutletsItStillForwardsAndLeavesThePatchersList) {
    named_box("pv_emit 1", "knob");
    object *box = nullptr;
    t_pvar *x = forwarder("pvar knob 0", &box);
    ASSERT_NE(x, nullptr);
    auto &listeners = qor::patcher_record(p)->p_extra->pvars;
    EXPECT_NE(std::find(listeners.begin(), listeners.end(), &x->ob), listeners.end());
    object_method(x, gensym("int"), reinterpret_cast<void *>(qlong(4)));
    EXPECT_EQ(take(), (std::vector<std::string>{"got int 4"}));
    remove(box);
    EXPECT_EQ(std::find(listeners.begin(), listeners.end(), &x->ob), listeners.end());
}

// The target ends halfway through a burst of messages without the
// patcher's word that its name is gone: the forwarder leaves the outlets
// at the object's own "free", while they still exist, drops the rest of
// the burst, and joins the next box of the name. Under the address
// sanitizer any touch of the freed object or its outlets stops the test.
TEST_F(Forwarder, TheTargetEndingMidBurstIsClean) {
    object *target = named_box("pv_emit 2", "knob");
    object *box = nullptr;
    t_pvar *x = forwarder("pvar knob 2", &box);
    ASSERT_NE(x, nullptr);
    int delivered = 0;
    for (qlong i = 0; i < 100; i++) {
        if (i == 50) {
            Unheard quiet;
            remove(target);
        }
        object_method(x, gensym("int"), reinterpret_cast<void *>(i));
        delivered += int(take().size());
    }
    EXPECT_EQ(delivered, 50 * 3);
    EXPECT_EQ(x->target, nullptr);
    for (qlong i = 0; i < 2; i++)
        EXPECT_EQ(x->connected[i], nullptr);

    named_box("pv_emit 2", "knob");
    object_method(x, gensym("int"), reinterpret_cast<void *>(qlong(7)));
    EXPECT_EQ(take(), (std::vector<std::string>{"got int 7", "out1 7", "out0 7"}));
    remove(box);
}

} // namespace
