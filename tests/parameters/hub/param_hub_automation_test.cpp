// HubAutomation: a host's values and ramps by index, advanced by its tick
// on the device's logical time; values set inside the device written back
// to the host's automation output, gesture marks, the notices of changed
// values and blobs, the restore's hold on all of it, and the touched
// arrays' slots as records are replaced and freed between gathers.
// HubAutomationThreads: a host thread automating and ticking beside the
// main thread's own changes and gathers.
#include "hub_fixture.h"

#include "parameters/hub/param_hub_saving.h"

#include "support/post_capture.h"

#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/hashtab.h"
#include "qor/registry.h"
#include "qor/scheduler.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace qor::test::hubtest {
namespace {

// Hears what the hub tells its clients.
struct Listener {
    object ob;
    std::vector<std::pair<std::string, void *>> *heard;
};
void *listener_notify(Listener *x, symbol *, symbol *msg, void *, void *data) {
    x->heard->emplace_back(msg->name, data);
    return nullptr;
}
void listener_free(Listener *x) { delete x->heard; }
qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("hub_listener_stand_in", nullptr,
                                reinterpret_cast<method>(listener_free), sizeof(Listener), nullptr,
                                0);
        class_addmethod(k, reinterpret_cast<method>(listener_notify), "notify", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

class HubAutomation : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        clock = new_scheduler();
        // Its time moves only when the test moves it.
        scheduler_is_run_by_pluginterface(clock);
        scheduler_settime(clock, 1000);
    }
    void TearDown() override {
        for (Listener *l : listeners)
            object_free(l);
        HubTest::TearDown();
    }

    // A Float over 0..100 on the test's clock, without a speed limit.
    param_object *level(const char *name, char invisible = 0) {
        param_object *r = param(Spec{name, 0, PARAM_TYPE_FLOAT, invisible});
        EXPECT_NE(r, nullptr);
        set(r, "parameter_range", "0 100");
        r->speedlim = 0;
        object_obex_storeflags(r, S("#S"), clock, 2);
        made.push_back(r);
        return r;
    }
    void at(double ms) { scheduler_settime(clock, ms); }

    static record::Owner *owner_of(param_object *r) {
        return reinterpret_cast<record::Owner *>(r->owner);
    }
    // The floats the record's owner was given since the last look.
    static std::vector<double> pushed(param_object *r) {
        std::vector<double> out;
        for (const auto &call : *owner_of(r)->sets)
            out.push_back(call.empty() ? -999 : atom_getfloat(call.data()));
        owner_of(r)->sets->clear();
        return out;
    }
    // The object changes its own value and says so, as a control the user
    // moves does.
    static void own_change(param_object *r, double v) {
        atom_setfloat(owner_of(r)->value->data(), v);
        object_notify(r->owner, S("modified"), nullptr);
    }
    static void set_real(param_object *r, double v) {
        double normalized = 0, real = v;
        object_parameter_value_set(r->owner, PARAMETER_VALUE_SET_REAL, &normalized, &real, 1);
    }

    void host(qlong index, double value, double time, double ramp) {
        call("setautomationvalue", index, value, time, ramp, 0.0);
    }
    void modulate(qlong index, double value, double time, double ramp) {
        call("setmodulationvalue", index, value, time, ramp, 0.0);
    }
    void tick() { call("tick"); }
    qlong waiting() { return rec()->touched_active ? rec()->touched_active->count : -1; }

    // What the host's automation output took, as "index value @time",
    // and forgets it.
    std::vector<std::string> written() {
        std::vector<std::string> out;
        host::Interface *iface = host::interface_of(p);
        if (!iface || !iface->output)
            return out;
        for (const param_automation_event &e : *iface->output->events) {
            char text[96];
            std::snprintf(text, sizeof text, "%lld %g @%g", static_cast<long long>(e.index),
                          double(e.value), e.time);
            out.push_back(text);
            EXPECT_EQ(e.ramp, 0);
            EXPECT_EQ(e.extra, 0);
        }
        iface->output->events->clear();
        return out;
    }

    Listener *listen() {
        auto *l = static_cast<Listener *>(object_alloc(listener_class()));
        l->heard = new std::vector<std::pair<std::string, void *>>();
        object_attach_byptr_register(l, hub(), S("nobox"));
        listeners.push_back(l);
        return l;
    }
    static size_t count(Listener *l, const char *msg) {
        size_t n = 0;
        for (const auto &[m, data] : *l->heard)
            n += m == msg;
        return n;
    }

