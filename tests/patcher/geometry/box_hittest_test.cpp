// The span of boxes, hit tests of boxes and lines, sort orders, the next
// box in an arrow direction, the boxes that hold a patcher and the window
// rectangle.
#include "tests/patcher/geometry/geometry_fixture.h"

#include "patcher/patchers/patcher_internal.h"

#include "qor/linklist.h"

namespace qor::test {
namespace {

using Span = GeometryTest;
using BoxHitTest = GeometryTest;
using Sorting = GeometryTest;
using Navigation = GeometryTest;

// Failures here carry this function's line, so the label is what tells apart several calls in one
// test. EXPECT rather than ASSERT lets one call report each field that differs.
void expect_rect(const qrect &r, double x, double y, double w, double h, const char *what) {
    EXPECT_DOUBLE_EQ(r.x, x) << what;
    EXPECT_DOUBLE_EQ(r.y, y) << what;
    EXPECT_DOUBLE_EQ(r.width, w) << what;
    EXPECT_DOUBLE_EQ(r.height, h) << what;
}

TEST_F(Span, NoBoxesSpanNothing) {
    // The rectangle starts with nonzero fields, so the zeros expected below prove that the call
    // wrote them.
    qrect r = {1, 2, 3, 4};
    ASSERT_EQ(jpatcher_boxspan(p, nullptr, 0, nullptr, &r), 0);
    expect_rect(r, 0, 0, 0, 0, "empty patcher");
    EXPECT_EQ(jpatcher_boxspan(nullptr, nullptr, 0, nullptr, &r), -1);
    EXPECT_EQ(jpatcher_boxspan(p, nullptr, 0, nullptr, nullptr), -1);
}

// The same two boxes and line are measured three times, each time with a different view or
// attribute, so the order of the steps matters. The boxes alone cover x 10 to 140 and y 10 to 120,
// which makes 130 by 110; whatever lies beyond that comes from the line.
TEST_F(Span, LinesWidenTheSpanInPatchingModeOnly) {
    object *a = at(10, 10, 40, 20, 1);
    object *b = at(100, 100, 40, 20);
    at(1000, 1000, 10, 10); // not in the set
    object *line = jpatchline_new(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    atom mid[2];
    atom_setfloat(mid, 500);
    atom_setfloat(mid + 1, -50);
    object_attr_setvalueof(line, gensym("midpoints"), 2, mid);
    std::vector<atom> set = atoms({a, b});
    qrect r;

    // The count of 2 limits the span to a and b; the box at 1000 would otherwise push the right
    // and bottom edges to 1010.
    ASSERT_EQ(jpatcher_boxspan(p, nullptr, 2, set.data(), &r), 0);
    // Patching: the line's drawn path counts, its corner at the midpoint
    // rounded off a little.
    EXPECT_EQ(r.x, 10);
    // Top and right come from the curve near the midpoint (500, -50), so they are compared with a
    // margin. Left and bottom come from the boxes (10, and 100 + 20 = 120) and must be exact.
    EXPECT_NEAR(r.y, -50, 3);
    EXPECT_NEAR(r.x + r.width, 500, 6);
    EXPECT_EQ(r.y + r.height, 120);

    GeoView *locked = view(0, 1);
    object_attr_setchar(line, gensym("hidden"), 1);
    ASSERT_EQ(jpatcher_boxspan(p, &locked->ob, 2, set.data(), &r), 0);
    expect_rect(r, 10, 10, 130, 110, "locked: a hidden line is left out");

    GeoView *shown = view(1, 0);
    // Both boxes get the same presentation rectangle, so the span of the boxes alone is exactly 20
    // by 20, far from their patching positions.
    for (object *box : {a, b}) {
        object_attr_setchar(box, gensym("presentation"), 1);
        object_attr_set_xywh(box, gensym("presentation_rect"), 0, 0, 20, 20);
    }
    // With the line visible again, the hidden attribute can't be the reason for its absence below;
    // the presentation view is.
    object_attr_setchar(line, gensym("hidden"), 0);
    ASSERT_EQ(jpatcher_boxspan(p, &shown->ob, 2, set.data(), &r), 0);
    expect_rect(r, 0, 0, 20, 20, "presentation: no lines");
}

TEST_F(Span, HiddenBoxesOfTheViewAreLeftOutAndCountZeroTakesAll) {
    object *a = at(10, 10, 10, 10);
    object *b = at(50, 60, 10, 10);
    object_attr_setchar(b, gensym("hidden"), 1);
    qrect r;
    // Without a view the hidden attribute has no effect: x runs from 10 to 50 + 10 = 60 and y from
    // 10 to 60 + 10 = 70, hence 50 by 60.
    ASSERT_EQ(jpatcher_boxspan(p, nullptr, 0, nullptr, &r), 0);
    expect_rect(r, 10, 10, 50, 60, "all boxes");
    GeoView *locked = view(0, 1);
    ASSERT_EQ(jpatcher_boxspan(p, &locked->ob, 0, nullptr, &r), 0);
    expect_rect(r, 10, 10, 10, 10, "hidden on lock");
    // A set whose only box is hidden is no error: the call returns 0 and gives the same zero
    // rectangle as an empty patcher.
    std::vector<atom> only_b = atoms({b});
    ASSERT_EQ(jpatcher_boxspan(p, &locked->ob, 1, only_b.data(), &r), 0);
    expect_rect(r, 0, 0, 0, 0, "no box contributed");
    (void)a;
}

TEST_F(Span, AskedByMessage) {
    at(10, 10, 10, 10);
    qrect r = {};
    // The message takes the arguments of jpatcher_boxspan after the patcher. The second null is
    // the count of 0, passed as a pointer, so all boxes are taken.
    object_method(p, gensym("boxspan"), nullptr, nullptr, nullptr, &r);
    expect_rect(r, 10, 10, 10, 10, "message");
}

TEST_F(BoxHitTest, ABoxThatReportsNothingDoesNotHideTheOneBelow) {
    object *below = at(0, 0, 100, 100);
    object *blind = at(0, 0, 100, 100, 0, 0, blindbox_class());
    // The blind box is made later, so it is behind; bring it to the front.
    qor::patcher_movebox(record(p), blind, nullptr, false);
    GeoView *v = view();
    v->locked = 1; // a box's own hit test decides the clicks of a locked view
    // Both start at -1, a value that the checks below do not accept for part, so a call that left
    // part alone would fail the test.
    qlong part = -1, extra = -1;
    object *box = nullptr;
    ASSERT_EQ(jpatcher_hittest(p, &v->ob, &part, &box, &extra, 50, 50), 0);
    EXPECT_EQ(box, below);
    EXPECT_EQ(part, 1) << "the content";
    // p_tempmark belongs to the patcher record and outlives the call, so a hit test that raises it
    // has to bring it back to 0 on the way out.
    EXPECT_EQ(record(p)->p_tempmark, 0) << "the marking level is left";
}

TEST_F(BoxHitTest, HiddenClickIgnoringAndLockedBackgroundBoxesNeverHit) {
    GeoView *v = view();
    struct Case {
        const char *what;
        const char *attr;
        bool bglocked;
        bool hit;
    } cases[] = {
        {"plain", nullptr, false, true},
        {"hidden", "hidden", false, false},
        {"ignores clicks", "ignoreclick", false, false},
        {"background, unlocked", "background", false, true},
        {"background, locked", "background", true, false},
    };
    // Each case makes its own box and frees it at the end, so a box from an earlier case can't
    // answer for a later one.
    for (const Case &c : cases) {
        object *b = at(0, 0, 50, 50);
        if (c.attr)
            object_attr_setchar(b, gensym(c.attr), 1);
        // This is written in each case, also when false, because the record is shared by the whole
        // loop. A background box is passed over only when its own attribute and this flag are both
        // set.
        record(p)->bglocked = c.bglocked;
        qlong part = 0, extra = 0;
        object *box = nullptr;
        ASSERT_EQ(jpatcher_hittest(p, &v->ob, &part, &box, &extra, 25, 25), 0);
        EXPECT_EQ(box != nullptr, c.hit) << c.what;
        EXPECT_EQ(part != 0, c.hit) << c.what;
        object_free(b);
    }
    qlong part;
    object *box;
    // The hit test refuses a null view with -1, unlike jpatcher_boxspan, which accepts one.
    EXPECT_EQ(jpatcher_hittest(p, nullptr, &part, &box, nullptr, 0, 0), -1);
}

TEST_F(BoxHitTest, OutletsInletsAndPresentation) {
    object *b = at(0, 0, 100, 30, 2, 1);
    GeoView *v = view();
    // For the 100 by 30 box with two outlets: (90, 28) is at the bottom right, so part 3 with
    // extra 1, the second outlet; (10, 1) is at the top left, so part 2 with extra 0, the first
    // inlet; (50, 15) is the inside; (150, 15) lies past the right edge, so part is 0 and no box
    // is given.
    struct Case {
        double x, y;
        qlong part, extra;
    } cases[] = {{90, 28, 3, 1}, {10, 1, 2, 0}, {50, 15, 7, 0}, {150, 15, 0, 0}};
    for (const Case &c : cases) {
        qlong part = -1, extra = -1;
        object *box = nullptr;
        jpatcher_hittest(p, &v->ob, &part, &box, &extra, c.x, c.y);
        EXPECT_EQ(part, c.part) << c.x << " " << c.y;
        EXPECT_EQ(extra, c.extra) << c.x << " " << c.y;
        EXPECT_EQ(box, c.part ? b : nullptr);
    }
    GeoView *shown = view(1);
    qlong part = -1;
    object *box = nullptr;
    jpatcher_hittest(p, &shown->ob, &part, &box, nullptr, 50, 15);
    EXPECT_EQ(box, nullptr) << "a box not in presentation";
    object_attr_setchar(b, gensym("presentation"), 1);
    // The point (210, 210) lies far outside the patching rectangle, so a hit there proves that a
    // presentation view tests the presentation rectangle.
    object_attr_set_xywh(b, gensym("presentation_rect"), 200, 200, 20, 20);
    jpatcher_hittest(p, &shown->ob, &part, &box, nullptr, 210, 210);
    EXPECT_EQ(box, b);
    EXPECT_EQ(part, 7) << "unlocked: the box as an item to edit";
}

TEST_F(BoxHitTest, LineHitUsesAFiveByFiveRectangle) {
    object *a = at(0, 0, 40, 20, 1);
    object *b = at(0, 100, 40, 20);
    object *line = jpatchline_new(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    // The cases are offsets from the line's start. Both boxes begin at x 0, so the line runs
    // straight down and has the same x at height 50, between the boxes.
    qpt start;
    object_attr_getpt(line, gensym("startpoint"), &start);
    // A line is hit through the path it was drawn with.
    double bounds[4];
    // The bounds are not read afterwards; the message is sent for its effect on the line, and it
    // has to come before the hit tests.
    object_method(line, gensym("getbounds"), bounds);
    // The limits are not symmetric: 2 to the right still hits and 2.5 misses, while 3 to the left
    // hits and 3.5 misses. That fits a rectangle reaching from 2 left of the point to 3 right of
    // it, 5 wide in all.
    struct Case {
        double dx;
        bool hit;
    } cases[] = {{0, true}, {2, true}, {2.5, false}, {-3, true}, {-3.5, false}};
    for (const Case &c : cases) {
        // The result starts as the line itself, so a miss passes only if the call sets it to null.
        object *found = line;
        qlong part = -1;
        ASSERT_EQ(jpatcher_hittest_line(p, nullptr, &found, &part, start.x + c.dx, 50), 0);
        EXPECT_EQ(found != nullptr, c.hit) << c.dx;
        EXPECT_EQ(part, 0) << c.dx;
    }
}

TEST_F(Sorting, ZOrderBothWays) {
    // The newest box is in front: the list runs c, b, a.
    object *a = at(0, 0, 1, 1), *b = at(0, 0, 1, 1), *c = at(0, 0, 1, 1);
    // The input is in neither of the two expected orders, so each call has to move something. The
    // sort works in place, and the second call starts from the result of the first.
    std::vector<atom> v = atoms({b, a, c});
    ASSERT_EQ(jpatcher_sortboxes_byzorder(p, 1, 3, v.data()), 0);
    EXPECT_EQ(objects(v, 3), (std::vector<object *>{c, b, a})) << "front to back";
    ASSERT_EQ(jpatcher_sortboxes_byzorder(p, 0, 3, v.data()), 0);
    EXPECT_EQ(objects(v, 3), (std::vector<object *>{a, b, c})) << "back to front";
    EXPECT_EQ(jpatcher_sortboxes_byzorder(p, 0, 3, nullptr), -1);
}

TEST_F(Sorting, AscendingIsStableDescendingIsNot) {
    // a and b share x 10, and c and d share y 7, so each axis has one pair of equals. Ascending
    // keeps such a pair in input order and descending turns it round: by y, c comes before d going
    // down and d before c going up.
    object *a = at(10, 5, 1, 1), *b = at(10, 9, 1, 1), *c = at(0, 7, 1, 1), *d = at(20, 7, 1, 1);
    symbol *pr = gensym("patching_rect");
    struct Case {
        const char *what;
        bool byx, ascending;
        std::vector<object *> expected;
    } cases[] = {
        {"left to right keeps a before b", true, true, {c, a, b, d}},
        {"right to left: the greater x first, equals reversed", true, false, {d, b, a, c}},
        {"top to bottom", false, true, {a, c, d, b}},
        {"bottom to top", false, false, {b, d, c, a}},
    };
    for (const Case &k : cases) {
        // The null atom must not appear in the result. The count goes in by address and the
        // comparison uses the value left there, so array and count are both set up afresh for each
        // case.
        std::vector<atom> v = atoms({a, nullptr, b, c, d});
        qlong n = 5;
        ASSERT_EQ(k.byx ? jpatcher_sortboxes_byxpos_sym(p, pr, k.ascending, &n, v.data())
                        : jpatcher_sortboxes_byypos_sym(p, pr, k.ascending, &n, v.data()),
                  0);
        EXPECT_EQ(objects(v, n), k.expected) << k.what;
    }
    qlong n = 2;
    std::vector<atom> v = atoms({a, b});
    EXPECT_EQ(jpatcher_sortboxes(p, &n, v.data(), nullptr), -1);
}

TEST_F(Sorting, StringCompareBySignedBytes) {
    // The function is not a three-way compare: it returns 1 when the first string sorts before the
    // second or equals it, and 0 otherwise. A prefix sorts before the longer string. As a signed
    // byte, 0xc3 is -61, which is below 'a' at 97.
    struct Case {
        const char *a, *b;
        qlong before_or_equal;
    } cases[] = {
        {"ab", "abc", 1}, {"abc", "ab", 0}, {"same", "same", 1}, {"b", "a", 0},
        {"", "a", 1},     {"\xc3", "a", 1}, // signed: a byte above 127 sorts first
    };
    for (const Case &c : cases)
        EXPECT_EQ(jpatcher_string_cmpfn(c.a, c.b), c.before_or_equal) << c.a << " " << c.b;
}

TEST_F(Sorting, LinesByTheirLeftmostEnd) {
    // Both lines leave the same outlet, so their starts can't decide the order. The leftmost end
    // of to_l is at the box at x 0, that of to_r at the shared source near x 200, so to_l comes
    // first.
    object *src = at(200, 0, 40, 20, 1);
    object *l = at(0, 100, 40, 20);
    object *r = at(400, 100, 40, 20);
    object *to_r = jpatchline_new(p, src, 0, r, 0);
    object *to_l = jpatchline_new(p, src, 0, l, 0);
    ASSERT_TRUE(to_r && to_l);
    std::vector<atom> v = atoms({to_r, nullptr, to_l});
    qlong n = 3;
    ASSERT_EQ(jpatcher_sortlines(p, &n, v.data()), 0);
    EXPECT_EQ(objects(v, n), (std::vector<object *>{to_l, to_r}));
}

TEST_F(Navigation, NextBoxPrefersBoxesInLine) {
    object *from = at(100, 100, 50, 20);
    object *in_line = at(110, 220, 50, 20); // 100 below, overlapping horizontally
    object *aside = at(300, 140, 50, 20);   // 20 below, off to the side
    object *above = at(100, 40, 50, 20);    // 40 above, in line
    object *right = at(200, 105, 20, 10);   // 50 to the right, in line
    // Directions 1 to 4 are up, down, left and right. Going down, in_line wins with a gap of 220 -
    // 120 = 100 over aside with a gap of 20, because only in_line shares part of the x range 100
    // to 150. With no box that way, or an unknown direction such as 9, the call still returns 0.
    struct Case {
        qlong direction;
        object *expected;
    } cases[] = {{2, in_line}, {1, above}, {4, right}, {3, nullptr}, {9, nullptr}};
    for (const Case &c : cases) {
        // Starting from the box itself shows that the call clears the result when it finds
        // nothing.
        object *next = from;
        ASSERT_EQ(jpatcher_findnextbox(p, nullptr, from, c.direction, 0, nullptr, &next), 0);
        EXPECT_EQ(next, c.expected) << "direction " << c.direction;
    }
    // Among the given candidates only.
    std::vector<atom> v = atoms({aside});
    object *next = nullptr;
    // Being in line is a preference and not a condition: as the only candidate, the box off to the
    // side is taken.
    jpatcher_findnextbox(p, nullptr, from, 2, 1, v.data(), &next);
    EXPECT_EQ(next, aside);
}

TEST_F(Navigation, EqualDistancesGoToTheLaterCandidate) {
    // Both candidates begin 200 - 120 = 80 below and both overlap the x range 100 to 150. The
    // shift of 20 in the second does not count against it, so they tie and the later one in the
    // array is taken.
    object *from = at(100, 100, 50, 20);
    object *one = at(100, 200, 50, 20);
    object *two = at(120, 200, 50, 20);
    std::vector<atom> v = atoms({one, two});
    object *next = nullptr;
    jpatcher_findnextbox(p, nullptr, from, 2, 2, v.data(), &next);
    EXPECT_EQ(next, two);
}

TEST_F(Navigation, ContainedWithinLooksUpTheChain) {
    object *outer_box = at(0, 0, 10, 10);
    object *middle = subpatcher(p);
    // The test links the box by hand. The inner patcher gets a parent but no box, so only a climb
    // to middle can find outer_box.
    record(middle)->box = outer_box;
    object *inner = subpatcher(middle);
    patcher_setparent(inner, middle);
    symbol *cls = object_classname(outer_box);
    // The last argument chooses the reach: 1 looks at the patcher's own box only, 0 goes on
    // through the parents.
    EXPECT_EQ(jpatcher_containedwithin(middle, cls, 1), 1);
    EXPECT_EQ(jpatcher_containedwithin(inner, cls, 1), 0) << "its own box is not of the class";
    EXPECT_EQ(jpatcher_containedwithin(inner, cls, 0), 1);
    EXPECT_EQ(jpatcher_containedwithin(inner, gensym("bpatcher"), 0), 0);
    // The link made by hand is taken away by hand before middle is freed, and inner goes first
    // because middle is its parent.
    record(middle)->box = nullptr;
    object_free(inner);
    object_free(middle);
}

TEST_F(Navigation, WindowRectangleComesFromTheFirstViewWithAHolder) {
    record(p)->defrect[0] = 1;
    record(p)->defrect[1] = 2;
    record(p)->defrect[2] = 3;
    record(p)->defrect[3] = 4;
    qrect r;
    ASSERT_EQ(jpatcher_getrect_imp(p, &r, 0), 0);
    expect_rect(r, 1, 2, 3, 4, "no view: the stored rectangle");
    GeoView *bare = view();
    const double bare_rect[4] = {9, 9, 9, 9};
    // The nines must not show up in any result: a view without a holder is passed over even though
    // it has a rectangle.
    std::copy(bare_rect, bare_rect + 4, bare->rect);
    GeoView *held = view();
    const double held_rect[4] = {10, 20, 300, 200};
    std::copy(held_rect, held_rect + 4, held->rect);
    ASSERT_EQ(jpatcher_getrect_imp(p, &r, 0), 0);
    expect_rect(r, 1, 2, 3, 4, "no view has a holder");
    held->holder = &bare->ob; // any object will do as a holder
    ASSERT_EQ(jpatcher_getrect_imp(p, &r, 1), 0);
    expect_rect(r, 10, 20, 300, 200, "the held view");
    EXPECT_EQ(jpatcher_getrect_imp(p, nullptr, 0), -1);
}

} // namespace
} // namespace qor::test
