// Patch lines and attribute values through the controller: lines made and
// removed in one step, connecting twice, corner points moved outside any
// caller's transaction, and attributes of boxes, the patcher and named
// objects with what their undo brings back.
#include "edit_fixture.h"

#include "qor/patchline.h"

namespace qor::test {
namespace {

class EditLines : public EditTest {
protected:
    static std::vector<double> midpoints(object *line) {
        double v[8] = {0};
        qlong n = object_attr_getdouble_array(line, gensym("midpoints"), 8, v);
        return {v, v + n};
    }
    static void set_midpoints(object *line, std::vector<double> values) {
        std::vector<atom> atoms;
        for (double v : values)
            atoms.push_back(num(v));
        object_attr_setvalueof(line, gensym("midpoints"), qlong(atoms.size()), atoms.data());
    }
};

TEST_F(EditLines, MovingCornerPointsOutsideATransactionUndoesToTheOldPoints) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = make(p, 0, 0), *b = make(p, 0, 200);
    jpatcher_connectobj(p, a, 0, b, 0, 0, 0, 0);
    object *line = jpatcher_getpatchline(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    // Well away from the ends' column, so no point snaps under the outlet.
    set_midpoints(line, {40, 50, 40, 150});
    atom l = obj(line);
    ASSERT_EQ(jpatchercontroller_movelines(c, 1, 1, &l, 5, 7), 0);
    EXPECT_EQ(midpoints(line), (std::vector<double>{45, 57, 45, 157}));
    ASSERT_EQ(steps(p), 1u) << "one step holds both the old and the new points";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(midpoints(line), (std::vector<double>{40, 50, 40, 150}));
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(midpoints(line), (std::vector<double>{45, 57, 45, 157}));
}

TEST_F(EditLines, MovingCornerPointsWithoutRecordingLeavesNoStep) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = make(p, 0, 0), *b = make(p, 0, 200);
    jpatcher_connectobj(p, a, 0, b, 0, 0, 0, 0);
    object *line = jpatcher_getpatchline(p, a, 0, b, 0);
    set_midpoints(line, {40, 50});
    atom l = obj(line);
    ASSERT_EQ(jpatchercontroller_movelines(c, 0, 1, &l, 1, 1), 0);
    EXPECT_EQ(midpoints(line), (std::vector<double>{41, 51}));
    EXPECT_EQ(steps(p), 0u);
}

TEST_F(EditLines, RemovingAndMakingLinesAreOneStepEach) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = make(p, 0, 0), *b = make(p, 0, 100);
    jpatcher_connectobj(p, a, 0, b, 0, 0, 0, 0);
    object *line = jpatcher_getpatchline(p, a, 0, b, 0);
    set_midpoints(line, {3, 4});
    EXPECT_EQ(send(c, "removelines", {obj(line)}), 0);
    EXPECT_EQ(linecount(p), 0u);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "removeline");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    line = jpatcher_getpatchline(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(midpoints(line), (std::vector<double>{3, 4})) << "the line comes back as it was";
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(linecount(p), 0u);
}

TEST_F(EditLines, ConnectingTwiceMakesOneLineAndOneStep) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = make(p, 0, 0), *b = make(p, 0, 100);
    EXPECT_EQ(jpatchercontroller_connectobjects(c, a, 0, b, 0, nullptr), 0);
    test_now() += 1000;
    EXPECT_EQ(jpatchercontroller_connectobjects(c, a, 0, b, 0, nullptr), 0);
    EXPECT_EQ(linecount(p), 1u);
    EXPECT_EQ(steps(p), 1u);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "insertobject");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(linecount(p), 0u);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_NE(jpatcher_getpatchline(p, a, 0, b, 0), nullptr);
}

TEST_F(EditLines, NewLinesFromDictionariesAreSelectedAndUndoRemovesThem) {
    object *p = patcher();
    object *c = controller_of(p);
    object *v = least_view(p);
    object *a = make(p, 0, 0), *b = make(p, 0, 100);
    char spec[128];
    std::snprintf(spec, sizeof spec, "@source %s 0 @destination %s 0", jbox_get_id(a)->name,
                  jbox_get_id(b)->name);
    dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("patchline"), &dictionary_fromtext(spec)->d_ob);
    EXPECT_EQ(send(c, "newlines", {obj(&outer->d_ob)}), 0);
    object_free(outer);
    object *line = jpatcher_getpatchline(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(selection(v, "selectedlines"), std::vector<object *>{line});
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "insertline");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(linecount(p), 0u);
    EXPECT_TRUE(selection(v, "selectedlines").empty()) << "a freed line leaves the selection";
}

