// A box component over a real box in a headless canvas: where it sits for
// a box rectangle and a zoom, the boxes no pixel can show, its layers,
// and the services the canvas and the view call on it.
#include "tests/patcherview/components/box_component_fixture.h"

#include "boxes/layers/box_layer.h"
#include "patcherview/components/zoom_controller.h"

#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/patcher.h"

#include <cmath>
#include <limits>

namespace {

using namespace qor::test;

// The margin is seven canvas units times the zoom, rounded once to whole pixels. Halves go up: 7 *
// 1.5 = 10.5 gives 11 and 7 * 0.5 = 3.5 gives 4, while 7 * 0.25 = 1.75 gives 2.
TEST_F(BoxComponentTest, TheMarginIsSevenUnitsRoundedToPixelsAtEachZoom) {
    BoxComponent *c = show(&painted(40, 30, 60, 20)->b.b_ob);
    EXPECT_EQ(BoxComponent::getMargin(), 7.0);
    const struct {
        double zoom;
        int pixels;
    } cases[] = {{1.0, 7}, {1.5, 11}, {2.0, 14}, {0.5, 4}, {0.25, 2}, {3.0, 21}};
    for (const auto &k : cases) {
        zoom(k.zoom);
        EXPECT_EQ(c->getMarginForScreen(), k.pixels) << "zoom " << k.zoom;
    }
}

TEST_F(BoxComponentTest, ItSitsAtTheBoxRectangleGrownBySevenUnitsAtEachZoom) {
    const struct {
        double x, y, w, h, zoom;
    } cases[] = {{40, 30, 60, 20, 1.0}, {40, 30, 60, 20, 2.0}, {0, 0, 10, 10, 1.5},
                 {-20, 15, 33, 22, 1.0}, {100.5, 7.25, 45, 18, 2.0}};
    for (const auto &k : cases) {
        PaintedBox *b = painted(k.x, k.y, k.w, k.h);
        BoxComponent *c = show(&b->b.b_ob);
        // The zoom changes after the component is shown, so the bounds below also prove that it is
        // placed anew when the zoom changes. The canvas-relative rectangle stays in unzoomed units
        // and is expected to be exact.
        zoom(k.zoom);
        double x = 0, y = 0, w = 0, h = 0;
        c->getBoundsCanvasRelative(x, y, w, h);
        EXPECT_EQ(x, k.x - 7);
        EXPECT_EQ(y, k.y - 7);
        EXPECT_EQ(w, k.w + 14);
        EXPECT_EQ(h, k.h + 14);
        // In the box layer's pixels: the canvas origin plus the zoomed
        // corners, each rounded to the nearest pixel.
        juce::Point<int> o;
        canvas()->canvasToComponentPosition(canvas()->getBoxLayer(), 0, 0, o.x, o.y);
        const int left = o.x + int(std::lround(k.zoom * (k.x - 7)));
        const int top = o.y + int(std::lround(k.zoom * (k.y - 7)));
        const int right = o.x + int(std::lround(k.zoom * (k.x + k.w + 7)));
        const int bottom = o.y + int(std::lround(k.zoom * (k.y + k.h + 7)));
        // Each edge is rounded by itself, so the width is the difference of two rounded edges and
        // not a rounded width. For the 10 by 10 box at 0, 0 and zoom 1.5, left is -10.5, rounded
        // to -11, and right is 25.5, rounded to 26: 37 pixels wide, although 24 * 1.5 is 36.
        EXPECT_EQ(c->getBounds(), juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom))
            << k.x << " " << k.y << " zoom " << k.zoom;
        zoom(1.0);
    }
}

