/*
** tests/boxes/base/jbox_order_test.cpp
** A box's place in its patcher's stacking order: every move on a small
** patcher with and without background boxes, what the views are told,
** the moves deferred while the box list is walked, and a deferred move
** whose box is gone by the time it runs.
*/
#include "boxes/base/box_view_fixture.h"

#include "qor/defer.h"
#include "qor/linklist.h"
#include "qor/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace qor::test;

// Gives each test a patcher with four boxes, a to d, stacked in that order from back to front, and
// reads the stacking back as a string such as "abcd". The tests move boxes through the jbox calls
// and compare that string, the returned code and, where a view is attached, what the view was
// told. Moves asked while the list is walked are queued, so those tests call sched_dequeue before
// they look for the result.
class Order : public BoxTest {
public:
    // The index is the distance from 'a', so 'c' gives boxes[2]. This holds only while SetUp adds
    // the boxes in alphabetical order, and only for 'a' to 'd'.
    jbox *named(char c) const { return boxes[size_t(c - 'a')]; }

protected:
    void SetUp() override {
        BoxTest::SetUp();
        for (const char *name : {"a", "b", "c", "d"}) {
            jbox *b = at(0, 0, 10, 10);
            // Written straight into the field rather than through jbox_setname, so no renaming
            // comes into play.
            b->b_varname = gensym(name);
            boxes.push_back(b);
        }
    }
    // Back to front, as the boxes are drawn; the list itself runs front
    // to back.
    std::string order() const {
        qlong n = 0;
        atom *list = nullptr;
        jpatcher_getboxes(p, &n, &list);
        std::string out;
        // Counts down from the last item because the array has the front box first; the string
        // then starts with the box at the back.
        for (qlong i = n - 1; i >= 0; i--)
            out += reinterpret_cast<jbox *>(atom_getobj(list + i))->b_varname->name;
        // The array belongs to the caller, the boxes in it do not.
        sysmem_freeptr(list);
        return out;
    }
    // Sets the flag alone and moves nothing, unlike jbox_setbackground. The boxes named must
    // therefore already be at the back, as "a" or "ab" are in "abcd".
    void background(const char *names) {
        for (const char *n = names; *n; n++)
            named(*n)->b_background = 1;
    }
    std::vector<jbox *> boxes;
};

TEST_F(Order, EveryMoveKeepsBackgroundBoxesBehindAndTellsTheViews) {
    using Op = std::function<qerr(Order *)>;
    // The boxes in bg are flagged before op runs, and order is the expected stacking from back to
    // front. With "ab" flagged, bringing a to the front stops at the front of the background group
    // and gives "bacd". The two ends differ: a forward move of the front box returns 0, a backward
    // move of the rearmost returns -1.
    struct Case {
        const char *what;
        const char *bg;
        Op op;
        const char *order;
        qerr result;
    } cases[] = {
        {"to front", "", [](Order *t) { return jbox_bringtofront(t->named('a')); }, "bcda", 0},
        {"bg to front", "ab", [](Order *t) { return jbox_bringtofront(t->named('a')); }, "bacd", 0},
        {"to back", "a", [](Order *t) { return jbox_sendtoback(t->named('d')); }, "adbc", 0},
        {"bg to back", "ab", [](Order *t) { return jbox_sendtoback(t->named('b')); }, "bacd", 0},
        {"forward", "", [](Order *t) { return jbox_bringforward(t->named('b')); }, "acbd", 0},
        {"forward, last", "", [](Order *t) { return jbox_bringforward(t->named('d')); }, "abcd", 0},
        {"bg forward, last bg", "ab", [](Order *t) { return jbox_bringforward(t->named('b')); },
         "abcd", 0},
        {"backward", "", [](Order *t) { return jbox_sendbackward(t->named('d')); }, "abdc", 0},
        {"backward, first", "", [](Order *t) { return jbox_sendbackward(t->named('a')); }, "abcd",
         -1},
        {"backward onto bg", "ab", [](Order *t) { return jbox_sendbackward(t->named('c')); },
         "abcd", 0},
        {"after", "", [](Order *t) { return jbox_orderafter(t->named('a'), t->named('c')); },
         "bcad", 0},
        {"after, behind", "", [](Order *t) { return jbox_orderafter(t->named('d'), t->named('a')); },
         "adbc", 0},
        {"after null", "", [](Order *t) { return jbox_orderafter(t->named('c'), nullptr); }, "cabd",
         0},
        {"before", "", [](Order *t) { return jbox_orderbefore(t->named('d'), t->named('b')); },
         "adbc", 0},
        {"before, ahead", "", [](Order *t) { return jbox_orderbefore(t->named('a'), t->named('c')); },
         "bacd", 0},
        {"before null", "", [](Order *t) { return jbox_orderbefore(t->named('a'), nullptr); },
         "bcda", 0},
        {"increment", "", [](Order *t) { return jbox_orderincrement(t->named('b')); }, "acbd", 0},
        {"increment, last", "", [](Order *t) { return jbox_orderincrement(t->named('d')); }, "abcd",
         -1},
        {"decrement", "", [](Order *t) { return jbox_orderdecrement(t->named('c')); }, "acbd", 0},
        {"decrement, first", "", [](Order *t) { return jbox_orderdecrement(t->named('a')); },
         "abcd", -1},
    };
    std::vector<std::string> log;
    boxview(&log);
    for (const Case &c : cases) {
        // Back to a b c d, none in the background.
        for (jbox *b : boxes) {
            b->b_background = 0;
            jbox_sendtoback(b);
        }
        // Bringing each box to the front in turn gives "abcd" from any start: "bcda" goes through
        // "bcda", "cdab" and "dabc". All the flags must be cleared first, or a flagged box would
        // stay behind the others.
        for (jbox *b : boxes)
            jbox_bringtofront(b);
        ASSERT_EQ(order(), "abcd");
        background(c.bg);
        // The reset moves boxes too, and its messages would otherwise count as the case's own.
        log.clear();
        EXPECT_EQ(c.op(this), c.result) << c.what;
        EXPECT_EQ(order(), c.order) << c.what;
        const bool told = std::find(log.begin(), log.end(), "boxnotify zorder") != log.end();
        EXPECT_EQ(told, c.result == 0) << c.what << ": \"zorder\" even when nothing moved";
    }
}

