/*
** tests/patcher/messages/patcher_messages_test.cpp
** The patcher's message table in its order with its marks, box order by
** mark bits, moving, sizing and scaling boxes, the edit flags, and the
** plain answers of the query messages.
*/
#include "patcher/messages/patcher_messages.h"

#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/preferences/preferences_internal.h"
#include "patcher/lines/patcher_lines.h"
#include "tests/patcher/patcher_fixture.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/preferences.h"

#include <map>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Exercises the patcher's messages from outside, by selector, and checks the effect on the patcher
// record and on its boxes. Boxes are named in messages by their id symbols, which id_atom wraps,
// and the resulting stacking is read back as a list of ids by order. Several tests run a table of
// cases against one patcher, where each case starts from the state the previous one left. Those
// tables must be read, and changed, from top to bottom.
class MessagesTest : public PatcherTest {
protected:
    // A patcher a box will hold and free.
    static object *held() {
        // The #P symbol is emptied while the new patcher is made and then restored, so the
        // constructor does not find a patcher that is being loaded and the caller's binding
        // survives.
        symbol *pound_p = gensym("#P");
        object *loading = pound_p->thing;
        pound_p->thing = nullptr;
        auto *p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
        pound_p->thing = loading;
        return p;
    }
    // Walks by index from 0 and stops at the first null answer, so the result runs from the head
    // of the patcher's box list to its end.
    std::vector<std::string> order(object *p) {
        std::vector<std::string> out;
        for (qlong i = 0; object *b = jpatcher_getnthobject(p, i); i++)
            out.push_back(reinterpret_cast<jbox *>(b)->b_id->name);
        return out;
    }
    static atom id_atom(TestBox *b) {
        atom a;
        atom_setsym(&a, b->b.b_id);
        return a;
    }
};