using EditAttributes = EditTest;

TEST_F(EditAttributes, SetattrUndoesEachBoxToItsOwnValue) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = make(p, 0, 0), *b = make(p, 0, 0);
    jbox_set_hidden(b, 1);
    EXPECT_EQ(send(c, "setattr", {sym("ignoreclick"), lng(-1), lng(1), lng(1), obj(a), obj(b)}),
              0);
    EXPECT_EQ(send(c, "setattr", {sym("hidden"), lng(-1), lng(1), lng(0), obj(a), obj(b)}), 0);
    EXPECT_EQ(jbox_get_hidden(b), 0);
    EXPECT_EQ(steps(p), 1u) << "two quick setattr steps merge by name";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(jbox_get_hidden(a), 0);
    EXPECT_EQ(jbox_get_hidden(b), 1);
    EXPECT_EQ(jbox_get_ignoreclick(a), 0);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(jbox_get_hidden(b), 0);
    EXPECT_EQ(jbox_get_ignoreclick(b), 1);
}

TEST_F(EditAttributes, MenuFlagCommandsSetTheirAttribute) {
    const struct {
        const char *message;
        const char *attr;
        qlong start, want;
    } cases[] = {
        {"hide", "hidden", 0, 1},
        {"show", "hidden", 1, 0},
        {"ignoreclick", "ignoreclick", 0, 1},
        {"respondtoclick", "ignoreclick", 1, 0},
        {"addtopresentation", "presentation", 0, 1},
        {"removefrompresentation", "presentation", 1, 0},
    };
    for (const auto &k : cases) {
        object *p = patcher();
        object *c = controller_of(p);
        object *b = make(p, 0, 0);
        object_attr_setlong(b, gensym(k.attr), k.start);
        EXPECT_EQ(send(c, k.message, {obj(b)}), 0) << k.message;
        EXPECT_EQ(object_attr_getlong(b, gensym(k.attr)), k.want) << k.message;
        ASSERT_EQ(jpatchercontroller_undo(c), 0) << k.message;
        EXPECT_EQ(object_attr_getlong(b, gensym(k.attr)), k.start) << k.message;
    }
}

TEST_F(EditAttributes, PatcherAttributesUndoAndGlobalAttributesLeaveNoStep) {
    object *p = patcher();
    object *c = controller_of(p);
    double grid[2] = {0, 0};
    object_attr_getdouble_array(p, gensym("gridsize"), 2, grid);
    EXPECT_EQ(send(c, "setpatcherattr", {sym("gridsize"), lng(2), num(7), num(9)}), 0);
    double now[2] = {0, 0};
    object_attr_getdouble_array(p, gensym("gridsize"), 2, now);
    EXPECT_EQ(now[0], 7);
    EXPECT_EQ(now[1], 9);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    object_attr_getdouble_array(p, gensym("gridsize"), 2, now);
    EXPECT_EQ(now[0], grid[0]);
    EXPECT_EQ(now[1], grid[1]);

    // A box bound to a name: the value changes, the undo stack does not.
    object *b = make(p, 0, 0);
    symbol *name = gensym("ctl_global_target");
    object *previous = static_cast<object *>(name->thing);
    name->thing = b;
    qlong canundo = jpatchercontroller_canundo(c);
    size_t before = steps(p);
    EXPECT_EQ(send(c, "setglobalattr", {sym(name->name), sym("hidden"), lng(1), lng(1)}), 0);
    name->thing = previous;
    EXPECT_EQ(jbox_get_hidden(b), 1);
    EXPECT_EQ(jpatchercontroller_canundo(c), canundo);
    EXPECT_EQ(steps(p), before);
    EXPECT_EQ(send(c, "setglobalattr", {sym(""), sym("hidden"), lng(1), lng(1)}), -1);
}

} // namespace
} // namespace qor::test
