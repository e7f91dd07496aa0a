/*
** tests/parameters/record/record_drive_test.cpp
** The value path between a record and its owner: setting states and the
** refusals that stop loops, the Int skip, values kept as atoms, each
** modulation mode, the speed limit on the scheduler's logical time, and
** values handed from another thread to the main thread.
*/
#include "parameters/record/record_fixture.h"
#include "parameters/host_devices.h"

#include "core/attributes/attr_internal.h"
#include "runtime/events/eventcontext_internal.h"

#include "qor/eventcontext.h"
#include "qor/scheduler.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace qor::test::record {
namespace {

class RecordDrive : public RecordTest {
protected:
    // A Float owner's record, registered, over lo..hi.
    param_object *numeric(const char *type = "0", const char *range = "0 100") {
        param_object *x = make_record();
        set(x, "parameter_type", type);
        set(x, "parameter_range", range);
        x->speedlim = 0; // the speed limit has a test of its own
        pushes();
        return x;
    }
    qerr set_real(double v, qlong kind = PARAMETER_VALUE_SET_REAL) {
        double normalized = -1, real = v;
        return object_parameter_value_set(&owner->ob, kind, &normalized, &real, 1);
    }
};

TEST_F(RecordDrive, SettingStatesAreCodesOnTheThreadsContextStack) {
    param_object *x = make_record();
    EXPECT_EQ(param_get_setting_state(x), -1);
    EXPECT_EQ(param_get_notify_state(x), 1) << "no context notifies";
    const std::tuple<qlong, qlong, qlong, qlong> cases[] = {
        // state begun, notify, variant, state read
        {-1, 1, 0x10000900, 0}, {0, 0, 0x900, 0},  {3, 1, 0x10000903, 3},
        {4, 0, 0x904, 4},       {7, 1, 0x10000902, 2}, {-5, 0, 0x902, 2},
    };
    for (const auto &[state, notify, variant, read] : cases) {
        param_begin_setting_state(x, state, notify);
        const eventcontext *c = eventcontext_get();
        EXPECT_EQ(c->kind, EVENTCONTEXT_PARAMETER);
        EXPECT_EQ(c->variant, variant) << state;
        EXPECT_EQ(c->data, x);
        EXPECT_EQ(param_get_setting_state(x), read) << state;
        EXPECT_EQ(param_get_notify_state(x), notify) << state;
        param_end_setting_state(x);
    }
    param_object *other = make_record();
    param_begin_setting_state(x, 3, 0);
    EXPECT_EQ(param_get_setting_state(other), -1) << "another record's state is not this one's";
    eventcontext_begin(EVENTCONTEXT_PARAMETER, 0x905, x, nullptr);
    EXPECT_EQ(param_get_setting_state(x), -1) << "the hub's codes read as no state";
    eventcontext_end();
    param_end_setting_state(x);
}

// A thread keeps a few records of its own for setting states; deeper
// nesting comes from the pool, and every end pops what its begin pushed.
TEST_F(RecordDrive, SettingStatesNestDeeperThanAThreadKeepsAndAllEnd) {
    param_object *a = make_record();
    param_object *b = make_record();
    const int free_before = qor::eventcontext_poolfree();
    eventcontext *outer = eventcontext_begin(EVENTCONTEXT_QUEUE, 0, nullptr, nullptr);
    constexpr int kDepth = 40;
    for (int i = 0; i < kDepth; i++) {
        param_object *x = i % 2 ? b : a;
        param_begin_setting_state(x, i % 5, i % 3 == 0);
        ASSERT_EQ(param_get_setting_state(x), i % 5) << i;
        ASSERT_EQ(param_get_notify_state(x), i % 3 == 0 ? 1 : 0) << i;
        ASSERT_EQ(eventcontext_get()->data, x) << i;
    }
    for (int i = kDepth - 1; i >= 0; i--) {
        param_object *x = i % 2 ? b : a;
        ASSERT_EQ(param_get_setting_state(x), i % 5) << i;
        param_end_setting_state(x);
    }
    EXPECT_EQ(eventcontext_get(), outer);
    eventcontext_end();
    EXPECT_EQ(qor::eventcontext_poolfree(), free_before);
    EXPECT_EQ(param_get_setting_state(a), -1);
}

// Code inside a state that ends one context too many, or leaves one
// open, does not leave the thread's stack naming a state that is over.
TEST_F(RecordDrive, UnbalancedContextsInsideAStateLeaveNoStateBehind) {
    param_object *x = numeric();
    const int free_before = qor::eventcontext_poolfree();
    eventcontext *const base = eventcontext_get();
    param_begin_setting_state(x, 3, 1);
    eventcontext_end(); // one end too many, inside the state
    EXPECT_EQ(eventcontext_get(), base);
    param_end_setting_state(x);
    EXPECT_EQ(eventcontext_get(), base);

    param_begin_setting_state(x, 4, 0);
    eventcontext_begin(EVENTCONTEXT_SCHEDULER, 0, nullptr, nullptr); // left open
    param_end_setting_state(x);
    EXPECT_EQ(eventcontext_get(), base);
    EXPECT_EQ(param_get_setting_state(x), -1);
    EXPECT_EQ(qor::eventcontext_poolfree(), free_before);

    EXPECT_EQ(set_real(30), QERR_NONE);
    EXPECT_EQ(pushes(), std::vector<double>{30}) << "the path still works afterwards";
}

// Each thread's states are its own: one thread's push never reads as a
// state of the other's.
TEST_F(RecordDrive, SettingStatesOfTwoThreadsStayApart) {
    param_object *x = make_record();
    std::atomic<int> wrong{0};
    auto run = [&](qlong state) {
        for (int i = 0; i < 2000; i++) {
            param_begin_setting_state(x, state, 1);
            param_begin_setting_state(x, 4, 0);
            param_end_setting_state(x);
            if (param_get_setting_state(x) != state)
                wrong++;
            param_end_setting_state(x);
            if (param_get_setting_state(x) != -1)
                wrong++;
        }
    };
    std::thread first(run, 1), second(run, 3);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(RecordDrive, RealAndNormalizedValuesReachTheOwnerOnce) {
    param_object *x = numeric("0", "0 200");
    double normalized = -1, real = 50;
    EXPECT_EQ(object_parameter_value_set(&owner->ob, PARAMETER_VALUE_SET_REAL, &normalized, &real, 1),
              QERR_NONE);
    EXPECT_EQ(pushes(), std::vector<double>{50});
    EXPECT_EQ(real, 50);
    EXPECT_EQ(normalized, 0.25);
    EXPECT_EQ(x->liveval, 50);
    EXPECT_EQ(x->automation_value, 50);

    normalized = 0.75;
    EXPECT_EQ(object_parameter_value_set(&owner->ob, PARAMETER_VALUE_SET_NORMALIZED, &normalized,
                                         &real, 1),
              QERR_NONE);
    EXPECT_EQ(pushes(), std::vector<double>{150});
    EXPECT_EQ(real, 150);

    real = normalized = -1;
    EXPECT_EQ(object_parameter_value_set(&owner->ob, PARAMETER_VALUE_READ, &normalized, &real, 1),
              QERR_NONE);
    EXPECT_EQ(real, 150);
    EXPECT_EQ(normalized, 0.75);
    EXPECT_TRUE(pushes().empty());

    // Silently: the record follows, the owner's setter does not run.
    real = 20;
    EXPECT_EQ(set_real(20, PARAMETER_VALUE_SET_REAL_NONOTIFY), QERR_NONE);
    EXPECT_TRUE(pushes().empty());
    EXPECT_EQ(x->liveval, 20);
    EXPECT_EQ(x->displayed, 20);

    double out = 99;
    object_parameter_value_get(&owner->ob, 2, 0, &out);
    EXPECT_EQ(out, 99) << "value type 2 leaves the out value";
    object_parameter_value_get(&owner->ob, 0, 0, &out);
    EXPECT_EQ(out, 0.1);
    object_parameter_value_get(&owner->ob, 1, 2, &out);
    EXPECT_EQ(out, 20);
    set_real(500);
    EXPECT_EQ(pushes(), std::vector<double>{200}) << "clipped to the range";
}

TEST_F(RecordDrive, ValuesSetFromInsideTheOwnersSetterAreRefused) {
    numeric();
    static qerr inside = 0;
    static double computed = -1;
    static qlong seen = -2;
    owner->inside_setter = [](Owner *o) {
        seen = param_get_setting_state(param_object_from_owner(&o->ob));
        double normalized = -1, real = 80;
        inside = object_parameter_value_set(&o->ob, PARAMETER_VALUE_SET_REAL, &normalized, &real, 1);
        computed = normalized;
    };
    inside = 0;
    EXPECT_EQ(set_real(40), QERR_NONE);
    EXPECT_EQ(inside, -1);
    EXPECT_EQ(computed, 0.8) << "the refused call still converts";
    EXPECT_EQ(pushes(), std::vector<double>{40}) << "no second push, no loop";
    EXPECT_EQ(seen, 4) << "the owner's setter runs in state 4";
    EXPECT_EQ(param_get_setting_state(param_object_from_owner(&owner->ob)), -1)
        << "every step's state is given back";

    param_object *x = param_object_from_owner(&owner->ob);
    param_begin_setting_state(x, 3, 1);
    EXPECT_EQ(set_real(10), -1) << "while the record pushes";
    param_end_setting_state(x);
    EXPECT_TRUE(pushes().empty());
}

TEST_F(RecordDrive, IntPushesOnlyWhenTheRoundedValueChanges) {
    param_object *x = numeric("1", "0 10");
    // As the hub applies values: without a setting state.
    param_object_parameter_setliveval(x, 3.4);
    param_object_parameter_setliveval(x, 3.2);
    param_object_parameter_setliveval(x, 2.6);
    EXPECT_EQ(pushes(), std::vector<double>{3});
    param_object_parameter_setliveval(x, 4.4);
    EXPECT_EQ(pushes(), std::vector<double>{4});
    EXPECT_EQ(x->liveval, 4);
    set_real(7.5);
    EXPECT_EQ(pushes(), std::vector<double>{8});
    double out = 0;
    object_parameter_value_get(&owner->ob, 1, 1, &out);
    EXPECT_EQ(out, 8);
}

TEST_F(RecordDrive, AtomValuedTypesRefuseNormalizedValues) {
    param_object *x = make_record();
    set(x, "parameter_type", "3");
    double normalized = 0.5, real = 12.5;
    EXPECT_EQ(object_parameter_value_set(&owner->ob, PARAMETER_VALUE_SET_NORMALIZED, &normalized,
                                         &real, 1),
              QERR_GENERIC);
    EXPECT_EQ(object_parameter_value_set(&owner->ob, PARAMETER_VALUE_SET_REAL, &normalized, &real, 1),
              QERR_NONE);
    EXPECT_EQ(normalized, 0);
    EXPECT_EQ(pushes(), std::vector<double>{12.5}) << "the valueof attribute set to the float";
    ASSERT_NE(x->stored, nullptr);
    EXPECT_EQ(atomarray_getsize(x->stored), 1);

    atom three[3];
    atom_setsym(three, S("a"));
    atom_setlong(three + 1, 2);
    atom_setfloat(three + 2, 3.5);
    object_parameter_value_setvalueof(&owner->ob, 3, three, 0);
    EXPECT_EQ(owner->sets->back().size(), 3u);
    EXPECT_EQ(atomarray_getsize(x->stored), 3);
    EXPECT_EQ(x->blob_notify, 0);
    owner->sets->clear();
    object_parameter_value_setvalueof_nonotify(&owner->ob, 3, three, 1);
    EXPECT_TRUE(owner->sets->empty()) << "no notify, no owner setter";
    set(x, "parameter_invisible", "2");
    object_parameter_value_setvalueof(&owner->ob, 1, three, 1);
    EXPECT_EQ(atomarray_getsize(x->stored), 3) << "a hidden Blob keeps no atoms";

    param_object *f = make_record();
    set(f, "parameter_type", "4");
    object_parameter_value_setvalueof(&owner->ob, 3, three, 1);
    EXPECT_TRUE(owner->sets->empty()) << "a file is one symbol";
    object_parameter_value_setvalueof(&owner->ob, 1, three, 1);
    EXPECT_EQ(owner->sets->size(), 1u);
}

// A value longer than one atom is read whole before its first atom is
// taken: the read asks again when the value does not fit one atom.
TEST_F(RecordDrive, ReadingABlobLongerThanOneAtomGivesItsFirst) {
    make_record();
    set(records.back(), "parameter_type", "3");
    atom three[3];
    atom_setfloat(three, 7.5);
    atom_setlong(three + 1, 2);
    atom_setsym(three + 2, S("c"));
    object_parameter_value_setvalueof(&owner->ob, 3, three, 1);
    double normalized = -1, real = -1;
    EXPECT_EQ(object_parameter_value_set(&owner->ob, PARAMETER_VALUE_READ, &normalized, &real, 1),
              QERR_NONE);
    EXPECT_EQ(real, 7.5);
    EXPECT_EQ(normalized, 0);
}

// The owner's "valueof" is looked up once; an attribute of the owner's own
// that comes or goes later is the one the next value goes through.
int g_own_valueof_sets = 0;
qerr own_valueof_set(object *owner, object *attr, qlong argc, atom *argv) {
    g_own_valueof_sets++;
    return object_valueof_set(owner, attr, argc, argv);
}

TEST_F(RecordDrive, AValueofOfTheOwnersOwnAddedLaterTakesTheNextValue) {
    param_object *x = numeric();
    ASSERT_EQ(set_real(10), QERR_NONE);
    EXPECT_EQ(pushes(), std::vector<double>{10});
    g_own_valueof_sets = 0;
    object *own = attr_offset_new(S("valueof"), S("atom"), 0,
                                  reinterpret_cast<method>(object_valueof_get),
                                  reinterpret_cast<method>(own_valueof_set), 0);
    ASSERT_EQ(object_addattr(owner, own), QERR_NONE);
    EXPECT_EQ(param_object_valueof_attr(x), own);
    double normalized = -1, real = 20;
    EXPECT_EQ(object_parameter_value_set(&owner->ob, PARAMETER_VALUE_SET_REAL, &normalized, &real, 1),
              QERR_NONE);
    EXPECT_EQ(g_own_valueof_sets, 1) << "the value went through the new attribute";
    EXPECT_EQ(pushes(), std::vector<double>{20});
    EXPECT_EQ(real, 20);

    // Gone again (and freed): the class's attribute is back.
    ASSERT_EQ(object_deleteattr(owner, S("valueof")), QERR_NONE);
    EXPECT_NE(param_object_valueof_attr(x), own);
    EXPECT_EQ(set_real(30), QERR_NONE);
    EXPECT_EQ(g_own_valueof_sets, 1);
    EXPECT_EQ(pushes(), std::vector<double>{30});
}

qerr live_77(void *, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, 77);
    *argc = 1;
    return QERR_NONE;
}

// What the value path keeps of the owner's "valueof" attribute between
// values follows every change of it: a "parameter_liveval" the attribute
// gains or loses, and a setter put in place of the record's own.
TEST_F(RecordDrive, WhatTheValuePathKeepsOfTheValueofAttributeFollowsItsChanges) {
    numeric();
    object *own = attr_offset_new(S("valueof"), S("atom"), 0,
                                  reinterpret_cast<method>(object_valueof_get),
                                  reinterpret_cast<method>(object_valueof_set), 0);
    ASSERT_EQ(object_addattr(owner, own), QERR_NONE);
    auto live = [&] {
        double v = -1;
        object_parameter_value_get(&owner->ob, 0, 1, &v);
        return v;
    };
    ASSERT_EQ(set_real(10), QERR_NONE);
    pushes();
    EXPECT_EQ(live(), 10) << "the record's own live value";
    object *liveval = attr_offset_new(S("parameter_liveval"), S("float64"), 0,
                                      reinterpret_cast<method>(live_77), nullptr, 0);
    ASSERT_EQ(object_addattr(own, liveval), QERR_NONE);
    EXPECT_EQ(live(), 77) << "the attribute's own, gained after values were set";
    ASSERT_EQ(object_deleteattr(own, S("parameter_liveval")), QERR_NONE);
    EXPECT_EQ(live(), 10) << "lost again";

    ASSERT_EQ(set_real(20), QERR_NONE);
    EXPECT_EQ(pushes(), std::vector<double>{20});
    g_own_valueof_sets = 0;
    object_method(own, S("setmethod"), S("set"), reinterpret_cast<method>(own_valueof_set));
    ASSERT_EQ(set_real(30), QERR_NONE);
    EXPECT_EQ(g_own_valueof_sets, 1) << "the setter put in its place is called";
    EXPECT_EQ(pushes(), std::vector<double>{30});
    object_method(own, S("setmethod"), S("set"), reinterpret_cast<method>(object_valueof_set));
    ASSERT_EQ(set_real(40), QERR_NONE);
    EXPECT_EQ(g_own_valueof_sets, 1) << "the record's own again";
    EXPECT_EQ(pushes(), std::vector<double>{40});
}

// A record that looked for a host device on every value and found none
// sees one bound to its patcher later.
TEST_F(RecordDrive, ADeviceBoundAfterALookupThatFoundNoneIsFound) {
    param_object *x = numeric();
    ASSERT_EQ(set_real(10), QERR_NONE);
    EXPECT_EQ(param_object_inside_rira(x), 0);
    host::make_device(p, "liveowner");
    ASSERT_EQ(set_real(20), QERR_NONE);
    EXPECT_EQ(param_object_inside_rira(x), 1) << "the device bound since is found";
}

// The push's "attr_modified" passes over the record itself; a listener
// that comes after values were pushed with the record alone is told.
TEST_F(RecordDrive, AListenerAttachedAfterPushesHearsTheNextOne) {
    param_object *x = numeric();
    ASSERT_EQ(set_real(10), QERR_NONE);
    Listening listener(owner);
    ASSERT_TRUE(listener.attached());
    ASSERT_EQ(set_real(20), QERR_NONE);
    EXPECT_EQ(listener.of("attr_modified"), std::vector<void *>{param_object_valueof_attr(x)});
}

// An owner in no box: nobody but its record hears it.
struct LoneOwner {
    object ob;
    void *obex;
    double value;
};
std::vector<std::pair<char, double>> g_lone_sets; // each setter call: which, what it kept
qerr lone_get(LoneOwner *x, qlong *argc, atom **argv) {
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, x->value);
    *argc = 1;
    return QERR_NONE;
}
qerr lone_set_a(LoneOwner *x, qlong, atom *argv) {
    x->value = atom_getfloat(argv);
    g_lone_sets.emplace_back('a', x->value);
    return QERR_NONE;
}
qerr lone_set_b(LoneOwner *x, qlong, atom *argv) {
    x->value = atom_getfloat(argv) + 1;
    g_lone_sets.emplace_back('b', x->value);
    return QERR_NONE;
}
qorclass *lone_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("param_test_lone_owner", nullptr, nullptr, sizeof(LoneOwner), nullptr, 0);
        class_obexoffset_set(k, offsetof(LoneOwner, obex));
        class_addmethod(k, reinterpret_cast<method>(lone_get), "getvalueof", ATOM_CANT, 0);
        class_addattr(k, attr_offset_new(S("valueof"), S("atom"), 0,
                                         reinterpret_cast<method>(object_valueof_get),
                                         reinterpret_cast<method>(object_valueof_set), 0));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// The push into an owner nobody else hears tells nobody and still marks
