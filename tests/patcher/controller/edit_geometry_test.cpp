// Rectangles, alignment, distribution and stacking order through the
// controller: merged drags, rows and columns, each aligned edge, gaps
// that cannot be negative, and the exact order an undo brings back.
#include "edit_fixture.h"

namespace qor::test {
namespace {

using EditGeometry = EditTest;

// Moves, sizes, aligns, spreads and restacks boxes through the controller, then reads rectangles
// or box order back from the patcher, mostly before and after an undo. Boxes come from make, which
// records nothing, so the step counts cover only the edit under test. Drags, resizes and the
// reordering by hand are wrapped in begintransaction and endtransaction, which gather their
// records into one step. Messages such as "alignboxes" are sent without a transaction around them.
TEST_F(EditGeometry, ATenStepDragInOneTransactionIsOneStepBackToTheStart) {
    object *p = patcher();
    object *c = controller_of(p);
    object *b = make(p, 10, 10);
    jpatchercontroller_begintransaction(c, "move");
    // Each message gives an absolute place, so the tenth alone decides the end: x is 10 + 50 = 60
    // and y is 10 + 10 = 20.
    for (int step = 1; step <= 10; step++)
        send(c, "setboxrect",
             {sym("patching_rect"), lng(SETBOXRECT_RECORDOLD), obj(b), num(10 + 5 * step),
              num(10 + step), num(50), num(20)});
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(xywh(b), (std::vector<double>{60, 20, 50, 20}));
    ASSERT_EQ(steps(p), 1u);
    undoable_command *top = manager_of(p)->u_undostack->front();
    // Ten messages leave one entry on each side. The do entry holds the last rectangle and the
    // undo entry the first, so undo lands on (10, 10) and not on the ninth place, (55, 19).
    EXPECT_EQ(top->c_do->size(), 1u);
    EXPECT_EQ(top->c_undo->size(), 1u);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(xywh(b), (std::vector<double>{10, 10, 50, 20}));
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(xywh(b), (std::vector<double>{60, 20, 50, 20}));
}

TEST_F(EditGeometry, RectanglesMergePerBoxAndPerRectangleName) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = make(p, 0, 0), *b = make(p, 100, 0);
    jpatchercontroller_begintransaction(c, "move");
    // Two boxes, two names and two rounds make eight messages but only four pairs of box and name,
    // hence four entries on each side. The x is read just before each send, so patching_rect ends
    // at 2 for a and 102 for b.
    for (object *box : {a, b, a, b})
        for (const char *name : {"patching_rect", "presentation_rect"})
            send(c, "setboxrect",
                 {sym(name), lng(SETBOXRECT_RECORDOLD), obj(box), num(rect(box, name).x + 1),
                  num(0), num(50), num(20)});
    jpatchercontroller_endtransaction(c);
    undoable_command *top = manager_of(p)->u_undostack->front();
    EXPECT_EQ(top->c_do->size(), 4u);
    EXPECT_EQ(top->c_undo->size(), 4u);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    // Undo returns to the places before the first round, not to 1 and 101, where the second round
    // began.
    EXPECT_EQ(rect(a).x, 0);
    EXPECT_EQ(rect(b).x, 100);
}

TEST_F(EditGeometry, TheViewsRecordOfAResizeKeepsTheFontSizeInTheSameStep) {
    object *p = patcher();
    object *c = controller_of(p);
    object *b = make(p, 0, 0);
    jbox_set_fontsize(b, 12);
    // Has to be read before the box changes: the rectangle and font size are set on the box
    // directly, and the controller learns the old values only from the arguments of
    // finishmoveorsizebox.
    qrect old = rect(b);
    jpatchercontroller_begintransaction(c, "resize");
    qrect bigger = {0, 0, 100, 40};
    jbox_set_rect_for_sym(b, gensym("patching_rect"), &bigger);
    jbox_set_fontsize(b, 24);
    // The 12 is the font size from before the resize. The new rectangle and size are already on
    // the box, and redo below must bring them back.
    EXPECT_EQ(jpatchercontroller_finishmoveorsizebox(c, b, gensym("patching_rect"), &old, 12), 0);
    jpatchercontroller_endtransaction(c);
    ASSERT_EQ(steps(p), 1u);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(xywh(b), (std::vector<double>{0, 0, 50, 20}));
    EXPECT_EQ(jbox_get_fontsize(b), 12);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(xywh(b), (std::vector<double>{0, 0, 100, 40}));
    EXPECT_EQ(jbox_get_fontsize(b), 24);
    // Outside a transaction there is nothing to record into.
    EXPECT_EQ(jpatchercontroller_finishmoveorsizebox(c, b, gensym("patching_rect"), &old, 12), -1);
}

// The spread is the largest coordinate less the smallest. In the first case x spreads 200 and y
// 20, so the boxes form a row at y 20, taken from the leftmost box. In the second both spread 20,
// and the tie makes a column at x 20, taken from the topmost box.
TEST_F(EditGeometry, LiningUpMakesARowOrAColumnByTheLargerSpread) {
    const struct {
        const char *why;
        double pos[3][2];
        double want[3][2];
    } cases[] = {
        {"wider than tall: a row at the leftmost top",
         {{0, 20}, {100, 0}, {200, 10}},
         {{0, 20}, {100, 20}, {200, 20}}},
        {"equal spreads: a column at the topmost left",
         {{20, 0}, {0, 20}, {10, 10}},
         {{20, 0}, {20, 20}, {20, 10}}},
    };
    for (const auto &k : cases) {
        object *p = patcher();
        object *c = controller_of(p);
        object *boxes[3];
        for (int i = 0; i < 3; i++)
            boxes[i] = make(p, k.pos[i][0], k.pos[i][1]);
        send(c, "alignboxes", {sym("patching_rect"), obj(boxes[0]), obj(boxes[1]), obj(boxes[2])});
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(rect(boxes[i]).x, k.want[i][0]) << k.why << " box " << i;
            EXPECT_EQ(rect(boxes[i]).y, k.want[i][1]) << k.why << " box " << i;
        }
        EXPECT_EQ(steps(p), 1u) << k.why;
        jpatchercontroller_undo(c);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(rect(boxes[i]).x, k.pos[i][0]) << k.why << " undone " << i;
    }
}

