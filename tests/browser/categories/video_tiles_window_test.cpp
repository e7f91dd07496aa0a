/*
** tests/browser/categories/video_tiles_window_test.cpp
** The video owner without the video extension, as the user sees it: a
** photo grid in a real window on the test's own X server, customised by
** the owner and asking it for pictures, shows each movie's tile with the
** "no picture" drawing and its title, and its play button plays nothing.
** It runs in a process of its own: a stand-in extension, once bound by
** another test, stays bound for the process.
*/
#include "tests/browser/categories/video_extension_standin.h"
#include "tests/browser/owners/owners_fixture.h"

#include "browser/browser_entries.h"
#include "browser/categories/video_owner.h"
#include "browser/owners/category_registry.h"
#include "browser/results/photo2_component.h"
#include "browser/results/photo_grid2_component.h"
#include "browser/results/photo_grid2_content_component.h"
#include "browser/results/photogrid_record.h"
#include "browser/results/photogrid_test_controller.h"

#include "files/search/path_cache.h"
#include "patcher/notify/patcher_notify.h"
#include "styles/colors/jcolor.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/window_settle.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/fileformat.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace qor::test;

symbol *sym(const char *text) { return gensym(text); }

// The controller name must be the one SetUp gives to photogrid_test_controller, as it ties the
// grid to the test's results. The dark blue background, about 26, 26, 77, is far from the light
// row colour in red and green, so the two cannot be mixed up when pixels are counted.
const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 520.0, 300.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "photogrid", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 20.0, 20.0, 440.0, 200.0 ], "controllername" : "videotiles_window",
        "bgcolor" : [ 0.1, 0.1, 0.3, 1.0 ] } }
    ], "lines" : [ ] } })";

// Set as the light row colour in SetUp, this is the colour by which the "no picture" drawing is
// recognised. It differs from white by 55 or more in each channel, so white title pixels are not
// counted as drawing at a tolerance of 30.
const juce::Colour kLightRow(200, 180, 60);

bool near(juce::Colour got, juce::Colour want, int tolerance) {
    return std::abs(got.getRed() - want.getRed()) <= tolerance &&
           std::abs(got.getGreen() - want.getGreen()) <= tolerance &&
           std::abs(got.getBlue() - want.getBlue()) <= tolerance;
}

class VideoTilesWithoutExtension : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed assertion leaves SetUp here, but TearDown still runs, which is why it
        // checks the owner and the controller for null.
        if (video::bound_elsewhere() || obex_wug_init())
            GTEST_SKIP() << "a stand-in video extension is bound in this process; ctest runs this test alone";
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        photogrid2_initclass();
        const jrgba light = {kLightRow.getFloatRed(), kLightRow.getFloatGreen(), kLightRow.getFloatBlue(), 1.0};
        jcolor_new(sym("patcherbrowser_results_lightrowbg"), &light, &light, 1, nullptr, nullptr);
        ASSERT_TRUE(photogrid_test_find_icons());
        owners::FakeCollections::install(collections);
        categoryowner_reinitializecollections();
        qor::owners::video_categoryowner_initclass();
        owner = categoryowner_lookup(sym("browser_video"), sym("videotiles"));
        ASSERT_NE(owner, nullptr);

        controller = photogrid_test_controller("videotiles_window");
        for (const char *sub : {"a", "b"})
            std::filesystem::create_directory(folder.full(sub));
        folder.put("a/clip.mov", "not a movie");
        folder.put("b/walk.mov", "not a movie");
        // The results are filled in before the document is opened, so the grid finds them when it
        // is connected to its controller.
        controller->results->push_back({folder.full("a"), "clip.mov", "Clip", ""});
        controller->results->push_back({folder.full("b"), "walk.mov", "Walk", ""});
        folder.put("tiles.qorpat", kDocument);
        ASSERT_TRUE(harness.open(folder.full("tiles.qorpat"))) << harness.failure();
        // The loop ends with the last box in `grid`. The cast holds because the document has a
        // single box, a photogrid; another box in kDocument would break it.
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            grid = reinterpret_cast<t_photogrid *>(b);
        ASSERT_TRUE(grid && grid->component->getComponent());
        object_method(owner, sym("results_customize"), grid);
        ASSERT_EQ(grid->imagesupplier, owner);
        object_method(grid, sym("refresh"));
        // Several passes of the scheduler let work that the refresh put off, and work which that
        // sets off in turn, finish before the tiles are counted.
        for (int i = 0; i < 20; ++i)
            sched_dequeue();
        ASSERT_EQ(content().getNumTiles(), 2);
    }
    void TearDown() override {
        if (owner)
            object_method(owner, sym("close"));
        if (controller)
            object_free(controller);
        // The name's symbol outlives the test, so its pointer is cleared once the controller is
        // freed; otherwise a later lookup by that name would reach a freed object.
        sym("videotiles_window")->thing = nullptr;
        owners::FakeCollections::remove();
        photogrid2_shutdown();
        photogrid2_initclass();
    }
    PhotoGrid2ContentComponent &content() { return grid->component->getComponent()->getContent(); }
    juce::Image painted() {
        // Waiting window messages are handled first because they can change what has to be drawn.
        // Then the patcher's pending redraws are done, and only after that is the window painted
        // and its pixels taken.
        while (juce::dispatchNextMessageOnSystemQueue(true)) {
        }
        jpatcher_redrawpendingnow(harness.patcher());
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        return harness.pixels();
    }
    juce::Point<float> at(int tile, float x, float y) {
        // Takes a point measured from the tile's own corner and gives it in window coordinates,
        // which both the mouse calls and the painted image use.
        return harness.window()->getLocalPoint(content().getTile(tile), juce::Point<float>(x, y));
    }
    juce::Colour pixel(const juce::Image &image, int tile, float x, float y) {
        const juce::Point<float> p = at(tile, x, y);
        return image.getPixelAt(int(p.x), int(p.y));
    }

    DocumentWindowHarness harness;
    std::map<std::string, std::vector<std::string>> collections;
    TempFolder folder{"qor_video_tiles"};
    object *owner = nullptr;
    PhotoGridTestController *controller = nullptr;
    t_photogrid *grid = nullptr;
};

