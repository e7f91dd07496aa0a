// Creating, removing and typing into boxes through the controller: what
// one undo step brings back (ids, stacking order, lines, the old object),
// transaction names, refusals, the placement of new boxes, and the recent
// list that new boxes join.
#include "edit_fixture.h"

#include "patcherview/canvas/patcher_component.h"

#include "patcher/controller/controller_hooks.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "qor/path.h"
#include "files/formats/fileformat_internal.h"
#include "qor/stringobj.h"

namespace qor::test {
namespace {

// Makes edits through the controller, by message or by C call, and then walks undo and redo to
// compare the patcher with what it was. Boxes are compared through their ids in list order, where
// the newest box comes first, and are fetched again by id after an undo or redo that may have
// replaced the object. Dictionaries sent to "newobjects" stay with the test, which frees them
// after the call. Where one test makes several edits of the same name, it moves the test clock on
// so that they stay separate steps.
class EditBoxes : public EditTest {
protected:
    // {"box": {...}} for "newobjects".
    static atom box_dictionary(const char *spec) {
        // The inner dictionary becomes part of the outer one, so the caller frees just the outer,
        // through the atom returned here.
        dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, gensym("box"), &dictionary_fromtext(spec)->d_ob);
        return obj(&outer->d_ob);
    }
};

TEST_F(EditBoxes, UndoOfCreationRemovesExactlyTheNewBoxesAndRedoBringsBackIdsAndOrder) {
    object *p = patcher();
    object *c = controller_of(p);
    // A box made outside the undo history, which has to outlast the undo of the two new ones.
    object *old = make(p, 300, 300);
    // The first atom carries the option flags, none here, and the box dictionaries follow it.
    std::vector<atom> args = {
        lng(0), box_dictionary("@qorclass ctl_editbox @patching_rect 10 10 40 20 @text a"),
        box_dictionary("@qorclass ctl_editbox @patching_rect 60 10 40 20 @text b")};
    EXPECT_EQ(send(c, "newobjects", args), 0);
    // The dictionaries are gone before the first undo, so the redo has to work from what the step
    // itself kept.
    for (atom &a : args)
        if (a.a_type == ATOM_OBJ)
            object_free(atom_getobj(&a));
    ASSERT_EQ(boxcount(p), 3u);
    std::vector<std::string> before = order(p);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "insertobjects");

    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(order(p), std::vector<std::string>{jbox_get_id(old)->name});

    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(order(p), before) << "same ids, same stacking";
    // Position 0 holds the box made last, which is "b". It is fetched by id because the redo makes
    // the box anew.
    object *again = jpatcher_getboxfromid(p, gensym(before[0].c_str()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(text_of(again), "b");
    // The redo's boxes come back once more after a second round.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(order(p), before);
}

// A box of a class nobody knows stands as a placeholder; undo and redo
// give back that same box, with its id, next to the others.
TEST_F(EditBoxes, PlaceholderBoxesComeBackOnceWithTheirIds) {
    object *p = patcher();
    object *c = controller_of(p);
    object *old = make(p, 300, 300);
    const char *specs[] = {
        "@qorclass ctl_no_such_class @patching_rect 10 10 40 20",
        "@qorclass ctl_no_such_class @patching_rect 10 10 40 20 @id obj-77",
        "@qorclass ctl_no_such_class @patching_rect 10 10 40 20 @id obj-1", // taken: renamed
    };
    for (const char *spec : specs) {
        test_now() += 1000;
        std::vector<atom> args = {lng(0), box_dictionary(spec)};
        send(c, "newobjects", args);
        object_free(atom_getobj(&args[1]));
        ASSERT_EQ(boxcount(p), 2u) << spec;
        std::vector<std::string> made = order(p);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(order(p), std::vector<std::string>{jbox_get_id(old)->name}) << spec;
        // The second round redoes a step that was already redone and undone once, which would show
        // a box that comes back twice. Each round ends with an undo, so the next spec starts from
        // the single old box, as the count of 2 above requires.
        for (int round = 0; round < 2; round++) {
            ASSERT_EQ(jpatchercontroller_redo(c), 0);
            EXPECT_EQ(order(p), made) << spec << " round " << round;
            ASSERT_EQ(jpatchercontroller_undo(c), 0);
            EXPECT_EQ(boxcount(p), 1u) << spec << " round " << round;
        }
    }
}

TEST_F(EditBoxes, NamesFollowTheNumberOfBoxes) {
    // Singular for one box and plural for two, both when making and when removing.
    const struct {
        int boxes;
        const char *create;
        const char *remove;
    } cases[] = {{1, "insertobject", "removeobject"}, {2, "insertobjects", "removeobjects"}};
    for (const auto &k : cases) {
        object *p = patcher();
        object *c = controller_of(p);
        std::vector<atom> args = {lng(0)};
        for (int i = 0; i < k.boxes; i++)
            args.push_back(box_dictionary("@qorclass ctl_editbox @patching_rect 0 0 10 10"));
        send(c, "newobjects", args);
        // Starts at 1 because the first atom is the flags number and holds no object.
        for (size_t i = 1; i < args.size(); i++)
            object_free(atom_getobj(&args[i]));
        EXPECT_STREQ(jpatchercontroller_topundoname(c), k.create);
        test_now() += 1000;
        // The boxes are gathered into a list of their own first, as the removal changes the
        // patcher's list.
        std::vector<atom> boxes;
        for (linklist_element *e = record(p)->p_boxes->l_head; e; e = e->next)
            boxes.push_back(obj(static_cast<object *>(e->item)));
        send(c, "removeobjects", boxes);
        EXPECT_STREQ(jpatchercontroller_topundoname(c), k.remove);
        EXPECT_EQ(boxcount(p), 0u);
    }
}

TEST_F(EditBoxes, UndoOfRemovalBringsBackTheBoxesWithTheirLinesAndOrder) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = make(p, 0, 0), *b = make(p, 0, 100), *d = make(p, 0, 200);
    jpatcher_connectobj(p, a, 0, b, 0, 0, 0, 0);
    jpatcher_connectobj(p, b, 0, d, 0, 0, 0, 0);
    std::vector<std::string> before = order(p);
    // Box b sits in the middle of a -> b -> d, so removing it takes both lines with it, and the
    // undo must restore lines in which b is the receiver as well as the sender.
    EXPECT_EQ(send(c, "removeobjects", {obj(b)}), 0);
    EXPECT_EQ(boxcount(p), 2u);
    EXPECT_EQ(linecount(p), 0u);

    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(order(p), before);
    EXPECT_EQ(linecount(p), 2u);
    // Only b left the patcher, so only b is looked up again; the pointers to a and d still hold.
    // As the middle of three it has index 1.
    object *back = jpatcher_getboxfromid(p, gensym(before[1].c_str()));
    EXPECT_NE(jpatcher_getpatchline(p, a, 0, back, 0), nullptr);
    EXPECT_NE(jpatcher_getpatchline(p, back, 0, d, 0), nullptr);

    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(boxcount(p), 2u);
    EXPECT_EQ(linecount(p), 0u);
}

TEST_F(EditBoxes, TooFewAtomsAnswerMinusOneAndLeaveNoTransactionOrStep) {
    object *p = patcher();
    object *c = controller_of(p);
    object *b = make(p, 0, 0);
    // Each row stops short or holds a kind of atom the operation cannot use. In "setattr" the
    // third atom counts the values after it, so one row promises a value and gives none, and the
    // other has a negative count. The "setboxrect" row gives three numbers where a rectangle needs
    // four.
    const struct {
        const char *message;
        std::vector<atom> args;
    } cases[] = {
        {"newobjects", {}},
        {"removeobjects", {}},
        {"removeobjects", {lng(1)}},
        {"setboxrect", {sym("patching_rect"), lng(1), obj(b), num(0), num(0), num(10)}},
        {"setattr", {sym("hidden"), lng(-1), lng(1)}},
        {"setattr", {sym("hidden"), lng(-1), lng(-1), obj(b)}},
        {"setpatcherattr", {sym("gridsize")}},
        {"setglobalattr", {sym("nosuchname"), sym("x")}},
        {"entertext", {obj(b)}},
        {"setzorder", {sym("obj-1")}},
        {"alignboxes", {sym("patching_rect"), obj(b)}},
        {"distribute", {sym("patching_rect"), sym("distribute_vertically"), obj(b), obj(b)}},
        {"completeconnection", {obj(b), lng(0)}},
        {"newlines", {}},
        {"removelines", {}},
        {"replace", {lng(0)}},
        {"sizeboxes", {obj(b)}},
    };
    for (const auto &k : cases) {
        std::vector<atom> args = k.args;
        EXPECT_EQ(send(c, k.message, args), -1) << k.message;
        EXPECT_FALSE(jpatchercontroller_insidetransaction(c)) << k.message;
        // All rows share one patcher, so the count staying at 0 also shows that no earlier row
        // left a step behind.
        EXPECT_EQ(steps(p), 0u) << k.message;
    }
}

TEST_F(EditBoxes, MonikersThatNameNothingAreSkipped) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = make(p, 0, 0), *b = make(p, 100, 0);
    // The moniker must be taken while the box is still in the patcher; the box is removed
    // afterwards, which leaves a name for nothing.
    object *gone = jpatcher_monikerforobject(p, b);
    atom self = obj(b);
    // Removed through the patcher and not the controller, so that this is not itself an edit to
    // undo.
    jpatcher_remove(p, gensym("remove"), 1, &self);
    // One value, 1, and then the two monikers or boxes it goes to. The lost one stands first, to
    // show that the operation goes on to the next instead of stopping.
    EXPECT_EQ(send(c, "setattr", {sym("hidden"), lng(-1), lng(1), lng(1), obj(gone), obj(a)}), 0);
    EXPECT_EQ(jbox_get_hidden(a), 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(jbox_get_hidden(a), 0);
    // Only a moniker that names nothing: nothing to do, no step.
    size_t before = steps(p);
    EXPECT_EQ(send(c, "removeobjects", {obj(gone)}), -1);
    EXPECT_EQ(steps(p), before);
    object_free(gone);
}

TEST_F(EditBoxes, RemovalIsRefusedWhileTheDebuggerStandsInTheObject) {
    object *p = patcher();
    object *c = controller_of(p);
    object *b = make(p, 0, 0);
    msg_stack *stack = msg_stack_current();
    ASSERT_NE(stack, nullptr);
    // Puts a frame on the message stack as if the box were in the middle of a "bang", which is the
    // state that makes the controller refuse.
    msg_stack_push(stack, b, gensym("bang"), 0, nullptr);
    PostCapture cap;
    send(c, "removeobjects", {obj(b)});
    // Taken off again right after the message, so the frame does not outlast the box or reach
    // another test.
    msg_stack_pop(stack);
    EXPECT_EQ(cap.count("removeobject: object in use by debugger"), 1u);
    EXPECT_EQ(boxcount(p), 1u);
    EXPECT_EQ(steps(p), 0u);
}

TEST_F(EditBoxes, TypingThatRemakesTheObjectUndoesToTheOldObjectWithItsLines) {
    object *p = patcher();
    object *c = controller_of(p);
    object *src = make(p, 0, 0), *box = make(p, 0, 50, 50, 20, "obj one");
    jpatcher_connectobj(p, src, 0, box, 0, 0, 0, 0);
    symbol *id = jbox_get_id(box);
    atom a = obj(box);
    jpatchercontroller_beginentertext(c, &a);
    ASSERT_EQ(jpatchercontroller_entertext(c, &a, 0, "obj two"), 0);
    // The id outlives the remaking of the box, the pointer may not, so the box is looked up by id
    // after the typing, the undo and the redo.
    object *now = jpatcher_getboxfromid(p, id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(reinterpret_cast<EditBox *>(now)->made, 2);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "typing");

    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    object *old = jpatcher_getboxfromid(p, id);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(text_of(old), "obj one");
    // The field read 2 after the typing and reads 1 again here. It tells the two objects apart,
    // which the text alone would not.
    EXPECT_EQ(reinterpret_cast<EditBox *>(old)->made, 1);
    EXPECT_NE(jpatcher_getpatchline(p, src, 0, old, 0), nullptr) << "its line came back";

    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    now = jpatcher_getboxfromid(p, id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(text_of(now), "obj two");
    EXPECT_EQ(boxcount(p), 2u);
}

TEST_F(EditBoxes, TypingThatKeepsTheBoxRecordsTextAndBothRectangles) {
    object *p = patcher();
    object *c = controller_of(p);
    object *box = make(p, 10, 10, 50, 20, "hello");
    atom a = obj(box);
    jpatchercontroller_beginentertext(c, &a);
    ASSERT_EQ(jpatchercontroller_entertext(c, &a, 0, "goodbye"), 0);
    // The newest step is at the front of the undo stack. Its c_do list holds the calls that carry
    // the edit out, in order: the text first, then one "setboxrect" for each of the two
    // rectangles.
    undoable_command *top = manager_of(p)->u_undostack->front();
    std::vector<std::string> dos;
    for (invocation *i : *top->c_do)
        dos.push_back(i->i_message->name);
    EXPECT_EQ(dos, (std::vector<std::string>{"entertext", "setboxrect", "setboxrect"}));
    // The box is not remade here, so the same pointer serves through undo and redo, unlike in the
    // test before.
    EXPECT_EQ(text_of(box), "goodbye");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(text_of(box), "hello");
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(text_of(box), "goodbye");
}

TEST_F(EditBoxes, DuplicateLandsFifteenAwayInOneStepThatUndoesExactly) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = make(p, 10, 20), *b = make(p, 10, 80);
    jpatcher_connectobj(p, a, 0, b, 0, 0, 0, 0);
    atom boxes[2] = {obj(a), obj(b)};
    EXPECT_EQ(jpatchercontroller_duplicateboxes(c, 2, boxes), 0);
    ASSERT_EQ(boxcount(p), 4u);
    EXPECT_EQ(linecount(p), 2u) << "the line among the copies is copied";
    EXPECT_EQ(steps(p), 1u);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "") << "no command labels without menus";
    std::vector<std::vector<double>> copies;
    for (linklist_element *e = record(p)->p_boxes->l_head; e; e = e->next)
        if (e->item != a && e->item != b)
            copies.push_back(xywh(static_cast<object *>(e->item)));
    // Sorted, because only the places of the copies matter here and not their order in the list.
    // From (10, 20) and (10, 80) both coordinates grow by 15, to (25, 35) and (25, 95), while the
    // size stays 50 by 20.
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(copies, (std::vector<std::vector<double>>{{25, 35, 50, 20}, {25, 95, 50, 20}}));
    qpt offset;
    jpatcher_getoffset(p, &offset);
    // The duplication must not have scrolled the patcher.
    EXPECT_EQ(offset.x, 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(boxcount(p), 2u);
    EXPECT_EQ(linecount(p), 1u);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(boxcount(p), 4u);
    EXPECT_EQ(linecount(p), 2u);
}

TEST_F(EditBoxes, NewBoxesAreSelectedAndShownInTheView) {
    object *p = patcher();
    object *c = controller_of(p);
    object *v = least_view(p);
    object *other = make(p, 0, 0);
    // Another box is selected beforehand, so the test sees the new box replace the selection and
    // not merely join it.
    object_attr_setvalueof(v, gensym("selectedboxes"), 1, &std::vector<atom>{obj(other)}[0]);
    std::vector<atom> args = {lng(NEWOBJ_SELECT | NEWOBJ_SCROLL),
                              box_dictionary("@qorclass ctl_editbox @patching_rect 5 6 17 18")};
    send(c, "newobjects", args);
    object_free(atom_getobj(&args[1]));
    const std::vector<object *> sel = selection(v, "selectedboxes");
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_NE(sel[0], other);
    EXPECT_EQ(view_record(v)->v_showcount, 1);
    // The view notes the rectangle it was asked to show as x, y, width and height; it has to be
    // the new box's own.
    EXPECT_EQ(std::vector<double>(view_record(v)->v_shown, view_record(v)->v_shown + 4),
              (std::vector<double>{5, 6, 17, 18}));
}

TEST_F(EditBoxes, PasteOutsideTheVisibleAreaLandsAtItsCornerAndTheOffsetStartsOver) {
    const struct {
        const char *why;
        double offset; // the controller's paste offset before the paste
        double x, y;   // where the pasted box lands
        double after;  // the offset once the rule ran
    } cases[] = {
        {"offset inside the area", 30, 130, 230, 30},
        {"offset past the area less 50", 700, 115, 215, 15},
    };
    // The copied box lies at (2000, 2000), far outside the visible area, so the paste lands at the
    // area's corner plus the offset. With 30 that is 100 + 30 = 130 and 200 + 30 = 230. An offset
    // of 700 is too large for the area, so it starts over at 15 and the box lands at (115, 215).
    for (const auto &k : cases) {
        object *p = patcher();
        object *c = controller_of(p);
        object *v = least_view(p);
        object *box = make(p, 2000, 2000);
        // The view's canvas shows the area from (100, 200) on.
        PatcherComponent *canvas = view_record(v)->v_component;
        // The bounds are brought up to date with the far box before the scroll, and the two checks
        // below make sure that the view really stands at the corner the numbers rely on.
        canvas->doUpdateBounds();
        const qpt corner{100, 200};
        canvas->scrollViewportTo(&corner, false);
        ASSERT_EQ(canvas->getVisibleCanvasRect().x, 100) << k.why;
        ASSERT_EQ(canvas->getVisibleCanvasRect().y, 200) << k.why;
        dictionary *d = nullptr;
        atom a = obj(box);
        ASSERT_EQ(jpatchercontroller_copytodictionary(c, 1, &a, &d), 0);
        jpatchercontroller *x = controller_record(c);
        // Set after the copy and straight before the paste, so the paste starts from exactly this
        // offset.
        x->c_pasteoffset[0] = x->c_pasteoffset[1] = k.offset;
        jpatchercontroller_pastefromdictionary(c, d, NEWOBJ_KEEPVISIBLE);
        object_free(d);
        // The newest box is first in the list, so index 0 is the pasted one.
        object *pasted = static_cast<object *>(linklist_getindex(record(p)->p_boxes, 0));
        ASSERT_NE(pasted, box) << k.why;
        EXPECT_EQ(rect(pasted).x, k.x) << k.why;
        EXPECT_EQ(rect(pasted).y, k.y) << k.why;
        EXPECT_EQ(x->c_pasteoffset[0], k.after) << k.why;
    }
}

TEST_F(EditBoxes, CollisionAvoidanceShiftsRightAndGivesUpPast500) {
    const struct {
        const char *why;
        double blocker_width; // one box overlapping the new one
        double x;             // where the new box ends
    } cases[] = {
        {"narrow blocker", 100, 103},
        {"blocker wider than 500", 600, 0},
    };
    // Both boxes start at x 0. The blocker of width 100 ends at 100, and the new box is moved to
    // 103, a gap of 3. To clear the blocker of width 600 it would have to move more than 500, so
    // it stays at 0 and overlaps. Only x changes.
    for (const auto &k : cases) {
        object *p = patcher();
        object *c = controller_of(p);
        make(p, 0, 0, k.blocker_width, 20);
        std::vector<atom> args = {lng(NEWOBJ_AVOIDCOLLISION),
                                  box_dictionary("@qorclass ctl_editbox @patching_rect 0 0 40 20")};
        send(c, "newobjects", args);
        object_free(atom_getobj(&args[1]));
        object *made = static_cast<object *>(linklist_getindex(record(p)->p_boxes, 0));
        EXPECT_EQ(rect(made).x, k.x) << k.why;
        EXPECT_EQ(rect(made).y, 0) << k.why;
    }
}

TEST_F(EditBoxes, AFileFoundNowherePastesNothingAndLeavesNoStep) {
    object *p = patcher();
    object *c = controller_of(p);
    // The failure must show in the answer alone: no box, no step, and no transaction left open
    // that would take in later edits.
    EXPECT_EQ(jpatchercontroller_pastefileat(c, "ctl_no_such_file.qorpat", nullptr, 0, 0), -1);
    EXPECT_EQ(boxcount(p), 0u);
    EXPECT_EQ(steps(p), 0u);
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c));
}

} // namespace
} // namespace qor::test