TEST_F(BoxComponentTest, ChildrenSitInsideTheMarginAndTakeClicksOnlyWhenLocked) {
    BoxComponent *c = show(&painted(40, 30, 60, 20)->b.b_ob);
    zoom(2.0);
    juce::Component child;
    child.setInterceptsMouseClicks(true, false); // its own, kept for locked views
    c->setContainedComponent(&child);
    // At zoom 2 the margin is 14 pixels on each side, hence 28 off each dimension. The 60 by 20
    // box gives a component of 148 by 68 and leaves the child 120 by 40, the box's own size
    // doubled.
    EXPECT_EQ(child.getBounds(), juce::Rectangle<int>(14, 14, c->getWidth() - 28, c->getHeight() - 28));
    bool clicks = true, children = true;
    child.getInterceptsMouseClicks(clicks, children);
    EXPECT_FALSE(clicks) << "unlocked: the canvas edits the box";
    c->notify_locked(true);
    child.getInterceptsMouseClicks(clicks, children);
    EXPECT_TRUE(clicks);
    // The child came with clicks on for itself and off for its children. Getting that same pair
    // back after locking shows that its own flags are restored, not the toolkit's default of both
    // on.
    EXPECT_FALSE(children);
    c->notify_locked(false);
    child.getInterceptsMouseClicks(clicks, children);
    EXPECT_FALSE(clicks);
    // The child lives on the stack, so both ties to it, the parent link and the contained pointer,
    // are undone before it goes away.
    c->removeChildComponent(&child);
    c->setContainedComponent(nullptr);

    // A juce::ProgressBar reads its value by reference, so this variable has to outlive the bar.
    // The stopProgress call below ends the bar while the variable is still in scope.
    double progress = 0.5;
    c->startProgress(&progress);
    ASSERT_NE(c->getProgressBar(), nullptr);
    // The child is detached by now but keeps its last bounds, so it still serves as the measure of
    // the area inside the margin.
    EXPECT_EQ(c->getProgressBar()->getBounds(), child.getBounds());
    EXPECT_EQ(c->getProgressBar()->findColour(juce::ProgressBar::backgroundColourId),
              juce::Colours::white.withAlpha(0.0f));
    // The box's bgcolor is white: its full contrast, half transparent.
    jrgba white{1, 1, 1, 1}, contrast{};
    jgraphics_jrgba_contrasting(&contrast, &white, 1.0);
    const juce::Colour fg = c->getProgressBar()->findColour(juce::ProgressBar::foregroundColourId);
    EXPECT_TRUE(near_colour(fg, colour(contrast), 1));
    // A juce::Colour holds alpha in eight bits, so one half cannot be stored exactly; the
    // tolerance covers that step of about 0.004.
    EXPECT_NEAR(fg.getFloatAlpha(), 0.5f, 0.01f);
    c->stopProgress();
    EXPECT_EQ(c->getProgressBar(), nullptr);
}

TEST_F(BoxComponentTest, ImageBufferingStopsAboveZoomFourAndReturnsAtFour) {
    PaintedBox *b = painted(40, 30, 60, 20);
    // The flag is set before the component is shown, because the check that follows expects the
    // buffer without any further resize.
    b->b.b_useimagebuffer = 1;
    BoxComponent *c = show(&b->b.b_ob);
    EXPECT_NE(c->getCachedComponentImage(), nullptr);
    // The zooms cross the limit in both directions: 5 drops the buffer, 4 brings it back, 4.5
    // drops it and 1 brings it back. Exactly 4 still counts as buffered.
    for (double z : {5.0, 4.0, 4.5, 1.0}) {
        zoom(z);
        c->resized();
        EXPECT_EQ(c->getCachedComponentImage() != nullptr, z <= 4.0) << "zoom " << z;
    }
    b->b.b_useimagebuffer = 0;
    // The box flag is written straight into the struct, which tells nobody; resized() is what
    // makes the component read it again.
    c->resized();
    EXPECT_EQ(c->getCachedComponentImage(), nullptr);
}

