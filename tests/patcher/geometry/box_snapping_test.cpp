// Snapping to box edges and to the grid, the nearest box, inlet and
// outlet, snapping a box into a straight line, neighbours, the paste
// offset and the atom-array helpers.
#include "tests/patcher/geometry/geometry_fixture.h"

#include "patcher/editing/patcher_editing.h"
#include "support/post_capture.h"
#include "qor/dictionary.h"

#include <cmath>

namespace qor::test {
namespace {

using Snapping = GeometryTest;

TEST_F(Snapping, EachEdgeKindMovesOnlyItsCoordinate) {
    at(100, 200, 40, 20);
    // The box spans x 100 to 140 and y 200 to 220, so its centre is (120, 210). Each snapping
    // point is at most 2 away from its edge or centre, within the tolerance of 3; 110 is 10 away
    // from the left edge and stays. The other coordinate must come back unchanged.
    struct Case {
        qlong kind;
        double x, y;   // the point given
        double sx, sy; // where it lands
        bool snapped;
    } cases[] = {
        {1, 102, 500, 100, 500, true},  // left edge
        {2, 500, 198, 500, 200, true},  // top edge
        {3, 139, 500, 140, 500, true},  // right edge
        {4, 500, 221, 500, 220, true},  // bottom edge
        {5, 500, 212, 500, 210, true},  // vertical centre
        {6, 121, 500, 120, 500, true},  // horizontal centre, x only
        {7, 100, 200, 100, 200, false}, // no such kind snaps nothing
        {1, 110, 500, 110, 500, false}, // beyond the tolerance
    };
    for (const Case &c : cases) {
        // The call writes the snapped position through the pointers, so it gets copies and the
        // case keeps the input.
        double x = c.x, y = c.y;
        object *found =
            jpatcher_snappointtoobject(p, nullptr, &x, &y, 0, nullptr, 3, 0, nullptr, c.kind);
        EXPECT_EQ(found != nullptr, c.snapped) << "kind " << c.kind;
        EXPECT_DOUBLE_EQ(x, c.sx) << "kind " << c.kind;
        EXPECT_DOUBLE_EQ(y, c.sy) << "kind " << c.kind;
    }
}

TEST_F(Snapping, ExcludedAndInvisibleBoxesAreNotSnappedTo) {
    // The left edges are at 100 and 104, so x 102 is 2 away from both and only the exclusion of
    // the first box decides the result. Their heights differ by 400, which does not matter for a
    // left edge.
    object *near = at(100, 0, 40, 20);
    object *far = at(104, 400, 40, 20);
    std::vector<atom> ex = atoms({near});
    double x = 102, y = 0;
    EXPECT_EQ(jpatcher_snappointtoobject(p, nullptr, &x, &y, 0, nullptr, 3, 1, ex.data(), 1), far);
    EXPECT_DOUBLE_EQ(x, 104);

    GeoView *v = view();
    // This area holds the first box but not the one at y 400. With the first still excluded no
    // candidate is left, so x stays at 103 although 104 is only 1 away.
    const double top_only[4] = {0, 0, 500, 100};
    std::copy(top_only, top_only + 4, v->visible);
    x = 103;
    EXPECT_EQ(jpatcher_snappointtoobject(p, &v->ob, &x, &y, 0, nullptr, 3, 1, ex.data(), 1),
              nullptr)
        << "the far box is out of the visible area";
    EXPECT_DOUBLE_EQ(x, 103);
    // The given candidates stay as they were: snapping works on a copy.
    std::vector<atom> given = atoms({far, near});
    x = 103;
    jpatcher_snappointtoobject(p, nullptr, &x, &y, 2, given.data(), 3, 0, nullptr, 1);
    EXPECT_EQ(objects(given, 2), (std::vector<object *>{far, near}));
}

TEST_F(Snapping, GridSnapsHalvesAwayFromZero) {
    // With a step of 15, 7.5 is half a step and goes out to 15, and -7.5 goes to -15; 22.6 / 15 is
    // about 1.51 and rounds to 2 steps, 30. A step of 0 or below leaves the coordinate as it is.
    struct Case {
        double step, in, out;
    } cases[] = {{15, 7.5, 15}, {15, 7.4, 0}, {15, -7.5, -15}, {15, 22.6, 30},
                 {15, 0, 0},    {0, 22, 22},  {-5, 22, 22}};
    for (const Case &c : cases) {
        record(p)->gridsize[0] = c.step;
        record(p)->gridsize[1] = 10;
        // The y axis has its own step of 10: 14.9 is 1.49 steps and comes down to 10 in each case,
        // whatever the x step is.
        double x = c.in, y = 14.9;
        jpatcher_snappointtogrid(p, &x, &y);
        EXPECT_DOUBLE_EQ(x + 0.0, c.out) << c.step << " " << c.in;
        EXPECT_DOUBLE_EQ(y, 10);
    }
    // This is exactly half a step of 10, so y also shows the rounding away from zero.
    double y = 5;
    jpatcher_snappointtogrid(p, nullptr, &y); // x may be left out
    EXPECT_DOUBLE_EQ(y, 10);
}

TEST_F(Snapping, NearestBoxPrefersTheFrontMostContainingThePoint) {
    object *first = at(0, 0, 100, 100);
    object *second = at(50, 50, 100, 100); // made later: in front of the first
    object *found = nullptr;
    // Both orders of the array give the same answer, so inside an overlap the stacking decides and
    // not the position in the array. The point (75, 75) lies in both boxes, which share 50 to 100
    // on each axis.
    for (auto order : {atoms({second, first}), atoms({first, second})}) {
        ASSERT_EQ(jpatcher_nearestbox(p, nullptr, 2, order.data(), &found, 75, 75), 0);
        EXPECT_EQ(found, second) << "the overlap belongs to the box in front";
    }
    // Brought to the front, the first box owns the overlap.
    atom a = atoms({first})[0];
    // This changes the patcher's own box order and not the array, which is built again below in
    // the order used before.
    object_method_typed(p, gensym("bringtofront"), 1, &a, nullptr);
    std::vector<atom> v = atoms({second, first});
    ASSERT_EQ(jpatcher_nearestbox(p, nullptr, 2, v.data(), &found, 75, 75), 0);
    EXPECT_EQ(found, first);
    ASSERT_EQ(jpatcher_nearestbox(p, nullptr, 2, v.data(), &found, 120, 120), 0);
    EXPECT_EQ(found, second) << "only the second contains it";
    // The calls must leave the marking level where they found it, since it is kept on the patcher
    // record between calls.
    EXPECT_EQ(record(p)->p_tempmark, 0);
}

TEST_F(Snapping, NearestBoxOutsideAllTakesTheSmallestDistanceEarlierOnTies) {
    object *left = at(0, 0, 10, 10);
    object *right = at(30, 0, 10, 10);
    object *below = at(10, 25, 10, 10);
    // The distance runs to the box edges. From (20, 5) it is 10 to either side; from (21, 5) it is
    // 11 to the left box and 9 to the right one. From (15, 22) the lower box is 3 away. At (1e6,
    // 1e6) the plain distance is about 1.4e6, but its square is about 2e12 and so over the limit
    // of 1e10.
    struct Case {
        double x, y;
        std::vector<object *> order;
        object *expected;
    } cases[] = {
        {20, 5, {left, right}, left}, // 10 from each: the earlier wins
        {20, 5, {right, left}, right},
        {21, 5, {left, right}, right}, // strictly nearer
        {15, 22, {left, right, below}, below},
        {1e6, 1e6, {left}, nullptr}, // 1e10 or more is never chosen
    };
    for (const Case &c : cases) {
        std::vector<atom> v;
        for (object *b : c.order)
            v.push_back(atoms({b})[0]);
        // A box is put in beforehand, so the last case passes only if the call sets the result to
        // null. Finding nothing still returns 0.
        object *found = left;
        ASSERT_EQ(jpatcher_nearestbox(p, nullptr, qlong(v.size()), v.data(), &found, c.x, c.y), 0);
        EXPECT_EQ(found, c.expected) << c.x << " " << c.y;
    }
    object *found = nullptr;
    EXPECT_EQ(jpatcher_nearestbox(nullptr, nullptr, 0, nullptr, &found, 0, 0), -1);
}

TEST_F(Snapping, NearestConnectableIoMeasuresIoletCentres) {
    object *src = at(0, 0, 100, 20, 2);      // outlets at the bottom left and right
    object *dst = at(0, 100, 100, 20, 0, 1); // two inlets at the top
    std::vector<atom> v = atoms({src, dst});
    object *box = nullptr;
    // The odd starting values show that the call fills in index and side itself.
    qlong index = 7, isinlet = 7;
    // Near dst's right inlet.
    ASSERT_EQ(jpatcher_nearestconnectableio(p, nullptr, nullptr, 0, 1, 1, 95, 101, 2, v.data(),
                                            &box, &index, &isinlet),
              0);
    EXPECT_EQ(box, dst);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(isinlet, 1);
    // On src's left outlet, inlets only: src's own inlet is the answer.
    ASSERT_EQ(jpatcher_nearestinlet(p, nullptr, 2, v.data(), &box, &index, 9, 19), 0);
    EXPECT_EQ(box, src);
    EXPECT_EQ(index, 0);
    // The point lies on the right inlet of dst, but dst has no outlets, so the answer is the right
    // outlet of src, index 1.
    ASSERT_EQ(jpatcher_nearestoutlet(p, nullptr, 2, v.data(), &box, &index, 95, 101), 0);
    EXPECT_EQ(box, src);
    EXPECT_EQ(index, 1);
    // With the other box given, that box itself is never an answer.
    ASSERT_EQ(jpatcher_nearestconnectableio(p, nullptr, src, 0, 1, 1, 5, 19, 2, v.data(), &box,
                                            &index, &isinlet),
              0);
    EXPECT_EQ(box, dst);
    EXPECT_EQ(isinlet, 1);
    // Nothing to measure: cleared outputs.
    ASSERT_EQ(jpatcher_nearestconnectableio(p, nullptr, nullptr, 0, 0, 0, 5, 19, 2, v.data(), &box,
                                            &index, &isinlet),
              0);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(Snapping, SnapIntoStraightLineTakesAQualifyingLineAtTheBox) {
    // The iolet centres nearest the sides lie 9.5 in from the edges. The line from above starts at
    // x 9.5 and ends at b's first inlet, 11.5, so it is 2 off; the line to below runs from 32.5 to
    // 32.5 and is 0 off.
    object *above = at(0, 0, 40, 20, 1);
    object *b = at(2, 100, 40, 20, 2, 1);              // two inlets, two outlets
    object *below = at(23, 200, 40, 20);               // its inlet right under b's second outlet
    object *l_out = jpatchline_new(p, b, 1, below, 0); // b outlet 1 -> below
    // The order of creation matters: the newest line is first in the list, so this one is looked
    // at before the line that leaves b.
    object *l_in = jpatchline_new(p, above, 0, b, 0);  // above -> b inlet 0, first in the list
    ASSERT_TRUE(l_in && l_out);
    // Kind 1 takes index 0 and passes over the last index, kind 3 does the reverse, and kind 2
    // takes both; anyindex lifts the limit. With a tolerance of 1, the incoming line is 2 off and
    // the outgoing one has the wrong index for kind 1, so the index is -1. Ignoring the box above
    // rules out the line that comes from it, which leaves outlet 1.
    struct Case {
        const char *what;
        qlong kind, anyindex;
        double tolerance;
        std::vector<object *> ignore;
        qlong index;
        qlong isdestination;
    } cases[] = {
        {"a source line never replaces a destination line", 2, 0, 10, {}, 0, 1},
        {"kind 3 passes index 0", 3, 0, 10, {}, 1, 0},
        {"kind 1 passes the last outlet", 1, 0, 10, {}, 0, 1},
        {"ignored far end", 2, 0, 10, {above}, 1, 0},
        {"too far sideways", 1, 0, 1, {}, -1, 0},
        {"any index", 3, 1, 10, {}, 0, 1},
    };
    for (const Case &c : cases) {
        std::vector<atom> ign;
        for (object *o : c.ignore)
            ign.push_back(atoms({o})[0]);
        // Starting at 9 shows that the call writes -1 itself when no line qualifies.
        qlong index = 9, isdest = 9;
        double bx = 0, by = 0, fx = 0, fy = 0;
        ASSERT_EQ(jpatcher_snapobjecttoconnection(p, b, qlong(ign.size()), ign.data(), c.kind,
                                                  c.anyindex, c.tolerance, &index, &bx, &by,
                                                  &isdest, &fx, &fy),
                  0)
            << c.what;
        EXPECT_EQ(index, c.index) << c.what;
        if (c.index >= 0) {
            EXPECT_EQ(isdest, c.isdestination) << c.what;
            // The b point lies on the box and the f point at the far end of the line. With b as
            // the destination the far end is the start, so the two swap roles; y grows downward,
            // so the start has the smaller y.
            EXPECT_LT(c.isdestination ? fy : by, c.isdestination ? by : fy)
                << c.what << ": the start lies above the end";
        }
    }
    // A line with midpoints is passed over.
    double mid[2] = {0, 50};
    atom m[2];
    atom_setfloat(m, mid[0]);
    atom_setfloat(m + 1, mid[1]);
    object_attr_setvalueof(l_in, gensym("midpoints"), 2, m);
    qlong index = 9;
    // With the incoming line out, only outlet 1 of b qualifies. The pointers for the positions and
    // the side may be null.
    jpatcher_snapobjecttoconnection(p, b, 0, nullptr, 2, 0, 10, &index, nullptr, nullptr, nullptr,
                                    nullptr, nullptr);
    EXPECT_EQ(index, 1);
}

TEST_F(Snapping, SnapIntoStraightLineNeverFallsBackToALowerIndex) {
    // Both sources stand straight above their inlets, so both lines are 0 off and pass the
    // tolerance of 5. The line to inlet 1 is met first, and the line to inlet 0 that follows must
    // not replace it.
    object *b = at(2, 100, 40, 20, 0, 1); // inlets centred at x 11.5 and 32.5
    object *s0 = at(2, 0, 40, 20, 1);
    object *s1 = at(23, 0, 40, 20, 1);
    ASSERT_TRUE(jpatchline_new(p, s0, 0, b, 0));
    ASSERT_TRUE(jpatchline_new(p, s1, 0, b, 1)); // first in the line list
    qlong index = -1, isdest = 0;
    ASSERT_EQ(jpatcher_snapobjecttoconnection(p, b, 0, nullptr, 2, 0, 5, &index, nullptr, nullptr,
                                              &isdest, nullptr, nullptr),
              0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(isdest, 1);
}

TEST_F(Snapping, NeighboursKeepTheNearestBelowInSlotOrder) {
    // The distance is the sideways plus the vertical way from the bottom centre of b to the top
    // centre of the other box. For n3 the top centre is (110, 30), so it is 10 + 10; for the last
    // box it is (20, 500), so 100 + 480 = 580.
    object *b = at(100, 0, 40, 20);   // reference (120, 20)
    object *n1 = at(100, 40, 40, 20); // distance 20
    at(300, 20, 40, 20);              // distance 200
    object *n3 = at(90, 30, 40, 20);  // distance 10 + 10 = 20
    at(0, 500, 40, 20);               // distance 480 + 100
    qlong count = 0;
    atom *out = nullptr;
    // Box list order is newest first: n4, n3, n2, n1, b.
    ASSERT_EQ(jpatcher_getneighbors(p, b, 0, 2, nullptr, &count, &out), 0);
    ASSERT_EQ(count, 2);
    // n4 and n3 fill the slots; n2 (200) replaces n4 (580); n1 (20)
    // replaces n2, the farthest.
    EXPECT_EQ(atom_getobj(out), n1);
    EXPECT_EQ(atom_getobj(out + 1), n3);
    // The call allocates the array and the caller has to free it. When no box is found the pointer
    // is null, as checked below, and there is nothing to free.
    sysmem_freeptr(out);

    // The classes are passed without a count, so the array itself has to mark where it ends.
    symbol *excluded[] = {object_classname(n1), gensym("")};
    ASSERT_EQ(jpatcher_getneighbors(p, b, 0, 2, excluded, &count, &out), 0);
    EXPECT_EQ(count, 0) << "every box is of the excluded class";
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(jpatcher_getneighbors(p, b, 0, 0, nullptr, &count, &out), 0);
    EXPECT_EQ(count, 0) << "a maximum of 0 yields no box";
    EXPECT_EQ(out, nullptr);
}

TEST_F(Snapping, NeighboursAreAskedByMessageToo) {
    object *b = at(100, 0, 40, 20);
    object *n = at(100, 40, 40, 20);
    qlong count = 0;
    atom *out = nullptr;
    // Numbers in an untyped message have to be as wide as a pointer, hence the casts by way of
    // qlong; a plain int could be read at the wrong width.
    object_method(p, gensym("getneighbors"), b, reinterpret_cast<void *>(qlong{0}),
                  reinterpret_cast<void *>(qlong{3}), nullptr, &count, &out);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getobj(out), n);
    sysmem_freeptr(out);
}

TEST_F(Snapping, PasteOffsetMovesNewBoxesAndSizedPresentationRects) {
    // The offset starts at (1, 1), so the zeros below show that a new patcher reports an offset of
    // its own.
    qpt offset = {1, 1};
    jpatcher_getoffset(p, &offset);
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, 0);
    object *sized = at(10, 10, 40, 20);
    object_attr_setchar(sized, gensym("presentation"), 1);
    object_attr_set_xywh(sized, gensym("presentation_rect"), 5, 5, 30, 30);
    object *unsized = at(10, 10, 40, 20);
    object_attr_setchar(unsized, gensym("presentation"), 1);
    // This box is in presentation too but has a width and height of 0, the one difference that
    // decides whether its second rectangle moves.
    object_attr_set_xywh(unsized, gensym("presentation_rect"), 5, 5, 0, 0);

    jpatcher_offsetobject(p, sized); // (0, 0): nothing happens
    qrect r;
    object_attr_get_rect(sized, gensym("patching_rect"), &r);
    EXPECT_EQ(r.x, 10);

    jpatcher_setoffset(p, 10, 0);
    jpatcher_getoffset(p, &offset);
    EXPECT_EQ(offset.x, 10);
    // The same offset of (10, 0) is applied to both: the patching rectangles go from x 10 to 20,
    // and the sized presentation rectangle from 5 to 15.
    for (object *b : {sized, unsized})
        jpatcher_offsetobject(p, b);
    object_attr_get_rect(sized, gensym("patching_rect"), &r);
    EXPECT_EQ(r.x, 20);
    EXPECT_EQ(r.y, 10);
    object_attr_get_rect(sized, gensym("presentation_rect"), &r);
    EXPECT_EQ(r.x, 15);
    object_attr_get_rect(unsized, gensym("patching_rect"), &r);
    EXPECT_EQ(r.x, 20);
    object_attr_get_rect(unsized, gensym("presentation_rect"), &r);
    EXPECT_EQ(r.x, 5) << "a presentation rectangle without a size stays";
}

TEST_F(Snapping, BoxesMadeFromDictionariesTakeThePasteOffset) {
    dictionary *d = dictionary_new();
    atom rect[4];
    // The rectangle becomes 10, 20, 30, 40. With the offset of (15, 30) the new box must stand at
    // x 10 + 15 = 25 and y 20 + 30 = 50.
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, 10.0 * (i + 1));
    dictionary_appendsym(d, gensym("qorclass"), gensym("no_such_geometry_class"));
    dictionary_appendatoms(d, gensym("patching_rect"), 4, rect);
    jpatcher_setoffset(p, 15, 30);
    atom arg, made;
    atom_setobj(&arg, d);
    // The capture has to exist before the object is made, or the message would be posted unseen.
    PostCapture posts; // the placeholder says its class is missing
    ASSERT_EQ(jpatcher_newobject(p, gensym("newobject"), 1, &arg, &made), 0);
    EXPECT_TRUE(posts.contains("no_such_geometry_class"));
    qrect r;
    ASSERT_EQ(object_attr_get_rect(atom_getobj(&made), gensym("patching_rect"), &r), 0);
    EXPECT_EQ(r.x, 25);
    EXPECT_EQ(r.y, 50);
    // The dictionary still belongs to the test after the call, so it is freed here.
    object_free(d);
}

TEST_F(Snapping, AtomArrayHelpers) {
    atom src[3];
    for (int i = 0; i < 3; i++)
        atom_setlong(src + i, i + 1);
    // A null pointer asks atom_copyargv for a new array, which the caller then owns; the second
    // call passes an array of its own and gets it filled.
    atom *copy = nullptr;
    ASSERT_EQ(atom_copyargv(3, src, &copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(atom_getlong(copy + 2), 3);
    atom into[3] = {};
    atom *given = into;
    ASSERT_EQ(atom_copyargv(3, src, &given), 0);
    EXPECT_EQ(given, into) << "a given array is filled, not replaced";
    EXPECT_EQ(atom_getlong(into + 1), 2);
    atom *none = nullptr;
    // A count of 0 needs no source and succeeds without allocating, whereas a count of 3 without a
    // source fails.
    EXPECT_EQ(atom_copyargv(0, nullptr, &none), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(atom_copyargv(3, nullptr, &none), -1);
    EXPECT_EQ(atom_copyargv(3, src, nullptr), -1);

    qlong stored = 3;
    // The call takes the wanted count, and updates both the stored count and the pointer, since
    // growing from 3 to 5 may move the array.
    ASSERT_EQ(jpatcher_atomrealloc(5, &stored, &copy), 0);
    EXPECT_EQ(stored, 5);
    EXPECT_EQ(atom_getlong(copy + 2), 3) << "resizing keeps the atoms";
    ASSERT_EQ(jpatcher_atomrealloc(0, &stored, &copy), 0);
    EXPECT_EQ(stored, 0);
    EXPECT_NE(copy, nullptr) << "count 0 keeps the array";
    // The array outlives a resize to 0, so it still has to be freed; taking a stored count of 0 to
    // mean that there is no array would leak it.
    sysmem_freeptr(copy);
    atom *fresh = nullptr;
    stored = 0;
    // A null array with a stored count of 0 is a valid start, so the same call also makes the
    // first allocation.
    ASSERT_EQ(jpatcher_atomrealloc(2, &stored, &fresh), 0);
    EXPECT_EQ(stored, 2);
    sysmem_freeptr(fresh);
    EXPECT_EQ(jpatcher_atomrealloc(2, nullptr, &fresh), -1);
}

} // namespace
} // namespace qor::test
