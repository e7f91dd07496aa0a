// Patch lines and attribute values through the controller: lines made and
// removed in one step, connecting twice, corner points moved outside any
// caller's transaction, the count of lines at each inlet and outlet across
// every change and undo and a document's load, and attributes of boxes, the patcher and named
// objects with what their undo brings back.
#include "edit_fixture.h"

#include "boxes/iolets/jbox_iolets.h"
#include "patcher/lines/patcher_lines.h"

#include "support/post_capture.h"

#include "qor/json.h"
#include "qor/patchline.h"

#include <functional>

namespace qor::test {
namespace {

// Exercises lines between boxes, then attributes of boxes, patchers and named objects, by pairing
// each change with the state expected before and after undo and redo. Tests set their starting
// state straight on the patcher or the object, which records nothing, and make the change under
// test through the controller, so the step count speaks for that change alone. The clock in
// test_now() is shared by all steps: moving it on by 1000 keeps neighbouring steps apart, and
// leaving it alone lets steps of one name merge. Boxes and lines that an undo brings back are
// looked up again by id or by their ends, because the old pointers may no longer stand for them.
class EditLines : public EditTest {
protected:
    // Reads the corner points as a flat list x, y, x, y and trims it to the count the getter
    // returns. The buffer holds eight values, so a line with more than four corner points would
    // need a larger one here.
    static std::vector<double> midpoints(object *line) {
        double v[8] = {0};
        qlong n = object_attr_getdouble_array(line, gensym("midpoints"), 8, v);
        // The braces pick the iterator pair constructor, since pointers cannot become doubles, so
        // this copies the first n values and does not build a vector of two.
        return {v, v + n};
    }
    // Writes the points straight to the line's attribute without passing through the controller,
    // so no undo step comes of it. The tests lean on that when they count steps after a move.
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
    // Connecting by the patcher records no step, which is why the move below can be expected to
    // leave exactly one.
    jpatcher_connectobj(p, a, 0, b, 0, 0, 0, 0);
    object *line = jpatcher_getpatchline(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    // Well away from the ends' column, so no point snaps under the outlet.
    set_midpoints(line, {40, 50, 40, 150});
    atom l = obj(line);
    // The second argument asks for recording, then come the number of lines, the lines, and the
    // offset. With 5 and 7, the points (40, 50) and (40, 150) become (45, 57) and (45, 157). No
    // transaction is open here, so the call has to bring its own for the step to exist.
    ASSERT_EQ(jpatchercontroller_movelines(c, 1, 1, &l, 5, 7), 0);
    EXPECT_EQ(midpoints(line), (std::vector<double>{45, 57, 45, 157}));
    ASSERT_EQ(steps(p), 1u) << "one step holds both the old and the new points";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(midpoints(line), (std::vector<double>{40, 50, 40, 150}));
    // Redo must give the moved points again without adding the offset a second time: 45, not 50.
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
    // The same call with recording off: the point (40, 50) still moves by (1, 1) to (41, 51), but
    // the undo stack stays empty.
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
    // The message takes the lines themselves as its atoms, so several could go in one send and
    // share a step.
    EXPECT_EQ(send(c, "removelines", {obj(line)}), 0);
    EXPECT_EQ(linecount(p), 0u);
    // The message is plural, the undo name singular. The name is compared as exact text, so a
    // change of the key shows up here.
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "removeline");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    // Fetched again by its two ends, as the pointer held before the removal must not be used once
    // the line is gone.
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
    // With the clock moved on, a second step could not merge into the first and hide, so a count
    // of one really means that the repeated connect recorded nothing.
    test_now() += 1000;
    // Connecting what is already connected counts as success: the result is 0, not an error.
    EXPECT_EQ(jpatchercontroller_connectobjects(c, a, 0, b, 0, nullptr), 0);
    EXPECT_EQ(linecount(p), 1u);
    EXPECT_EQ(steps(p), 1u);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "insertobject");
    // One undo must empty the patcher. Had the repeated connect left a step, this undo would take
    // back that one and the line would still be there.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(linecount(p), 0u);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_NE(jpatcher_getpatchline(p, a, 0, b, 0), nullptr);
}

// The counts a box paints its connected inlets and outlets from, against
// what the line list says after each step: any path that joins, drops or
// brings back a line without telling the count shows here.
TEST_F(EditLines, IoletLineCountsFollowEveryChangeOfTheLines) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = make(p, 0, 0), *b = make(p, 0, 100), *d = make(p, 100, 100);
    // Copied into a string while b still exists, since later steps remove the box and only its id
    // finds the one that undo makes.
    const std::string b_id = jbox_get_id(b)->name;
    // Boxes by id: undoing a removal makes the box anew.
    auto box = [&](const std::string &id) { return jpatcher_getboxfromid(p, gensym(id.c_str())); };
    // Looks the line up at the moment it is needed, from outlet 0 to inlet 0, because undo and
    // redo replace the line objects between steps.
    auto line = [&](object *from, object *to) { return jpatcher_getpatchline(p, from, 0, to, 0); };
    // The three numbers are the lines expected at a's first outlet and at the first inlets of b
    // and d once act has run. Every line in this test starts at a, so a_out equals b_in plus d_in
    // in each row, a quick check when adding one.
    struct Step {
        const char *what;
        std::function<void()> act;
        qlong a_out, b_in, d_in;
    };
    // The rows form one sequence, and each starts from the lines the row before it left. Moving,
    // adding or dropping a row changes what the undo and redo rows after it act on, so their
    // expected counts have to be worked out again.
    const Step steps[] = {
        {"connect through the controller",
         [&] { jpatchercontroller_connectobjects(c, a, 0, b, 0, nullptr); }, 1, 1, 0},
        {"connect by the patcher", [&] { jpatcher_connectobj(p, a, 0, d, 0, 0, 0, 0); }, 2, 1, 1},
        {"connecting again makes no line", [&] { jpatcher_connectobj(p, a, 0, d, 0, 0, 0, 0); }, 2,
         1, 1},
        {"remove a line", [&] { send(c, "removelines", {obj(line(a, d))}); }, 1, 1, 0},
        {"undo the removal", [&] { jpatchercontroller_undo(c); }, 2, 1, 1},
        {"redo the removal", [&] { jpatchercontroller_redo(c); }, 1, 1, 0},
        {"undo the removal again", [&] { jpatchercontroller_undo(c); }, 2, 1, 1},
        {"free a line", [&] { object_free(line(a, d)); }, 1, 1, 0},
        {"remove a box with its line", [&] { send(c, "removeobjects", {obj(box(b_id))}); }, 0, 0,
         0},
        {"undo the box's removal", [&] { jpatchercontroller_undo(c); }, 1, 1, 0},
        {"redo the box's removal", [&] { jpatchercontroller_redo(c); }, 0, 0, 0},
        {"undo it again", [&] { jpatchercontroller_undo(c); }, 1, 1, 0},
        {"disconnect", [&] {
             // The ends go in the order source box, outlet, destination box, inlet. The
             // destination is found by id because the row before has undone b's removal.
             std::vector<atom> ends = {obj(a), lng(0), obj(box(b_id)), lng(0)};
             jpatcher_disconnect(p, gensym("disconnect"), 4, ends.data());
         }, 0, 0, 0},
    };
    // Keeps the most recent address of b, so that the count can still be asked for while the box
    // is removed.
    object *last_b = b;
    for (const Step &s : steps) {
        test_now() += 1000; // each step its own undo step
        s.act();
        // A removed box leaves no count behind under its address.
        object *now_b = box(b_id);
        // The last argument chooses the side, 0 for an inlet and 1 for an outlet, and the one
        // before it is the index on that side. While b is gone the question goes to its last
        // address, where the row expects 0.
        EXPECT_EQ(jpatcher_iolet_linecount(p, now_b ? now_b : last_b, 0, 0), s.b_in) << s.what;
        EXPECT_EQ(jpatcher_iolet_linecount(p, a, 0, 1), s.a_out) << s.what;
        EXPECT_EQ(jpatcher_iolet_linecount(p, d, 0, 0), s.d_in) << s.what;
        // The box's own yes or no answer has to agree with the patcher's count, so both are
        // checked after each step.
        EXPECT_EQ(jbox_io_isconnected(d, 0, 0), s.d_in > 0) << s.what;
        // The other ends: a's inlet and the destinations' outlets meet none.
        EXPECT_EQ(jbox_io_isconnected(a, 0, 0) + jbox_io_isconnected(d, 0, 1), 0) << s.what;
        if (now_b)
            EXPECT_EQ(jbox_io_isconnected(now_b, 0, 1), 0) << s.what;
        // An undone removal may put b at another address, so the newest one is remembered for the
        // next time it goes missing.
        last_b = now_b ? now_b : last_b;
    }
}

