/*
** tests/parameters/presets/preset_store_recall_test.cpp
** Storing, recalling and clearing slots of a preset box in a real
** patcher: which objects take part, in what order their states return,
** what a busy box refuses, and data that is damaged or outlives objects.
*/
#include "preset_fixture.h"

#include "parameters/presets/preset_collect.h"

#include "qor/binbuf.h"
#include "qor/sysmem.h"

#include <algorithm>

namespace qor::test::presets {
namespace {

using PresetStoreRecall = PresetFixture;

// The outlets connected decide who takes part: the leftmost outlet's
// objects (in any patcher), else every part box of the own patcher
// except those on the third outlet; object boxes only through lines.
TEST_F(PresetStoreRecall, TheConnectedOutletsChooseWhoTakesPart) {
    struct Case {
        const char *what;
        bool left_to_a, left_to_sub, left_to_text, third_to_b;
        std::vector<std::string> expected; // empty: every part box in box-list order
    };
    const Case cases[] = {
        {"nothing joined: every part box here", false, false, false, false, {}},
        {"third outlet excludes b", false, false, false, true, {"a int 1"}},
        {"left outlet: only what it reaches", true, false, false, false, {"a int 1"}},
        {"left outlet wins over the third", true, false, false, true, {"a int 1"}},
        {"left outlet reaches another patcher", false, true, false, false, {"deep int 4"}},
        {"left outlet reaches an object box", false, false, true, false, {"text int 5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object *sub = patcher(); // freed after the preset box's patcher
        object *here = patcher();
        PresetBox *x = preset_in(here);
        ASSERT_NE(x, nullptr);
        PartBox *a = part_in(here, "a", 1);
        PartBox *b = part_in(here, "b", 2);
        PartBox *deep = part_in(sub, "deep", 4);
        object *textbox = nullptr;
        TextPart *text = text_in(here, 5, &textbox);
        ASSERT_TRUE(a && b && deep && text);
        if (c.left_to_a)
            line_to(x, 0, &a->b.b_ob);
        if (c.left_to_sub)
            join(x, 0, deep);
        if (c.left_to_text)
            line_to(x, 0, textbox);
        if (c.third_to_b)
            line_to(x, 2, &b->b.b_ob);
        const std::vector<std::string> expected = c.expected.empty() ? box_order(here, "int") : c.expected;
        ASSERT_EQ(expected.size(), c.expected.empty() ? 2u : expected.size());
        send(x, "store", 1);
        a->value = b->value = deep->value = text->value = 0;
        heard().clear();
        send(x, "int", 1);
        EXPECT_EQ(heard(), expected);
    }
}

// Each collecting call gives its own message; "realclass" lets an object
// answer under another class name.
TEST_F(PresetStoreRecall, EachCollectingCallComesBackAsItsMessage) {
    PresetBox *x = preset_in(p);
    struct Case {
        Answer answer;
        const char *stored, *recalled;
    };
    const Case cases[] = {
        {Answer::Int, "5 @ preset_part int 11", "i int 11"},
        {Answer::Set, "5 @ preset_part set 11", "i set 11"},
        {Answer::Store, "5 @ preset_part int 11", "i int 11"},
        {Answer::Alias, "5 @ preset_part_real int 11", "i int 11"},
    };
    PartBox *part = part_in(p, "i", 11);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        part->answer = qlong(c.answer);
        part->value = 11;
        send(x, "store", 3);
        EXPECT_EQ(slot_text(x, 3), c.stored);
        part->value = 0;
        heard().clear();
        send(x, "int", 3);
        EXPECT_EQ(heard(), std::vector<std::string>{c.recalled});
    }
}

// Store and clear with 0 use the current slot (1 without one); clearing
// the current slot or all of them leaves none current.
TEST_F(PresetStoreRecall, SlotNumbersAndTheCurrentSlot) {
    PresetBox *x = preset_in(p);
    PartBox *a = part_in(p, "a", 7);
    send(x, "store", 0);
    EXPECT_EQ(x->current, 1);
    EXPECT_EQ(jpreset_getstate(x, 1), 1);
    struct Case {
        const char *msg;
        qlong n;
        qlong current_after;
        std::vector<qlong> states; // of slots 1..4
    };
    const Case cases[] = {
        {"store", 3, 1, {1, 3, 2, 3}},        {"store", 2049, 1, {1, 3, 2, 3}},
        {"store", -1, 1, {1, 3, 2, 3}},       {"int", 3, 3, {2, 3, 1, 3}},
        {"int", 2, 3, {2, 3, 1, 3}},          {"clear", 1, 3, {3, 3, 1, 3}},
        {"clear", 0, 0, {3, 3, 3, 3}},        {"store", 4, 0, {3, 3, 3, 2}},
        {"clear", -2, 0, {3, 3, 3, 2}},       {"clearall", 0, 0, {3, 3, 3, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.msg) + " " + std::to_string(c.n));
        if (std::string(c.msg) == "clearall")
            object_method(x, gensym("clearall"));
        else
            send(x, c.msg, c.n);
        EXPECT_EQ(x->current, c.current_after);
        for (qlong k = 1; k <= 4; k++)
            EXPECT_EQ(jpreset_getstate(x, k), c.states[size_t(k - 1)]) << "slot " << k;
    }
    EXPECT_EQ(x->slots->size(), 4u) << "slot numbers refused never grow the list";
    (void)a;
}

// An int recall sends the number out of the second outlet only for a
// slot that holds a state; "float" truncates; "bang" recalls the current
// slot without output.
TEST_F(PresetStoreRecall, IntFloatAndBangRecall) {
    PresetBox *x = preset_in(p);
    PartBox *a = part_in(p, "a", 5);
    std::vector<qlong> numbers;
    struct Numbers {
        object ob;
        std::vector<qlong> *out;
    };
    static qorclass *k = [] {
        qorclass *c = class_new("preset_numbers", nullptr, nullptr, sizeof(Numbers), nullptr, 0);
        class_addmethod(c, M(+[](Numbers *n, qlong v) { n->out->push_back(v); }), "int", ATOM_LONG, 0);
        return c;
    }();
    auto *listener = static_cast<Numbers *>(object_alloc(k));
    listener->out = &numbers;
    join(x, 1, listener);
    send(x, "store", 2);
    a->value = 0;
    send(x, "int", 0);
    send(x, "int", 1);
    send(x, "int", 2);
    atom f;
    atom_setfloat(&f, 2.9);
    object_method_typed(x, gensym("float"), 1, &f, nullptr);
    object_method(x, gensym("bang"));
    EXPECT_EQ(numbers, (std::vector<qlong>{2, 2}));
    EXPECT_EQ(heard(), (std::vector<std::string>{"a int 5", "a int 5", "a int 5"}));
    outlet_rm(outlet_nth(x, 1), listener);
    object_free(listener);
}

// A recalled object that sends "store" or "int" back is refused while the
// recall runs: nothing is stored, nothing recalled again.
TEST_F(PresetStoreRecall, ARecallRefusesWhatItsObjectsSendBack) {
    for (const char *echo : {"store", "int", "clear"}) {
        SCOPED_TRACE(echo);
        object *here = patcher();
        PresetBox *x = preset_in(here);
        PartBox *a = part_in(here, "a", 3);
        send(x, "store", 1);
        send(x, "store", 2);
        a->echo_to = &x->b.b_ob;
        a->echo_msg = gensym(echo);
        a->value = 9;
        heard().clear();
        send(x, "int", 1);
        EXPECT_EQ(heard(), std::vector<std::string>{"a int 3"});
        EXPECT_EQ(slot_text(x, 2), "5 @ preset_part int 3") << "slot 2 untouched";
        EXPECT_EQ(x->current, 1);
        EXPECT_EQ(x->busy, 0);
        a->echo_to = nullptr;
    }
}

// A stored object that was freed is skipped without being read, even when
// a new object of its class takes its address; one whose class changed
// gets nothing either.
TEST_F(PresetStoreRecall, FreedObjectsAreSkippedWithoutBeingRead) {
    PresetBox *x = preset_in(p);
    PartBox *a = part_in(p, "a", 1);
    part_in(p, "b", 2);
    send(x, "store", 1);
    object_free(a);
    PartBox *again = part_in(p, "again", 0); // may reuse a's memory
    heard().clear();
    send(x, "int", 1);
    EXPECT_EQ(heard(), std::vector<std::string>{"b int 2"});
    EXPECT_EQ(again->value, 0);
}

// A recalled object that frees one stored after it in the same slot: the
// freed one is not called, also when the slot was checked by an earlier
// recall and nothing had been freed until the walk began.
TEST_F(PresetStoreRecall, AnObjectFreedDuringARecallIsNotCalled) {
    PresetBox *x = preset_in(p);
    PartBox *parts[] = {part_in(p, "a", 1), part_in(p, "b", 2)};
    send(x, "store", 1);
    heard().clear();
    send(x, "int", 1);
    ASSERT_EQ(heard().size(), 2u);
    PartBox *first = heard()[0][0] == 'a' ? parts[0] : parts[1];
    PartBox *second = first == parts[0] ? parts[1] : parts[0];
    first->echo_to = &second->b.b_ob;
    first->echo_msg = gensym("vanish");
    heard().clear();
    send(x, "int", 1);
    EXPECT_EQ(heard(), std::vector<std::string>{std::string(first->name->name) + " int " + std::to_string(first->value)});
    first->echo_to = nullptr;
    heard().clear();
    send(x, "int", 1);
    EXPECT_EQ(heard().size(), 1u);
}

// A store walks the patcher's boxes as they are now: one added since the
// last store takes part, one freed since is not asked.
TEST_F(PresetStoreRecall, AStoreSeesTheBoxesAsTheyAreNow) {
    PresetBox *x = preset_in(p);
    PartBox *a = part_in(p, "a", 1);
    send(x, "store", 1);
    part_in(p, "b", 2);
    send(x, "store", 2);
    heard().clear();
    send(x, "int", 2);
    std::vector<std::string> got = heard();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"a int 1", "b int 2"}));
    object_free(a);
    send(x, "store", 3);
    heard().clear();
    send(x, "int", 3);
    EXPECT_EQ(heard(), std::vector<std::string>{"b int 2"});
    EXPECT_EQ(slot_text(x, 3), "5 @ preset_part int 2") << "the freed box was not asked";
}