// its "valueof" changed; the owner's setter, found once, gives way to one
// put in its place; a listener that comes later hears each notice once.
TEST_F(RecordDrive, AnOwnerNobodyElseHearsTakesEachValueThroughItsCurrentSetter) {
    qorclass *c = lone_class();
    class_addmethod(c, reinterpret_cast<method>(lone_set_a), "setvalueof", ATOM_CANT, 0);
    auto *o = static_cast<LoneOwner *>(object_alloc(c));
    param_object *x = param_object_new(&o->ob);
    ASSERT_NE(x, nullptr);
    object_obex_store(o, S("_parameter"), x); // freed with the owner
    x->loaded = 1;
    x->speedlim = 0;
    set(x, "parameter_range", "0 100");
    object *attr = param_object_valueof_attr(x);
    ASSERT_NE(attr, nullptr);
    const auto value = [&](double v) {
        double normalized = -1, real = v;
        EXPECT_EQ(object_parameter_value_set(&o->ob, PARAMETER_VALUE_SET_REAL, &normalized, &real, 1),
                  QERR_NONE);
        return real;
    };
    g_lone_sets.clear();
    object_attr_cleanall(o);
    EXPECT_EQ(value(10), 10);
    EXPECT_EQ(value(20), 20);
    EXPECT_EQ(g_lone_sets, (std::vector<std::pair<char, double>>{{'a', 10}, {'a', 20}}));
    EXPECT_TRUE(attr_flags(attr_header(attr)) & ATTR_FLAG_MODIFIED);

    class_addmethod(c, reinterpret_cast<method>(lone_set_b), "setvalueof", ATOM_CANT, 0);
    EXPECT_EQ(value(30), 31) << "read back from the setter put in place";
    EXPECT_EQ(g_lone_sets.back(), std::make_pair('b', 31.0));
    {
        Listening listener(o);
        ASSERT_TRUE(listener.attached());
        value(40);
        EXPECT_EQ(listener.of("setvalueof").size(), 1u);
        EXPECT_EQ(listener.of("attr_modified"), std::vector<void *>{attr});
    }
    object_free(o);
}

