// The mapping overlay in a real document window: the mappable box tinted
// with its marker once mapped, the switched-off box outlined, the rest
// dimmed and the top view framed, in the pixels the server holds; a click
// giving a box the learning focus, a right click opening the box's
// mapping menu with the focus left alone, a Command-click switching a
// parameter on as one undo step, and a click on the empty canvas clearing
// the focus.
#include "../host_devices.h"
#include "boxes/bpatcher/jbpatcher.h"
#include "qor/boxtext.h"
#include "../record/registration_support.h"
#include "maptest_box.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/mapping/parameter_mapping_overlay.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"
#include "patcherview/canvas/patcher_component.h"
#include "runtime/startup/startup_internal.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "support/document_window_harness.h"
#include "support/menu_driver.h"
#include "support/object_box.h"
#include "support/shipped_interface.h"
#include "support/test_paths.h"
#include "support/window_settle.h"
#include "windows/menus/jmenu.h"
#include "windows/wind/qor_top_level_window.h"

#include "boxes/base/box_record.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/scheduler.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>

namespace {

using namespace qor::test;
using namespace qor::test::overlay;

// Each test works on a patcher opened in a real window, with two boxes added by SetUp, and
// switches mapping mode on itself. The painting tests take one picture before that and one after,
// and work out the expected colours by blending over the first. The click tests send input through
// the harness and read the result from the patcher's mapping state, attributes and undo stack.
// Positions are given in patcher coordinates and turned into window pixels by at.
symbol *sym(const char *text) { return gensym(text); }

// Holds two boxes of the same class: mapped has the registered parameter cutoff with a MIDI
// mapping, and off has no registered parameter. The pointer p stays null until the document is
// open, which TearDown checks.
class MappingOverlayOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        harness = std::make_unique<DocumentWindowHarness>();
        boot();
        // Having no display skips the test, while any other failure of the harness fails it.
        if (harness->no_display())
            GTEST_SKIP() << harness->failure();
        ASSERT_TRUE(harness->ready()) << harness->failure();
        ASSERT_NE(qor::application_object_init(), nullptr);
        ASSERT_EQ(load_shipped_interface(), QERR_NONE);
        jmenu_startup();
        parameter_map_init();
        maptest_class();
        saved_fade = PatcherComponent::s_boxfadetime;
        PatcherComponent::s_boxfadetime = 0;
        ASSERT_TRUE(harness->open(source_path("tests/parameters/mapping/fixtures/mappings_box.qorpat")))
            << harness->failure();
        p = harness->patcher();
        // Boxes are 60 by 40, so this one spans x 60 to 120 and y 90 to 130 with its centre at
        // (90, 110). The one at (180, 90) has its centre at (210, 110). The tests aim at these
        // points.
        mapped = add_box(60, 90);
        register_parameter(mapped, "cutoff");
        off = add_box(180, 90);
        dictionary *d = dictionary_new();
        // Spelling out std::pair in the first element fixes the element type, so the others can be
        // plain braces.
        for (auto [k, v] : {std::pair{"srctype", "midi"}, {"srcname", "7.ctrl.0.chan.midi"}, {"dstname", "cutoff"}})
            dictionary_appendsym(d, sym(k), sym(v));
        ASSERT_EQ(parameter_map_docreate_direct(p, d), 0);
        object_free(d);
        harness->paint_now();
    }
    void TearDown() override {
        if (p)
            parameter_map_mappingenabled(p, sym("midi"), 0);
        // Mapping has to end before this, because the window and its document go with the harness.
        harness.reset();
        PatcherComponent::s_boxfadetime = saved_fade;
    }
    // Without a patcher given, the box goes into the document's own. The rectangle is part of the
    // creation dictionary, so the box has its place from the start.
    object *add_box(double x, double y, object *into = nullptr) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, sym("qorclass"), sym("maptest_box"));
        atom r[4];
        atom_setfloat(r, x), atom_setfloat(r + 1, y), atom_setfloat(r + 2, 60), atom_setfloat(r + 3, 40);
        dictionary_appendatoms(d, sym("patching_rect"), 4, r);
        return make_box(into ? into : p, d);
    }
    // Drains queued work, lets the windows settle and repaints before reading, so the picture
    // shows the current state. It checks with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    juce::Image pixels() {
        for (int i = 0; i < 4; i++) {
            sched_dequeue();
            sysqelem_dequeue();
        }
        settle_windows();
        EXPECT_TRUE(harness->paint_now()) << harness->failure();
        return harness->pixels();
    }
    juce::Point<int> at(double x, double y) { return harness->window_point(x, y).roundToInt(); }
    // Sums the differences of red, green and blue, from 0 to 765, leaving alpha out. A limit of 9
    // thus allows about 3 per channel for rounding in blending and in the display.
    static int distance(juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
               std::abs(a.getBlue() - b.getBlue());
    }
    // The colour of the type being mapped.
    juce::Colour mapping_colour() {
        // The colour is filled in by the query about the current mapping, so the tests ask for it
        // once mapping is on. Alpha is set to full here.
        jrgb c{};
        parameter_map_ismapping(p, nullptr, &c);
        return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), 1.0f);
    }
    size_t undo_steps() {
        return jpatchercontroller_undomanager(jpatcher_get_controller(p))->u_undostack->size();
    }

    std::unique_ptr<DocumentWindowHarness> harness;
    object *p = nullptr, *mapped = nullptr, *off = nullptr;
    int64_t saved_fade = 0;
};

