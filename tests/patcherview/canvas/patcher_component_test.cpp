// The canvas of a view: its tree of components and layers, the stacking
// that follows lock and presentation, background boxes' clicks, the fade
// time of a display switch, the snap-margin preference and the services
// that answer before box components exist.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "core/legacy/legacy_keystate.h"
#include "patcherview/view/view_hooks.h"
#include "windows/wind/jwind.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/attr.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

extern "C" qerr patchercomponent_getboxsnapmargin(void *, object *, qlong *argc, atom **argv);
extern "C" qerr patchercomponent_setboxsnapmargin(void *, object *, qlong argc, atom *argv);

namespace {

using namespace qor::test;

// Child index is JUCE's stacking order, back to front, so the first id returned is the lowest
// layer and the last is the topmost.
std::vector<std::string> layer_order(PatcherComponent *canvas) {
    std::vector<std::string> ids;
    juce::Component *world = canvas->getCanvasComponent();
    for (int i = 0; i < world->getNumChildComponents(); i++)
        ids.push_back(world->getChildComponent(i)->getComponentID().toStdString());
    return ids;
}

TEST_F(CanvasTest, TheTreeIsAViewportOverContentOverAWorldCanvasOfSixLayers) {
    PatcherComponent *c = canvas();
    EXPECT_EQ(viewport()->getParentComponent(), c);
    EXPECT_EQ(viewport()->getBounds(), c->getLocalBounds());
    EXPECT_EQ(content(), static_cast<juce::Component *>(c->getContentComponent()));
    juce::Component *world = c->getCanvasComponent();
    EXPECT_EQ(world->getParentComponent(), content());
    EXPECT_EQ(world->getWidth(), 65536);
    EXPECT_EQ(world->getHeight(), 65536);
    // Stops the test here on a wrong count, because the loop below dereferences six children by
    // index.
    ASSERT_EQ(world->getNumChildComponents(), 6);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(world->getChildComponent(i)->getBounds(), world->getLocalBounds()) << i;
    // Clicks reach what layers hold; the patch-line layer takes none, as
    // lines are hit-tested by the canvas, and draws from an image.
    bool self = true, children = false;
    world->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    // The background box layer is left out: whether its children take clicks depends on the lock
    // state, which has a test of its own.
    for (PatcherLayerComponent *layer : {c->getBoxLayer(), c->getToolsLayer(), c->getHideWhenDraggingLayer(),
                                         c->getPatchingToolsLayer()}) {
        layer->getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self);
        EXPECT_TRUE(children);
    }
    // children is still true from the loop above, so the false expected below has to be written by
    // this call.
    c->getPatchlineLayer()->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    EXPECT_NE(c->getPatchlineLayer()->getLayerImage(), nullptr);
    EXPECT_EQ(c->getBoxLayer()->getLayerImage(), nullptr);
    EXPECT_EQ(c->getZoomFactor(), 1.0);
    EXPECT_EQ(c->getZoomController()->getFadeTime(), 0);
    // The parameters layer's overlay lies over the viewport, hidden until
    // mapping starts.
    juce::Component *overlay = c->getMappingOverlayComponent();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getParentComponent(), c->getViewport());
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(CanvasTest, LinesLieUnderBoxesWhenLockedAndOverThemWhenUnlocked) {
    const std::vector<std::string> unlocked = {"backgroundbox", "box", "patchline", "tools",
                                               "hidewhendragging", "patchingtools"};
    const std::vector<std::string> locked = {"backgroundbox", "patchline", "box", "tools",
                                             "hidewhendragging", "patchingtools"};
    // The rows run in order on one view, so each also tests the change from the row before. The
    // last repeats the second to show that the order comes back after a locked presentation; only
    // "patchline" and "box" trade places between the two lists.
    const struct {
        char locked, presentation;
        const std::vector<std::string> *order;
        bool patching_tools;
    } cases[] = {
        {1, 0, &locked, true}, {0, 0, &unlocked, true}, {0, 1, &unlocked, false}, {1, 1, &locked, false},
        {0, 0, &unlocked, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "locked " << int(k.locked) << " presentation " << int(k.presentation));
        ASSERT_EQ(patcherview_set_locked(view_, k.locked), QERR_NONE);
        ASSERT_EQ(patcherview_set_presentation(view_, k.presentation), QERR_NONE);
        EXPECT_EQ(layer_order(canvas()), *k.order);
        // Presentation hides the patching tools but not the patch-line layer, which stays visible
        // in all four combinations.
        EXPECT_TRUE(canvas()->getPatchlineLayer()->isVisible());
        EXPECT_EQ(canvas()->getPatchingToolsLayer()->isVisible(), k.patching_tools);
    }
}