// A document may hold any double: a box that no pixel can show is placed
// nowhere, takes no click, paints nothing and stays as the document has it.
TEST_F(BoxComponentTest, ABoxNoPixelCanShowIsNeitherDrawnNorClicked) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x, y, w, h, zoom;
        bool drawable;
    } cases[] = {
        {nan, 30, 60, 20, 1, false},   {40, nan, 60, 20, 1, false}, {40, 30, inf, 20, 1, false},
        {40, 30, 60, -inf, 1, false},  {-inf, 30, 60, 20, 1, false}, {1e300, 30, 60, 20, 1, false},
        {40, -1e12, 60, 20, 1, false}, {40, 30, 60, -5, 1, false},   {1e7, 30, 60, 20, 1, true},
        {1e7, 30, 60, 20, 2, false},   {40, 30, 60, 20, 1, true},
    };
    // The limit applies to zoomed coordinates: the box at 1e7 is drawable at zoom 1, but not at
    // zoom 2, where it would lie at 2e7 pixels. A finite negative width is refused just like NaN
    // and infinity.
    for (const auto &k : cases) {
        PaintedBox *b = painted(k.x, k.y, k.w, k.h);
        BoxComponent *c = show(&b->b.b_ob);
        zoom(k.zoom);
        const qrect r{k.x, k.y, k.w, k.h};
        EXPECT_EQ(box_rect_drawable(r, k.zoom), k.drawable) << k.x << " " << k.y << " " << k.w;
        qrect got{};
        // The component has to give the same verdict as the free function box_rect_drawable, so
        // the two are checked against one expected value.
        EXPECT_EQ(c->getBoxRect(got), k.drawable);
        if (!k.drawable) {
            EXPECT_TRUE(c->getBounds().isEmpty());
            EXPECT_FALSE(c->hitTest(0, 0));
        }
        // Showing and zooming may already have painted the box, so the count starts again here and
        // covers only the two paints below.
        b->paints = 0;
        shot();
        juce::Image own(juce::Image::ARGB, 200, 200, true);
        juce::Graphics g(own);
        // Painting the component straight into its own image ignores where it sits on the canvas.
        // The box at 1e7 lies far outside a canvas snapshot, yet must paint here.
        c->paintEntireComponent(g, false);
        EXPECT_EQ(b->paints > 0, k.drawable && !c->getBounds().isEmpty());
        // The document keeps exactly what it had.
        const double kept[4] = {k.x, k.y, k.w, k.h};
        // NaN never compares equal to itself, so a NaN field is checked with isnan and the others
        // by exact equality.
        for (int i = 0; i < 4; i++)
            EXPECT_TRUE(std::isnan(kept[i]) ? std::isnan(b->b.b_patching_rect[i])
                                            : b->b.b_patching_rect[i] == kept[i]);
        // Drops the last entry of the fixture's components_ before the zoom is reset, so that
        // components do not pile up from case to case.
        components_.pop_back();
        zoom(1.0);
    }
}

TEST_F(BoxComponentTest, CanvasCoordinatesAreClampedBeforeBecomingPixels) {
    ZoomController *z = canvas()->getZoomController();
    int x = 0, y = 0;
    // Converting NaN or an out-of-range double to int is undefined in C++, so the clamp has to
    // come first. NaN lands on the canvas origin, as 0 would, and 1e300 becomes a large int beyond
    // 2^29.
    z->canvasToWorld(std::numeric_limits<double>::quiet_NaN(), 1e300, x, y);
    EXPECT_EQ(x, ZoomController::canvas_origin_offset);
    EXPECT_GT(y, 1 << 29);
    // The axes are clamped separately: an infinite x leaves the ordinary y of 10 at its exact
    // place, ten pixels past the origin offset.
    z->canvasToWorld(-std::numeric_limits<double>::infinity(), 10, x, y);
    EXPECT_LT(x, -(1 << 29));
    EXPECT_EQ(y, ZoomController::canvas_origin_offset + 10);
}