// An object asked for its state that frees a box the store has not come
// to yet: the freed box is never read, and the boxes after it still are.
TEST_F(PresetStoreRecall, ABoxFreedByAnotherDuringAStoreIsNotAsked) {
    PresetBox *x = preset_in(p);
    PartBox *a = part_in(p, "a", 1);
    PartBox *b = part_in(p, "b", 2);
    part_in(p, "c", 3);
    send(x, "store", 1); // the walk's copy of the box list is now kept
    a->echo_to = &b->b.b_ob;
    a->echo_msg = gensym("vanish");
    a->echo_on_store = true;
    send(x, "store", 2);
    a->echo_on_store = false;
    a->echo_to = nullptr; // b is gone
    heard().clear();
    send(x, "int", 2);
    std::vector<std::string> got = heard();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"a int 1", "c int 3"}));
}

// Damaged slot data: lengths that would stall, run short or run past the
// data stop the walk; earlier messages are still sent.
TEST_F(PresetStoreRecall, DamagedLengthsStopTheWalk) {
    PresetBox *x = preset_in(p);
    PartBox *a = part_in(p, "a", 6);
    send(x, "store", 1);
    const qlong lengths[] = {0, -3, 1, 3, 6, 1000};
    for (qlong bad : lengths) {
        SCOPED_TRACE(bad);
        PresetSlot *slot = preset_slot(x, 1);
        qlong count = 0;
        atom *atoms = nullptr;
        ASSERT_EQ(atomarray_copyatoms(slot->data, &count, &atoms), QERR_NONE);
        std::vector<atom> data(atoms, atoms + count);
        sysmem_freeptr(atoms);
        data.resize(5);
        atom tail[2];
        atom_setlong(tail, bad);
        atom_setobj(tail + 1, &a->b.b_ob);
        data.insert(data.end(), tail, tail + 2);
        preset_slot_setdata(slot, qlong(data.size()), data.data());
        heard().clear();
        send(x, "int", 1);
        EXPECT_EQ(heard(), std::vector<std::string>{"a int 6"});
    }
}