TEST_F(VideoTilesWithoutExtension, MoviesShowTheNoPictureDrawingWithTheirTitlesAndPlayNothing) {
    EXPECT_EQ(grid->itemsize, 120);
    EXPECT_EQ(grid->playpreview, 1);
    const juce::Image image = painted();
    ASSERT_TRUE(image.isValid());
    const int t = content().getTileSize();
    // Counts pixels near the light row colour in the middle 60 percent of a tile. With a tile size
    // of 120 that is x and y from 24 to 95, which leaves out the edges.
    auto drawing_at = [&](const juce::Image &shown, int tile) {
        int n = 0;
        for (int y = int(0.2 * t); y < int(0.8 * t); ++y)
            for (int x = int(0.2 * t); x < int(0.8 * t); ++x)
                n += near(pixel(shown, tile, float(x), float(y)), kLightRow, 30) ? 1 : 0;
        return n;
    };
    for (int tile : {0, 1}) {
        int title = 0;
        // The title is looked for in the lower half only, as pure white pixels. The limits of 40
        // and 5 ask for a visible shape, not an exact one, so small differences in fonts or
        // smoothing do not matter.
        for (int y = t / 2; y < t - 2; ++y)
            for (int x = 0; x < t; ++x)
                title += pixel(image, tile, float(x), float(y)) == juce::Colours::white ? 1 : 0;
        EXPECT_GT(drawing_at(image, tile), 40) << "tile " << tile;
        EXPECT_GT(title, 5) << "tile " << tile;
    }
    // The play button asks for a preview; none comes: the drawing stays.
    harness.move(at(0, float(t) / 2, float(t) - 6));
    // Both points are relative to the first tile: with a size of 120 the pointer moves to 60, 114
    // and the click lands at 59, 32. The window is then painted anew, because the earlier image
    // cannot show what the click did.
    harness.click(at(0, float(t / 2 - 1), 32));
    const juce::Image after = painted();
    EXPECT_GT(drawing_at(after, 0), 40);
    t_jsurface *frame = nullptr;
    int16_t path = 0;
    ASSERT_EQ(path_frompathname(folder.full("a").c_str(), &path, nullptr), 0);
    // The owner is also asked directly, past the grid, so the result does not depend on what the
    // tile chooses to draw.
    object_method(owner, sym("supplyimage"), 0L, "clip.mov", qlong(path), &frame);
    EXPECT_EQ(frame, nullptr) << "no frame, live or poster";
}

} // namespace
