/*
** tests/browser/results/photo_grid2_window_test.cpp
** The "photogrid" box in a real window on the test's own X server, its
** results asked of a test controller: thumbnails of fixture pictures,
** the middle of a portrait one, an SVG remapped to the light row colour,
** "no.svg" and the title in white for a picture that cannot be made, two
** pictures named alike in two folders; the overlay fading in and out
** under the pointer with the title and the play button; presses that
** select by their modifier keys, the context menu keeping the selection;
** and a drag of the selected tiles dropped on a grid without controller.
*/
#include "browser/browser_entries.h"
#include "browser/results/photo2_component.h"
#include "browser/results/photo_grid2_component.h"
#include "browser/results/photo_grid2_content_component.h"
#include "browser/results/photogrid_record.h"
#include "browser/results/photogrid_test_controller.h"

#include "patcher/notify/patcher_notify.h"
#include "runtime/startup/startup_internal.h"
#include "files/search/path_cache.h"
#include "styles/colors/jcolor.h"
#include "support/document_window_harness.h"
#include "support/menu_driver.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/window_settle.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/colors.h"
#include "qor/fileformat.h"
#include "qor/jdrag.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <X11/X.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace qor::test;

// Drives a real document window: the fixture writes pictures and a patcher file to a temporary
// folder, opens the file as the command line would, finds the two grids among its boxes and loads
// five results into the first. Tests then move, click and drag the pointer at points given in a
// tile's own coordinates, which at() turns into window coordinates, and read the outcome from
// painted pixels, from the tiles' state and from the controller's log. Overlay steps are made by
// calling the tile's timer by hand.
symbol *sym(const char *text) { return gensym(text); }

// The grid of results at 20, 20 and a grid without controller below it
// that takes drops, in a locked patcher.
const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 520.0, 420.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "photogrid", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 20.0, 20.0, 440.0, 200.0 ], "controllername" : "photogridtest_window",
        "kind" : "imagefile", "playpreview" : 1, "bgcolor" : [ 0.1, 0.1, 0.3, 1.0 ],
        "imagebgcolor" : [ 1.0, 1.0, 0.0, 1.0 ] } },
      { "box" : { "id" : "obj-2", "qorclass" : "photogrid", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 20.0, 240.0, 300.0, 120.0 ], "kind" : "imagefile",
        "bgcolor" : [ 0.3, 0.1, 0.1, 1.0 ] } }
    ], "lines" : [ ] } })";

// Must stay equal to the "bgcolor" of the first box in kDocument.
const juce::Colour kBackground = juce::Colour::fromFloatRGBA(0.1f, 0.1f, 0.3f, 1.0f);

// Compares red, green and blue one by one and leaves alpha out; a difference equal to the
// tolerance still passes.
bool near(juce::Colour got, juce::Colour want, int tolerance = 10) {
    return std::abs(got.getRed() - want.getRed()) <= tolerance &&
           std::abs(got.getGreen() - want.getGreen()) <= tolerance &&
           std::abs(got.getBlue() - want.getBlue()) <= tolerance;
}

bool whitish(juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }

// The theme colours the grid paints with, set to numbers of the test's own.
const juce::Colour kLightRow(200, 180, 60), kSelection(0, 220, 220);

void set_theme_colour(const char *name, juce::Colour c) {
    const jrgba rgba = {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), 1.0};
    jcolor_new(sym(name), &rgba, &rgba, 1, nullptr, nullptr);
}

// What a drag of the tiles carries: a file by its full path.
struct DraggedFile {
    object ob;
    symbol *name;
};

void dragged_getname(DraggedFile *x, symbol **out) { *out = x->name; }

qorclass *dragged_class() {
    static qorclass *c = [] {
        qorclass *made = class_new("photogridtest_dragged", nullptr, nullptr, sizeof(DraggedFile), nullptr, 0);
        class_addmethod(made, qor::as_method(dragged_getname), "getname", ATOM_CANT, 0);
        class_register(sym("nobox"), made);
        return made;
    }();
    return c;
}