// Five lines are written in the text and three survive: obj-1 to obj-2, obj-1 to obj-3 once, and
// obj-2 to obj-3. The repeated line must not raise a count, and the one to obj-9 must leave none
// behind at obj-2.
TEST_F(EditLines, IoletLineCountsOfALoadedDocumentCountEachLineOnce) {
    const char *text =
        R"({"patcher": {"fileversion": 1, "boxes": [)"
        R"({"box": {"id": "obj-1", "qorclass": "ctl_editbox", "patching_rect": [0, 0, 50, 20]}},)"
        R"({"box": {"id": "obj-2", "qorclass": "ctl_editbox", "patching_rect": [0, 90, 50, 20]}},)"
        R"({"box": {"id": "obj-3", "qorclass": "ctl_editbox", "patching_rect": [90, 90, 50, 20]}}],)"
        R"("lines": [)"
        R"({"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},)"
        R"({"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0]}},)"
        R"({"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0]}},)"
        R"({"patchline": {"source": ["obj-2", 0], "destination": ["obj-3", 0]}},)"
        R"({"patchline": {"source": ["obj-2", 0], "destination": ["obj-9", 0]}}]}})";
    object *reader = jsonreader_new();
    atom value;
    atom_setlong(&value, 0);
    ASSERT_EQ(jsonreader_parse(reader, text, &value), QERR_NONE);
    object_free(reader);
    auto *document = static_cast<object *>(atom_getobj(&value));
    ASSERT_NE(document, nullptr);
    atom arg = obj(document);
    // Capturing starts before the patcher is made, because the message about the dropped line is
    // posted during the load.
    PostCapture cap;
    object *p = patcher(1, &arg);
    // The parsed document belongs to the test and is freed as soon as the patcher is built, so the
    // checks below also show that the patcher does not lean on it.
    object_free(document);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cap.count("1 patch line not made, box not found: obj-2 -> obj-9"), 1u);
    ASSERT_EQ(linecount(p), 3u) << "the duplicate and the line to a missing box are dropped";
    auto box = [&](const char *id) { return jpatcher_getboxfromid(p, gensym(id)); };
    // One row for each side of each box. The outlets add up to 2 + 1 + 0 and the inlets to 0 + 1 +
    // 2, both equal to the three lines kept, since every line has one end of each kind.
    const struct {
        const char *id;
        qlong outlet, expected;
    } rows[] = {{"obj-1", 1, 2}, {"obj-1", 0, 0}, {"obj-2", 0, 1}, {"obj-2", 1, 1},
                {"obj-3", 0, 2}, {"obj-3", 1, 0}};
    for (const auto &r : rows)
        EXPECT_EQ(jpatcher_iolet_linecount(p, box(r.id), 0, r.outlet), r.expected)
            << r.id << (r.outlet ? " outlet" : " inlet");
}

