// Cursors set on boxes and canvases land on the components of real views:
// the box's component in one view, in every view of its patcher, or the
// canvas; kinds map to the toolkit's standard cursors one higher.
#include "tests/patcherview/components/box_component_fixture.h"

#include "graphics/input/mouse_cursor.h"
#include "graphics/surface/image_surface.h"

#include <gtest/gtest.h>

namespace qor::test {
namespace {

using Cursor = juce::MouseCursor;

TEST(MouseCursorKinds, EachKindIsTheStandardCursorOneHigher) {
    const struct {
        long type;
        Cursor::StandardCursorType shown;
    } cases[] = {
        {0, Cursor::NoCursor},
        {1, Cursor::NormalCursor},
        {3, Cursor::IBeamCursor},
        {6, Cursor::PointingHandCursor},
        {10, Cursor::UpDownLeftRightResizeCursor},
        {18, Cursor::BottomRightCornerResizeCursor},
        {19, Cursor::NormalCursor},
        {-1, Cursor::NormalCursor},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(qor::mouse_cursor(c.type) == Cursor(c.shown)) << c.type;
}

class MouseCursorOnViews : public BoxComponentTest {};

TEST_F(MouseCursorOnViews, BoxInOneViewInEveryViewAndTheCanvas) {
    PaintedBox *box = painted(10, 10, 40, 20);
    BoxComponent *c = show(&box->b.b_ob);
    jmouse_setcursor(v_, &box->b.b_ob, JMOUSE_CURSOR_POINTINGHAND);
    EXPECT_TRUE(c->getMouseCursor() == Cursor(Cursor::PointingHandCursor));
    // No view: every view of the box's patcher, this one among them.
    jmouse_setcursor(nullptr, &box->b.b_ob, JMOUSE_CURSOR_CROSSHAIR);
    EXPECT_TRUE(c->getMouseCursor() == Cursor(Cursor::CrosshairCursor));
    // Only a view: its canvas; an unknown kind is the arrow.
    jmouse_setcursor(v_, nullptr, JMOUSE_CURSOR_IBEAM);
    EXPECT_TRUE(content_of(v_)->getMouseCursor() == Cursor(Cursor::IBeamCursor));
    jmouse_setcursor(v_, nullptr, t_jmouse_cursortype(19));
    EXPECT_TRUE(content_of(v_)->getMouseCursor() == Cursor(Cursor::NormalCursor));
    jmouse_setcursor(nullptr, nullptr, JMOUSE_CURSOR_WAIT); // nothing to set: no fault
}

TEST_F(MouseCursorOnViews, ASurfaceCursorCarriesItsImage) {
    PaintedBox *box = painted(10, 10, 40, 20);
    BoxComponent *c = show(&box->b.b_ob);
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16, 16);
    jmouse_setcursor_surface(v_, &box->b.b_ob, s, 3, 4);
    EXPECT_FALSE(c->getMouseCursor() == Cursor(Cursor::NormalCursor));
    EXPECT_FALSE(c->getMouseCursor() == Cursor(Cursor::ParentCursor));
    jmouse_setcursor_surface(v_, &box->b.b_ob, nullptr, 0, 0); // no surface: unchanged
    EXPECT_FALSE(c->getMouseCursor() == Cursor(Cursor::ParentCursor));
    jgraphics_surface_destroy(s);
}

} // namespace
} // namespace qor::test