class PhotoGrid2Window : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a display the test is skipped here, yet TearDown still runs, which is why it
        // checks the document and the controller for null.
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        photogrid2_initclass();
        set_theme_colour("patcherbrowser_results_lightrowbg", kLightRow);
        set_theme_colour("patcher_box_selection", kSelection);
        ASSERT_TRUE(photogrid_test_find_icons());
        controller = photogrid_test_controller("photogridtest_window");
        for (const char *sub : {"a", "b"})
            juce::File(folder.full(sub)).createDirectory();
        picture("a/red.png", {{juce::Colours::red, 30}}, 40);
        // Three bands of 20 make it 20 by 60, so the colour in the middle of its tile tells which
        // square was cut out.
        picture("a/tall.png", {{juce::Colours::red, 20}, {juce::Colours::lime, 20}, {juce::Colours::blue, 20}}, 20);
        folder.put("a/square.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">)"
                                   R"(<rect x="10" y="10" width="20" height="20" fill="#000000"/></svg>)");
        folder.put("a/broken.png", "no picture here");
        picture("b/red.png", {{juce::Colours::blue, 30}}, 40);
        // The order here gives the tile numbers the tests use: 0 red, 1 tall, 2 the SVG, 3 the
        // broken file, 4 the blue picture that is also called red.png.
        for (const auto &[sub, file, title, subtitle] :
             {std::tuple{"a", "red.png", "Red", "sub"}, {"a", "tall.png", "Tall", ""}, {"a", "square.svg", "Square", ""},
              {"a", "broken.png", "Broken", ""}, {"b", "red.png", "Blue", ""}})
            controller->results->push_back({folder.full(sub), file, title, subtitle});
        ASSERT_TRUE(open());
        // Every box in the document is a photogrid, which the cast relies on. The one with a
        // controller is the grid under test, the other receives the drops.
        for (object *b = jpatcher_get_firstobject(document); b; b = jbox_get_nextobject(b)) {
            auto *x = reinterpret_cast<t_photogrid *>(b);
            (x->controller ? grid : drops) = x;
        }
        ASSERT_TRUE(grid && drops);
        ASSERT_NE(grid->component->getComponent(), nullptr) << "the window's view made the grid";
        object_method(grid, sym("refresh"));
        // One result loads per queue run, so 20 runs are more than the five results need.
        for (int i = 0; i < 20; ++i)
            sched_dequeue();
        ASSERT_EQ(content().getNumTiles(), 5);
    }
    void TearDown() override {
        // The harness lets go of the window before the document that the window shows is freed.
        harness.forget();
        if (document)
            object_free(document);
        if (controller)
            object_free(controller);
        sym("photogridtest_window")->thing = nullptr;
        // The cache's tiles are this test's: none reaches the next.
        photogrid2_shutdown();
        photogrid2_initclass();
    }
    void picture(const std::string &name, std::vector<std::pair<juce::Colour, int>> bands, int w) {
        int h = 0;
        for (const auto &b : bands)
            h += b.second;
        juce::Image image(juce::Image::RGB, w, h, true);
        int y = 0;
        for (const auto &[colour, height] : bands) {
            image.clear({0, y, w, height}, colour);
            y += height;
        }
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        folder.put(name, std::string(static_cast<const char *>(out.getData()), out.getDataSize()));
    }
    bool open() {
        folder.put("grid.qorpat", kDocument);
        // The new window is the one at the old count, since indices start at 0; any other growth
        // than one counts as failure.
        const qlong before = jwind_getcount();
        qor::process_command_line({folder.full("grid.qorpat")});
        if (jwind_getcount() != before + 1)
            return false;
        document = jwind_getpatcher(jwind_getat(before));
        return harness.adopt(jwind_getat(before));
    }
    PhotoGrid2ContentComponent &content(t_photogrid *x = nullptr) {
        return (x ? x : grid)->component->getComponent()->getContent();
    }
    juce::Image painted() {
        // Messages still waiting are handled first and pending redraws are carried out next, so
        // that the pixels read show the current state.
        while (juce::dispatchNextMessageOnSystemQueue(true)) {
        }
        jpatcher_redrawpendingnow(document);
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        return harness.pixels();
    }
    // The window pixel of a point of a tile.
    juce::Point<float> at(int tile, float x, float y) {
        return harness.window()->getLocalPoint(content().getTile(tile), juce::Point<float>(x, y));
    }
    juce::Colour pixel(const juce::Image &image, int tile, float x, float y) {
        const juce::Point<float> p = at(tile, x, y);
        return image.getPixelAt(int(p.x), int(p.y));
    }
    int size() { return content().getTileSize(); }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_photo_grid2_window"};
    object *document = nullptr;
    PhotoGridTestController *controller = nullptr;
    t_photogrid *grid = nullptr, *drops = nullptr;
};