qerr at_most_30(void *, object *, qlong argc, atom *argv) {
    for (qlong i = 0; i < argc; i++)
        if (atom_getfloat(&argv[i]) > 30)
            atom_setfloat(&argv[i], 30);
    return QERR_NONE;
}

// A value pushed into the owner is a change of its "valueof" attribute
// whichever way the attribute reads and writes: marked, heard once by the
// owner's listeners, and shaped by a filter the attribute carries, which
// the value read back then shows.
TEST_F(RecordDrive, APushIsAChangeOfTheOwnersValueofAndPassesItsFilters) {
    struct Case {
        const char *label;
        bool own_attribute; // the owner's own "valueof" over the class's
        bool clip_at_30;    // a set filter on it
        double given, pushed;
    };
    const Case cases[] = {
        {"the class's valueof", false, false, 50, 50},
        {"an own valueof", true, false, 60, 60},
        {"an own valueof clipping at 30", true, true, 80, 30},
    };
    for (const Case &c : cases) {
        param_object *x = numeric();
        object *attr = param_object_valueof_attr(x);
        if (c.own_attribute) {
            attr = attr_offset_new(S("valueof"), S("atom"), 0,
                                   reinterpret_cast<method>(object_valueof_get),
                                   reinterpret_cast<method>(object_valueof_set), 0);
            ASSERT_EQ(object_addattr(owner, attr), QERR_NONE) << c.label;
            ASSERT_EQ(param_object_valueof_attr(x), attr) << c.label;
        }
        if (c.clip_at_30)
            ASSERT_EQ(attr_addfilterset_proc(attr, reinterpret_cast<method>(at_most_30)), QERR_NONE)
                << c.label;
        Listening listener(owner);
        ASSERT_TRUE(listener.attached()) << c.label;
        object_attr_cleanall(owner);

        double normalized = -1, real = c.given;
        EXPECT_EQ(
            object_parameter_value_set(&owner->ob, PARAMETER_VALUE_SET_REAL, &normalized, &real, 1),
            QERR_NONE)
            << c.label;
        EXPECT_EQ(pushes(), std::vector<double>{c.pushed}) << c.label;
        EXPECT_EQ(real, c.pushed) << c.label << ": read back from the owner";
        EXPECT_EQ(listener.of("attr_modified"), std::vector<void *>{attr}) << c.label;
        EXPECT_TRUE(attr_flags(attr_header(attr)) & ATTR_FLAG_MODIFIED) << c.label;
    }
}