TEST_F(MessagesTest, TheClassListsItsMessagesInTheTableOrderWithTheirMarks) {
    qorclass *c = class_findbyname(gensym("nobox"), gensym("jpatcher"));
    ASSERT_NE(c, nullptr);
    std::map<std::string, qlong> rank;
    for (qlong i = 0; i < jpatcher_messageorder_count(); i++)
        rank[jpatcher_messageorder_name(i)] = i;
    EXPECT_EQ(jpatcher_messageorder_count(), 248) << "233 messages and 15 legacy box selectors";
    EXPECT_EQ(jpatcher_messageorder_name(248), nullptr);
    qlong last = -1;
    bool past_table = false;
    size_t registered = 0;
    // Starts at the third entry of the list and ends at the entry whose symbol is null.
    for (messlist *m = c->c_messlist + 2; m->m_sym; m++) {
        // A registered message missing from the table is allowed, but only behind all the table's
        // messages: once one is met, any later table message fails the check. Table names that are
        // not registered are simply never looked up here.
        auto it = rank.find(m->m_sym->name);
        if (it == rank.end()) {
            past_table = true;
            continue;
        }
        registered++;
        EXPECT_FALSE(past_table) << m->m_sym->name << " comes after a message outside the table";
        // Strictly greater, so a message registered twice fails as well as one out of order.
        EXPECT_GT(it->second, last) << m->m_sym->name;
        last = it->second;
        method_object *mo = class_getmethod_object(c, m->m_sym);
        ASSERT_NE(mo, nullptr);
        // Just these two selectors are expected without the undocumented mark; the other table
        // messages must carry it.
        bool open = m->m_sym == gensym("noedit") || m->m_sym == gensym("allowedit");
        EXPECT_EQ(object_attr_getlong(mo, gensym("undocumented")), open ? 0 : 1) << m->m_sym->name;
    }
    // Keeps the loop from passing on a list that is empty or nearly so.
    EXPECT_GT(registered, 100u);
    for (const char *legacy : {"button", "toggle", "flonum", "vpicture", "preset"})
        EXPECT_NE(class_getmethod_object(c, gensym(legacy)), nullptr) << legacy;
    method_object *edit = class_getmethod_object(c, gensym("editobject"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(object_attr_getsym(edit, gensym("label")), gensym("Open"));
}

TEST_F(MessagesTest, BoxOrderMovesNamedBoxesOnceKeepingTheirMutualOrder) {
    object *p = patcher();
    std::vector<TestBox *> boxes;
    for (int i = 0; i < 5; i++)
        boxes.push_back(box(p));
    // The list is newest first: obj-5 ... obj-1.
    ASSERT_EQ(order(p), (std::vector<std::string>{"obj-5", "obj-4", "obj-3", "obj-2", "obj-1"}));
    // Each expected order builds on the one before. From 5 4 3 2 1, bringing obj-1 and obj-3 to
    // the front gives 3 1 5 4 2: they keep their mutual order, and the repeated index 0 changes
    // nothing. Sending the same two back gives 5 4 2 3 1. Stepping obj-2 and obj-4 forward moves 4
    // past 5, then 2 past 5, giving 4 2 5 3 1.
    struct Case {
        const char *selector;
        std::vector<int> named; // indexes into boxes, repeats allowed
        std::vector<std::string> after;
    } cases[] = {
        {"bringtofront", {0, 2, 0}, {"obj-3", "obj-1", "obj-5", "obj-4", "obj-2"}},
        {"sendtoback", {0, 2}, {"obj-5", "obj-4", "obj-2", "obj-3", "obj-1"}},
        // Steps: each moves past one neighbour, the nearer one first.
        {"bringforward", {1, 3}, {"obj-4", "obj-2", "obj-5", "obj-3", "obj-1"}},
        {"sendbackward", {3}, {"obj-2", "obj-4", "obj-5", "obj-3", "obj-1"}},
    };
    for (const Case &c : cases) {
        std::vector<atom> argv;
        for (int i : c.named)
            argv.push_back(id_atom(boxes[size_t(i)]));
        EXPECT_EQ(object_method_typed(p, gensym(c.selector), qlong(argv.size()), argv.data(), nullptr),
                  QERR_NONE);
        EXPECT_EQ(order(p), c.after) << c.selector;
        // The messages mark the named boxes with a temporary bit, and zero here shows that it was
        // given back.
        EXPECT_EQ(record(p)->p_tempmark, 0) << c.selector;
    }
    atom a = id_atom(boxes[4]);
    object_method_typed(p, gensym("includebg"), 1, &a, nullptr);
    EXPECT_EQ(boxes[4]->b.b_background, 1);
    object_method_typed(p, gensym("excludebg"), 1, &a, nullptr);
    EXPECT_EQ(boxes[4]->b.b_background, 0);
}

TEST_F(MessagesTest, ANestedBoxOrderUsesTheNextBitAndKeepsTheOuterMarks) {
    object *p = patcher();
    TestBox *outer = box(p);
    TestBox *moved = box(p);
    // Stands for an outer operation that holds a mark bit while it sends the patcher a message
    // that needs marks of its own.
    jpatcher_box_pushtemp(p);
    qlong outer_bit = record(p)->p_tempmark;
    jpatcher_box_settemp(p, &outer->b.b_ob, 1);
    jpatcher_box_settemp(p, &moved->b.b_ob, 1);
    atom a = id_atom(outer);
    // Only outer is named, so if the message reused the outer bit, the mark on moved would be lost
    // or the current bit would differ afterwards.
    object_method_typed(p, gensym("sendtoback"), 1, &a, nullptr);
    EXPECT_EQ(record(p)->p_tempmark, outer_bit);
    EXPECT_TRUE(jpatcher_box_checktemp(p, &outer->b.b_ob));
    EXPECT_TRUE(jpatcher_box_checktemp(p, &moved->b.b_ob));
    jpatcher_box_settemp(p, &moved->b.b_ob, 0);
    EXPECT_FALSE(jpatcher_box_checktemp(p, &moved->b.b_ob));
    // Balances the push above; the pair must match for the patcher to return to the bit it had
    // before.
    jpatcher_box_poptemp(p);
}

TEST_F(MessagesTest, MoveAndSizeBoxesByRectangleName) {
    object *p = patcher();
    TestBox *moved = box(p);
    TestBox *sized = box(p);
    double start[4] = {10, 20, 30, 40};
    for (TestBox *b : {moved, sized})
        std::copy(start, start + 4, b->b.b_patching_rect);
    auto send = [&](const char *selector, std::vector<atom> extra) {
        // The first three atoms are fixed: the rectangle's name, then 5 and -5 as the two
        // differences. Box ids follow from the fourth atom on.
        std::vector<atom> argv(3);
        atom_setsym(&argv[0], gensym("patching_rect"));
        atom_setfloat(&argv[1], 5);
        atom_setfloat(&argv[2], -5);
        argv.insert(argv.end(), extra.begin(), extra.end());
        // The answer of a gimme handler is read by calling it directly.
        using Handler = qerr (*)(object *, symbol *, qlong, atom *);
        method m = class_method(object_class(p), gensym(selector));
        // The handler is cast through a plain function pointer type to its real signature, which
        // must match what the class registered, or the call is undefined.
        return reinterpret_cast<Handler>(reinterpret_cast<void (*)()>(m))(
            p, gensym(selector), qlong(argv.size()), argv.data());
    };
    // With no box named after the differences, both messages answer -1.
    EXPECT_EQ(send("moveboxes", {}), -1);
    EXPECT_EQ(send("sizeboxes", {}), -1);
    atom nobox;
    atom_setsym(&nobox, gensym("obj-999"));
    // An unknown id beside a known one does not fail the message: the known box still moves, from
    // 10, 20 to 15, 15, with its width and height untouched.
    EXPECT_EQ(send("moveboxes", {id_atom(moved), nobox}), 0);
    // Sizing adds the same differences to the last two numbers instead: 30 + 5 and 40 - 5 both
    // give 35.
    EXPECT_EQ(send("sizeboxes", {id_atom(sized)}), 0);
    EXPECT_EQ(std::vector<double>(moved->b.b_patching_rect, moved->b.b_patching_rect + 4),
              (std::vector<double>{15, 15, 30, 40}));
    EXPECT_EQ(std::vector<double>(sized->b.b_patching_rect, sized->b.b_patching_rect + 4),
              (std::vector<double>{10, 20, 35, 35}));
}

TEST_F(MessagesTest, ScalingEndsAtTheFactorGivenClampedToOneToTen) {
    object *p = patcher();
    TestBox *b = box(p);
    double start[4] = {10, 20, 30, 40};
    std::copy(start, start + 4, b->b.b_patching_rect);
    // The factor is measured from the original size, not the present one, so a second 2 leaves x
    // at 20. 0.5 is raised to 1 and gives 10, 40 is lowered to 10 and gives 100, and the final 1
    // brings back the starting 10 without drift.
    struct Case {
        double factor;
        double x;
    } cases[] = {{2, 20}, {2, 20}, {0.5, 10}, {40, 100}, {1, 10}};
    for (const Case &c : cases) {
        jpatcher_scale(p, c.factor);
        EXPECT_DOUBLE_EQ(b->b.b_patching_rect[0], c.x) << c.factor;
    }
}

TEST_F(MessagesTest, NoEditReachesNestedPatchersAndOnlyTheWordLiftsIt) {
    object *p = patcher();
    object *inner = held();
    box(p, inner);
    // Reads both records anew at each call, so one comparison covers the outer patcher and the one
    // nested in its box.
    auto flags = [&] { return std::vector<int>{record(p)->p_noedit, record(inner)->p_noedit}; };
    object_method(p, gensym("noedit"));
    EXPECT_EQ(flags(), (std::vector<int>{1, 1}));
    // The capitals show that the word is compared with case.
    for (const char *wrong : {"please", "GOTVAN", ""}) {
        object_method(p, gensym("allowedit"), gensym(wrong));
        EXPECT_EQ(flags(), (std::vector<int>{1, 1})) << wrong;
    }
    object_method(p, gensym("allowedit"), gensym("gotvan"));
    EXPECT_EQ(flags(), (std::vector<int>{0, 0}));
    // The word is a setting.
    simpleprefs_init();
    dictionary *prefs = simpleprefs_dictionary();
    ASSERT_NE(prefs, nullptr);
    // While this entry exists it replaces the built-in word, which the next attempt shows by
    // failing.
    dictionary_appendsym(prefs, gensym("allowedit_word"), gensym("open sesame"));
    // Sets the flag on both patchers just as "noedit" did, which gives the new word something to
    // lift.
    object_method(p, gensym("lockdown"));
    object_method(p, gensym("allowedit"), gensym("gotvan"));
    EXPECT_EQ(flags(), (std::vector<int>{1, 1}));
    object_method(p, gensym("allowedit"), gensym("open sesame"));
    EXPECT_EQ(flags(), (std::vector<int>{0, 0}));
    // With the entry gone, the built-in word is back in force.
    dictionary_deleteentry(prefs, gensym("allowedit_word"));
    EXPECT_EQ(jpatcher_allowedit_word(), gensym("gotvan"));
    // Matches the init above, so the preferences set up for this test do not stay on.
    qor::simpleprefs_free();

    // Sent to the outer patcher, but checked on the nested one, since these messages too reach
    // down into boxes.
    object_method(p, gensym("setclass"));
    EXPECT_EQ(record(inner)->abstraction, 1);
    object_method(p, gensym("clearclass"));
    EXPECT_EQ(record(inner)->abstraction, 0);
}

TEST_F(MessagesTest, ImbedRefusesAPatcherAlreadyInABox) {
    object *p = patcher();
    object *inner = held();
    TestBox *holder = box(p, inner);
    TestBox *other = box(p);
    PostCapture cap;
    object_method(inner, gensym("imbed"), &other->b.b_ob);
    EXPECT_EQ(cap.count("patcher: already in a box"), 1u);
    // The refusal leaves the back pointer at the first holder, so the patcher never has two boxes.
    EXPECT_EQ(record(inner)->box, &holder->b.b_ob);

    object *loose = patcher();
    // The flag is set on the enclosing patcher first, because imbedding reads it at that moment.
    record(p)->p_noedit = 1;
    TestBox *target = box(p);
    object_method(loose, gensym("imbed"), &target->b.b_ob);
    EXPECT_EQ(record(loose)->box, &target->b.b_ob);
    EXPECT_EQ(record(loose)->p_noedit, 1) << "takes the enclosing patcher's flag";
    // The back pointer is cleared by hand, so that loose no longer refers to the target box once
    // the test is over.
    record(loose)->box = nullptr;
}

TEST_F(MessagesTest, QueryMessagesAnswerTheirPlainValues) {
    object *p = patcher();
    object *inner = held();
    TestBox *holder = box(p, inner);
    // Starts as p, so a null afterwards can only have been written by the message.
    object *out = p;
    object_method(inner, gensym("getparent"), &out);
    EXPECT_EQ(out, nullptr);
    object_method(inner, gensym("getvnewobj"), &out);
    EXPECT_EQ(out, &holder->b.b_ob);
    // The box and the patcher around it are separate answers: "getparent" gave null for the same
    // patcher, while this one goes through the holding box to p.
    object_method(inner, gensym("getvnewobjparent"), &out);
    EXPECT_EQ(out, p);
    object_method(p, gensym("getvnewobjparent"), &out);
    EXPECT_EQ(out, nullptr);

    qlong flag = -1;
    record(p)->locked = 1;
    object_method(p, gensym("getlocked"), &flag);
    EXPECT_EQ(flag, 0);
    // Any nonzero value counts as set, so 5 is read back as 1.
    object_method(p, gensym("setcompiledflag"), reinterpret_cast<void *>(qlong{5}));
    object_method(p, gensym("getcompiledflag"), &flag);
    EXPECT_EQ(flag, 1);
    // Index 0 is the patcher itself, and 1 is already past the end.
    EXPECT_EQ(object_method(p, gensym("subpatcher"), reinterpret_cast<void *>(qlong{0}), nullptr), p);
    EXPECT_EQ(object_method(p, gensym("subpatcher"), reinterpret_cast<void *>(qlong{1}), nullptr),
              nullptr);

    // ".qorpat" is 7 characters and needs 8 bytes with its terminator. A capacity of 7 therefore
    // copies nothing and answers 7, while 8 fits exactly and answers 0.
    struct Case {
        qlong capacity;
        const char *text;
        qlong answer;
    } cases[] = {{7, "", 7}, {8, ".qorpat", 0}, {64, ".qorpat", 0}};
    for (const Case &c : cases) {
        // The filler shows that a refused copy still empties the buffer and does not leave its old
        // contents.
        char text[64] = "junk";
        void *answer = object_method(p, gensym("extension"), text, reinterpret_cast<void *>(c.capacity));
        EXPECT_STREQ(text, c.text) << c.capacity;
        EXPECT_EQ(reinterpret_cast<qlong>(answer), c.answer) << c.capacity;
    }
}

TEST_F(MessagesTest, LinesAreFoundByTheirObjectsAndEnds) {
    object *p = patcher();
    TestBox *a = box(p);
    TestBox *b = box(p);
    object *line = jpatcher_doconnectobj(p, &a->b.b_ob, 0, &b->b.b_ob, 0);
    if (!line)
        GTEST_SKIP() << "no line class in this boot";
    // Only the outlet and inlet vary, so the two misses below prove that each end is compared by
    // itself, not just the pair of boxes.
    auto find = [&](qlong outlet, qlong inlet) {
        return object_method(p, gensym("linefromobjects"), &a->b.b_ob, &b->b.b_ob,
                             reinterpret_cast<void *>(outlet), reinterpret_cast<void *>(inlet));
    };
    EXPECT_EQ(find(0, 0), line);
    EXPECT_EQ(find(0, 1), nullptr);
    EXPECT_EQ(find(1, 0), nullptr);
}

} // namespace
} // namespace qor::test

