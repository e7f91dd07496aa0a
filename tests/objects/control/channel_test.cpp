/*
** tests/objects/control/channel_test.cpp
** "send" and "receive": every kind of message across a channel, aliases
** and assistance, the inlet only a nameless receive has, "set" to another
** name and to none, joining retried once while the channel is busy, a
** freed receive taken off its channel, two patchers on schedulers of
** their own, and a preset store reaching the receivers through "send".
*/
#include "tests/objects/control/channel_fixture.h"

#include "core/messaging/through_record.h"
#include "parameters/presets/preset_collect.h"
#include "support/post_capture.h"

#include "qor/binbuf.h"
#include "qor/obex.h"
#include "patcher/editing/patcher_editing.h"
#include "qor/systhread.h"
#include "qor/through.h"

#include <thread>

namespace {

using namespace qor::test;
using namespace qor::test::control;

using ChannelObjects = ControlFixture;

TEST_F(ChannelObjects, EveryKindOfMessageReachesEveryReceiverOfTheName) {
    struct Case {
        const char *message;
        Log heard;
    };
    const std::vector<Case> cases = {
        {"bang", {"0: bang", "0: bang"}},
        {"5", {"0: int 5", "0: int 5"}},
        {"2.5", {"0: float 2.5", "0: float 2.5"}},
        {"1 2 x", {"0: list 1 2 x", "0: list 1 2 x"}},
        {"symbol hi", {"0: symbol hi", "0: symbol hi"}},
        {"foo 1 2", {"0: foo 1 2", "0: foo 1 2"}},
    };
    object *s = make("send channel_kinds");
    object *r1 = make("receive channel_kinds");
    object *r2 = make("r channel_kinds");
    object *other = make("r channel_other");
    ASSERT_TRUE(s && r1 && r2 && other);
    listen(r1);
    listen(r2);
    listen(other);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        send(s, c.message);
        EXPECT_EQ(take(), c.heard);
    }
}

TEST_F(ChannelObjects, AliasesMakeTheirClasses) {
    for (auto [text, cls] : {std::pair{"s channel_alias", "send"}, {"r channel_alias", "receive"},
                             {"send channel_alias", "send"}, {"receive", "receive"}}) {
        object *x = make(text);
        ASSERT_NE(x, nullptr) << text;
        EXPECT_EQ(object_classname(x), gensym(cls)) << text;
    }
}

TEST_F(ChannelObjects, SendWithoutANameIsNotMade) {
    PostCapture posts;
    object *box = make_object_box(p, "send");
    EXPECT_TRUE(!box || !jbox_get_object(box) ||
                object_classname(jbox_get_object(box)) != gensym("send"));
    EXPECT_EQ(posts.count("send: new: missing or bad arguments", POST_KIND_ERROR), 1u);
}

TEST_F(ChannelObjects, AssistanceTexts) {
    object *s = make("send channel_help");
    object *named = make("receive channel_help");
    object *nameless = make("receive");
    ASSERT_TRUE(s && named && nameless);
    struct Row {
        object *x;
        qlong io, n;
        const char *text;
    };
    for (const Row &row : std::vector<Row>{
             {s, 1, 0, "Message to Send to receive channel_help"},
             {named, 1, 0, "set Changes Receive Source (currently channel_help)"},
             {named, 2, 0, "Message Received from send channel_help"},
             {nameless, 1, 0, "set Changes Receive Source (currently not assigned)"},
             {nameless, 2, 0, "Message Received from send "},
         })
        EXPECT_EQ(assist(row.x, row.io, row.n), row.text);
}

TEST_F(ChannelObjects, OnlyANamelessReceiveHasAnInlet) {
    object *named = make("receive channel_inlets");
    object *nameless = make("receive");
    ASSERT_TRUE(named && nameless);
    EXPECT_EQ(inlet_count(named), 0);
    EXPECT_EQ(inlet_count(nameless), 1);
    EXPECT_EQ(outlet_count(named), 1);
}

TEST_F(ChannelObjects, SetMovesAReceiveAndNoNameTakesItOff) {
    object *to_a = make("send channel_set_a");
    object *to_b = make("send channel_set_b");
    object *r = make("receive");
    ASSERT_TRUE(to_a && to_b && r);
    listen(r);
    send(to_a, "1");
    EXPECT_EQ(take(), Log{});

    send(r, "set channel_set_a", 1);
    send(to_a, "2");
    EXPECT_EQ(take(), Log{"0: int 2"});
    EXPECT_EQ(assist(r, 1, 0), "set Changes Receive Source (currently channel_set_a)");

    send(r, "set channel_set_a", 1); // the same name: still there once
    send(to_a, "3");
    EXPECT_EQ(take(), Log{"0: int 3"});

    send(r, "set channel_set_b", 1);
    send(to_a, "4");
    send(to_b, "5");
    EXPECT_EQ(take(), Log{"0: int 5"});

    {
        PostCapture posts;
        send(r, "set 12", 1); // no name: said, and nothing changes
        EXPECT_EQ(posts.count("set: expects a channel name", POST_KIND_ERROR), 1u);
        send(to_b, "6");
        EXPECT_EQ(take(), Log{"0: int 6"});
    }

    send(r, "set", 1);
    send(to_b, "6");
    EXPECT_EQ(take(), Log{});
    EXPECT_EQ(assist(r, 1, 0), "set Changes Receive Source (currently not assigned)");
}