TEST_F(RecordDrive, StoredOnlyNumbersKeepTheirAtomsFromTheOwner) {
    param_object *x = numeric();
    EXPECT_EQ(x->stored, nullptr);
    set(x, "parameter_invisible", "1");
    owner_float(owner, 42);
    EXPECT_EQ(pushes(), std::vector<double>{42});
    ASSERT_NE(x->stored, nullptr);
    atom kept;
    atomarray_getindex(x->stored, 0, &kept);
    EXPECT_EQ(atom_getfloat(&kept), 42);
}

// The owner changes its own value: the record takes it in and pushes it
// back once.
TEST_F(RecordDrive, OwnerAnnouncesItsOwnChange) {
    param_object *x = numeric("0", "0 10");
    owner_float(owner, 7);
    EXPECT_EQ(x->automation_value, 7);
    EXPECT_EQ(x->liveval, 7);
    EXPECT_EQ(pushes(), std::vector<double>{7});
    owner_float(owner, 70);
    EXPECT_EQ(x->liveval, 10);
    EXPECT_EQ(pushes(), std::vector<double>{10}) << "clipped on the way back";
}

TEST_F(RecordDrive, ModulationModesCombineAutomationAndModulation) {
    struct Case {
        const char *mode;
        double a, m, pushed;
    };
    const Case cases[] = {
        {"0", 30, 0.7, 30},  {"1", 30, 1.0, 30},  {"1", 30, -1.0, 10},  {"1", 30, 0.0, 20},
        {"2", 30, 0.5, 40},  {"2", 80, 0.5, 95},  {"2", 30, -2.0, 10},  {"3", 30, 0.5, 55},
        {"3", 30, 2.0, 110}, {"4", 30, 25, 55},   {"4", 30, -50, 10},   {"4", 100, 30, 110},
    };
    for (const Case &c : cases) {
        param_object *x = numeric("0", "10 110");
        set(x, "parameter_modmode", c.mode);
        x->automation_value = c.a;
        x->modulation_value = c.m;
        x->last_output = -1000;
        param_object_tick(x, 1, 0);
        EXPECT_EQ(pushes(), std::vector<double>{c.pushed}) << "mode " << c.mode << " a " << c.a
                                                           << " m " << c.m;
        EXPECT_EQ(x->setting_from_tick.load(), 0);
    }
}