    scheduler *clock = nullptr;
    std::vector<param_object *> made;
    std::vector<Listener *> listeners;
};

TEST_F(HubAutomation, AJumpLandsWithinTheCallAndARampMovesOncePerTickUntilItEnds) {
    param_object *r = level("level");
    gather_swap();
    ASSERT_EQ(r->index, 0);
    host(0, 20, 1000, 0);
    EXPECT_EQ(pushed(r), std::vector<double>{20}) << "ramp 0 at the current time: at once";
    EXPECT_EQ(waiting(), 1);
    tick();
    EXPECT_EQ(waiting(), 0) << "its ramp ended: it leaves the array";
    EXPECT_TRUE(pushed(r).empty());

    host(0, 70, 1000, 100); // 0.5 a millisecond for 100 ms
    EXPECT_TRUE(pushed(r).empty()) << "a ramp waits for the ticks";
    const std::vector<std::pair<double, double>> steps = {
        {1010, 25}, {1050, 45}, {1090, 65}, {1100, 70}};
    for (const auto &[time, value] : steps) {
        at(time);
        tick();
        EXPECT_EQ(pushed(r), std::vector<double>{value}) << "at " << time;
    }
    EXPECT_EQ(waiting(), 0) << "100 ms passed: done";
    at(1200);
    tick();
    EXPECT_TRUE(pushed(r).empty());
    EXPECT_EQ(r->automation_value, 70);
}

TEST_F(HubAutomation, HostValuesAreClippedAndSteppedBeforeTheirRampIsMade) {
    param_object *a = level("a");
    param_object *b = level("b");
    gather_swap();
    host(a->index, 500, 1000, 10); // clipped to 100: 10 a millisecond
    host(b->index, -50, 1000, 10); // clipped to 0: nothing to move
    host(b->index, 100, 1000, 20);
    at(1005);
    tick();
    EXPECT_EQ(pushed(a), std::vector<double>{50});
    EXPECT_EQ(pushed(b), std::vector<double>{25});
    set(b, "parameter_steps", "5"); // 0, 25, 50, 75, 100
    pushed(b);
    host(b->index, 60, 1005, 0);
    EXPECT_EQ(pushed(b), std::vector<double>{50}) << "stepped";
}

TEST_F(HubAutomation, TwoHostValuesBeforeATickShareOneSlotAndTheLaterRampHolds) {
    param_object *r = level("level");
    level("other");
    gather_swap();
    host(r->index, 80, 1000, 40);
    host(r->index, 40, 1000, 20); // 2 a millisecond from 0
    EXPECT_EQ(waiting(), 1);
    at(1010);
    tick();
    EXPECT_EQ(pushed(r), std::vector<double>{20});
    at(1030);
    tick();
    EXPECT_EQ(pushed(r), std::vector<double>{40});
    EXPECT_EQ(waiting(), 0);
}

TEST_F(HubAutomation, ModulationIsNotClippedAndTicksWithoutASettingContext) {
    param_object *r = level("level");
    set(r, "parameter_modmode", "4"); // absolute: automation plus modulation
    gather_swap();
    host(r->index, 30, 1000, 0);
    pushed(r);
    modulate(r->index, 500, 1000, 0);
    EXPECT_EQ(r->modulation_value, 500) << "kept as given";
    EXPECT_EQ(pushed(r), std::vector<double>{100}) << "the combination clips";
    modulate(r->index, 10, 1000, 20); // -24.5 a millisecond
    at(1010);
    tick();
    EXPECT_EQ(r->modulation_value, 255);
    EXPECT_EQ(pushed(r), std::vector<double>{100});
    at(1020);
    tick();
    EXPECT_EQ(pushed(r), std::vector<double>{40});
    EXPECT_EQ(waiting(), 0);
}

TEST_F(HubAutomation, InvalidIndicesAndAHubWithoutATableAreIgnored) {
    level("level");
    tick(); // never gathered: no table
    host(0, 10, 1000, 0);
    gather_swap();
    for (qlong index : {qlong{-1}, qlong{1}, qlong{999999}}) {
        host(index, 10, 1000, 0);
        modulate(index, 10, 1000, 0);
    }
    EXPECT_EQ(waiting(), 0);
    EXPECT_TRUE(pushed(made[0]).empty());
}