TEST_F(CanvasTest, BackgroundBoxesTakeClicksUnlessTheBackgroundIsLockedInAnUnlockedView) {
    // Clicks pass when the view is locked or the background is not: view 1 with background 1 gives
    // true, view 0 with background 1 gives false. The false row comes again at the end to show
    // that the layer is switched off anew after having been on.
    const struct {
        char view_locked, bglocked;
        bool clicks;
    } cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, true}, {1, 0, true}, {0, 1, false}};
    for (const auto &k : cases) {
        patcherview_set_locked(view_, k.view_locked);
        // The patcher's notice reaches the canvas through the view.
        object_attr_setlong(p_, gensym("bglocked"), k.bglocked);
        bool self = true, children = false;
        canvas()->getBackgroundBoxLayer()->getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self);
        EXPECT_EQ(children, k.clicks) << "view locked " << int(k.view_locked) << " bglocked "
                                      << int(k.bglocked);
    }
}

// What the mapping overlay's update sees of the zoom controller tells the
// fade time in force during the switch.
int g_fade_during = -1;
// Null whenever no finished canvas is at hand, so an overlay update that arrives while a view is
// being built or freed records -1 instead of reading through a stale pointer.
PatcherComponent *g_canvas = nullptr;
bool g_shift = false;
juce::Component *make_overlay(juce::Component *) { return new juce::Component(); }
void overlay_update(juce::Component *, object *) {
    g_fade_during = g_canvas ? g_canvas->getZoomController()->getFadeTime() : -1;
}
// Reports shift alone, as g_shift says; every other key code reads as up.
bool keys(qlong code) { return g_shift && code == qor::KEY_SHIFT; }

TEST_F(CanvasTest, ASwitchFadesOnlyWhenShownSlowerWithShiftAndZoomsComponentsMeanwhile) {
    qor::ViewHooks saved = qor::view_hooks();
    qor::view_hooks().mapping_overlay_new = make_overlay;
    qor::view_hooks().mapping_overlay_update_visibility = overlay_update;
    qor::KeyStateSource keysaved = qor::keystate_setsource({keys, nullptr, nullptr, nullptr});
    object *v = headless_view(p_);
    auto *c = reinterpret_cast<patcherview *>(v)->v_component;
    g_canvas = c;
    ASSERT_NE(c->getMappingOverlayComponent(), nullptr);
    object_attr_setlong(p_, gensym("boxanimatetime"), 140);
    const long boxanimatetime = object_attr_getlong(p_, gensym("boxanimatetime"));
    // The expected times below are multiples of this value, so the test goes on only if the
    // attribute really took it.
    ASSERT_EQ(boxanimatetime, 140);

    c->updateVisibilityOfContent(true);
    EXPECT_EQ(c->getContentFadeTime(), 0) << "a view not shown switches at once";
    EXPECT_EQ(g_fade_during, 0);

    // The same in a view shown in a window of its own.
    g_canvas = nullptr;
    // g_canvas was cleared just before, since the canvas it pointed to goes away with this view.
    object_free(v);
    jwind_initclass();
    v = qor::patcherview_make(p_, nullptr, 0);
    object_method(v, gensym("vis"));
    c = reinterpret_cast<patcherview *>(v)->v_component;
    g_canvas = c;
    ASSERT_TRUE(c->isShowing());
    // fade is what the content keeps after the switch, during is what the zoom controller held in
    // the middle of it. Without animation the content gets the default box fade time while the
    // zoom controller stays at 0. With animation both take the patcher's 140, and shift makes that
    // seven times longer, 980.
    const struct {
        bool animate, shift;
        int64_t fade;
        int during;
    } cases[] = {
        {false, false, PatcherComponent::s_boxfadetime, 0},
        {true, false, 140, 140},
        {true, true, 7 * 140, 7 * 140},
    };
    for (const auto &k : cases) {
        g_shift = k.shift;
        c->updateVisibilityOfContent(k.animate);
        EXPECT_EQ(c->getContentFadeTime(), k.fade) << k.animate << k.shift;
        EXPECT_EQ(g_fade_during, k.during) << k.animate << k.shift;
        EXPECT_EQ(c->getZoomController()->getFadeTime(), 0) << "back to 0 after the switch";
    }
    g_shift = false;
    g_canvas = nullptr;
    object_free(v);
    g_fade_during = -1;
    qor::keystate_setsource(keysaved);
    qor::view_hooks() = saved;
}