TEST_F(ChannelObjects, AFreedReceiveLeavesItsChannel) {
    object *s = make("send channel_freed");
    object *kept = make("receive channel_freed");
    object *box = make_object_box(p, "receive channel_freed");
    ASSERT_TRUE(s && kept && box);
    listen(kept);
    jpatcher_deleteobj(p, box);
    send(s, "7");
    EXPECT_EQ(take(), Log{"0: int 7"});
}

// A receive made while its channel delivers (the peers are read-locked)
// joins in the next main-queue pass; still busy then, it says so.
TEST_F(ChannelObjects, JoiningWhileTheChannelDeliversIsRetriedOnce) {
    symbol *name = gensym("channel_busy");
    object *s = make("send channel_busy");
    object *first = make("receive channel_busy"); // makes the peers' lock
    ASSERT_TRUE(s && first);
    auto *ch = reinterpret_cast<through *>(name->thing);
    ASSERT_NE(ch, nullptr);

    ASSERT_EQ(systhread_rwlock_rdlock(ch->t_peerslock), 0);
    object *late = make("receive channel_busy");
    systhread_rwlock_rdunlock(ch->t_peerslock);
    ASSERT_NE(late, nullptr);
    listen(late);
    send(s, "1");
    EXPECT_EQ(take(), Log{}) << "not yet joined";
    passes();
    send(s, "2");
    EXPECT_EQ(take(), Log{"0: int 2"});

    PostCapture posts;
    ASSERT_EQ(systhread_rwlock_rdlock(ch->t_peerslock), 0);
    object *never = make("receive channel_busy");
    passes();
    systhread_rwlock_rdunlock(ch->t_peerslock);
    ASSERT_NE(never, nullptr);
    EXPECT_EQ(posts.count("can't connect receive (probably busy)", POST_KIND_ERROR), 1u);
    listen(never);
    send(s, "3");
    EXPECT_EQ(take(), Log{"0: int 3"}) << "only the one that joined hears it";
}

// Two top-level patchers, each on a scheduler of its own: a send on the
// first's scheduler thread reaches its own receivers inside the send and
// the other patcher's from that scheduler's clock.
TEST_F(ChannelObjects, ReceiversOnAnotherSchedulerHearFromItsClock) {
    scheduler *sa = scheduler_new(), *sb = scheduler_new();
    ASSERT_TRUE(sa && sb);
    after_patchers.push_back(reinterpret_cast<object *>(sa));
    after_patchers.push_back(reinterpret_cast<object *>(sb));
    object *q = patcher();
    ASSERT_NE(q, nullptr);
    object_obex_store(p, gensym("#S"), sa);
    object_obex_store(q, gensym("#S"), sb);
    object *s = make("send channel_schedulers");
    object *near_box = make_object_box(p, "receive channel_schedulers");
    object *far_box = make_object_box(q, "receive channel_schedulers");
    ASSERT_TRUE(s && near_box && far_box);
    object *near = jbox_get_object(near_box), *far = jbox_get_object(far_box);
    listen(near);
    listen(far);

    std::thread([&] {
        scheduler *was = scheduler_set(sa);
        object_method(s, gensym("int"), reinterpret_cast<void *>(qlong(9)));
        scheduler_set(was);
    }).join();
    EXPECT_EQ(take(), Log{"0: int 9"}) << "same scheduler: inside the send";
    double t = 0;
    scheduler_gettime(sb, &t);
    scheduler_run(sb, t + 100000);
    EXPECT_EQ(take(), Log{"0: int 9"}) << "the other scheduler's clock";
}

// A preset store asks "send" for its state: the receivers answer into a
// buffer of the send's own, and the store gets their messages as the
// send's, while the store's own buffer is back in place after.
TEST_F(ChannelObjects, PresetCollectsTheReceiversStatesAsTheSends) {
    object *s = make("send channel_preset");
    object *r = make("receive channel_preset");
    pack_initclass();
    object *state = make("pack 4 5");
    ASSERT_TRUE(s && r && state);
    ASSERT_EQ(outlet_add(outlet_nth(r, 0), state), 0);
    binbuf *store = binbuf_new();
    binbuf *outer = qor::preset_set_collecting(store);
    object_method(s, gensym("preset"));
    EXPECT_EQ(qor::preset_set_collecting(outer), store) << "the store's buffer is put back";
    outlet_rm(outlet_nth(r, 0), state);

    std::vector<atom> atoms;
    qlong ti = 0, vo = 0;
    atom a;
    while (binbuf_getatom(store, &ti, &vo, &a) == 0)
        atoms.push_back(a);
    freeobject(store);
    ASSERT_EQ(atoms.size(), 6u) << "one message and its semicolon";
    EXPECT_EQ(atom_getobj(&atoms[0]), static_cast<void *>(s));
    EXPECT_EQ(atom_getsym(&atoms[1]), gensym("send"));
    EXPECT_EQ(atom_getsym(&atoms[2]), gensym("list"));
    EXPECT_EQ(atom_getlong(&atoms[3]), 4);
    EXPECT_EQ(atom_getlong(&atoms[4]), 5);
    EXPECT_EQ(atoms[5].a_type, ATOM_SEMI);
}

} // namespace