// A restore keeps the host's values for its end and holds back what the
// objects do meanwhile; the restore's own steps are tested with it.
TEST_F(HubAutomation, DuringARestoreHostValuesAreKeptAndDeviceChangesHeldBack) {
    host::make_device(p, "qortilde_plugdevice");
    param_object *r = level("level");
    param_object *hidden = level("hidden", 2);
    gather_swap();
    rec()->restore = hashtab_new(0);
    host(r->index, 150, 1000, 0);
    modulate(r->index, 0.5, 1000, 0);
    void *kept = nullptr;
    ASSERT_EQ(hashtab_lookup(rec()->restore, S("level"), &kept), QERR_NONE);
    atom first;
    atomarray_getindex(static_cast<atomarray *>(kept), 0, &first);
    EXPECT_EQ(atom_getfloat(&first), 100) << "clipped, kept for the end";
    EXPECT_EQ(r->modulation_value, 0) << "modulation is ignored";
    EXPECT_TRUE(pushed(r).empty());
    EXPECT_EQ(waiting(), 0);

    r->restored = 0;
    set_real(r, 33);
    EXPECT_TRUE(pushed(r).empty()) << "not reached by the restore yet: dropped";
    set_real(hidden, 44);
    EXPECT_EQ(pushed(hidden), std::vector<double>{44}) << "hidden: taken";
    object_free(rec()->restore);
    rec()->restore = nullptr;
    rec()->applying = hashtab_new(0);
    r->restored = 1;
    set_real(r, 55);
    EXPECT_EQ(pushed(r), std::vector<double>{55}) << "reached by the end step: taken";
    EXPECT_TRUE(written().empty()) << "nothing written while a restore applies";
    object_free(rec()->applying);
    rec()->applying = nullptr;
    set_real(r, 66);
    EXPECT_EQ(written(), std::vector<std::string>{"0 66 @0"});
}

TEST_F(HubAutomation, ChangesInsideTheDeviceAreWrittenWithTheirIndexAndTheHostsTime) {
    host::make_device(p, "qortilde_plugdevice");
    param_object *a = level("a");
    param_object *b = level("b");
    param_object *hidden = level("c_hidden", 2);
    gather_swap();
    ASSERT_EQ(hidden->index, -1);
    host::interface_of(p)->buffer->schedtime = 1234.5;
    set_real(b, 12);
    set_real(hidden, 40);
    set_real(a, 7);
    EXPECT_EQ(written(), (std::vector<std::string>{"1 12 @1234.5", "0 7 @1234.5"}))
        << "the hidden parameter is not written";
    EXPECT_EQ(pushed(hidden), std::vector<double>{40}) << "but takes its value";
    object_free(host::interface_of(p)->buffer);
    host::interface_of(p)->buffer = nullptr;
    set_real(a, 8);
    EXPECT_EQ(written(), std::vector<std::string>{"0 8 @0"}) << "no audio buffer: time 0";
    // A host's own value is not echoed back to it.
    host(a->index, 90, 1000, 0);
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(param_hub_create_param_automation(hub(), a), 0);
    EXPECT_EQ(written(), std::vector<std::string>{"0 90 @0"});
}

TEST_F(HubAutomation, WithoutAPlugInterfaceNothingIsWritten) {
    host::make_device(p, "qortilde_plugdevice", 0); // not in a plug context
    param_object *a = level("a");
    gather_swap();
    set_real(a, 5);
    EXPECT_EQ(pushed(a), std::vector<double>{5});
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(param_hub_create_param_automation(hub(), a), -1);
    EXPECT_EQ(param_hub_write_param_automation(hub(), 0, 1.0f), -1);
}

TEST_F(HubAutomation, AFullAutomationBufferPostsOncePerRefusedEvent) {
    host::make_device(p, "qortilde_plugdevice");
    param_object *a = level("a");
    gather_swap();
    host::interface_of(p)->output->capacity = 1;
    PostCapture posts;
    for (double v : {1.0, 2.0, 3.0})
        set_real(a, v);
    EXPECT_EQ(posts.count("create_param_automation: parambuffer is full!"), 2u);
    EXPECT_EQ(written(), std::vector<std::string>{"0 1 @0"}) << "the refused ones are lost";
    EXPECT_EQ(pushed(a), (std::vector<double>{1, 2, 3})) << "the device keeps its values";
}