TEST_F(BoxComponentTest, LayersAreMadeOnRequestAndAnsweredThroughTheView) {
    PaintedBox *b = painted(40, 30, 60, 20);
    object *box = &b->b.b_ob;
    BoxComponent *c = show(box);
    symbol *name = gensym("dial");
    EXPECT_EQ(c->removeLayer(name), -1) << "no table yet";
    EXPECT_EQ(c->invalidateLayer(name), -1);
    // Passing false only looks a layer up. It must not create one, or the request through the view
    // below would no longer be the first.
    EXPECT_EQ(c->getLayer(name, false), nullptr);
    t_boxlayer *layer = jbox_get_layer(box, v_, name);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(c->getLayer(name, false), layer);
    EXPECT_EQ(layer->name, name);
    // The flag is cleared by hand before each invalidation, so a 1 afterwards can only come from
    // the call being tested.
    layer->invalid = 0;
    EXPECT_EQ(c->invalidateLayer(name), 0);
    EXPECT_EQ(layer->invalid, 1);
    layer->invalid = 0;
    jbox_invalidate_layer(box, v_, nullptr);
    EXPECT_EQ(layer->invalid, 1) << "every layer of the box";
    EXPECT_EQ(c->removeLayer(name), 0);
    EXPECT_EQ(c->getLayer(name, false), nullptr);
    // Removal is not idempotent: the first call reports 0, and a second one for the same name
    // reports -1, as for a name never made.
    EXPECT_EQ(c->removeLayer(name), -1);
    EXPECT_EQ(object_method(v_, gensym("patchercomponent")), canvas());
    PaintedBox *other = painted(200, 30, 20, 20);
    EXPECT_EQ(jbox_get_layer(&other->b.b_ob, v_, name), nullptr) << "no component, no layer";
}

TEST_F(BoxComponentTest, SelectionSeenByBoxClassesIsFalseWhenLockedOrWithoutComponent) {
    PaintedBox *b = painted(40, 30, 60, 20);
    object *box = &b->b.b_ob;
    EXPECT_FALSE(jbox_is_selected_in_view(box, v_));
    BoxComponent *c = show(box);
    EXPECT_FALSE(jbox_is_selected_in_view(box, v_));
    select(c, true);
    EXPECT_TRUE(c->isSelected());
    EXPECT_TRUE(jbox_is_selected_in_view(box, v_));
    // Nothing but the lock changes between the true answer above and the false one below. Box
    // classes therefore see no selection in a locked view, even for a box just selected.
    patcherview_set_locked(v_, 1);
    EXPECT_FALSE(jbox_is_selected_in_view(box, v_));
    EXPECT_FALSE(jbox_is_selected_in_view(nullptr, v_));
}

TEST_F(BoxComponentTest, LockAndPresentationDecideFocusAndVisibility) {
    PaintedBox *b = painted(40, 30, 60, 20);
    BoxComponent *c = show(&b->b.b_ob);
    const struct {
        bool locked, canhilite, hidden;
        bool focus, visible;
    } cases[] = {
        {false, false, false, true, true}, {true, false, false, false, true},
        {true, true, false, true, true},   {true, false, true, false, false},
        {false, false, true, true, true}, // hidden on lock only
    };
    // The table follows two rules. Focus is wanted when the view is unlocked or the box has
    // b_canhilite; the box is visible unless the view is locked and b_hidden is set. So a locked,
    // hidden box is {true, false, true} and gets neither.
    for (const auto &k : cases) {
        patcherview_set_locked(v_, k.locked);
        b->b.b_canhilite = k.canhilite;
        b->b.b_hidden = k.hidden;
        // The box flags are set directly in the struct, so the component learns of them only
        // through these two calls, made after the view's lock has changed.
        c->notify_locked(k.locked);
        c->notify_presentation();
        EXPECT_EQ(c->getWantsKeyboardFocus(), k.focus) << k.locked << k.canhilite << k.hidden;
        EXPECT_EQ(c->getMouseClickGrabsKeyboardFocus(), k.focus);
        EXPECT_EQ(c->isVisible(), k.visible) << k.locked << k.canhilite << k.hidden;
    }
}

// Without a text field nothing edits: every text service declines.
TEST_F(BoxComponentTest, ABoxWithoutTextFieldNeitherEditsNorTakesTextCommands) {
    BoxComponent *c = show(&painted(40, 30, 60, 20)->b.b_ob);
    EXPECT_EQ(c->getTextfieldComponent(), nullptr);
    EXPECT_FALSE(c->isEditing());
    EXPECT_FALSE(c->canEdit());
    EXPECT_FALSE(c->beginEdit(nullptr));
    EXPECT_TRUE(c->canSelect());
    // These three calls return nothing to check. They have to come back without a text field to
    // work on, and the isEditing test after them shows that none of them started an edit.
    c->setTextHighlightedRegion(2, -1);
    c->insertText(const_cast<char *>("abc"));
    c->menu_clear();
    EXPECT_FALSE(c->isEditing());
    EXPECT_EQ(c->getType(), gensym("box"));
    EXPECT_EQ(c->getObject(), c->getBox());
    EXPECT_EQ(int(c->getProperties()[BoxComponent::PROP_BOXCOMPONENT]), 1);
}