// Edges and centres are those of the bounds of both boxes. For align_center the middle is 40, so
// the boxes go to 40 - 10 = 30 and 40 - 20 = 20; for align_middle it is 30, giving 25 and 15. For
// align_right the first box goes to 80 - 20 = 60, and for align_bottom to 60 - 10 = 50. A name
// that is no alignment moves nothing.
TEST_F(EditGeometry, AligningEachEdge) {
    // Two boxes: (0, 0, 20, 10) and (40, 30, 40, 30); bounds 0..80, 0..60.
    const struct {
        const char *which;
        double a[2], b[2]; // x, y of each box afterwards
    } cases[] = {
        {"align_left", {0, 0}, {0, 30}},    {"align_center", {30, 0}, {20, 30}},
        {"align_right", {60, 0}, {40, 30}}, {"align_top", {0, 0}, {40, 0}},
        {"align_middle", {0, 25}, {40, 15}}, {"align_bottom", {0, 50}, {40, 30}},
        {"align_nothing", {0, 0}, {40, 30}},
    };
    for (const auto &k : cases) {
        object *p = patcher();
        object *c = controller_of(p);
        object *a = make(p, 0, 0, 20, 10), *b = make(p, 40, 30, 40, 30);
        send(c, "alignboxes_specific", {sym("patching_rect"), sym(k.which), obj(a), obj(b)});
        EXPECT_EQ(rect(a).x, k.a[0]) << k.which;
        EXPECT_EQ(rect(a).y, k.a[1]) << k.which;
        EXPECT_EQ(rect(b).x, k.b[0]) << k.which;
        EXPECT_EQ(rect(b).y, k.b[1]) << k.which;
    }
}