namespace qor::test {
namespace {

TEST_F(MessagesTest, LegacyColourAndNewestBoxMessages) {
    object *p = patcher();
    // "brgb" divides by 255, so 51 becomes 0.2, and out-of-range values are clamped: 300 to 1 and
    // -4 to 0. "brgba" takes its numbers as they are. In both, a missing blue is 0 and a missing
    // alpha is 1.
    struct Case {
        const char *selector;
        std::vector<double> args;
        std::vector<double> rgba;
    } cases[] = {
        {"brgb", {255, 0, 51}, {1, 0, 0.2, 1}},
        {"brgb", {300, -4}, {1, 0, 0, 1}},
        {"brgba", {0.5, 0.25}, {0.5, 0.25, 0, 1}},
        {"brgba", {0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
    };
    for (const Case &c : cases) {
        std::vector<atom> argv(c.args.size());
        // "brgb" gets whole numbers and "brgba" floats, matching the scale each one works in.
        for (size_t i = 0; i < c.args.size(); i++)
            if (std::string(c.selector) == "brgb")
                atom_setlong(&argv[i], qlong(c.args[i]));
            else
                atom_setfloat(&argv[i], c.args[i]);
        object_method_typed(p, gensym(c.selector), qlong(argv.size()), argv.data(), nullptr);
        for (size_t i = 0; i < 4; i++)
            EXPECT_NEAR(record(p)->locked_bgcolor[i], c.rgba[i], 1e-9) << c.selector << " " << i;
    }

    TestBox *older = box(p);
    TestBox *newest = box(p);
    // Neither message names a box; both apply to the one added last, so the older box must stay
    // unchanged.
    object_method(p, gensym("background"));
    object_method(p, gensym("noclick"));
    EXPECT_EQ(newest->b.b_background, 1);
    EXPECT_EQ(newest->b.b_ignoreclick, 1);
    EXPECT_EQ(older->b.b_background, 0);

    // A box bound to this symbol is taken instead of the patcher's last one, so the name lands on
    // older.
    gensym("g_qor_newest_box")->thing = &older->b.b_ob;
    atom name;
    atom_setsym(&name, gensym("kept"));
    object_method_typed(p, gensym("objectname"), 1, &name, nullptr);
    EXPECT_EQ(older->b.b_varname, gensym("kept"));
    // The symbol outlives the test, so the binding is dropped before the box is freed.
    gensym("g_qor_newest_box")->thing = nullptr;

    // "hidden" holds the flag only while its message runs.
    atom bad;
    // A number cannot name a message. The flag is checked once, after this case and the valid one,
    // and must be 0 again.
    atom_setlong(&bad, 3);
    record(p)->p_hidenewobjects = 0;
    object_method_typed(p, gensym("hidden"), 1, &bad, nullptr);
    atom sel;
    atom_setsym(&sel, gensym("dumpboxes"));
    object_method_typed(p, gensym("hidden"), 1, &sel, nullptr);
    EXPECT_EQ(record(p)->p_hidenewobjects, 0);
}

} // namespace
} // namespace qor::test
