/*
** tests/boxes/lines/patchline_points_test.cpp
** Where inlets and outlets sit on a box, and so where a patch line starts
** and ends; the line's straightening settings.
*/
#include "patcher/patcher_fixture.h"

#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/patchline.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;

// A box whose object has a number of outlets.
struct OutBox {
    jbox b;
};

void outbox_free(OutBox *x) { jbox_free(&x->b); }

qorclass *outbox_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("boxes_points_out_box", nullptr, M(outbox_free), sizeof(OutBox), nullptr, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        return k;
    }();
    return c;
}

class LinePoints : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p = patcher();
    }
    object *box(qlong outlets, qrect at) {
        auto *x = static_cast<OutBox *>(object_alloc(outbox_class()));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        for (qlong i = 0; i < outlets; i++)
            outlet_append(x, nullptr, nullptr);
        jbox_set_patching_rect(&x->b.b_ob, &at);
        return &x->b.b_ob;
    }
    object *p = nullptr;
};

TEST_F(LinePoints, IoletsArePlacedByCountAndWidth) {
    struct Row {
        qlong outlets;
        double width;
        qlong index;
        double x, w; // expected
    };
    // Margin 6 and iolet width 7 in a patcher: the first centre at 9.5.
    static const Row rows[] = {
        {2, 60, 0, 6, 7},   // first of two sits at the margin
        {2, 60, 1, 47, 7},  // last mirrors it from the right edge
        {1, 20, 0, 6, 7},   // room enough for one
        {1, 15.5, 0, 6, 7}, // narrowed, then put back at the margin
        {1, 14, 0, 5, 6},   // squeezed from the right
        {1, 10, 0, 1, 6},   // tiny: a tenth in, six wide
        {5, 30, 0, 5, 4},   // too many: minimum width, spread from the middle
        {5, 30, 4, 21, 4},  //
    };
    for (const Row &row : rows) {
        object *b = box(row.outlets, {0, 0, row.width, 22});
        qrect r{};
        double value = 0;
        ASSERT_EQ(jbox_ioplacement(b, nullptr, row.index, &r, &value, 1), QERR_NONE)
            << row.outlets << " " << row.width;
        EXPECT_DOUBLE_EQ(r.x, row.x) << row.outlets << " " << row.width << " " << row.index;
        EXPECT_DOUBLE_EQ(r.width, row.w) << row.outlets << " " << row.width << " " << row.index;
        EXPECT_DOUBLE_EQ(r.y + r.height, 22); // outlets sit on the bottom edge
        EXPECT_EQ(value, 3);
    }
    object *b = box(2, {0, 0, 60, 22});
    qrect r{};
    EXPECT_NE(jbox_ioplacement(b, nullptr, 2, &r, nullptr, 1), QERR_NONE);
    EXPECT_NE(jbox_ioplacement(b, nullptr, -1, &r, nullptr, 1), QERR_NONE);
    EXPECT_NE(jbox_ioplacement(b, nullptr, 0, nullptr, nullptr, 1), QERR_NONE);
    // The object's own leftmost inlet is drawn first, on the top edge.
    EXPECT_EQ(jbox_numinlets(b), 1);
    ASSERT_EQ(jbox_ioplacement(b, nullptr, 0, &r, nullptr, 0), QERR_NONE);
    EXPECT_EQ(r.y, 0);
    EXPECT_NE(jbox_ioplacement(b, nullptr, 1, &r, nullptr, 0), QERR_NONE);
}

TEST_F(LinePoints, LinesRunFromOutletCentreToJustAboveTheInletCentre) {
    object *from = box(2, {100, 200, 60, 22});
    object *to = box(0, {300, 400, 60, 22});
    object *line = jpatchline_new(p, from, 1, to, 0);
    ASSERT_NE(line, nullptr);
    double x = 0, y = 0;
    ASSERT_EQ(jpatchline_get_startpoint(line, &x, &y), QERR_NONE);
    EXPECT_DOUBLE_EQ(x, 100 + 47 + 3.5);
    EXPECT_DOUBLE_EQ(y, 200 + 19 + 1.5);
    ASSERT_EQ(jpatchline_get_endpoint(line, &x, &y), QERR_NONE);
    EXPECT_DOUBLE_EQ(x, 300 + 6 + 3.5);
    EXPECT_DOUBLE_EQ(y, 400 + 1.5 - 1);
    // The points follow the boxes.
    qpt moved = {0, 0};
    jbox_set_patching_position(to, &moved);
    jpatchline_get_endpoint(line, &x, &y);
    EXPECT_DOUBLE_EQ(x, 9.5);
    // Either out-argument may be left out; a null line has no points.
    y = -7;
    EXPECT_EQ(jpatchline_get_endpoint(line, nullptr, &y), QERR_NONE);
    EXPECT_DOUBLE_EQ(y, 0.5);
    x = y = -7;
    EXPECT_NE(jpatchline_get_startpoint(nullptr, &x, &y), QERR_NONE);
    EXPECT_EQ(x, -7);
    // The points are read-only.
    atom two[2];
    atom_setfloat(two, 1);
    atom_setfloat(two + 1, 1);
    object_attr_setvalueof(line, gensym("startpoint"), 2, two);
    jpatchline_get_startpoint(line, &x, &y);
    EXPECT_DOUBLE_EQ(x, 150.5);
    EXPECT_EQ(jpatchline_get_pending(line), 0);
}

TEST_F(LinePoints, StraighteningSettingsRoundTrip) {
    object *from = box(1, {0, 0, 60, 22});
    object *to = box(0, {0, 100, 60, 22});
    object *line = jpatchline_new(p, from, 0, to, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(jpatchline_get_straightthresh(line), 6.0);
    EXPECT_EQ(jpatchline_set_straightthresh(line, 2.5), QERR_NONE);
    EXPECT_EQ(jpatchline_get_straightthresh(line), 2.5);
    EXPECT_EQ(jpatchline_get_straightstart(line), 0);
    EXPECT_EQ(jpatchline_set_straightstart(line, 1), QERR_NONE);
    EXPECT_EQ(jpatchline_get_straightstart(line), 1);
    EXPECT_EQ(jpatchline_set_straightend(line, 1), QERR_NONE);
    EXPECT_EQ(jpatchline_get_straightend(line), 1);
}

} // namespace
