// A box group's outline in a view: made when the group is first shown,
// drawn around the boxes' span in the contrast of the editing background
// (alpha 0.75 selected, 0.25 not), moved between the canvas's layers as
// it is selected, faded out when the view locks and shown again when it
// unlocks.
#include "support/window_settle.h"
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/components/box_group_component.h"
#include "patcherview/canvas/patcher_layer_component.h"

#include "boxes/groups/jboxgroup.h"
#include "tests/patcher/document/document_fixture.h"
#include "patcher/scripting/patcher_scripting.h"
#include "graphics/color/color_convert.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace {

using namespace qor::test;

class GroupOutline : public CanvasTest {
protected:
    t_jboxgroup *group_of_two() {
        patcherview_set_locked(view_, 0);
        a_ = &ready(100, 100, 40, 20)->b.b_ob;
        b_ = &ready(200, 150, 40, 20)->b.b_ob;
        ground_ = seen_at(kEdgeX, kMiddleY);
        atom both[2];
        atom_setobj(both, a_);
        atom_setobj(both + 1, b_);
        EXPECT_EQ(jboxgroup_newforpatcherview(view_, p_, 2, both), 0);
        return qor::jboxgroup_nth(p_, 0);
    }
    BoxGroupComponent *outline(t_jboxgroup *g) {
        std::vector<BoxGroupComponent *> all = qor::boxgroup_components(g);
        return all.size() == 1 ? all[0] : nullptr;
    }
    juce::Colour editing_background() {
        jrgba bg = {1, 1, 1, 1};
        jpatcher_get_editing_bgcolor(p_, &bg);
        return juce_color_from_jrgba(&bg);
    }
    // What the user sees at a canvas point: the view with its layers painted.
    juce::Colour seen_at(double x, double y) {
        const juce::Image shot = canvas()->createComponentSnapshot(canvas()->getLocalBounds());
        int cx = 0, cy = 0;
        canvas()->canvasToComponentPosition(canvas(), x, y, cx, cy);
        return shot.getPixelAt(cx, cy);
    }
    // The outline colour at that alpha laid over the background.
    juce::Colour expected(float alpha) {
        const juce::Colour bg = editing_background();
        return bg.overlaidWith(bg.contrasting(0.75f).withAlpha(alpha));
    }
    static bool near(juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
               std::abs(a.getBlue() - b.getBlue()) <= 2;
    }
    // Pumps the message loop until the toolkit's animator is done, bounded.
    static bool animations_done() {
        auto &animator = juce::Desktop::getInstance().getAnimator();
        return pump_until([&] { return !animator.isAnimating(); });
    }
    // The pixel column of the frame's left edge (the span's left edge; the
    // stroke is centred half a pixel before it), at the middle of the
    // span's height.
    static constexpr double kEdgeX = 100 - 1, kMiddleY = (100 + 170) / 2.0;
    object *a_ = nullptr, *b_ = nullptr;
    juce::Colour ground_; // what the edge's pixel showed before the group
};

TEST_F(GroupOutline, MadeOnFirstShowAndDrawnInTheContrastOfTheEditingBackground) {
    t_jboxgroup *g = group_of_two();
    BoxGroupComponent *c = outline(g);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isSelected()) << "a new group is selected in its view";
    EXPECT_EQ(c->getParentComponent(), canvas()->getHideWhenDraggingLayer());
    EXPECT_TRUE(near(seen_at(kEdgeX, kMiddleY), expected(0.75f)))
        << seen_at(kEdgeX, kMiddleY).toString() << " vs " << expected(0.75f).toString();

    qor::boxgroups_hooks().setselected(g, view_, false);
    EXPECT_FALSE(c->isSelected());
    EXPECT_EQ(c->getParentComponent(), canvas()->getToolsLayer());
    EXPECT_TRUE(near(seen_at(kEdgeX, kMiddleY), expected(0.25f)))
        << seen_at(kEdgeX, kMiddleY).toString() << " vs " << expected(0.25f).toString();


    // The boxes move: the frame follows their span.
    move_box(b_, 300, 150, 40, 20);
    jboxgroup_show(g, view_);
    EXPECT_EQ(outline(g), c) << "one outline per view";
    EXPECT_TRUE(near(seen_at(340 - 1, kMiddleY), expected(0.25f)));
}

