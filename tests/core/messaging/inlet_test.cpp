// Inlets: the chain and the extension taken over from its container,
// conversions and refusals of declared inlets, the connect check, the
// feeding-outlet lists, and what freeing an inlet does to its connections.
#include "core/messaging/inout_internal.h"
#include "qor/legacy.h"
#include "qor/obex.h"
#include "support/post_capture.h"
#include "tests/core/wiring_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;
using Log = std::vector<std::string>;

// Each test starts with an empty wiring log and frees its receivers afterwards. Tests that check
// delivery compare the whole log, so leftovers from an earlier test would break them.
class InletTest : public ::testing::Test {
protected:
    void SetUp() override { wiring_log().clear(); }
    void TearDown() override {
        // Senders go first: a connection straight to an object (not to one
        // of its inlets) must not outlive the object.
        for (void *x : made)
            object_free(x);
    }
    // A null class falls back to full_receiver_class(). The object goes into made, so TearDown
    // frees it and a test must not free it itself.
    Receiver *receiver(const char *name, qorclass *c = nullptr) {
        Receiver *x = make_receiver(c ? c : full_receiver_class(), name);
        made.push_back(x);
        return x;
    }
    // This holds creation order, which is also the order of freeing. A test therefore has to
    // create a sender before the object it is wired to.
    std::vector<void *> made;
};