TEST_F(PhotoGrid2Window, ThumbnailsSvgsAndTheNoPictureDrawingPaintAsTheyShould) {
    const juce::Image image = painted();
    ASSERT_TRUE(image.isValid());
    const int t = size();
    EXPECT_GE(content().getColumns(), 5);
    const float m = float(t) / 2;
    EXPECT_TRUE(near(pixel(image, 0, m, m), juce::Colours::red)) << "a landscape picture fills its tile";
    EXPECT_TRUE(near(pixel(image, 0, 2, 2), juce::Colours::red));
    // The thumbnail's side is two less than the tile's, which leaves a strip of background at the
    // right edge.
    EXPECT_TRUE(near(pixel(image, 0, float(t) - 1, m), kBackground)) << "two short of the tile";
    EXPECT_TRUE(near(pixel(image, 1, m, m), juce::Colours::lime)) << "a portrait one shows its middle";
    // Lime even at the top edge: the middle square fills the tile, with nothing of the red band
    // above it.
    EXPECT_TRUE(near(pixel(image, 1, m, 3), juce::Colours::lime));
    const juce::Colour light = kLightRow;
    EXPECT_TRUE(near(pixel(image, 2, m, m), light)) << "the SVG's black becomes the light row colour";
    // The failed tile: "no.svg" remapped in its middle, the title in white
    // in its lower half.
    int drawing = 0, title = 0;
    // Counts pixels in the middle three fifths; the wide tolerance lets the softened edges of the
    // drawing count too.
    for (int y = int(0.2 * t); y < int(0.8 * t); ++y)
        for (int x = int(0.2 * t); x < int(0.8 * t); ++x)
            drawing += near(pixel(image, 3, float(x), float(y)), light, 30) ? 1 : 0;
    // The title is looked for as pure white, which neither the background nor the light row colour
    // can be taken for.
    for (int y = t / 2; y < t - 2; ++y)
        for (int x = 0; x < t; ++x)
            title += pixel(image, 3, float(x), float(y)) == juce::Colours::white ? 1 : 0;
    EXPECT_GT(drawing, 40);
    EXPECT_GT(title, 5);
    EXPECT_TRUE(near(pixel(image, 4, m, m), juce::Colours::blue)) << "a picture named alike in another folder";
    // The grid's background goes on below its last row, to the box's foot.
    const juce::Point<int> below =
        harness.window()->getLocalPoint(grid->component->getComponent(), juce::Point<int>(10, 180));
    // Confirms that y 180 lies below the content, so that the pixel checked next is the grid's own
    // background.
    EXPECT_GT(180, content().getHeight());
    EXPECT_TRUE(near(image.getPixelAt(below.x, below.y), kBackground));
}

