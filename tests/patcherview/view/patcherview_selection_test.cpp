// A view's selection seen from outside: the C helpers, the attributes
// (the owner's "selectedboxes" first, "fonttarget", "editbox"), one box
// edited in a whole nesting of views, and snapshots that draw what is
// selected and put everything back.
#include "tests/patcherview/canvas/canvas_fixture.h"
#include "tests/patcherview/canvas/headless_canvas_fixture.h"

#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/view/patcherview_selection.h"
#include "support/attr_objects.h"

#include "qor/atom.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "core/attributes/attr_answer.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// An owner with a "selectedboxes" of its own: the one box it names.
struct Owner {
    // The object header has to come first, since an Owner is handed about as a plain object
    // pointer and cast back.
    object ob;
    // Borrowed, and to be set before a view asks for the owner's selection, because the getter
    // reads it unchecked.
    object *box;
};

// The answer is the one named box whatever any canvas has selected, which lets a test tell the
// owner's answer from the canvas's.
qerr owner_selected(Owner *x, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_obj(argc, argv, x->box);
}

// The static is filled on the first call, so the class is made and registered once and later calls
// share it.
qorclass *owner_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("selection_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        // The owner supplies a getter and no setter, so it can answer for the selection but takes
        // no part in changing it.
        class_addattr(k, attribute_new(gensym("selectedboxes"), gensym("object"), 0,
                                       M(owner_selected), nullptr));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class ViewSelection : public CanvasTest {
protected:
    // Three boxes, each 30 by 20, stand in a row at x 10, 60 and 110 with gaps of 20 between them.
    // The line joins the first two, and the third starts unconnected. The base fixture runs first
    // because it provides view_ and p_.
    void SetUp() override {
        CanvasTest::SetUp();
        patcherview_set_locked(view_, 0);
        for (double x : {10.0, 60.0, 110.0}) {
            TestBox *t = box(p_);
            jbox_ready(&t->b);
            const qrect r{x, 20, 30, 20};
            jbox_set_patching_rect(&t->b.b_ob, &r);
            boxes_.push_back(&t->b.b_ob);
        }
        line_ = line(p_, reinterpret_cast<TestBox *>(boxes_[0]), 0,
                     reinterpret_cast<TestBox *>(boxes_[1]), 0);
    }
    // The returned vector owns the atoms, so a caller keeps it in a variable for as long as its
    // data() is in use.
    std::vector<atom> atoms(std::vector<object *> list) {
        std::vector<atom> out(list.size());
        for (size_t i = 0; i < list.size(); i++)
            atom_setobj(&out[i], list[i]);
        return out;
    }
    // In order of creation, left to right. The fixture frees none of them, and a test that frees a
    // box must also drop it from here.
    std::vector<object *> boxes_;
    object *line_ = nullptr;
};

TEST_F(ViewSelection, TheHelpersSelectThroughTheCanvas) {
    object *a = boxes_[0], *b = boxes_[1];
    EXPECT_EQ(patcherview_isboxselected(view_, a), 0);
    // The second box is named before the first on purpose: the attribute must answer in the order
    // of selecting, not in the order the boxes were made.
    std::vector<atom> two = atoms({b, a});
    patcherview_addboxestoselection(view_, 2, two.data());
    std::vector<atom> one = atoms({line_});
    patcherview_addlinestoselection(view_, 1, one.data());
    EXPECT_EQ(patcherview_isboxselected(view_, a), 1);
    EXPECT_EQ(patcherview_isboxselected(view_, boxes_[2]), 0);
    EXPECT_EQ(attr_objects(view_, "selectedboxes"), (std::vector<object *>{b, a}));
    EXPECT_EQ(attr_objects(view_, "selectedlines"), std::vector<object *>{line_});
    patcherview_deselectall(view_);
    EXPECT_TRUE(attr_objects(view_, "selectedboxes").empty());
    EXPECT_TRUE(attr_objects(view_, "selectedlines").empty());
    // Null views and empty lists change nothing.
    EXPECT_EQ(patcherview_isboxselected(nullptr, a), 0);
    EXPECT_EQ(patcherview_isboxselected(view_, nullptr), 0);
    patcherview_addboxestoselection(nullptr, 2, two.data());
    // A valid list with a count of 0, then a count of 1 with no list: either one alone is enough
    // to make the call do nothing.
    patcherview_addboxestoselection(view_, 0, two.data());
    patcherview_addlinestoselection(view_, 1, nullptr);
    patcherview_deselectall(nullptr);
    EXPECT_TRUE(attr_objects(view_, "selectedboxes").empty());
}

TEST_F(ViewSelection, TheAttributesAnswerFromTheCanvasOrTheOwner) {
    std::vector<atom> set = atoms({boxes_[2], boxes_[0]});
    object_attr_setvalueof(view_, gensym("selectedboxes"), 2, set.data());
    EXPECT_EQ(attr_objects(view_, "selectedboxes"), (std::vector<object *>{boxes_[2], boxes_[0]}));
    EXPECT_EQ(attr_objects(view_, "fonttarget"), (std::vector<object *>{boxes_[2], boxes_[0]}));
    EXPECT_TRUE(attr_objects(view_, "editbox").empty());
    canvas()->setCurrentEditBox(canvas()->boxComponentFromBox(boxes_[1]));
    EXPECT_EQ(attr_objects(view_, "editbox"), std::vector<object *>{boxes_[1]});
    // The box being edited is the only font target, although the selection set above named the
    // other two.
    EXPECT_EQ(attr_objects(view_, "fonttarget"), std::vector<object *>{boxes_[1]});
    canvas()->setCurrentEditBox(nullptr);
    // A count of 0 with no atoms is how the selection is cleared through the attribute.
    object_attr_setvalueof(view_, gensym("selectedboxes"), 0, nullptr);
    EXPECT_EQ(attr_objects(view_, "fonttarget"), std::vector<object *>{p_})
        << "with nothing selected, the patcher";

    auto *owner = static_cast<Owner *>(object_alloc(owner_class()));
    owner->box = boxes_[1];
    // A second view of the same patcher has a canvas of its own, so its selection starts apart
    // from that of view_.
    object *owned = headless_view(p_);
    ASSERT_NE(owned, nullptr);
    reinterpret_cast<patcherview *>(owned)->v_owner = &owner->ob;
    EXPECT_EQ(attr_objects(owned, "selectedboxes"), std::vector<object *>{boxes_[1]});
    // With a count of 1 only the first atom, boxes_[2], is used. The result is read from the
    // component because the attribute would still answer with the owner's boxes_[1].
    object_attr_setvalueof(owned, gensym("selectedboxes"), 1, set.data());
    EXPECT_EQ(reinterpret_cast<patcherview *>(owned)->v_component->getSelectedBoxes(),
              std::vector<object *>{boxes_[2]})
        << "setting selects in the view's own canvas";
    // The view goes before its owner, so v_owner never points at a freed object.
    object_free(owned);
    object_free(owner);
}

TEST_F(ViewSelection, SelectCountsAndHasFocusAnswersForTheCanvas) {
    // Only the difference is checked, since the fixture may already have selected the view.
    const qlong before = record()->v_selects;
    object_method(view_, gensym("select"));
    EXPECT_EQ(record()->v_selects, before + 1);
    EXPECT_EQ(object_method(view_, gensym("hasfocus")), nullptr) << "a canvas on no screen";
}

// Starting an edit in a view shown inside a box ends the reference of the
// enclosing view's edit, and the reverse; each view hears "editbox".
TEST_F(ViewSelection, OneBoxIsEditedInAWholeNestingOfViews) {
    // The inner view shows a different patcher with a box of its own, so the two edit boxes belong
    // to different canvases.
    object *inner_patcher = patcher();
    TestBox *t = box(inner_patcher);
    jbox_ready(&t->b);
    const qrect r{5, 5, 30, 20};
    jbox_set_patching_rect(&t->b.b_ob, &r);
    object *inner_view = headless_view(inner_patcher);
    auto *inner = reinterpret_cast<patcherview *>(inner_view)->v_component;
    BoxComponent *host = canvas()->boxComponentFromBox(boxes_[2]);
    // Putting the inner canvas inside the third box's component makes the outer canvas its top
    // level, and the shared edit box depends on that. The assertion below stops the test if the
    // nesting did not take.
    host->setContainedComponent(inner);
    ASSERT_EQ(inner->getTopLevelPatcherComponent(), canvas());

    BoxComponent *outer_box = canvas()->boxComponentFromBox(boxes_[0]);
    BoxComponent *inner_box = inner->boxComponentFromBox(&t->b.b_ob);
    // The outer edit starts first, so that the inner one has something to end; setting the outer
    // box again below tries the other direction.
    canvas()->setCurrentEditBox(outer_box);
    inner->setCurrentEditBox(inner_box);
    EXPECT_EQ(canvas()->getCurrentEditBox(), nullptr);
    EXPECT_EQ(inner->getCurrentEditBox(), inner_box);
    canvas()->setCurrentEditBox(outer_box);
    EXPECT_EQ(inner->getCurrentEditBox(), nullptr);
    EXPECT_EQ(canvas()->getCurrentEditBox(), outer_box);
    EXPECT_EQ(attr_objects(view_, "editbox"), std::vector<object *>{boxes_[0]});
    EXPECT_TRUE(attr_objects(inner_view, "editbox").empty());
    canvas()->setCurrentEditBox(nullptr);
    // The host lets go of the inner canvas before the inner view is freed, so it is not left
    // holding a component that has gone.
    host->setContainedComponent(nullptr);
    object_free(inner_view);
}

// The snapshot of the selected boxes is the view drawn with the others
// taken away, and everything it changed is as it was after.
TEST_F(ViewSelection, ASnapshotOfTheSelectionDrawsOnlyIt) {
    // This line runs from a selected box to the unselected one and is selected itself, while line_
    // joins two selected boxes but is hidden. The snapshot must therefore put back differing
    // hidden states, not simply show everything.
    object *other = line(p_, reinterpret_cast<TestBox *>(boxes_[1]), 0,
                         reinterpret_cast<TestBox *>(boxes_[2]), 0);
    jpatchline_set_hidden(line_, 1); // hidden before, and after
    std::vector<atom> sel = atoms({boxes_[0], boxes_[1]});
    object_attr_setvalueof(view_, gensym("selectedboxes"), 2, sel.data());
    std::vector<atom> lines = atoms({other});
    object_attr_setvalueof(view_, gensym("selectedlines"), 1, lines.data());
    // The fade time is static, shared by all canvases, so a snapshot that left it changed would
    // affect other views too.
    const int64_t fade = PatcherComponent::s_boxfadetime;

    // The area takes in all three boxes, the last of which ends at x 140 and y 40.
    qrect area{0, 0, 200, 100};
    const juce::Image snap = canvas()->createPatcherSnapshot(&area, true, true);
    // Everything as before.
    EXPECT_EQ(attr_objects(view_, "selectedboxes"), (std::vector<object *>{boxes_[0], boxes_[1]}));
    EXPECT_EQ(attr_objects(view_, "selectedlines"), std::vector<object *>{other});
    for (object *b : boxes_)
        EXPECT_FALSE(jbox_get_hidden(b));
    EXPECT_TRUE(jpatchline_get_hidden(line_));
    EXPECT_FALSE(jpatchline_get_hidden(other));
    EXPECT_EQ(PatcherComponent::s_boxfadetime, fade);
    EXPECT_EQ(snap.getWidth(), 200);
    EXPECT_EQ(snap.getHeight(), 100);

    const juce::Image all = canvas()->createPatcherSnapshot(&area, false, true);
    // An empty string from differences means the images match. This check shows that the third box
    // really changes the picture, without which the match further down would prove little.
    EXPECT_NE(differences(all, [&](int x, int y) { return snap.getPixelAt(x, y); }), "")
        << "the unselected box and its line draw when all is drawn";

    // The same document with the unselected box (and the line to it)
    // removed, drawn whole with nothing selected.
    object_attr_setvalueof(view_, gensym("selectedboxes"), 0, nullptr);
    object_attr_setvalueof(view_, gensym("selectedlines"), 0, nullptr);
    // Freeing the box takes its line with it. The pointer is dropped from boxes_ at once so that
    // nothing uses it again.
    object_free(boxes_[2]);
    boxes_.pop_back();
    const juce::Image want = canvas()->createPatcherSnapshot(&area, false, true);
    // The selected box whose line went with the removed box draws its
    // outlet as unconnected there: round it, both draw the same.
    const juce::Rectangle<int> outlet_box(60 - 8, 20 - 8, 30 + 16, 20 + 16);
    EXPECT_EQ(differences(snap,
                          [&](int x, int y) {
                              // Inside the excluded area the snapshot is compared with itself,
                              // which always matches; elsewhere it must equal the picture without
                              // the third box.
                              return outlet_box.contains(x, y) ? snap.getPixelAt(x, y)
                                                               : want.getPixelAt(x, y);
                          }),
              "");

    object_attr_setvalueof(view_, gensym("selectedboxes"), 0, nullptr);
    // With a grid size of 0 no grid is drawn, so the background should be one flat colour and any
    // pixel unlike the corner would come from a box or a line.
    PatcherTest::record(p_)->gridsize[0] = PatcherTest::record(p_)->gridsize[1] = 0;
    const juce::Image none = canvas()->createPatcherSnapshot(nullptr, true, false);
    const juce::Colour ground = none.getPixelAt(0, 0);
    EXPECT_EQ(differences(none, [&](int, int) { return ground; }), "")
        << "nothing selected: no boxes and no lines";
}

} // namespace