TEST_F(EditLines, NewLinesFromDictionariesAreSelectedAndUndoRemovesThem) {
    object *p = patcher();
    object *c = controller_of(p);
    // The selection is read from a view, so one has to exist before the lines are made.
    object *v = least_view(p);
    object *a = make(p, 0, 0), *b = make(p, 0, 100);
    char spec[128];
    // Gives text of the form "@source id 0 @destination id 0", which is read into the same two
    // keys a line has in a saved document: box id, then outlet or inlet index.
    std::snprintf(spec, sizeof spec, "@source %s 0 @destination %s 0", jbox_get_id(a)->name,
                  jbox_get_id(b)->name);
    dictionary *outer = dictionary_new();
    // The line's dictionary sits under the key "patchline", as in a document. It goes to the outer
    // dictionary, which is the only one freed here.
    dictionary_appenddictionary(outer, gensym("patchline"), &dictionary_fromtext(spec)->d_ob);
    EXPECT_EQ(send(c, "newlines", {obj(&outer->d_ob)}), 0);
    object_free(outer);
    object *line = jpatcher_getpatchline(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(selection(v, "selectedlines"), std::vector<object *>{line});
    // Lines from dictionaries are named "insertline", whereas connecting two boxes directly gives
    // "insertobject".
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
    // The two boxes start with different values of hidden, 0 for a and 1 for b. An undo that wrote
    // one value to both would pass with equal starts and fails with these.
    jbox_set_hidden(b, 1);
    // After the attribute name and the -1 come the number of values, the values, and then the
    // boxes to change.
    EXPECT_EQ(send(c, "setattr", {sym("ignoreclick"), lng(-1), lng(1), lng(1), obj(a), obj(b)}),
              0);
    EXPECT_EQ(send(c, "setattr", {sym("hidden"), lng(-1), lng(1), lng(0), obj(a), obj(b)}), 0);
    EXPECT_EQ(jbox_get_hidden(b), 0);
    EXPECT_EQ(steps(p), 1u) << "two quick setattr steps merge by name";
    // The merged step covers both attributes, so a single undo brings back hidden and ignoreclick
    // together, and a single redo sets them both again.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(jbox_get_hidden(a), 0);
    EXPECT_EQ(jbox_get_hidden(b), 1);
    EXPECT_EQ(jbox_get_ignoreclick(a), 0);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(jbox_get_hidden(b), 0);
    EXPECT_EQ(jbox_get_ignoreclick(b), 1);
}

TEST_F(EditAttributes, MenuFlagCommandsSetTheirAttribute) {
    // Start and want differ in every row. With equal values neither the command nor its undo would
    // leave a visible trace.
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
    // A fresh patcher for each command keeps the undo stacks apart, so the undo below can only
    // take back the command of this row.
    for (const auto &k : cases) {
        object *p = patcher();
        object *c = controller_of(p);
        object *b = make(p, 0, 0);
        // Set directly on the box, so the starting value is not itself a step that undo could
        // reach.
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
    // The starting grid is read from the patcher and not written into the test, so a changed
    // default does not break the comparison after undo.
    double grid[2] = {0, 0};
    object_attr_getdouble_array(p, gensym("gridsize"), 2, grid);
    // The count 2 tells how many of the following atoms are values, here 7 and 9.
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
    // The symbol is shared by the whole process, so whatever it was bound to is kept and put back
    // once the message has been sent.
    object *previous = static_cast<object *>(name->thing);
    name->thing = b;
    // Both the answer to whether undo is possible and the number of steps are noted first, since
    // either alone could stay the same while the other changed.
    qlong canundo = jpatchercontroller_canundo(c);
    size_t before = steps(p);
    // The target is given by name and found through the binding made above. Then follow the
    // attribute, the number of values and the value.
    EXPECT_EQ(send(c, "setglobalattr", {sym(name->name), sym("hidden"), lng(1), lng(1)}), 0);
    name->thing = previous;
    EXPECT_EQ(jbox_get_hidden(b), 1);
    EXPECT_EQ(jpatchercontroller_canundo(c), canundo);
    EXPECT_EQ(steps(p), before);
    EXPECT_EQ(send(c, "setglobalattr", {sym(""), sym("hidden"), lng(1), lng(1)}), -1);
}

} // namespace
} // namespace qor::test