// The jbox has to stay the first member: the same address is used as the object, as the jbox and
// as the Watched that the methods receive.
struct Watched {
    jbox b;
    long moved;
    long shown;
};

void *watched_moved(Watched *x, object *, object *) {
    x->moved++;
    return nullptr;
}
// The body does nothing because only the presence of the method matters: boxWantsDoubleClick is
// expected to be true for a class that has it.
void *watched_dblclick(Watched *, object *, long, long) { return nullptr; }

qorclass *watched_class(bool watch, bool dbl) {
    // Each combination gets its own class name, so the variants do not collide: both flags give
    // boxcomponent_watched_wd, neither gives the bare prefix.
    const std::string name = std::string("boxcomponent_watched_") + (watch ? "w" : "") +
                             (dbl ? "d" : "");
    qorclass *k = class_new(name.c_str(), nullptr, nullptr, sizeof(Watched), nullptr, 0);
    if (watch)
        class_addmethod(k, M(watched_moved), "boxscreenrectchanged", ATOM_CANT, 0);
    if (dbl)
        class_addmethod(k, M(watched_dblclick), "mousedoubleclick", ATOM_CANT, 0);
    jbox_initclass(k, 0);
    return k;
}

TEST_F(BoxComponentTest, MovementWatcherAndDoubleClicksFollowTheBoxClass) {
    // Static, so each class is registered once per process even when the test is repeated.
    static qorclass *plain = watched_class(false, false);
    static qorclass *watching = watched_class(true, true);
    auto make = [this](qorclass *k) {
        auto *w = static_cast<Watched *>(object_alloc(k));
        object_obex_store(w, gensym("#P"), p_);
        jbox_new(&w->b, 0, 0, nullptr);
        const double r[4] = {10, 10, 30, 20};
        std::copy(r, r + 4, w->b.b_patching_rect);
        return w;
    };
    Watched *a = make(plain);
    Watched *b = make(watching);
    BoxComponent *ca = show(&a->b.b_ob);
    BoxComponent *cb = show(&b->b.b_ob);
    EXPECT_FALSE(ca->hasMovementWatcher());
    EXPECT_TRUE(cb->hasMovementWatcher());
    EXPECT_FALSE(ca->boxWantsDoubleClick());
    EXPECT_TRUE(cb->boxWantsDoubleClick());
    // Showing the box may already have counted some moves, so only the increase is tested. How
    // many notices a single move sends is left open.
    const long before = b->moved;
    cb->setBounds(cb->getBounds().translated(5, 0));
    EXPECT_GT(b->moved, before) << "the box hears its component move";
}

// The listener carries no state of its own; what it hears goes into the globals below, which the
// tests share and must clear before use.
struct Listener {
    object ob;
};

std::vector<std::string> &heard() {
    static std::vector<std::string> log;
    return log;
}

const char *const listener_messages[] = {"boxmousemove", "boxmouseenter", "boxmouseleave",
                                         "boxmousedown", "boxmouseup"};

object *g_heard_box = nullptr, *g_heard_view = nullptr;

// A handler is not told which message called it, so each message gets its own instance, with N
// indexing listener_messages. The registrations in listener_class must keep the same order:
// listener_hear<3> logs boxmousedown.
template <int N> void *listener_hear(Listener *, object *box, object *view) {
    heard().push_back(listener_messages[N]);
    g_heard_box = box;
    g_heard_view = view;
    return nullptr;
}