TEST_F(RecordDrive, RampsAdvanceByTimeAndAJumpLandsWhole) {
    param_object *x = numeric("0", "0 100");
    x->automation_value = 10;
    x->automation_ramp = {2.0, 100, 10}; // 2 a millisecond for 10 ms
    x->last_output = -1000;
    param_object_tick(x, 0, 104);
    EXPECT_EQ(x->automation_value, 18);
    EXPECT_EQ(x->automation_ramp.remaining, 6);
    param_object_tick(x, 0, 200);
    EXPECT_EQ(x->automation_value, 30);
    EXPECT_EQ(x->automation_ramp.rate, 0) << "done";
    EXPECT_EQ(pushes(), (std::vector<double>{18, 30}));
    param_object_tick(x, 0, 300);
    EXPECT_TRUE(pushes().empty()) << "nothing moves, nothing forced";
    x->automation_ramp = {-25.0, 300, 0}; // a jump: the whole difference at once
    param_object_tick(x, 0, 300);
    EXPECT_EQ(pushes(), std::vector<double>{5});
    x->loaded = 0;
    param_object_tick(x, 1, 400);
    EXPECT_TRUE(pushes().empty()) << "an unregistered record does not move";
}

TEST_F(RecordDrive, SpeedLimitHoldsTheLatestValueOnLogicalTime) {
    scheduler *s = new_scheduler();
    // Its time moves only when the test moves it.
    scheduler_is_run_by_pluginterface(s);
    object *box = make_object_box(p, "param_test_owner");
    ASSERT_NE(box, nullptr);
    owner = reinterpret_cast<Owner *>(jbox_get_object(box));
    object_obex_store(owner, S("#S"), s);
    param_object *x = param_object_new(&owner->ob);
    ASSERT_NE(x, nullptr);
    object_obex_store(owner, S("_parameter"), x);
    x->loaded = 1;
    records.push_back(x);
    set(x, "parameter_speedlim", "50");
    scheduler_settime(s, 1000);
    set_real(10);
    EXPECT_EQ(pushes(), std::vector<double>{10}) << "the first at once";
    scheduler_settime(s, 1010);
    set_real(20);
    EXPECT_TRUE(pushes().empty()) << "held by the limit";
    scheduler_settime(s, 1020);
    set_real(30);
    EXPECT_TRUE(pushes().empty());
    scheduler_run(s, 1049);
    EXPECT_TRUE(pushes().empty());
    scheduler_run(s, 1051);
    EXPECT_EQ(pushes(), std::vector<double>{30}) << "once, 50 ms after the first, the latest";
    EXPECT_EQ(x->last_output, 1050);
    scheduler_settime(s, 1050);
    x->automation_value = 40;
    param_object_tick(x, 1, 1050);
    EXPECT_EQ(pushes(), std::vector<double>{40}) << "elapsed 0 is applied at once";
}