TEST_F(GroupOutline, FadesWhenTheViewLocksAndShowsAgainWhenItUnlocks) {
    t_jboxgroup *g = group_of_two();
    qor::boxgroups_hooks().setselected(g, view_, false);
    BoxGroupComponent *c = outline(g);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->isShowing() || c->getParentComponent());

    patcherview_set_locked(view_, 1);
    ASSERT_TRUE(animations_done());
    EXPECT_EQ(c->getParentComponent(), nullptr);
    EXPECT_TRUE(near(seen_at(kEdgeX, kMiddleY), ground_)) << "no outline in a locked view";

    patcherview_set_locked(view_, 0);
    EXPECT_EQ(c->getParentComponent(), canvas()->getHideWhenDraggingLayer());
    EXPECT_TRUE(c->isVisible());
    EXPECT_TRUE(near(seen_at(kEdgeX, kMiddleY), expected(0.25f)));
}

TEST_F(GroupOutline, UngroupingDeletesTheOutline) {
    t_jboxgroup *g = group_of_two();
    ASSERT_NE(outline(g), nullptr);
    EXPECT_EQ(jboxgroup_removebox(g, b_, view_), 1);
    EXPECT_EQ(qor::jboxgroup_patchercount(p_), 0);
    EXPECT_TRUE(near(seen_at(kEdgeX, kMiddleY), ground_));
}

// Copying through the canvas carries the groups the copy holds whole: a
// pasted whole group is a group of the pasted boxes, and a copy of part
// of a group pastes no group.
TEST_F(GroupOutline, ACopyPastesTheGroupsItHoldsWholeAndNoPartOfOne) {
    light_box_class();
    patcherview_set_locked(view_, 0);
    const char *text = R"({"boxes": [
        {"box": {"id": "obj-1", "qorclass": "qortest_lightbox", "patching_rect": [20, 20, 40, 20]}},
        {"box": {"id": "obj-2", "qorclass": "qortest_lightbox", "patching_rect": [80, 20, 40, 20]}},
        {"box": {"id": "obj-3", "qorclass": "qortest_lightbox", "patching_rect": [140, 20, 40, 20]}}]})";
    dictionary *doc = parse_json(text);
    ASSERT_NE(doc, nullptr);
    jpatcher_pastefromdictionary(p_, doc);
    object_free(doc);
    object *one = jpatcher_getboxfromid(p_, gensym("obj-1"));
    object *two = jpatcher_getboxfromid(p_, gensym("obj-2"));
    object *three = jpatcher_getboxfromid(p_, gensym("obj-3"));
    ASSERT_TRUE(one && two && three);
    // Real box classes make themselves ready when made; the light boxes
    // are made ready here, as the canvas shows (and selects) only those.
    for (object *b : {one, two, three})
        jbox_ready(reinterpret_cast<jbox *>(b));
    atom pair[2];
    atom_setobj(pair, one);
    atom_setobj(pair + 1, two);
    ASSERT_EQ(jboxgroup_newforpatcherview(view_, p_, 2, pair), 0);

    auto copy_and_paste = [&](std::vector<object *> boxes) {
        std::vector<atom> atoms(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&atoms[i], boxes[i]);
        canvas()->deselectAll(PatcherComponent::BoxSelection);
        canvas()->addBoxesToSelection(long(atoms.size()), atoms.data());
        canvas()->menu_copy(false);
        canvas()->menu_paste(false);
    };
    copy_and_paste({one, two, three});
    ASSERT_EQ(qor::jboxgroup_patchercount(p_), 2) << "the whole group came along";
    const t_jboxgroup *pasted = qor::jboxgroup_nth(p_, 1);
    ASSERT_EQ(qor::jboxgroup_count(pasted), 2);
    for (qlong i = 0; i < 2; i++) {
        object *b = qor::jboxgroup_box(pasted, i);
        EXPECT_TRUE(b != one && b != two && b != three) << "a group of the new boxes";
        EXPECT_EQ(object_classname(b), gensym("qortest_lightbox"));
    }

    copy_and_paste({two, three});
    EXPECT_EQ(qor::jboxgroup_patchercount(p_), 2) << "part of a group pastes none of it";
}

} // namespace