namespace qor::test {
namespace {

// An object holding patchers, as a box with subpatchers answers for them.
struct Holder {
    // The object header must come first, because the same address is passed as a plain object and
    // received as a Holder.
    object ob;
    object *subs[2];
};

// Null for an index other than 0 or 1 tells the caller that there are no more subpatchers.
void *holder_subpatcher(Holder *x, qlong index, void *) {
    return index >= 0 && index < 2 ? x->subs[index] : nullptr;
}

TEST_F(EditBoxes, AFileGoesIntoEverySubpatcherAsItsOwnStep) {
    // Registered once per process through the function static. ATOM_CANT marks a method that takes
    // raw C arguments and cannot be called with atoms.
    static qorclass *k = [] {
        qorclass *c = class_new("ctl_holder", nullptr, nullptr, sizeof(Holder), nullptr, 0);
        class_addmethod(c, M(holder_subpatcher), "subpatcher", ATOM_CANT, 0);
        return c;
    }();
    // The file is found in the default folder.
    const std::string folder = testing::TempDir(), file = folder + "ctl_paste_into.qorpat";
    int16_t where = 0;
    ASSERT_EQ(path_frompathname(folder.c_str(), &where, nullptr), 0);
    const int16_t previous = path_getdefault();
    // The paste below gives a bare file name, which is found only because its folder is now the
    // default. The former default was kept and is put back at the end.
    path_setdefault(where, 0);
    {
        FILE *f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("{\"patcher\": {\"boxes\": [{\"box\": {\"qorclass\": \"ctl_editbox\", "
                   "\"patching_rect\": [5, 5, 40, 20], \"text\": \"pasted\"}}], \"lines\": []}}",
                   f);
        // Closed before the paste, so that the whole text is written out when the file is read.
        std::fclose(f);
    }
    object *outer = patcher();
    object *a = patcher(), *b = patcher();
    qor::fileformat_ensure(); // the file's type comes from its suffix
    auto *h = static_cast<Holder *>(object_alloc(k));
    // The class has no constructor, so the subpatchers are filled in by hand before the holder is
    // used.
    h->subs[0] = a;
    h->subs[1] = b;
    EXPECT_EQ(jpatchercontroller_pastefileintoobject(controller_of(outer), &h->ob,
                                                     "ctl_paste_into.qorpat"),
              0);
    for (object *sub : {a, b}) {
        EXPECT_EQ(boxcount(sub), 1u);
        EXPECT_EQ(steps(sub), 1u) << "the step is the subpatcher's own";
    }
    // The outer controller only carries out the call. Its own patcher gains no box, so it records
    // no step either.
    EXPECT_EQ(steps(outer), 0u);
    // A dictionary has no "subpatcher" method to ask, which makes it the object that must be
    // refused with -1.
    dictionary *plain = dictionary_new();
    EXPECT_EQ(jpatchercontroller_pastefileintoobject(controller_of(outer), &plain->d_ob,
                                                     "ctl_paste_into.qorpat"),
              -1)
        << "an object without subpatchers";
    object_free(plain);
    object_free(&h->ob);
    path_setdefault(previous, 0);
    std::remove(file.c_str());
}

// Each box the controller makes joins "recent" under its patcher's class
// name space ("box" when it has none); an undo and redo add nothing more.
TEST_F(EditBoxes, NewBoxesReachTheRecentListOnceUnderThePatchersNameSpace) {
    struct Added {
        std::string name_space, list;
        object *box;
    };
    // Static because the hook below captures nothing and can only reach a variable that lasts. It
    // therefore has to be cleared before use, as it would keep entries from an earlier run.
    static std::vector<Added> added;
    added.clear();
    HooksEmptied<ControllerHooks> emptied(controller_hooks());
    controller_hooks().objectcollection_addobject = [](symbol *ns, symbol *list, object *box) {
        added.push_back({ns->name, list->name, box});
    };
    object *p = patcher();
    object *c = controller_of(p);
    std::vector<atom> args = {
        lng(0), box_dictionary("@qorclass ctl_editbox @patching_rect 10 10 40 20 @text a"),
        box_dictionary("@qorclass ctl_editbox @patching_rect 60 10 40 20 @text b")};
    ASSERT_EQ(send(c, "newobjects", args), 0);
    for (atom &a : args)
        if (a.a_type == ATOM_OBJ)
            object_free(atom_getobj(&a));
    ASSERT_EQ(added.size(), 2u);
    // The box pointers are read here, before the undo takes these boxes out of the patcher.
    for (const Added &a : added) {
        EXPECT_EQ(a.name_space, "box");
        EXPECT_EQ(a.list, "recent");
        EXPECT_STREQ(object_classname(a.box)->name, "ctl_editbox");
    }
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(added.size(), 2u) << "a redo brings boxes back; the user made nothing new";

    added.clear();
    // The name space is read from the patcher when a box is made, so it is set before the third
    // box, after the first two went in under "box".
    object_attr_setsym(p, gensym("classnamespace"), gensym("dsp.yez"));
    atom one[] = {lng(0), box_dictionary("@qorclass ctl_editbox @patching_rect 10 40 40 20 @text c")};
    ASSERT_EQ(send(c, "newobjects", std::vector<atom>(one, one + 2)), 0);
    // The message got a copy of the two atoms, but both copies point to the same dictionary, so it
    // is freed once, through the array.
    object_free(atom_getobj(one + 1));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].name_space, "dsp.yez");
}

} // namespace
} // namespace qor::test