// The gap is the span less the widths, shared between neighbours. In the first case (220 - 60) / 2
// = 80, so the middle box goes to 0 + 20 + 80 = 100. In the second (120 - 300) / 2 is -90, which
// counts as 0, and the boxes stand at 0, 100 and 200.
TEST_F(EditGeometry, DistributingSpreadsEvenlyAndNeverOverlapsBelowAGapOfZero) {
    const struct {
        const char *why;
        const char *which;
        double x[3], w[3]; // given in argument order
        // Listed in argument order like x, not from left to right: the box given second stays
        // leftmost at 0.
        double want[3];
    } cases[] = {
        {"even gaps, sorted by left", "distribute_horizontally", {200, 0, 50},
         {20, 20, 20}, {200, 0, 100}},
        {"widths exceed the span: the boxes abut", "distribute_horizontally", {0, 10, 20},
         {100, 100, 100}, {0, 100, 200}},
    };
    for (const auto &k : cases) {
        object *p = patcher();
        object *c = controller_of(p);
        object *boxes[3];
        for (int i = 0; i < 3; i++)
            boxes[i] = make(p, k.x[i], 0, k.w[i], 20);
        EXPECT_EQ(send(c, "distribute", {sym("patching_rect"), sym(k.which), obj(boxes[0]),
                                         obj(boxes[1]), obj(boxes[2])}),
                  0);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(rect(boxes[i]).x, k.want[i]) << k.why << " box " << i;
    }
}

TEST_F(EditGeometry, SetZorderBringsBackTheExactOrder) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = make(p, 0, 0), *b = make(p, 0, 0), *d = make(p, 0, 0);
    std::vector<std::string> before = order(p); // d, b, a from the front
    jpatchercontroller_begintransaction(c, "order");
    atom boxes[3] = {obj(a), obj(b), obj(d)};
    // Must run before the list is reversed, as this saved order is the one undo returns to.
    jpatchercontroller_savezorders(c, nullptr, 3, boxes);
    // Reverse the order by hand, as a z-order message would, and record
    // the new order as the step's do.
    linklist_reverse(record(p)->p_boxes);
    std::vector<std::string> after = order(p);
    // Has to come before endtransaction, while the command is still open and its do list can be
    // reached.
    jpatchercontroller_savezorders(c, jpatchercontroller_opencommand(c)->c_do, 3, boxes);
    jpatchercontroller_endtransaction(c);
    ASSERT_NE(after, before);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(order(p), before);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(order(p), after);
    // An odd count of atoms names no pairs.
    EXPECT_EQ(send(c, "setzorder", {sym(before[0].c_str())}), -1);
}

TEST_F(EditGeometry, BringingToFrontUndoesToThePreviousOrder) {
    object *p = patcher();
    // Skips the test when the patcher has no such method, since the messages below depend on it.
    if (!object_getmethod(p, gensym("bringtofront")))
        GTEST_SKIP() << "the patcher's stacking messages are not here yet";
    object *c = controller_of(p);
    object *a = make(p, 0, 0), *b = make(p, 0, 0), *d = make(p, 0, 0);
    (void)b;
    std::vector<std::string> before = order(p);
    EXPECT_EQ(send(c, "bringtofront", {obj(a)}), 0);
    // The box made first starts at the back, so it has to pass both others to get here.
    EXPECT_EQ(order(p).front(), jbox_get_id(a)->name);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(order(p), before);
    // The undo above put d in front again, so this sends it past both others, the opposite way.
    EXPECT_EQ(send(c, "sendtoback", {obj(d)}), 0);
    EXPECT_EQ(order(p).back(), jbox_get_id(d)->name);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(order(p), before);
}

} // namespace
} // namespace qor::test
