/*
** tests/objects/lists/pack_test.cpp
** "pack" and its alias "list": what each inlet stores, converted to its
** element's type, what the left inlet sends, "nth", "send", and the
** state it hands to a preset store.
*/
#include "lists_fixture.h"
#include "parameters/presets/preset_collect.h"
#include "support/post_capture.h"

#include "qor/binbuf.h"
#include "qor/post.h"

namespace {

using namespace qor::test;
using namespace qor::test::lists;

using PackObject = ListCases;

TEST_F(PackObject, StoresConvertedIntoEachElementAndSendsFromTheLeft) {
    check({
        {"pack", {{"bang"}}, {"0: list 0 0"}},
        {"pack", {{"5"}, {"7", 1}, {"bang"}}, {"0: list 5 0", "0: list 5 7"}},
        {"list 1 2", {{"bang"}}, {"0: list 1 2"}},
        {"pack i f", {{"bang"}}, {"0: list 0 0"}},
        // A number into a symbol element stores the empty symbol.
        {"pack 0 f foo", {{"list 1 2.5 3"}}, {"0: list 1 2.5 "}},
        // The first element a symbol: the message of that selector.
        {"pack foo 0 bar", {{"foo 1"}}, {"0: foo 1 bar"}},
        {"pack foo", {{"bang"}, {"symbol baz"}}, {"0: foo", "0: baz"}},
        {"pack foo 1", {{"5"}}, {"0:  1"}},
        // Into an int element a float is truncated and a symbol gives 0;
        // into a float element an int converts and a symbol gives 0.
        {"pack 9 9.5",
         {{"2.9"}, {"symbol x", 1}, {"bang"}, {"3", 1}, {"-2.9"}, {"nan"}},
         {"0: list 2 9.5", "0: list 2 0", "0: list -2 3", "0: list 0 3"}},
        {"pack 9 9.5", {{"symbol x"}}, {"0: list 0 9.5"}},
        {"pack 0 0", {{"1e300"}}, {"0: list 9223372036854775807 0"}},
        // "list" stores from the inlet's element on, as many as fit.
        {"pack 0 0 0", {{"list 1 2", 1}, {"bang"}, {"list 4 5 6 7"}},
         {"0: list 0 1 2", "0: list 4 5 6"}},
        {"pack 0 0 0", {{"list 8 9 10", 2}, {"bang"}}, {"0: list 0 0 8"}},
        {"pack 0 0", {{"set 4 5"}, {"set 6", 1}, {"bang"}}, {"0: list 4 6"}},
        // Another message: its selector into the inlet's element, its
        // arguments after it.
        {"pack 0 a b", {{"foo 9", 1}, {"bang"}}, {"0: list 0 foo "}},
        {"pack 0 a b", {{"foo x y z"}}, {"0: list 0 x y"}},
        // The right inlets only store.
        {"pack 0 0", {{"bang", 1}, {"2.5", 1}, {"symbol q", 1}}, {}},
        {"pack 0 0", {{"2.5", 1}, {"bang"}}, {"0: list 0 2"}},
    });
}

TEST_F(PackObject, NthSendsOneElementAlone) {
    check({
        {"pack 1 2.5 x",
         {{"nth 0"}, {"nth 4"}, {"nth -1"}, {"nth 1"}, {"nth 2"}, {"nth 3"}, {"nth 2", 2}},
         {"0: int 1", "0: float 2.5", "0: x", "0: float 2.5"}},
    });
}

// What the outlet sends is a copy: a receiver that stores into the same
// pack while the list is being delivered does not change what the next
// receiver hears.
TEST_F(PackObject, AReceiverStoringIntoThePackDoesNotChangeTheListBeingSent) {
    object *x = make("pack 1 2");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(outlet_add(outlet_nth(x, 0), inlet_nth(x, 1)), 0);
    listen(x);
    send(x, "5");
    send(x, "bang");
    EXPECT_EQ(take(), (Log{"0: list 5 2", "0: list 5 5"}));
    outlet_rm(outlet_nth(x, 0), inlet_nth(x, 1));
}

TEST_F(PackObject, SendHandsThePackedMessageToTheObjectBoundToTheName) {
    auto *target = static_cast<StorageRecorder *>(object_alloc(storage::storage_recorder_class()));
    target->outlet = 9;
    target->log = &heard;
    gensym("pack_send_target")->thing = &target->ob;
    object *numbers = make("pack 1 2.5");
    object *message = make("pack foo 2");
    ASSERT_NE(numbers, nullptr);
    ASSERT_NE(message, nullptr);
    listen(numbers);

    send(numbers, "send pack_send_target");
    send(message, "send pack_send_target extra");
    send(numbers, "send pack_send_target", 1); // ignored at a right inlet
    send(numbers, "send pack_send_nobody");
    EXPECT_EQ(take(), (Log{"9: list 1 2.5", "9: foo 2"}));

    for (const char *wrong : {"send", "send 5"}) {
        PostCapture posts;
        send(numbers, wrong);
        const auto lines = posts.lines();
        ASSERT_EQ(lines.size(), 1u) << wrong;
        EXPECT_EQ(lines[0].text, "missing or incorrect arguments to send");
        EXPECT_EQ(lines[0].kind, POST_KIND_ERROR);
        EXPECT_EQ(lines[0].owner, numbers);
    }
    PostCapture posts;
    send(numbers, "send", 1);
    EXPECT_TRUE(posts.lines().empty());
    EXPECT_TRUE(take().empty());

    gensym("pack_send_target")->thing = nullptr;
    object_free(target);
}

// The collected buffer as text: the object shown as "<x>" when it is the
// one given, ";" ending each message.
std::string collected(binbuf *b, object *x) {
    std::string text;
    qlong type = 0, value = 0;
    atom a;
    while (binbuf_getatom(b, &type, &value, &a) == 0) {
        if (!text.empty())
            text += ' ';
        if (a.a_type == ATOM_OBJ)
            text += a.a_w.w_obj == x ? "<x>" : "<other>";
        else if (a.a_type == ATOM_SEMI)
            text += ";";
        else
            text += storage::sent_text(0, gensym("_"), 1, &a).substr(5);
    }
    return text;
}

TEST_F(PackObject, PresetAppendsTheObjectItsClassListAndTheElements) {
    object *x = make("pack 3 2.5 foo");
    ASSERT_NE(x, nullptr);
    object *alias = make("list 0 b");
    ASSERT_NE(alias, nullptr);
    atom dollar[2];
    atom_setlong(dollar, 0);
    atom_setsym(dollar + 1, gensym("#1"));
    object_method_typed(alias, gensym("set"), 2, dollar, nullptr);

    object_method(x, gensym("preset")); // no store: nothing, anywhere
    binbuf *b = binbuf_new();
    ASSERT_NE(b, nullptr);
    binbuf *outer = qor::preset_set_collecting(b);
    EXPECT_EQ(outer, nullptr);
    object_method(x, gensym("preset"));
    object_method(alias, gensym("preset"));
    EXPECT_EQ(qor::preset_set_collecting(outer), b);

    EXPECT_EQ(collected(b, x), "<x> pack list 3 2.5 foo ; <other> pack list 0 <type 12> ;");
    // The buffer takes "#1" as an argument of its own; the pack keeps
    // the symbol it was given.
    listen(alias);
    send(alias, "bang");
    EXPECT_EQ(take(), (Log{"0: list 0 #1"}));
    freeobject(reinterpret_cast<object *>(b));
}

} // namespace