TEST_F(InletTest, TheFirstInletTakesTheExtensionOverFromItsContainer) {
    Receiver *x = receiver("X");
    symbol *key = gensym("wiring_key");
    ASSERT_EQ(object_obex_storelong(x, key, 42), 0);
    // Storing a value before there is an inlet puts a container into o_inlet. The container must
    // not count as an inlet, so the count is 0 and even index 0 gives null.
    ASSERT_TRUE(qor::is_obex_container(x->ob.o_inlet));
    EXPECT_EQ(inlet_count(x), 0);
    EXPECT_EQ(inlet_nth(x, 0), nullptr);

    // inlet_new puts the new inlet in front, so the one made first ends up rightmost. Index 0 is
    // the object itself, which is why two inlets give a count of 3 and the valid indexes are 0 to
    // 2.
    inlet *right = inlet_new(x, nullptr);
    inlet *left = inlet_new(x, nullptr);
    EXPECT_FALSE(qor::is_obex_container(x->ob.o_inlet));
    qlong value = 0;
    EXPECT_EQ(object_obex_lookuplong(x, key, &value), 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(inlet_count(x), 3);
    EXPECT_EQ(inlet_nth(x, 0), x);
    EXPECT_EQ(inlet_nth(x, 1), left);
    EXPECT_EQ(inlet_nth(x, 2), right);
    EXPECT_EQ(inlet_nth(x, 3), nullptr);

    // The chain becomes x, left, after, right, last, at indexes 0 to 4. Inserting after left moves
    // right from index 2 to index 3.
    inlet *after = inlet_insert_after(x, x, nullptr, nullptr, left);
    inlet *last = inlet_append(x, x, nullptr, nullptr);
    EXPECT_EQ(inlet_nth(x, 2), after);
    EXPECT_EQ(inlet_nth(x, 4), last);

    // Deleting inlets hands the extension down the chain, and to a new
    // container once the last inlet goes.
    for (inlet *i : {left, after, right, last})
        inlet_delete(i);
    // The loop above deletes from left to right, so each step removes the current head of the
    // chain and the stored value has to survive every handover.
    EXPECT_TRUE(qor::is_obex_container(x->ob.o_inlet));
    EXPECT_EQ(object_obex_lookuplong(x, key, &value), 0);
    EXPECT_EQ(value, 42);
}

// The append path meets a container instead of a last inlet here. It has to replace the container
// and keep its stored value, just as inlet_new does.
TEST_F(InletTest, AppendingToAContainerTakesTheExtension) {
    Receiver *x = receiver("X");
    ASSERT_EQ(object_obex_storelong(x, gensym("wiring_key"), 7), 0);
    inlet *in = inlet_append(x, x, nullptr, nullptr);
    EXPECT_EQ(inlet_nth(x, 1), in);
    EXPECT_EQ(inlet_count(x), 2);
    qlong value = 0;
    EXPECT_EQ(object_obex_lookuplong(x, gensym("wiring_key"), &value), 0);
    EXPECT_EQ(value, 7);
}

TEST_F(InletTest, DeclaredInletsConvertNumbers) {
    Receiver *x = receiver("X", receiver_class({"in1", "ft1"}));
    inlet *ints = intin(x, 1);
    inlet *floats = floatin(x, 1);
    // The isfloat flag picks the entry function. The value is kept as a double for both and is
    // cast to qlong for the int call.
    struct Case {
        inlet *in;
        bool isfloat;
        double value;
        const char *expect;
    } cases[] = {
        {ints, true, 2.9, "X:in1 2"},     {ints, true, -2.9, "X:in1 -2"},
        {ints, false, 5, "X:in1 5"},      {floats, false, 3, "X:ft1 3"},
        {floats, true, 0.5, "X:ft1 0.5"},
    };
    // Int inlets truncate towards zero: -2.9 arrives as -2, where rounding down would give -3. The
    // method name in the expected text shows that the converted number still reaches in1 or ft1.
    for (const Case &k : cases) {
        // Clearing per case lets the comparison demand exactly one delivery for each number.
        wiring_log().clear();
        if (k.isfloat)
            qor::inlet_float(k.in, k.value);
        else
            qor::inlet_int(k.in, qlong(k.value));
        EXPECT_EQ(wiring_log(), (Log{k.expect}));
    }
}

TEST_F(InletTest, DeclaredInletsRefuseOtherMessages) {
    Receiver *x = receiver("X", receiver_class({"in1"}));
    inlet *in = intin(x, 1);
    PostCapture cap;
    object_method(in, gensym("bang"));
    typedmess(reinterpret_cast<object *>(in), gensym("foo"), 0, nullptr);
    atom one;
    atom_setlong(&one, 1);
    // The list holds a single int, which the inlet would accept as a plain number, yet it is
    // refused as a list and not unpacked.
    typedmess(reinterpret_cast<object *>(in), gensym("list"), 1, &one);
    EXPECT_TRUE(cap.contains("inlet: bang: wrong message int", POST_KIND_ERROR));
    EXPECT_TRUE(cap.contains("inlet: wrong message or type", POST_KIND_ERROR));
    EXPECT_TRUE(cap.contains("inlet: list: wrong message or type", POST_KIND_ERROR));
    EXPECT_TRUE(wiring_log().empty());

    // A second capture keeps the creation errors apart from the refusals above. Numbers 10 and 0
    // both give null and an error that names the number.
    PostCapture range;
    EXPECT_EQ(intin(x, 10), nullptr);
    EXPECT_EQ(floatin(x, 0), nullptr);
    EXPECT_TRUE(range.contains("- external object error:"));
    EXPECT_TRUE(range.contains("inlet 10 out of range"));
    EXPECT_TRUE(range.contains("inlet 0 out of range"));
}

TEST_F(InletTest, UndeclaredInletsPassEverythingOn) {
    Receiver *x = receiver("X");
    inlet *in = inlet_new(x, nullptr);
    // The messages share this array: int takes only the first atom, while list and foo take both.
    atom args[2];
    atom_setlong(&args[0], 1);
    atom_setsym(&args[1], gensym("z"));
    object_method(in, gensym("bang"));
    typedmess(reinterpret_cast<object *>(in), gensym("int"), 1, args);
    typedmess(reinterpret_cast<object *>(in), gensym("list"), 2, args);
    typedmess(reinterpret_cast<object *>(in), gensym("foo"), 2, args);
    EXPECT_EQ(wiring_log(), (Log{"X:bang", "X:int 1", "X:list 1 z", "X:foo 1 z"}));
}

TEST_F(InletTest, CheckinAnswersByDeclaredSelector) {
    Receiver *x = receiver("X", receiver_class({"in1", "ft1"}));
    inlet *ints = intin(x, 1);
    inlet *floats = floatin(x, 1);
    inlet *foo = inlet4(x, x, "foo", "foo");
    inlet *open = inlet_new(x, nullptr);
    // An answer of 0 accepts the connection and 1 refuses it. Number inlets accept int, float and
    // list here, although the one-item list sent in DeclaredInletsRefuseOtherMessages is refused
    // on delivery. An inlet without a declared selector accepts even an unknown name.
    struct Case {
        inlet *in;
        const char *type;
        qlong answer;
    } cases[] = {
        {ints, "int", 0},   {ints, "float", 0},  {ints, "list", 0},  {ints, "bang", 1},
        {floats, "int", 0}, {floats, "list", 0}, {floats, "foo", 1}, {foo, "foo", 0},
        {foo, "int", 1},    {foo, "list", 1},    {open, "bang", 0},  {open, "whatever", 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(qor::inlet_checkin(k.in, gensym(k.type)), k.answer) << k.type;
}

TEST_F(InletTest, FeedingOutletsAreListedAndChecked) {
    Receiver *src = receiver("S");
    src->out = outlet_new(src, nullptr);
    Receiver *x = receiver("X");
    inlet *in = inlet_new(x, nullptr);
    ASSERT_EQ(outlet_add(src->out, in), 0);
    // Connecting also records the way back: the feeder entry points to the outlet, not to the
    // object that owns it.
    ASSERT_NE(in->i_feeders, nullptr);
    EXPECT_EQ(in->i_feeders->d_target, reinterpret_cast<object *>(src->out));

    PostCapture cap;
    // The cast passes a plain receiver off as an outlet, so the refusal must come from a check at
    // run time.
    qor::inlet_notify(in, reinterpret_cast<outlet *>(x), in->i_feeders);
    EXPECT_TRUE(cap.contains("inlet: can only be connected to outlets", POST_KIND_ERROR));
    // This is the connection node held by the outlet. A non-null node announces a connection, and
    // this outlet is already listed, so announcing it again is reported.
    dll *node = src->out->o_connections;
    qor::inlet_notify(in, src->out, node);
    EXPECT_TRUE(cap.contains("inlet_notify: already in table", POST_KIND_BUG));
    // A null node announces a disconnection. By the last of these calls there is nothing left to
    // remove, which is reported and leaves the list empty.
    qor::inlet_notify(in, src->out, nullptr);
    qor::inlet_notify(in, src->out, nullptr);
    qor::inlet_notify(in, src->out, nullptr);
    EXPECT_TRUE(cap.contains("disconnect: not in inlet", POST_KIND_BUG));
    EXPECT_EQ(in->i_feeders, nullptr);
    outlet_rm(src->out, in);
}

TEST_F(InletTest, FreeingAnObjectDisconnectsTheOutletsFeedingItsInlets) {
    Receiver *src = receiver("S");
    src->out = outlet_new(src, "int");
    // Made without the fixture's receiver() because the test frees it; listed in made, it would be
    // freed twice.
    Receiver *x = make_receiver(receiver_class({"in1"}), "X");
    inlet *in = intin(x, 1);
    ASSERT_EQ(outlet_add(src->out, in), 0);
    object_free(x);
    // The outlet must have dropped its connection when x was freed. Sending afterwards still
    // answers 1, but nothing is delivered.
    EXPECT_EQ(outlet_get(src->out), nullptr);
    EXPECT_EQ(outlet_int(src->out, 1), 1);
    EXPECT_TRUE(wiring_log().empty());
}

TEST_F(InletTest, InletChainLinksAnOutletBackToItsInlet) {
    Receiver *owner = receiver("P");
    outlet *o = outlet_new(owner, nullptr);
    // The owner is P but the target is the outlet, so messages into this inlet go to o and not to
    // P's methods.
    inlet *in = inlet4(owner, o, nullptr, nullptr);
    inlet_chain(in);
    EXPECT_EQ(o->o_chaininlet, in);
    Receiver *dst = receiver("D");
    ASSERT_EQ(outlet_add(o, dst), 0);
    // A message sent into the inlet goes out of the outlet it feeds.
    object_method(in, gensym("int"), reinterpret_cast<void *>(3));
    // The 3 goes in as a pointer-sized argument and must come out as an integer.
    EXPECT_EQ(wiring_log(), (Log{"D:int 3"}));
    outlet_rm(o, dst);
}

} // namespace