TEST_F(HubAutomation, GestureMarksAreWrittenOnlyInsideRira) {
    struct Case {
        const char *host;
        qlong plugcontext;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"liveowner", 1, {"999999 1 @0", "999999 0 @0"}},
        {"juv_device", 1, {"999999 1 @0", "999999 0 @0"}},
        {"qortilde_plugdevice", 1, {}},
        {"liveowner", 0, {}}, // no plug interface
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.plugcontext));
        p = patcher();
        host::make_device(p, c.host, c.plugcontext);
        level("a");
        gather_swap();
        call("begingesture");
        call("endgesture");
        EXPECT_EQ(written(), c.written);
    }
}

TEST_F(HubAutomation, AThousandChangesBetweenTwoPassesGiveOneValueChangedNotice) {
    param_object *shown = level("shown");
    param_object *hidden = level("hidden", 2);
    gather_swap();
    Listener *l = listen();
    sched_dequeue();
    l->heard->clear();
    for (int i = 0; i < 1000; i++)
        own_change(shown, i % 100);
    EXPECT_EQ(count(l, "parameter_valuemodified"), 1000u);
    const auto first = std::find_if(l->heard->begin(), l->heard->end(), [](const auto &h) {
        return h.first == "parameter_valuemodified";
    });
    ASSERT_NE(first, l->heard->end());
    EXPECT_EQ(first->second, S("shown")) << "named by its long name";
    EXPECT_EQ(count(l, "param_valuechanged"), 0u) << "on the main queue";
    l->heard->clear();
    sched_dequeue();
    ASSERT_EQ(count(l, "param_valuechanged"), 1u);
    EXPECT_EQ(l->heard->back().second, reinterpret_cast<void *>(1)) << "a visible one changed";
    sched_dequeue();
    EXPECT_EQ(count(l, "param_valuechanged"), 1u) << "nothing more";
    l->heard->clear();
    own_change(hidden, 3);
    sched_dequeue();
    ASSERT_EQ(count(l, "param_valuechanged"), 1u);
    EXPECT_EQ(l->heard->back().second, nullptr) << "only a hidden one changed";
}