TEST_F(PhotoGrid2Window, TheOverlayFadesUnderThePointerWithTheTitleAndThePlayButton) {
    painted();
    Photo2Component *tile = content().getTile(0);
    const int t = size();
    harness.move(at(0, float(t) / 2, float(t) - 6));
    EXPECT_TRUE(tile->isHovered());
    EXPECT_EQ(count_logged(*controller->log, "displayinfo 0"), 1);
    EXPECT_FLOAT_EQ(tile->getOverlayAlpha(), 0.2f);
    juce::Image image = painted();
    // Sampled in the lower left corner, clear of text and button. At 0.2 the red of 255 keeps 204
    // and a grey of 40 adds 8, giving 212, 8, 8; at 0.4 it is 153 + 16 = 169, with 16 in green and
    // blue.
    const juce::Colour at02 = pixel(image, 0, 3, float(t) - 4);
    EXPECT_TRUE(near(at02, juce::Colour(212, 8, 8), 6)) << at02.toDisplayString(true);
    tile->timerCallback();
    image = painted();
    const juce::Colour at04 = pixel(image, 0, 3, float(t) - 4);
    EXPECT_TRUE(near(at04, juce::Colour(169, 16, 16), 6)) << at04.toDisplayString(true);
    // The title in the upper half, the subtitle in the lower.
    int upper = 0, lower = 0;
    // Rows 20 to 44 are left out, as the white ring and triangle of the button lie there.
    for (int y = 2; y < t - 2; ++y)
        for (int x = 2; x < t - 2; ++x)
            if (whitish(pixel(image, 0, float(x), float(y))) && (y < 20 || y > 44))
                ++(y < t / 2 ? upper : lower);
    EXPECT_GT(upper, 5);
    EXPECT_GT(lower, 5);
    // The ring and the triangle inside it.
    const float x = float(t / 2 - 5);
    // White at 0.6 over the darkened red: its green and blue show it.
    const auto lit = [](juce::Colour c) { return c.getGreen() > 120 && c.getBlue() > 120; };
    // White at 0.6 over the darkened red gives a green of 0.6 * 255 + 0.4 * 16, about 159, well
    // over the 120 asked; without it the green is 16. The ring is centred at y 32, with its top at
    // 21.
    EXPECT_TRUE(lit(pixel(image, 0, float(t / 2), 21))) << "the ring's top";
    EXPECT_TRUE(lit(pixel(image, 0, x + 4, 32))) << "the triangle";
    EXPECT_FALSE(lit(pixel(image, 0, float(t / 2), 32 + 9))) << "inside the ring, below the triangle";
    harness.click(at(0, x + 4, 32));
    EXPECT_TRUE(tile->isPlaying());
    EXPECT_EQ(count_logged(*controller->log, "itemselected 0"), 0) << "the button selects nothing";
    image = painted();
    // The triangle has given way to two bars: nearly the same spot that was lit before is now the
    // gap between them.
    EXPECT_FALSE(lit(pixel(image, 0, x + 4.5f, 32))) << "between the bars";
    EXPECT_TRUE(lit(pixel(image, 0, x + 2, 32))) << "a bar";
    // Out in two steps.
    harness.move(at(0, -30, -30));
    EXPECT_FALSE(tile->isHovered());
    // From 0.4 each step takes off 0.2, so two bring the plain red back.
    tile->timerCallback();
    tile->timerCallback();
    EXPECT_NEAR(tile->getOverlayAlpha(), 0.0f, 1e-6);
    image = painted();
    EXPECT_TRUE(near(pixel(image, 0, 3, float(t) - 4), juce::Colours::red));
}