TEST_F(CanvasTest, TheSnapMarginPreferenceStoresNegativeValuesAsZero) {
    const int64_t before = PatcherComponent::s_boxsnapmargin;
    // The rows build on one another: the third passes no atom, so the 7 stored by the second must
    // survive it. The -5 row must store 0.
    const struct {
        qlong given;
        bool has_atom;
        int64_t stored;
    } cases[] = {{-5, true, 0}, {7, true, 7}, {0, false, 7}, {3, true, 3}};
    for (const auto &k : cases) {
        atom a;
        atom_setlong(&a, k.given);
        patchercomponent_setboxsnapmargin(nullptr, nullptr, k.has_atom ? 1 : 0, k.has_atom ? &a : nullptr);
        EXPECT_EQ(PatcherComponent::s_boxsnapmargin, k.stored) << k.given;
        // A zero count and a null pointer ask the getter to allocate the atom itself, which makes
        // the caller its owner; hence the free at the end of each round.
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(patchercomponent_getboxsnapmargin(nullptr, nullptr, &argc, &argv), QERR_NONE);
        ASSERT_EQ(argc, 1);
        EXPECT_EQ(atom_getlong(argv), k.stored);
        sysmem_freeptr(argv);
    }
    PatcherComponent::s_boxsnapmargin = before;
}

TEST_F(CanvasTest, ServicesAnswerBeforeBoxComponentsExist) {
    // This box is in the patcher but has no component yet, so the lookup must answer null for it
    // just as it does for a null box.
    object *b = box_at(10, 10, 20, 20);
    EXPECT_EQ(canvas()->boxComponentFromBox(b), nullptr);
    EXPECT_EQ(canvas()->boxComponentFromBox(nullptr), nullptr);
    for (long autolock : {0L, 1L}) {
        object_attr_setlong(view_, gensym("autolockunselected"), autolock);
        EXPECT_EQ(canvas()->getAutoLockUnselected(nullptr), autolock != 0);
    }
    EXPECT_TRUE(canvas()->getSelectedBoxes().empty());
}

// A stand-in view that counts what its canvas sends it.
struct Heard {
    // Has to come first: the canvas is handed the address of this member, and the methods below
    // receive it as a Heard pointer.
    object ob;
    qlong resized, looks;
};
void *heard_resize(Heard *x) {
    x->resized++;
    return nullptr;
}
void *heard_look(Heard *x) {
    x->looks++;
    return nullptr;
}
qorclass *heard_class() {
    // The static initializer runs once, so the class is created and registered on the first call
    // and shared by later ones.
    static qorclass *c = [] {
        qorclass *k = class_new("canvas_test_view", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(heard_resize), "resizenotify", ATOM_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(heard_look), "updatelookandfeel", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(CanvasTest, ACanvasTellsItsViewOfANewSizeAndANewLook) {
    auto *view = static_cast<Heard *>(object_alloc(heard_class()));
    // Zeroed before the canvas exists, so the counts also cover anything sent while it is being
    // constructed.
    view->resized = view->looks = 0;
    {
        // The inner block destroys the canvas before the view it points to is freed.
        PatcherComponent c(p_, &view->ob);
        c.setSize(300, 200);
        // Exactly one notice is expected for construction and the size change together.
        EXPECT_EQ(view->resized, 1);
        EXPECT_EQ(c.getViewport()->getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
        juce::LookAndFeel_V4 look;
        c.setLookAndFeel(&look);
        EXPECT_GE(view->looks, 1);
        // look is declared after the canvas and so is destroyed before it; detaching it first
        // keeps the canvas from referring to a dead look.
        c.setLookAndFeel(nullptr);
    }
    object_free(view);
}

} // namespace