qorclass *listener_class() {
    static qorclass *k = [] {
        qorclass *c = class_new("boxcomponent_test_listener", nullptr, nullptr, sizeof(Listener),
                                nullptr, 0);
        class_addmethod(c, M(listener_hear<0>), listener_messages[0], ATOM_CANT, 0);
        class_addmethod(c, M(listener_hear<1>), listener_messages[1], ATOM_CANT, 0);
        class_addmethod(c, M(listener_hear<2>), listener_messages[2], ATOM_CANT, 0);
        class_addmethod(c, M(listener_hear<3>), listener_messages[3], ATOM_CANT, 0);
        class_addmethod(c, M(listener_hear<4>), listener_messages[4], ATOM_CANT, 0);
        return c;
    }();
    return k;
}

// The component is passed both as the event's target and as its origin. That is what lets the
// relay tell an event on the box from one on a child; position, time and click count are mere
// filler.
juce::MouseEvent event_on(juce::Component *c) {
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {3.0f, 3.0f}, {},
                            0.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, c, now, {3.0f, 3.0f}, now, 1, false);
}

TEST_F(BoxComponentTest, BoxListenersHearThePointerOnTheBoxButNotOnItsChildren) {
    PaintedBox *b = painted(40, 30, 60, 20);
    BoxComponent *c = show(&b->b.b_ob);
    auto *listener = static_cast<object *>(object_alloc(listener_class()));
    heard().clear();
    BoxComponentMouseListener relay(c);
    // Sent before the listener is added, so it must leave no trace: the expected log starts with
    // boxmousemove, not boxmouseenter.
    relay.mouseEnter(event_on(c)); // no listener yet
    jpatcher_addboxlistener(p_, listener);
    relay.mouseMove(event_on(c));
    relay.mouseEnter(event_on(c));
    relay.mouseExit(event_on(c));
    relay.mouseDown(event_on(c));
    // A drag has no box message, so nothing appears between boxmousedown and boxmouseup in the
    // expected log.
    relay.mouseDrag(event_on(c));
    relay.mouseUp(event_on(c));
    juce::Component child;
    c->addChildComponent(child);
    // The event names the child, so it is not passed on; a second boxmousedown at the end of the
    // log would fail the test.
    relay.mouseDown(event_on(&child));
    c->removeChildComponent(&child);
    const std::vector<std::string> want = {"boxmousemove", "boxmouseenter", "boxmouseleave",
                                           "boxmousedown", "boxmouseup"};
    EXPECT_EQ(heard(), want);
    EXPECT_EQ(g_heard_box, &b->b.b_ob);
    EXPECT_EQ(g_heard_view, v_);
    // The listener is taken off the patcher before it is freed, so the patcher is not left with a
    // dangling pointer.
    jpatcher_removeboxlistener(p_, listener);
    object_free(listener);
}

} // namespace

namespace {

TEST_F(BoxComponentTest, ACanvasInsideABoxTellsTheEnclosingPatchersListeners) {
    PaintedBox *b = painted(40, 30, 60, 20);
    BoxComponent *c = show(&b->b.b_ob);
    object *inner_view = view_of(patcher());
    PatcherComponent *inner = canvas_of(inner_view);
    // The inner canvas belongs to a different patcher and is tied to the outer one only by being a
    // child of the box's component. The listener sits on the outer patcher p_, so it hears the
    // pointer only if the canvas reports to what encloses it.
    c->addAndMakeVisible(inner);
    auto *listener = static_cast<object *>(object_alloc(listener_class()));
    jpatcher_addboxlistener(p_, listener);
    // Cleared last, after the canvas is nested and the listener added, so the log holds only what
    // the two direct calls below cause.
    heard().clear();
    inner->mouseEnter(event_on(inner));
    inner->mouseExit(event_on(inner));
    c->removeChildComponent(inner);
    EXPECT_EQ(heard(), (std::vector<std::string>{"boxmouseenter", "boxmouseleave"}));
    EXPECT_EQ(g_heard_box, &b->b.b_ob) << "the enclosing box";
    EXPECT_EQ(g_heard_view, v_) << "and the enclosing view";
    jpatcher_removeboxlistener(p_, listener);
    object_free(listener);
}

} // namespace