TEST_F(MappingOverlayOnScreen, MappingModePaintsTheBoxesByWhatTheyCanMap) {
    // Taken while the overlay is hidden; the blends below start from these pixels.
    const juce::Image before = pixels();
    auto *overlay = dynamic_cast<ParameterMappingOverlay *>(harness->canvas()->getMappingOverlayComponent());
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isVisible()) << "hidden until mapping starts";
    ASSERT_EQ(parameter_map_mappingenabled(p, sym("midi"), 1), 0);
    EXPECT_TRUE(overlay->isVisible());
    const juce::Image image = pixels();
    ASSERT_TRUE(image.isValid());

    const juce::Colour colour = mapping_colour();
    const juce::Colour tint = colour.withMultipliedSaturation(1.5f);
    // The centre of the mapped box, a spot clear of both boxes, and the middle of the switched-off
    // box's left edge.
    const juce::Point<int> inside = at(90, 110), empty = at(300, 200), outline = at(180, 110);
    const juce::Colour ground = before.getPixelAt(inside.x, inside.y);
    EXPECT_LE(distance(image.getPixelAt(inside.x, inside.y), ground.overlaidWith(tint.withAlpha(0.2f))), 9)
        << "the mappable box is tinted, not dimmed";
    const juce::Colour was = before.getPixelAt(empty.x, empty.y), now = image.getPixelAt(empty.x, empty.y);
    EXPECT_LE(distance(now, was.overlaidWith(juce::Colour(245, 245, 245).withAlpha(0.5f))), 9)
        << "the empty canvas is dimmed";
    // The outline is dashed, so a single pixel might fall in a gap. The search covers 17 rows,
    // more than one dash and gap of 5 pixels each, and 7 columns around the 4-pixel stroke. The
    // best match must be more than 60 closer to the tint than the dimmed canvas is.
    int nearest = 1000;
    for (int dx = -3; dx <= 3; dx++)
        for (int dy = -8; dy <= 8; dy++)
            nearest = std::min(nearest, distance(image.getPixelAt(outline.x + dx, outline.y + dy), tint));
    EXPECT_LT(nearest + 60, distance(now, tint)) << "the switched-off box is outlined in the tint";
    // The marker of a mapped box, darker than the tint, at its top right.
    const juce::Colour mark = ground.overlaidWith(tint.withAlpha(0.2f)).overlaidWith(colour.darker(0.4f).withAlpha(0.8f));
    // The box's right edge is at 120 and its top at 90, so the 5-pixel marker covers x 114 to 118
    // and y 91 to 95. This is its middle, (116, 93).
    const juce::Point<int> corner = at(120 - 4, 90 + 3);
    EXPECT_LE(distance(image.getPixelAt(corner.x, corner.y), mark), 12) << "the mapped box carries its marker";
    // Two pixels in from the left lies within the 6-pixel frame. The frame is opaque, so its
    // colour is compared without blending over the earlier picture.
    const juce::Point<int> edge = harness->window()->getLocalPoint(overlay, juce::Point<int>(2, overlay->getHeight() / 2));
    EXPECT_LE(distance(image.getPixelAt(edge.x, edge.y), colour.withMultipliedSaturation(0.5f)), 9)
        << "the top view is framed";

    parameter_map_mappingenabled(p, sym("midi"), 0);
    EXPECT_FALSE(overlay->isVisible()) << "gone at once when mapping ends";
}