TEST_F(HubAutomation, ABlobChangeReachesTheHostDeviceOnlyWhenAllItsConditionsHold) {
    struct Case {
        const char *what;
        int32_t type;
        char invisible;
        char blob_notify;
        bool device, settingblob, restoring;
        bool heard;
    };
    const Case cases[] = {
        {"a stored-only number", PARAM_TYPE_FLOAT, 1, 1, true, false, false, true},
        {"an automated number", PARAM_TYPE_FLOAT, 0, 1, true, false, false, false},
        {"a Blob", PARAM_TYPE_BLOB, 1, 1, true, false, false, true},
        {"a hidden Blob", PARAM_TYPE_BLOB, 2, 1, true, false, false, false},
        {"a File outside Rira", PARAM_TYPE_FILE, 1, 1, true, false, false, true},
        {"without the blob-notify flag", PARAM_TYPE_FLOAT, 1, 0, true, false, false, false},
        {"without a plug device", PARAM_TYPE_FLOAT, 1, 1, false, false, false, false},
        {"while the hub sets its blob", PARAM_TYPE_FLOAT, 1, 1, true, true, false, false},
        {"during a restore", PARAM_TYPE_FLOAT, 1, 1, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p = patcher();
        if (c.device)
            host::make_device(p, "qortilde_plugdevice");
        param_object *r = param(Spec{"b", 0, c.type, c.invisible});
        ASSERT_NE(r, nullptr);
        gather_swap();
        sched_dequeue(); // the automation states a device is asked for
        heard();
        r->blob_notify = c.blob_notify;
        rec()->settingblob = c.settingblob;
        if (c.restoring)
            rec()->restore = hashtab_new(0);
        param_hub_handle_blobchanged(hub(), r);
        param_hub_handle_blobchanged(hub(), r);
        if (rec()->restore)
            object_free(rec()->restore);
        rec()->restore = nullptr;
        sched_dequeue();
        EXPECT_EQ(heard(), c.heard ? std::vector<std::string>{"blob_changed"}
                                   : std::vector<std::string>{});
    }
}

TEST_F(HubAutomation, ARecordReplacingAnotherAfterTheGatherTakesItsSlot) {
    level("first");
    param_object *old = level("second");
    gather_swap();
    const qlong slot = old->gather_position;
    const qlong index = old->index;
    host(index, 50, 1000, 100);
    ASSERT_EQ(waiting(), 1);
    // Its box goes (the record stays behind, stale) and a new object takes
    // its name, as an undo or a retyping does.
    void *box = nullptr;
    object_obex_lookup(old->owner, S("#B"), &box);
    object_method(p, S("deleteobj"), box);
    ASSERT_EQ(old->bogus, 2);
    EXPECT_EQ(waiting(), 1) << "a stale record still ramps until it is replaced";
    param_object *now = level("second");
    EXPECT_EQ(now->index, index);
    EXPECT_EQ(now->gather_position, slot) << "the replaced record's slot";
    EXPECT_EQ(waiting(), 0) << "the replaced record left it";
    host(index, 80, 1000, 40);
    EXPECT_EQ(waiting(), 1);
    at(1020);
    tick();
    EXPECT_EQ(pushed(now), std::vector<double>{40});
    at(1040);
    tick();
    EXPECT_EQ(pushed(now), std::vector<double>{80});
    EXPECT_EQ(waiting(), 0);
}

TEST_F(HubAutomation, ARecordWithoutASlotTakesAHostRampAtOnce) {
    param_object *r = level("level");
    gather_swap();
    // As a record that joined the list after the gather.
    qor::hub::take_position(rec(), r, nullptr);
    host(r->index, 60, 1000, 100);
    EXPECT_EQ(pushed(r), std::vector<double>{60}) << "applied at once, unscheduled";
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(r->automation_ramp.rate, 0);
    gather_swap();
    host(r->index, 20, 1000, 100);
    EXPECT_TRUE(pushed(r).empty()) << "with a slot again, the ramp waits";
    EXPECT_EQ(waiting(), 1);
}

TEST_F(HubAutomation, ARecordFreedWhileScheduledLeavesItsSlot) {
    param_object *a = level("a");
    param_object *b = level("b");
    gather_swap();
    host(a->index, 50, 1000, 100);
    host(b->index, 50, 1000, 100);
    ASSERT_EQ(waiting(), 2);
    // Its object goes, and the stale record is freed as a gather's pruning
    // frees it, before the gather replaces the arrays.
    void *box = nullptr;
    object_obex_lookup(a->owner, S("#B"), &box);
    object_method(p, S("deleteobj"), box);
    symbol *table = param_object_patcher_to_hashtab_name(p);
    param_names_remove(table, a->longname);
    param_names_forget(table, &a->ob);
    a->hubname = S("");
    object_free(a);
    EXPECT_EQ(waiting(), 1);
    at(1010);
    tick(); // would run the freed record
    EXPECT_EQ(pushed(b), std::vector<double>{5});
}

using HubAutomationThreads = HubAutomation;

// The first record's object passes each value it is given on to the
// second, as a patch cord between two controls does: the main thread then
// schedules the second inside the first one's value push, while the host
// thread's tick may be running the first.
param_object *g_chained = nullptr;
void pass_on(record::Owner *x) {
    double normalized = 0, real = 100 - atom_getfloat(x->value->data());
    object_parameter_value_set(g_chained->owner, PARAMETER_VALUE_SET_REAL, &normalized, &real, 1);
    x->inside_setter = pass_on;
}

TEST_F(HubAutomationThreads, AHostThreadAutomatesAndTicksBesideTheMainThreadsChangesAndGathers) {
    host::make_device(p, "qortilde_plugdevice"); // "pupdate" gathers without a swap
    constexpr qlong kCount = 8;
    std::vector<param_object *> r;
    for (qlong i = 0; i < kCount; i++)
        r.push_back(level(("p" + std::to_string(i)).c_str()));
    gather_swap();
    sched_dequeue();
    g_chained = r[1];
    owner_of(r[0])->inside_setter = pass_on;
    constexpr int kRounds = 400;
    std::atomic<bool> go{false};
    object *h = hub();
    std::thread host_thread([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int n = 0; n < kRounds; n++) {
            const double now = 1000 + n;
            scheduler_settime(clock, now);
            for (qlong i = 0; i < kCount; i++)
                call_on(h, "setautomationvalue", i, double((n * 7 + i * 13) % 101), now,
                        double(n % 3) * 2, 0.0);
            call_on(h, "setmodulationvalue", qlong{2}, 0.0, now, 1.0, 0.0);
            call_on(h, "tick");
        }
    });
    go = true;
    for (int n = 0; n < kRounds; n++) {
        set_real(r[size_t(n % kCount)], n % 100);
        if (n % 25 == 0)
            call_on(h, "gather", qlong{1});
    }
    host_thread.join();
    owner_of(r[0])->inside_setter = nullptr;
    g_chained = nullptr;
    for (qlong i = 0; i < kCount; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[size_t(i)]->setting_from_tick.load(), 0);
        const std::vector<double> all = pushed(r[size_t(i)]);
        EXPECT_FALSE(all.empty());
        for (double v : all)
            EXPECT_TRUE(v >= 0 && v <= 100) << v;
    }
    // The ramps end on the clock: what still waits goes at the next ticks.
    scheduler_settime(clock, 5000);
    tick();
    tick();
    EXPECT_EQ(waiting(), 0);
}