// A "preset" method that stores another box puts the outer store's
// buffer back: the outer slot keeps what came after.
TEST_F(PresetStoreRecall, ANestedStorePutsTheOuterBufferBack) {
    PresetBox *outer = preset_in(p);
    object *other = patcher();
    PresetBox *inner = preset_in(other);
    part_in(other, "inner", 4);
    struct Nester {
        object ob;
        object *inner;
    };
    static qorclass *k = [] {
        qorclass *c = class_new("preset_nester", nullptr, nullptr, sizeof(Nester), nullptr, 0);
        class_addmethod(c, M(+[](Nester *n) {
                            preset_int(&n->ob, 1);
                            atom a;
                            atom_setlong(&a, 1);
                            object_method_typed(n->inner, gensym("store"), 1, &a, nullptr);
                            preset_int(&n->ob, 2);
                        }),
                        "preset", 0);
        return c;
    }();
    auto *nester = static_cast<Nester *>(object_alloc(k));
    nester->inner = &inner->b.b_ob;
    join(outer, 0, nester);
    send(outer, "store", 1);
    EXPECT_EQ(slot_text(outer, 1), "5 @ preset_nester int 1 5 @ preset_nester int 2");
    EXPECT_EQ(slot_text(inner, 1), "5 @ preset_part int 4");
    EXPECT_EQ(preset_collecting(), nullptr);
    outlet_rm(outlet_nth(outer, 0), nester);
    object_free(nester);
}