// A box can move only within its own group, so b stops below c and c stops above b although
// neither is at an end of the list.
TEST_F(Order, WhichBoxesCanMove) {
    background("ab");
    struct Case {
        char box;
        char forward, backward;
    } cases[] = {{'a', 1, 0}, {'b', 0, 1}, {'c', 1, 0}, {'d', 0, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(jbox_canmoveforward(named(c.box)), c.forward) << c.box;
        EXPECT_EQ(jbox_canmovebackward(named(c.box)), c.backward) << c.box;
    }
}

TEST_F(Order, BoxesOutsideThePatchersListAreRefused) {
    object *other = patcher();
    TestBox *stranger = box(other);
    EXPECT_EQ(jbox_orderafter(named('a'), &stranger->b), -1);
    EXPECT_EQ(jbox_orderbefore(named('a'), &stranger->b), -1);
    jpatcher_unlinkbox(p, &named('d')->b_ob);
    // The unlinked box still exists, but it has no place in a list to move from, so all four moves
    // return -1.
    for (auto op : {jbox_bringtofront, jbox_sendtoback, jbox_bringforward, jbox_sendbackward})
        EXPECT_EQ(op(named('d')), -1);
    EXPECT_EQ(order(), "abc");
    jpatcher_linkbox(p, &named('d')->b_ob);
}

TEST_F(Order, ABackgroundChangeSendsTheBoxToTheBackOfItsNewGroup) {
    std::vector<std::string> log;
    boxview(&log);
    EXPECT_EQ(jbox_setbackground(named('c'), 1), 0);
    EXPECT_EQ(order(), "cabd");
    EXPECT_EQ(log, (std::vector<std::string>{"boxnotify zorder", "boxnotify background"}));
    log.clear();
    // Goes through the attribute instead of the direct call, with the value c already has.
    object_attr_setchar(&named('c')->b_ob, gensym("background"), 1);
    EXPECT_TRUE(log.empty()) << "unchanged: nothing moves, nothing is told";
    object_attr_setchar(&named('d')->b_ob, gensym("background"), 1);
    EXPECT_EQ(order(), "dcab") << "the start of the list";
    object_attr_setchar(&named('d')->b_ob, gensym("background"), 0);
    EXPECT_EQ(order(), "cdab") << "just after the background boxes";
}

// Runs the move on the first box visited while the list is walked.
struct Walk {
    qerr (*move)(jbox *);
    jbox *box;
    // 99 means the move has not been asked yet; the moves here answer 0 or -1, so neither can be
    // mistaken for it.
    qerr answer = 99;
    std::string seen;
};

// Asks for the move on the first visit only, then notes each box visited, so that a list changed
// in mid-walk would show up in seen.
qlong during_walk(void *item, void *data) {
    auto *w = static_cast<Walk *>(data);
    if (w->answer == 99)
        w->answer = w->move(w->box);
    w->seen += reinterpret_cast<jbox *>(item)->b_varname->name;
    return 0;
}

TEST_F(Order, MovesAskedDuringAWalkOfTheListRunLater) {
    // The order of the moves matters, since each starts from what the last one left and must
    // change something. With b the stacking goes "abcd", "acdb", "bacd", "abcd", "bacd".
    for (auto move : {jbox_bringtofront, jbox_sendtoback, jbox_bringforward, jbox_sendbackward}) {
        Walk w{move, named('b'), 99, ""};
        const std::string before = order();
        linklist_funall(record(p)->p_boxes, reinterpret_cast<linklist_fun>(during_walk), &w);
        EXPECT_EQ(w.answer, 0);
        EXPECT_EQ(w.seen.size(), 4u) << "the walk saw every box once";
        EXPECT_EQ(order(), before) << "nothing moved yet";
        sched_dequeue();
        EXPECT_NE(order(), before) << "moved once the walk was over";
    }
}

TEST_F(Order, ADeferredMoveWhoseBoxIsGoneDoesNothing) {
    Walk w{jbox_bringtofront, named('a'), 99, ""};
    linklist_funall(record(p)->p_boxes, reinterpret_cast<linklist_fun>(during_walk), &w);
    jpatcher_unlinkbox(p, &named('a')->b_ob);
    sched_dequeue();
    EXPECT_EQ(order(), "bcd") << "a box out of its patcher is not put back";
    // Linking puts a at the front, so the second half starts from "bcda".
    jpatcher_linkbox(p, &named('a')->b_ob);

    Walk freed{jbox_sendtoback, named('d'), 99, ""};
    linklist_funall(record(p)->p_boxes, reinterpret_cast<linklist_fun>(during_walk), &freed);
    // Freed while its move is still queued. The entry in boxes now dangles, so named('d') must not
    // be used after this.
    object_free(&named('d')->b_ob);
    // Under the address sanitizer a move that reached the freed box would
    // stop the test here.
    sched_dequeue();
    EXPECT_EQ(order(), "bca");
}

} // namespace
