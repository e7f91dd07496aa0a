// The filter loop and its filters: candidates compacted in place, in
// their order, with null atoms dropped; each filter's rule at its edges.
#include "tests/patcher/geometry/geometry_fixture.h"

#include "support/post_capture.h"

#include <string>

namespace qor::test {
namespace {

using Filters = GeometryTest;

TEST_F(Filters, LoopCompactsInPlaceKeepsOrderAndDropsNullAtoms) {
    object *a = at(0, 0, 10, 10), *b = at(0, 0, 10, 10), *c = at(0, 0, 10, 10);
    std::vector<atom> v = atoms({a, nullptr, b, c, nullptr});
    // Slot 4 held a null object and now holds a symbol, so the list covers both kinds of atom that
    // yield no object.
    atom_setsym(&v[4], gensym("obj-1")); // not an object either
    qlong n = qlong(v.size());
    // A non-zero result keeps the box. The second parameter is the context pointer handed to the
    // loop, here the box to drop.
    auto not_b = [](object *box, void *drop) -> qlong { return box != drop; };
    // Of five atoms, b fails the test and two hold no object, so n falls from 5 to 2. The patcher
    // may be null because the loop's work does not depend on it.
    ASSERT_EQ(jpatcher_apply_selector(nullptr, not_b, b, &n, v.data()), 0);
    EXPECT_EQ(objects(v, n), (std::vector<object *>{a, c}));

    // An empty list succeeds, while a missing function, count or array is an error.
    qlong zero = 0;
    EXPECT_EQ(jpatcher_apply_selector(nullptr, not_b, b, &zero, v.data()), 0);
    EXPECT_EQ(jpatcher_apply_selector(nullptr, nullptr, b, &n, v.data()), -1);
    EXPECT_EQ(jpatcher_apply_selector(nullptr, not_b, b, nullptr, v.data()), -1);
    EXPECT_EQ(jpatcher_apply_selector(nullptr, not_b, b, &n, nullptr), -1);
}

TEST_F(Filters, EveryFilterRefusesMissingArgumentsAndTakesAnEmptyList) {
    object *a = at(0, 0, 10, 10);
    std::vector<atom> v = atoms({a});
    qlong n = 1, none = 0;
    qrect r = {0, 0, 5, 5};
    qpt pt = {1, 1};
    symbol *pr = gensym("patching_rect");
    EXPECT_EQ(jpatcher_rectintersectsboxrect(nullptr, &r, pr, &n, v.data()), -1);
    EXPECT_EQ(jpatcher_rectintersectsboxrect(p, nullptr, pr, &n, v.data()), -1);
    EXPECT_EQ(jpatcher_ptintersectsboxrect(p, &pt, pr, nullptr, v.data()), -1);
    EXPECT_EQ(jpatcher_outletcanconnect(p, nullptr, 0, &n, v.data()), -1);
    EXPECT_EQ(jpatcher_inletcanconnect(p, a, 0, &n, nullptr), -1);
    EXPECT_EQ(jpatcher_queryattr(p, nullptr, 0, 0, 0, nullptr, &n, v.data()), -1);
    EXPECT_EQ(jpatcher_understands(nullptr, gensym("bang"), &n, v.data()), -1);
    // None of the refused calls may touch the count, so a caller's list is still whole after an
    // error.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(jpatcher_rectintersectsboxrect(p, &r, pr, &none, v.data()), 0);
    EXPECT_EQ(jpatcher_boxverticalposition(p, 1, 1, &none, v.data(), 0), 0);
    EXPECT_EQ(none, 0);
}

// Each case runs one filter on the same three boxes and names those that must remain, in list
// order.
TEST_F(Filters, RectanglePointAndVerticalFilters) {
    object *left = at(0, 0, 10, 10), *right = at(100, 0, 10, 10), *low = at(0, 100, 10, 10);
    symbol *pr = gensym("patching_rect");
    struct Case {
        const char *what;
        std::function<qerr(qlong *, atom *)> run;
        std::vector<object *> kept;
    };
    // Spans x 5 to 105 and y -5 to 5, so it overlaps left (x 0 to 10) and right (x 100 to 110) but
    // stays clear of low, which starts at y 100.
    const qrect band = {5, -5, 100, 10};
    const qrect touching = {10, 0, 10, 10}; // shares only an edge
    // The lower right corner of right, which spans x 100 to 110 and y 0 to 10; the point test
    // counts the far edges as inside, whereas the rectangle test needs more than a shared edge.
    const qpt corner = {110, 10};
    // For the vertical filter the first flag picks above (1) or at or below (0), and the second
    // picks the top (1) or the bottom (0) edge. Y grows downwards, so above means a smaller y. The
    // bottoms are 10, 10 and 110: against 10 all three are at or below, and none is strictly
    // above.
    const std::vector<Case> cases = {
        {"rect band",
         [&](qlong *n, atom *a) { return jpatcher_rectintersectsboxrect(p, &band, pr, n, a); },
         {left, right}},
        {"rect edge only",
         [&](qlong *n, atom *a) { return jpatcher_rectintersectsboxrect(p, &touching, pr, n, a); },
         {}},
        {"point on corner",
         [&](qlong *n, atom *a) { return jpatcher_ptintersectsboxrect(p, &corner, pr, n, a); },
         {right}},
        {"tops above 50",
         [&](qlong *n, atom *a) { return jpatcher_boxverticalposition(p, 1, 1, n, a, 50); },
         {left, right}},
        {"bottoms at or below 10",
         [&](qlong *n, atom *a) { return jpatcher_boxverticalposition(p, 0, 0, n, a, 10); },
         {left, right, low}},
        {"bottoms above 10",
         [&](qlong *n, atom *a) { return jpatcher_boxverticalposition(p, 1, 0, n, a, 10); },
         {}},
    };
    for (const Case &c : cases) {
        // Filters overwrite the list they are given, so each case needs a fresh one.
        std::vector<atom> v = atoms({left, right, low});
        qlong n = 3;
        ASSERT_EQ(c.run(&n, v.data()), 0) << c.what;
        EXPECT_EQ(objects(v, n), c.kept) << c.what;
    }
}

// Calls the selector functions directly, without the loop, to test the distance rule alone. With a
// tolerance of 3, left edge 103 is near 100 (distance 3) but not 99.9 (3.1), and centre y 210 is
// near 213 but not 214.
TEST_F(Filters, EdgeNearnessIncludesBothEndsOfTheTolerance) {
    object *b = at(103, 200, 40, 20); // left 103, right 143, centre x 123, centre y 210
    struct Case {
        jpatcher_selectorfn step;
        double x, y;
        bool kept;
    } cases[] = {
        {jpatcher_leftedgeisnearto_selector, 100, 0, true},
        {jpatcher_leftedgeisnearto_selector, 99.9, 0, false},
        {jpatcher_leftedgeisnearto_selector, 106, 0, true},
        {jpatcher_rightedgeisnearto_selector, 146, 0, true},
        {jpatcher_rightedgeisnearto_selector, 139.5, 0, false},
        {jpatcher_hcenterisnearto_selector, 120, 0, true},
        {jpatcher_topedgeisnearto_selector, 0, 197, true},
        {jpatcher_topedgeisnearto_selector, 0, 196.9, false},
        {jpatcher_bottomedgeisnearto_selector, 0, 223, true},
        {jpatcher_vcenterisnearto_selector, 0, 213, true},
        {jpatcher_vcenterisnearto_selector, 0, 214, false},
    };
    for (const Case &c : cases) {
        // Each selector reads one coordinate; the other is 0, far from the box, so a selector that
        // used the wrong one would fail its case.
        jpatcher_edgecontext ctx = {gensym("patching_rect"), c.x, c.y, 3};
        EXPECT_EQ(c.step(b, &ctx) != 0, c.kept) << c.x << " " << c.y;
    }
}

// Outlet and inlet numbers count from 0, so outlet 1 is the second outlet of src and outlet 2 does
// not exist.
TEST_F(Filters, ConnectableFiltersAskEachEnd) {
    object *src = at(0, 0, 50, 20, 2);         // two outlets
    object *sink = at(0, 100, 50, 20);         // one inlet, no outlet
    object *both = at(100, 100, 50, 20, 1, 1); // two inlets, one outlet
    std::vector<atom> v = atoms({src, sink, both});
    qlong n = 3;
    ASSERT_EQ(jpatcher_outletcanconnect(p, src, 1, &n, v.data()), 0);
    EXPECT_EQ(objects(v, n), (std::vector<object *>{sink, both})) << "never itself";
    v = atoms({src, sink, both});
    n = 3;
    // A missing outlet is not an error: the call returns 0 and simply keeps no box.
    ASSERT_EQ(jpatcher_outletcanconnect(p, src, 2, &n, v.data()), 0);
    EXPECT_EQ(n, 0) << "no third outlet";
    v = atoms({src, sink, both});
    n = 3;
    // Asks which boxes could feed the second inlet of both. The sink has no outlet and both cannot
    // feed itself, which leaves src.
    ASSERT_EQ(jpatcher_inletcanconnect(p, both, 1, &n, v.data()), 0);
    EXPECT_EQ(objects(v, n), (std::vector<object *>{src})) << "only boxes with outlets";
}

// A box stays if it can be joined and its centre lies on the same side of each line as the
// reference point. The point (50, 30) lies between the lines, so centres with y between 0 and 100
// pass.
TEST_F(Filters, IoBetweenLinesKeepsJoinableBoxesOnTheReferenceSide) {
    object *src = at(0, -50, 20, 20, 1);   // centre above both lines
    object *inside = at(40, 40, 20, 20);   // centre (50, 50)
    object *outside = at(40, 140, 20, 20); // centre (50, 150)
    object *mute = at(60, 40, 20, 20, 1);  // inside, with an outlet too
    std::vector<atom> v = atoms({inside, outside, mute, src});
    qlong n = 4;
    const qpt ref = {50, 30};
    const qpt top[2] = {{0, 0}, {200, 0}};        // keep below y 0
    const qpt bottom[2] = {{0, 100}, {200, 100}}; // keep above y 100
    // Looks for boxes that outlet 0 of src can reach. The centres of inside and mute have y 50 and
    // pass; outside, at y 150, is beyond the bottom line, and src, at y -40, is beyond the top
    // one.
    ASSERT_EQ(jpatcher_hasconnectableinletbetweenlines(p, nullptr, src, 0, &n, v.data(), &ref, top,
                                                       bottom),
              0);
    EXPECT_EQ(objects(v, n), (std::vector<object *>{inside, mute}));
    v = atoms({inside, outside, mute, src});
    n = 4;
    // Now looks for boxes that can feed inlet 0 of inside. Both mute and src have an outlet, but
    // just mute lies between the lines.
    ASSERT_EQ(jpatcher_hasconnectableoutletbetweenlines(p, nullptr, inside, 0, &n, v.data(), &ref,
                                                        top, bottom),
              0);
    EXPECT_EQ(objects(v, n), (std::vector<object *>{mute})) << "src is outside the lines";
}

TEST_F(Filters, QueryAttrOperationsAndNegation) {
    object *a = at(0, 0, 10, 10), *b = at(0, 0, 10, 10);
    // Box a now has 1 and b keeps 0, so each comparison with 1 tells them apart.
    object_attr_setchar(a, gensym("hidden"), 1);
    atom five_f, one_l, zero_l;
    atom_setfloat(&five_f, 5.0);
    atom_setlong(&one_l, 1);
    atom_setlong(&zero_l, 0);
    // Operation 0 tests equality, -1 less than and 1 at least; negate reverses the answer. The
    // rectangle has four values, so a single test value cannot equal it. A box whose attribute
    // cannot be read is dropped before negation applies, which is why the last case keeps nothing.
    struct Case {
        const char *what;
        const char *attr;
        qlong op, negate;
        qlong testcount;
        atom *test;
        std::vector<object *> kept;
    } cases[] = {
        {"equal 1", "hidden", 0, 0, 1, &one_l, {a}},
        {"not equal 1", "hidden", 0, 1, 1, &one_l, {b}},
        {"type differs", "hidden", 0, 0, 1, &five_f, {}},
        {"count differs", "patching_rect", 0, 0, 1, &zero_l, {}},
        {"less than 1", "hidden", -1, 0, 1, &one_l, {b}},
        {"at least 1", "hidden", 1, 0, 1, &one_l, {a}},
        {"unreadable goes even negated", "nosuchattr", 0, 1, 1, &one_l, {}},
    };
    for (const Case &c : cases) {
        std::vector<atom> v = atoms({a, b});
        qlong n = 2;
        ASSERT_EQ(jpatcher_queryattr(p, gensym(c.attr), c.op, c.negate, c.testcount, c.test, &n,
                                     v.data()),
                  0)
            << c.what;
        EXPECT_EQ(objects(v, n), c.kept) << c.what;
    }
}

TEST_F(Filters, QueryAttrOnFloatsFollowsTheEdgeCase) {
    object *a = at(0, 0, 10, 10, 0, 0, blindbox_class()); // has a font size
    object_attr_setfloat(a, gensym("fontsize"), 5.0);
    atom five;
    atom_setfloat(&five, 5.0);
    // The attribute equals the test value exactly, which is the edge between the two operations:
    // 5.0 is at least 5.0, so operation 1 keeps the box, and it is not less than 5.0, so -1 drops
    // it.
    for (auto [op, kept] : {std::pair{1, true}, std::pair{-1, false}}) {
        std::vector<atom> v = atoms({a});
        qlong n = 1;
        jpatcher_queryattr(p, gensym("fontsize"), op, 0, 1, &five, &n, v.data());
        EXPECT_EQ(n == 1, kept) << "op " << op;
    }
}

TEST_F(Filters, QueryAttrPostsItsThreeErrorsOncePerBox) {
    object *a = at(0, 0, 10, 10), *b = at(0, 0, 10, 10);
    object_attr_setsym(a, gensym("varname"), gensym("x"));
    object_attr_setsym(b, gensym("varname"), gensym("y"));
    atom four[4], one, sym;
    // Four values match the rectangle's own count, so the error concerns ordering an array and not
    // a difference in length.
    for (atom &f : four)
        atom_setfloat(&f, 0);
    atom_setlong(&one, 1);
    atom_setsym(&sym, gensym("x"));
    struct Case {
        const char *attr;
        qlong op;
        qlong testcount;
        atom *test;
        const char *message;
    } cases[] = {
        {"patching_rect", 1, 4, four, "jpatcher_queryattr: can't test array attr in this way"},
        {"varname", -1, 1, &sym, "jpatcher_queryattr: not meaningful on this data type"},
        {"hidden", 7, 1, &one, "jpatcher_queryattr: unknown attr_op"},
    };
    for (const Case &c : cases) {
        // A new capture for each case keeps the messages of one from counting towards the next.
        PostCapture posts;
        std::vector<atom> v = atoms({a, b});
        qlong n = 2;
        // The call returns 0 even though it posts; the errors concern single boxes, so two boxes
        // give two messages.
        ASSERT_EQ(jpatcher_queryattr(p, gensym(c.attr), c.op, 0, c.testcount, c.test, &n, v.data()),
                  0);
        EXPECT_EQ(posts.count(c.message, 1), 2u) << c.message;
        for (const auto &line : posts.lines())
            EXPECT_EQ(line.owner, nullptr) << "attributed to no object";
    }
}

TEST_F(Filters, UnderstandsKeepsBoxesWithTheMethod) {
    object *plain = at(0, 0, 10, 10);
    // Its class has a "hittest" method, which the default box class lacks.
    object *own = at(0, 0, 10, 10, 0, 0, blindbox_class());
    std::vector<atom> v = atoms({plain, own});
    qlong n = 2;
    ASSERT_EQ(jpatcher_understands(p, gensym("hittest"), &n, v.data()), 0);
    EXPECT_EQ(objects(v, n), (std::vector<object *>{own}));
}

TEST_F(Filters, ExclusionBySetAndByCurrentMarks) {
    object *a = at(0, 0, 10, 10), *b = at(0, 0, 10, 10), *c = at(0, 0, 10, 10);
    // Listed in another order than the candidates, since exclusion goes by membership and not by
    // position.
    std::vector<atom> ex = atoms({c, a});
    std::vector<atom> v = atoms({a, b, c});
    qlong n = 3;
    ASSERT_EQ(jpatcher_excludeboxes(p, 2, ex.data(), &n, v.data()), 0);
    EXPECT_EQ(objects(v, n), (std::vector<object *>{b}));
    EXPECT_EQ(record(p)->p_tempmark, 0) << "its marking level is left";

    // The marks of an enclosing level stay as they were.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    std::vector<atom> marked = atoms({b});
    jpatcher_box_marktemp(p, 1, marked.data());
    v = atoms({a, b, c});
    n = 3;
    // The count of 1 takes just c from the exclusion set. Box b stays although the enclosing level
    // has it marked, because the filter marks on a level of its own.
    ASSERT_EQ(jpatcher_excludeboxes(p, 1, ex.data(), &n, v.data()), 0);
    EXPECT_EQ(objects(v, n), (std::vector<object *>{a, b}));
    v = atoms({a, nullptr, b, c});
    n = 4;
    // This filter opens no level and reads the current marks, so it drops b, which also proves
    // that the call above left that mark in place. The null atom goes too, taking n from 4 to 2.
    ASSERT_EQ(jpatcher_excludemarkedboxes(p, &n, v.data()), 0);
    EXPECT_EQ(objects(v, n), (std::vector<object *>{a, c}));
    // Balances the push above; each pushed level must be popped, or later marking would work on
    // the wrong one.
    jpatcher_box_poptemp(p);

    n = 3;
    // A null array is accepted because the set is empty; the call succeeds and leaves the count at
    // 3.
    EXPECT_EQ(jpatcher_excludeboxes(p, 0, nullptr, &n, v.data()), 0);
    EXPECT_EQ(n, 3) << "an empty exclusion set changes nothing";
}

} // namespace
} // namespace qor::test
