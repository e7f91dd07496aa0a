// The canvas as a drop target: a hovering drag snaps to the left and top
// edges of nearby boxes with guides, never for colours or in a locked
// view, and leaving removes the guides; files dropped at fractional
// canvas points land as boxes at rounded ones; the drop frame follows the
// view's "dragactive"; and a drag list's components outlive nothing.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/dragdrop/drag_items.h"
#include "patcherview/dragdrop/jdrag_record.h"
#include "patcherview/overlays/alignment_guide_component.h"
#include "patcherview/overlays/double_holder_component.h"
#include "patcherview/overlays/drag_list_components.h"
#include "patcherview/overlays/draglist.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"

#include <cmath>

namespace qor::test {
namespace {

class CanvasDrop : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        jpatcher_set_locked(p_, 0);
        object_attr_setlong(view_, gensym("snaptoobjects"), 1);
        object_attr_setlong(view_, gensym("gridsnap"), 0);
    }
    void TearDown() override {
        jdrag_new();
        CanvasTest::TearDown();
    }
    int guides() const {
        int n = 0;
        for (juce::Component *c : canvas()->getToolsLayer()->getChildren())
            n += dynamic_cast<AlignmentGuideComponent *>(c) ? 1 : 0;
        return n;
    }
    // Snaps the canvas point as a hovering drag of that description.
    qpt hover(const juce::String &description, double x, double y) {
        int px = 0, py = 0;
        canvas()->canvasToComponentPosition(canvas(), x, y, px, py);
        juce::Point<int> p(px, py);
        const juce::DragAndDropTarget::SourceDetails d(description, nullptr, p);
        canvas()->itemSnapDragPosition(d, p);
        qpt out{0, 0};
        canvas()->componentPositionToCanvas(canvas(), p.x, p.y, out.x, out.y);
        return out;
    }
};

TEST_F(CanvasDrop, HoveringSnapsToBoxEdgesWithGuides) {
    ready(100, 100, 60, 20);
    _jdrag *d = jdrag_new();
    qor::jdrag_append(d, qor::filedrag_new(nullptr, gensym("metro"), gensym("object")), nullptr, 0);
    const juce::String object = jdrag_tostring(d);
    const qpt near = hover(object, 102, 150);
    EXPECT_EQ(near.x, 100);
    EXPECT_EQ(near.y, 150);
    EXPECT_EQ(guides(), 1) << "a vertical guide at the snapped left edge";
    const qpt both = hover(object, 98, 101);
    EXPECT_EQ(both.x, 100);
    EXPECT_EQ(both.y, 100);
    EXPECT_EQ(guides(), 2);
    const qpt far = hover(object, 200, 250);
    EXPECT_EQ(far.x, 200);
    EXPECT_EQ(guides(), 0);
    hover(object, 102, 150);
    canvas()->itemDragExit(juce::DragAndDropTarget::SourceDetails(object, nullptr, {0, 0}));
    EXPECT_EQ(guides(), 0) << "leaving removes the guides";

    // Colours never snap; nor does anything in a locked view.
    const juce::String colour = jdrag_color_tostring(gensym(""), 1, 0, 0, 1);
    EXPECT_EQ(hover(colour, 102, 150).x, 102);
    EXPECT_EQ(guides(), 0);
    jdrag_new();
    qor::jdrag_append(d, qor::filedrag_new(nullptr, gensym("metro"), gensym("object")), nullptr, 0);
    object_attr_setchar(view_, gensym("locked"), 1);
    EXPECT_EQ(hover(jdrag_tostring(d), 102, 150).x, 102);
    EXPECT_EQ(guides(), 0);
}

TEST_F(CanvasDrop, FilesDroppedAtFractionalPointsLandRounded) {
    object_attr_setfloat(view_, gensym("zoomfactor"), 1.5);
    canvas()->doUpdateBounds();
    const juce::StringArray files{"/nowhere/one.zzz"};
    ASSERT_TRUE(canvas()->isInterestedInFileDrag(files));
    double cx = 0, cy = 0;
    canvas()->componentPositionToCanvas(canvas(), 31, 47, cx, cy);
    ASSERT_NE(cx, std::floor(cx)) << "the point must fall between canvas units";
    canvas()->filesDropped(files, 31, 47);
    object *made = jpatcher_get_firstobject(p_);
    ASSERT_NE(made, nullptr);
    qrect r = {};
    jbox_get_patching_rect(made, &r);
    EXPECT_EQ(r.x, std::round(cx));
    EXPECT_EQ(r.y, std::round(cy));
}

TEST_F(CanvasDrop, TheViewsDragActiveSwitchesTheDropFrame) {
    EXPECT_FALSE(canvas()->isDragAndDropActive());
    object_method(view_, gensym("dragactive"), reinterpret_cast<void *>(qlong(2)));
    EXPECT_TRUE(canvas()->isDragAndDropActive());
    object_method(view_, gensym("dragactive"), nullptr);
    EXPECT_FALSE(canvas()->isDragAndDropActive());
}

TEST_F(CanvasDrop, ADragListsComponentsGoWithTheirView) {
    draglist_initclass();
    for (qlong grid : {0, 1}) {
        object *owner = &box(p_)->b.b_ob;
        object *list = static_cast<object *>(
            object_new(gensym("nobox"), gensym("draglist"), owner, grid));
        ASSERT_NE(list, nullptr);
        object *view = headless_view(p_);
        object_method(list, gensym("newpatcherview"), view);
        // Rows stay 30 high until the first "size"; the same size again
        // does nothing; "showview" needs a grid.
        object_method(list, gensym("showview"), reinterpret_cast<void *>(qlong(1)));
        atom size;
        atom_setfloat(&size, 30);
        object_method_typed(list, gensym("size"), 1, &size, nullptr);
        atom_setfloat(&size, 44);
        object_method_typed(list, gensym("size"), 1, &size, nullptr);
        object_free(view);
        // The view freed the components: these reach nothing freed.
        object_method_typed(list, gensym("size"), 1, &size, nullptr);
        atom_setfloat(&size, 50);
        object_method_typed(list, gensym("size"), 1, &size, nullptr);
        object_method_typed(list, gensym("refresh"), 0, nullptr, nullptr);
        jrgba colour = {1, 0, 0, 1};
        object_method(list, gensym("bgcolor"), &colour);
        object_free(list);
    }
}

} // namespace
} // namespace qor::test