TEST_F(RecordDrive, DeferredValuesFromAWorkerAreAppliedOnTheMainThread) {
    param_object *x = numeric();
    set(x, "parameter_defer", "1");
    x->last_output = -1000;
    std::thread([&] { set_real(33); }).join();
    EXPECT_TRUE(pushes().empty()) << "queued for the main thread";
    sched_dequeue();
    EXPECT_EQ(pushes(), std::vector<double>{33});
    set_real(44);
    EXPECT_EQ(pushes(), std::vector<double>{44}) << "the main thread applies at once";
}

// The scheduler's thread and the main thread set one record at once: each
// push is whole, the counter is back at 0, the last value holds.
TEST_F(RecordDrive, TwoThreadsSetOneRecordAtOnce) {
    param_object *x = numeric("0", "0 1000");
    scheduler *s = new_scheduler();
    constexpr int kRounds = 300;
    std::thread worker([&] {
        scheduler *was = scheduler_set(s);
        for (int i = 0; i < kRounds; i++) {
            double normalized = 0, real = 500 + i % 10;
            object_parameter_value_set(&owner->ob, PARAMETER_VALUE_SET_REAL, &normalized, &real, 1);
        }
        scheduler_set(was);
    });
    for (int i = 0; i < kRounds; i++)
        set_real(i % 10);
    worker.join();
    EXPECT_EQ(x->setting_from_tick.load(), 0);
    const std::vector<double> all = pushes();
    // A value whose time on one thread is older than the other thread's
    // last output waits for the speed-limit clock instead of going out
    // at once; none is pushed twice.
    EXPECT_LE(all.size(), 2u * kRounds);
    EXPECT_GE(all.size(), size_t{kRounds});
    for (double v : all)
        EXPECT_TRUE((v >= 0 && v < 10) || (v >= 500 && v < 510)) << v;
    EXPECT_EQ(x->liveval, all.back());
}

} // namespace
} // namespace qor::test::record