// A host thread's values during a restore land in the restore table
// beside those the main thread stores, both drawing on what the last
// restore left.
TEST_F(HubAutomationThreads, AHostThreadsValuesDuringARestoreLandBesideTheMainThreads) {
    constexpr qlong kCount = 16;
    std::vector<param_object *> r;
    for (qlong i = 0; i < kCount; i++)
        r.push_back(level(("p" + std::to_string(i)).c_str()));
    gather_swap();
    // By index, as the host knows them.
    for (param_object *x : std::vector<param_object *>(r))
        r[size_t(x->index)] = x;
    auto restore_all = [&](double base) {
        dictionary *d = dictionary_new();
        for (param_object *x : r)
            dictionary_appendfloat(d, x->longname, base);
        call("restoreparamsfromdictionary", d);
        object_free(d);
    };
    restore_all(1);
    object *h = hub();
    for (int round = 0; round < 20; round++) {
        call("beginrestore", nullptr);
        std::atomic<bool> go{false};
        std::thread host_thread([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int n = 0; n < 10; n++)
                for (qlong i = 0; i < kCount / 2; i++)
                    call_on(h, "setautomationvalue", i, double(round + i + n), 0.0, 0.0, 0.0);
        });
        go = true;
        for (int n = 0; n < 10; n++)
            for (qlong i = kCount / 2; i < kCount; i++) {
                atom a;
                atom_setfloat(&a, double(round + i + n));
                qor::hub::restore_store(rec(), r[size_t(i)]->longname, 1, &a);
            }
        host_thread.join();
        call("endrestore");
        for (qlong i = 0; i < kCount; i++)
            EXPECT_DOUBLE_EQ(r[size_t(i)]->automation_value, double(round + i + 9))
                << "round " << round << ", parameter " << i;
    }
}

// A host thread keeps sending values while the main thread ends the
// restore: each value lands in the table the end step applies, or finds
// the restore no longer collecting and goes on as any value does, never
// into a table the end step is reading or has handed back.
TEST_F(HubAutomationThreads, AHostThreadsValuesWhileTheRestoreEndsGoToTheTableOrOnAsValues) {
    constexpr qlong kCount = 8;
    std::vector<param_object *> r;
    for (qlong i = 0; i < kCount; i++)
        r.push_back(level(("p" + std::to_string(i)).c_str()));
    gather_swap();
    object *h = hub();
    for (int round = 1; round <= 20; round++) {
        const double base = round * 4.0; // inside the range 0..100
        call("beginrestore", nullptr);
        std::atomic<bool> go{false}, stop{false};
        std::atomic<int> sent{0};
        std::thread host_thread([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int n = 0; !stop.load() || n < 2; n++) {
                for (qlong i = 0; i < kCount; i++)
                    call_on(h, "setautomationvalue", i, base + double(n % 4), 0.0, 0.0, 0.0);
                sent.fetch_add(1);
            }
        });
        go = true;
        while (sent.load() < 2)
            std::this_thread::yield();
        call("endrestore");
        stop = true;
        host_thread.join();
        EXPECT_EQ(rec()->restore, nullptr);
        EXPECT_EQ(rec()->applying, nullptr);
        // What came after the end waits for the host's tick.
        at(1000 + round);
        tick();
        for (param_object *x : r) {
            EXPECT_GE(x->automation_value, base) << "round " << round << ": a value of this round";
            EXPECT_LE(x->automation_value, base + 3) << "round " << round;
        }
    }
}

} // namespace
} // namespace qor::test::hubtest