TEST_F(PhotoGrid2Window, PressesSelectByModifiersAndTheContextMenuKeepsTheSelection) {
    painted();
    // Ten pixels right of and below the middle, to keep clear of the play button, which would take
    // the press instead of selecting.
    const float m = float(size()) / 2 + 10;
    harness.click(at(1, m, m));
    EXPECT_EQ(count_logged(*controller->log, "itemselected 1"), 1);
    harness.wait(1000);
    harness.x_key(XK_Control_L, true, 0);
    harness.click(at(2, m, m), juce::ModifierKeys::commandModifier);
    // X events carry the modifier state from just before the event, so the release of Control
    // still has ControlMask.
    harness.x_key(XK_Control_L, false, ControlMask);
    EXPECT_TRUE(content().getSelection().contains(1) && content().getSelection().contains(2)) << "command adds";
    harness.wait(1000);
    const juce::Image image = painted();
    const juce::Colour frame = kSelection;
    EXPECT_TRUE(near(pixel(image, 1, 1, m), frame)) << "the frame, three wide";
    EXPECT_TRUE(near(pixel(image, 2, 2, m), frame));
    EXPECT_FALSE(near(pixel(image, 0, 1, m), frame)) << "not on an unselected tile";

    harness.x_key(XK_Shift_L, true, 0);
    // The command press made tile 2 the last selected, so the range runs from there to 4 and joins
    // tile 1, four in all.
    harness.click(at(4, m, m), juce::ModifierKeys::shiftModifier);
    harness.x_key(XK_Shift_L, false, ShiftMask);
    EXPECT_EQ(content().getSelection().size(), 4) << "1, then 2 to 4: the range from 2";
    harness.wait(1000);

    // A right press shows the controller's items; the chosen one is sent
    // from 0; the selection stays.
    const int answer = with_menu(
        [&] {
            // The press falls on tile 3, which is among the selected tiles; the menu is then
            // answered by the second function.
            harness.click(at(3, m, m), juce::ModifierKeys::rightButtonModifier);
            return 0;
        },
        [](juce::Component &menu) { choose_menu_item(menu, "Open"); });
    (void)answer;
    EXPECT_EQ(count_logged(*controller->log, "contextmenu 3 1"), 1);
    EXPECT_EQ(content().getSelection().size(), 4);
}

TEST_F(PhotoGrid2Window, ADragOfTheSelectedTilesDropsOnAGridWithoutController) {
    painted();
    auto *file = static_cast<DraggedFile *>(object_alloc(dragged_class()));
    file->name = sym(folder.full("a/red.png").c_str());
    // The controller hands out this one object for both dragged tiles, so the two items of the
    // drag carry the same file.
    controller->dragged = &file->ob;
    const float m = float(size()) / 2;
    harness.click(at(0, m, m));
    harness.wait(1000);
    harness.x_key(XK_Control_L, true, 0);
    harness.click(at(1, m, m), juce::ModifierKeys::commandModifier);
    harness.x_key(XK_Control_L, false, ControlMask);
    harness.wait(1000);
    // Emptied so that the lines compared below are those of the drag alone.
    controller->log->clear();

    harness.press(at(1, m, m));
    // Moving ten pixels each way from the press is enough to start the drag.
    harness.drag(at(1, m + 10, m + 10));
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(content().getTile(1));
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->isDragAndDropActive());
    std::vector<std::string> asked;
    // Keeps the lines that begin with either word, in order: both tiles are asked for their object
    // before the click screen is turned off.
    for (const std::string &line : *controller->log)
        if (line.rfind("getdrag", 0) == 0 || line.rfind("enableclickscreen", 0) == 0)
            asked.push_back(line);
    EXPECT_EQ(asked, (std::vector<std::string>{"getdrag 0", "getdrag 1", "enableclickscreen 0"}));
    _jdrag *drag = jdrag_fromstring(container->getCurrentDragDescription().toString().toRawUTF8());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(jdrag_itemcount(drag), 2);
    const juce::Point<float> target =
        harness.window()->getLocalPoint(drops->component->getComponent(), juce::Point<float>(50, 50));
    harness.drag(target);
    harness.drag(target + juce::Point<float>(2, 2));
    harness.release(target + juce::Point<float>(2, 2));
    // Ends any animation the desktop still runs, such as that of the drag image, without jumping
    // to its final position.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
    EXPECT_EQ(count_logged(*controller->log, "enableclickscreen 1"), 1);
    ASSERT_EQ(content(drops).getNumTiles(), 1) << "the drop added the first item's file";
    EXPECT_EQ(content(drops).getTile(0)->getFileName(), "red.png");
    // The controller outlives the object, so its pointer is cleared before the object is freed.
    controller->dragged = nullptr;
    object_free(file);
}

} // namespace