// An object that hands messages over through the collecting buffer
// itself between its own answers, as a "send" does with its receivers'
// states: the slot keeps all of them in the order they were given.
TEST_F(PresetStoreRecall, MessagesHandedOverThroughTheBufferKeepTheirPlace) {
    PresetBox *x = preset_in(p);
    struct Relay {
        object ob;
    };
    static qorclass *k = [] {
        qorclass *c = class_new("preset_relay", nullptr, nullptr, sizeof(Relay), nullptr, 0);
        class_addmethod(c, M(+[](Relay *r) {
                            preset_int(&r->ob, 1);
                            atom m[4];
                            atom_setobj(m, &r->ob);
                            atom_setsym(m + 1, gensym("preset_relay"));
                            atom_setsym(m + 2, gensym("handed"));
                            atom_setlong(m + 3, 3);
                            binbuf_insert(preset_collecting(), nullptr, 4, m);
                            preset_set(&r->ob, 2);
                        }),
                        "preset", 0);
        return c;
    }();
    auto *relay = static_cast<Relay *>(object_alloc(k));
    join(x, 0, relay);
    for (qlong n : {1, 2}) { // the second over the kept room
        send(x, "store", n);
        EXPECT_EQ(slot_text(x, n), "5 @ preset_relay int 1 5 @ preset_relay handed 3 5 @ preset_relay set 2") << n;
    }
    outlet_rm(outlet_nth(x, 0), relay);
    object_free(relay);
}

// A store begun by one box of a patcher walk, into another preset box,
// leaves the walk's own messages whole and in box order: what the boxes
// before it handed over stays, and those after it go on behind it.
TEST_F(PresetStoreRecall, AStoreNestedInAWalkKeepsTheWalksMessagesInOrder) {
    PresetBox *outer = preset_in(p);
    object *other = patcher();
    PresetBox *inner = preset_in(other);
    part_in(other, "inner", 4);
    part_in(p, "a", 1);
    PartBox *b = part_in(p, "b", 2);
    b->echo_to = &inner->b.b_ob;
    b->echo_msg = gensym("store");
    b->echo_on_store = true;
    part_in(p, "c", 3, Answer::Set);
    // Every part box of the patcher, in its box-list order.
    std::string expected;
    std::vector<std::string> recalled;
    for (qlong i = 0; object *box = jpatcher_getnthobject(p, i); i++)
        if (object_classname(box) == gensym("preset_part")) {
            auto *part = reinterpret_cast<PartBox *>(box);
            const std::string selector = Answer(part->answer) == Answer::Set ? "set" : "int";
            const std::string value = std::to_string(part->value);
            expected += std::string(expected.empty() ? "" : " ") + "5 @ preset_part " + selector + " " + value;
            recalled.push_back(std::string(part->name->name) + " " + selector + " " + value);
        }
    ASSERT_EQ(recalled.size(), 3u);
    for (qlong n : {1, 3}) { // the second time over the walk's kept room
        send(outer, "store", n);
        EXPECT_EQ(slot_text(outer, n), expected) << n;
        EXPECT_EQ(slot_text(inner, 2), "5 @ preset_part int 4") << n;
    }
    EXPECT_EQ(preset_collecting(), nullptr);
    heard().clear();
    send(outer, "int", 3);
    EXPECT_EQ(heard(), recalled);
}

// Storing with no one taking part still marks the slot; its recall sends
// nothing and makes it current.
TEST_F(PresetStoreRecall, AnEmptyStoreIsStoredAndRecallsNothing) {
    PresetBox *x = preset_in(p);
    send(x, "store", 2);
    EXPECT_EQ(jpreset_getstate(x, 2), 2);
    EXPECT_EQ(slot_text(x, 2), "");
    send(x, "int", 2);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(x->current, 2);
}

} // namespace
} // namespace qor::test::presets