TEST_F(MappingOverlayOnScreen, ClicksChooseTheBoxToLearnForOrOpenItsMenu) {
    ASSERT_EQ(parameter_map_mappingenabled(p, sym("midi"), 1), 0);
    // Called for its settling and painting, so the overlay is ready for the click; the picture
    // itself is not used.
    pixels();
    harness->click(at(90, 110).toFloat());
    EXPECT_EQ(parameter_map_getlearningbox(p), mapped) << "a click gives the learning focus";

    bool menu_shown = false, has_item = false;
    with_menu(
        [&] {
            harness->click(at(210, 110).toFloat(), juce::ModifierKeys::rightButtonModifier);
            return 0;
        },
        [&](juce::Component &menu) {
            // The item is only highlighted and the menu then dismissed, so the parameter is still
            // off for the Command-click below.
            has_item = highlight_menu_item(menu, "Enable for Mapping");
            juce::PopupMenu::dismissAllActiveMenus();
        },
        &menu_shown);
    EXPECT_TRUE(menu_shown) << "a right click opens the box's mapping menu";
    EXPECT_TRUE(has_item);
    EXPECT_EQ(parameter_map_getlearningbox(p), mapped) << "the focus is left alone";
    EXPECT_EQ(object_attr_getobj(harness->view(), sym("mapping_ctx_box")), nullptr) << "cleared after";

    // Counted after the right click, so that the difference below belongs to the Command-click
    // alone.
    const size_t steps = undo_steps();
    // Command is the Control key here.
    harness->x_key(XK_Control_L, true);
    // Here with_menu only dismisses a menu should one open; it is not told to report one, and none
    // is required. The key is held down on the server as well as passed as a modifier, so both
    // ways of asking for it agree.
    with_menu(
        [&] {
            harness->click(at(210, 110).toFloat(), juce::ModifierKeys::ctrlModifier);
            return 0;
        },
        [&](juce::Component &) { juce::PopupMenu::dismissAllActiveMenus(); });
    // An X key event carries the modifier state from just before it, so the release of Control
    // still has ControlMask set.
    harness->x_key(XK_Control_L, false, ControlMask);
    // The parameter belongs to the object inside the box where there is one, otherwise to the box
    // itself.
    EXPECT_EQ(object_attr_getlong(jbox_get_object(off) ? jbox_get_object(off) : off, sym("parameter_enable")), 1)
        << "Command-click switches the parameter on";
    EXPECT_EQ(undo_steps(), steps + 1) << "as one undo step";

    harness->click(at(330, 210).toFloat());
    EXPECT_EQ(parameter_map_getlearningbox(p), nullptr) << "a click on the empty canvas clears it";
}

// A box showing a subpatcher's view is left out of the dimming, so that
// the nested view's own overlay shows through: its mappable box tinted,
// its empty canvas dimmed once; a click there finds the nested box.
TEST_F(MappingOverlayOnScreen, ASubpatchersViewShowsItsOwnOverlayThrough) {
    // The class has to be registered before a box can be made from its name.
    jbpatcher_initclass();
    object *holder = newobject_sprintf(p, "@qorclass bpatcher @embed 1 @patching_rect 10 140 240 90");
    ASSERT_NE(holder, nullptr);
    auto *inner = reinterpret_cast<jbpatcher *>(holder)->shownpatcher;
    ASSERT_NE(inner, nullptr);
    // The nested box goes into the patcher the holder shows, so its rectangle counts from that
    // view's origin. Mapping is switched on for the outer patcher alone.
    object *nested = add_box(20, 20, inner);
    register_parameter(nested, "reso");
    const juce::Image before = pixels();
    ASSERT_EQ(parameter_map_mappingenabled(p, sym("midi"), 1), 0);
    const juce::Image image = pixels();
    const juce::Colour tint = mapping_colour().withMultipliedSaturation(1.5f);
    const juce::Colour smoke = juce::Colour(245, 245, 245).withAlpha(0.5f);
    // The nested box at (20, 20) inside the holder at (10, 140).
    const juce::Point<int> in_box = at(10 + 50, 140 + 40), in_view = at(10 + 200, 140 + 70);
    const juce::Colour box_ground = before.getPixelAt(in_box.x, in_box.y);
    EXPECT_LE(distance(image.getPixelAt(in_box.x, in_box.y), box_ground.overlaidWith(tint.withAlpha(0.2f))), 9)
        << "the nested box tinted by its own overlay, not dimmed by the outer one";
    const juce::Colour view_ground = before.getPixelAt(in_view.x, in_view.y);
    // Dimming by both overlays would cover 0.75 of the ground instead of 0.5 and miss this limit.
    EXPECT_LE(distance(image.getPixelAt(in_view.x, in_view.y), view_ground.overlaidWith(smoke)), 9)
        << "the nested view's canvas dimmed once";
    harness->click(in_box.toFloat());
    // The outer patcher is asked, and it answers with a box from the patcher nested in it.
    EXPECT_EQ(parameter_map_getlearningbox(p), nested) << "a click finds the nested box";
}

// A patcher run inside the audio plug-in wrapper keeps its canvas as it
// is: the overlay is there and shown in mapping mode, and paints nothing.
TEST_F(MappingOverlayOnScreen, InsideThePlugInWrapperNothingIsPainted) {
    // The device is made before the first picture, so whatever it changes on screen is in both
    // pictures.
    host::make_device(p, "qortilde_plugdevice");
    const juce::Image before = pixels();
    ASSERT_EQ(parameter_map_mappingenabled(p, sym("midi"), 1), 0);
    auto *overlay = dynamic_cast<ParameterMappingOverlay *>(harness->canvas()->getMappingOverlayComponent());
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isEnabled());
    const juce::Image image = pixels();
    int changed = 0;
    // One point each for the tint, the dimming, the outline and the frame near the left edge. They
    // are compared exactly, since nothing at all may be painted.
    for (auto [x, y] : {std::pair{90.0, 110.0}, {300.0, 200.0}, {180.0, 110.0}, {5.0, 150.0}}) {
        // The trailing underscore keeps the variable from hiding the method at inside its own
        // initializer.
        const juce::Point<int> at_ = at(x, y);
        changed += before.getPixelAt(at_.x, at_.y) != image.getPixelAt(at_.x, at_.y);
    }
    EXPECT_EQ(changed, 0) << "no tint, outline, dimming or frame";
}

} // namespace
