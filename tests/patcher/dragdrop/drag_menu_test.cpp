// Which action a drop runs without asking: the only one, even with Option
// held; the first of several while neither Option nor "forcemenu" asks
// for the menu; an iterated one once per item, a plain one once; and what
// every step sends first ("selectdropped").
#include "patcherview/dragdrop/drag_items.h"
#include "patcherview/dragdrop/jdrag_record.h"
#include "tests/patcher/patcher_fixture.h"

#include "core/legacy/legacy_keystate.h"
#include "qor/attr.h"
#include "qor/message.h"

#include <string>
#include <vector>

namespace qor::test {
namespace {

// Actions and "selectdropped" write to the same list, so their order against each other can be
// checked too.
std::vector<std::string> g_ran;

// Logs the item number, and " data" only when a data pointer arrived.
void *first_action(object *, _jdrag *, qlong index, object *, void *data) {
    g_ran.push_back("first " + std::to_string(index) + (data ? " data" : ""));
    return nullptr;
}
void *second_action(object *, _jdrag *, qlong index, object *, void *) {
    g_ran.push_back("second " + std::to_string(index));
    return nullptr;
}

// One receiver serves all the tests and lives as long as the process.
object *receiver() {
    static qorclass *c = [] {
        qorclass *k = class_new("dragmenu_test_receiver", nullptr, nullptr, sizeof(object),
                                nullptr, 0);
        class_addmethod(k, M(first_action), "first_action", ATOM_CANT, 0);
        class_addmethod(k, M(second_action), "second_action", ATOM_CANT, 0);
        return k;
    }();
    static object *r = static_cast<object *>(object_alloc(c));
    return r;
}

// A dragged thing that hears "selectdropped" and may keep its boxes
// unselected.
struct Thing {
    // First member, so the thing can be passed as a plain object.
    object ob;
    // Exposed as an attribute, so the drag can read the role by name.
    symbol *dragrole;
    // Nonzero makes the thing answer "selectdropped" by clearing the flag.
    long clear;
};

// The flag is logged as it arrives, before it may be cleared. Since it is passed by pointer, the
// change gets back to the drag.
void thing_selectdropped(Thing *x, long *flag) {
    g_ran.push_back("selectdropped " + std::to_string(*flag));
    if (x->clear)
        *flag = 0;
}

// Each call makes a new thing, which the caller has to free.
Thing *thing() {
    static qorclass *c = [] {
        qorclass *k = class_new("dragmenu_test_thing", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("dragrole"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(Thing, dragrole)));
        class_addmethod(k, M(thing_selectdropped), "selectdropped", ATOM_CANT, 0);
        return k;
    }();
    auto *t = static_cast<Thing *>(object_alloc(c));
    t->dragrole = gensym("patcher");
    return t;
}

bool g_option = false;

class DragMenu : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        jdrag_initclass();
        g_ran.clear();
        // Setting a source returns the previous one, so an empty source goes in briefly just to
        // get hold of it.
        keys_ = keystate_setsource({});
        KeyStateSource option = keys_;
        // A lambda without captures, so the Option state has to be a global. All other keys read
        // as up.
        option.keydown = [](qlong code) { return g_option && code == KEY_OPTION; };
        keystate_setsource(option);
    }
    void TearDown() override {
        // Put back before the base fixture shuts down, so no later test sees the false keyboard.
        keystate_setsource(keys_);
        g_option = false;
        PatcherTest::TearDown();
    }
    // Builds a drag of equal file items; actions can be at most 2, the length of the two name
    // tables.
    _jdrag *drag(qlong actions, qlong items, bool iterated = true) {
        _jdrag *d = jdrag_new();
        for (qlong i = 0; i < items; i++)
            jdrag_append(d, filedrag_new(nullptr, gensym("x.qorpat"), gensym("patcher")), nullptr, 0);
        const char *messages[] = {"first_action", "second_action"};
        const char *labels[] = {"First", "Second"};
        for (qlong i = 0; i < actions; i++)
            (iterated ? jdrag_add_iterated : jdrag_add)(d, nullptr, gensym(messages[i]), labels[i],
                                                        nullptr);
        return d;
    }
    KeyStateSource keys_;
};

TEST_F(DragMenu, WhatADropRunsWithoutAsking) {
    struct Case {
        const char *why;
        qlong actions, items;
        bool option, iterated;
        std::vector<std::string> ran;
    } cases[] = {
        {"one action runs at once", 1, 2, false, true, {"first 0", "first 1"}},
        {"one action runs at once even with Option", 1, 1, true, true, {"first 0"}},
        {"two actions without Option run the first", 2, 3, false, true,
         {"first 0", "first 1", "first 2"}},
        {"a plain action runs once for the whole drag", 2, 3, false, false, {"first 0"}},
        {"no action, nothing runs", 0, 1, true, true, {}},
    };
    for (const Case &k : cases) {
        // Cleared for each case, because the log is shared and the receiver is the same object
        // throughout.
        g_ran.clear();
        g_option = k.option;
        jdrag_process_drop(drag(k.actions, k.items, k.iterated), receiver(), nullptr,
                           gensym("dropaction"), nullptr, 0, 0);
        EXPECT_EQ(g_ran, k.ran) << k.why;
    }
}

TEST_F(DragMenu, EveryStepAsksTheFirstItemFirstAndPassesTheData) {
    _jdrag *d = jdrag_new();
    Thing *t = thing();
    t->clear = 1;
    jdrag_addsource(d, &t->ob, nullptr);
    // An empty second source makes two items, so the iterated action runs for index 0 and 1. The
    // thing is still asked before both, as the first item.
    jdrag_addsource(d, nullptr, nullptr);
    int data = 0;
    jdrag_add_iterated(d, nullptr, gensym("first_action"), "First", &data);
    jdrag_process_drop(d, receiver(), nullptr, gensym("dropaction"), nullptr, 0, 0);
    // The flag reads 1 again before the second step although the thing cleared it in the first, so
    // each step starts with a fresh value.
    EXPECT_EQ(g_ran, (std::vector<std::string>{"selectdropped 1", "first 0 data",
                                               "selectdropped 1", "first 1 data"}));
    EXPECT_EQ(d->selectdropped, 0) << "the dragged thing cleared it";
    // A new drag is begun before the thing is freed, so the old one no longer refers to it.
    jdrag_new();
    object_free(&t->ob);
}

// The table pins nearest-integer rounding whose switch lies just under the half: 2.49999998 goes
// down to 2, while 2.49999999 and 2.5 go up to 3. A negative goes to the nearest as well, -3.2 to
// -3.
TEST_F(DragMenu, TheDropLocationRoundsHalvesToEven) {
    const struct {
        double in;
        double out;
    } cases[] = {{10.4, 10}, {10.6, 11}, {-3.2, -3}, {2.5, 3}, {2.49999999, 3}, {2.49999998, 2}};
    for (const auto &c : cases) {
        _jdrag *d = drag(0, 1);
        // The drag offers no action, so nothing runs, and yet the location must be stored.
        jdrag_process_drop(d, receiver(), nullptr, gensym("dropaction"), nullptr, c.in, c.in + 1);
        double x = -1, y = -1;
        jdrag_getlocation(d, nullptr, &x, &y);
        EXPECT_EQ(x, c.out) << c.in;
    }
}

} // namespace
} // namespace qor::test
