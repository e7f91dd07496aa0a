/*
** tests/browser/results/photo_grid2_test.cpp
** The "photogrid" box without a window: columns and heights for widths
** and item sizes, where a picture goes in a fill or fit thumbnail, the
** selection by modifier keys and from outside, where the pressed tile
** lies in a drag's image; results loaded one per queue run into tiles of
** the shared cache (keyed by full path name, its thumbnails bounded,
** tiles moving between grids), unusable results skipped, pictures from
** snippet files and from the image supplier, tiles added by name owned
** by their grid, and grids and controllers freed at awkward moments.
*/
#include "browser/browser_entries.h"
#include "browser/results/photo2_component.h"
#include "browser/results/photo2_component_cache.h"
#include "browser/results/photo_grid2_component.h"
#include "browser/results/photo_grid2_content_component.h"
#include "browser/results/photogrid_record.h"
#include "browser/results/photogrid_test_controller.h"
#include "browser/results/tile_selection.h"

#include "patcher/patcher_fixture.h"
#include "support/headless_view.h"
#include "support/mouse_events.h"
#include "support/object_box.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Checks the photo grid in two stages: the layout, scaling, selection and drag arithmetic as plain
// functions fed from tables, then whole grids driven by messages. In the second stage the
// controller holds a list of results, "refresh" starts loading them, and tiles appear as the test
// runs the scheduler's queue by hand, so each intermediate state can be examined. Tiles are
// painted into images, and mouse and timer callbacks are called directly. The fixture owns the
// grids, drops them before their boxes and renews the shared tile cache after each test.
symbol *sym(const char *text) { return gensym(text); }

// Columns are the width divided by the item size, rounded down, but at least two: 1000 / 80 gives
// 12, and 400 / 300 gives 1, raised to 2. An item size of zero or less gives the same columns as
// 80.
TEST(PhotoGrid2Layout, ColumnsForWidthsAndItemSizes) {
    const struct {
        int width;
        qlong itemsize;
        int columns;
    } cases[] = {{0, 80, 2},    {100, 80, 2},  {100, 10, 2}, {101, 80, 2}, {160, 80, 2},
                 {240, 80, 3},  {400, 80, 5},  {400, 0, 5},  {400, 100, 4}, {400, 300, 2},
                 {1000, 80, 12}, {1000, -5, 12}};
    for (const auto &c : cases)
        EXPECT_EQ(PhotoGrid2ContentComponent::columnsFor(c.width, c.itemsize), c.columns)
            << c.width << " at " << c.itemsize;
}

// The tile side is the width divided by the columns, rounded down, and a started row counts in
// full: 4 tiles at 250 wide in 3 columns are 2 rows of 83, so 166. One row of 83 would be too low
// and becomes 100.
TEST(PhotoGrid2Layout, HeightIsRowsTimesTheTileSizeAtLeastAHundred) {
    const struct {
        int tiles, width, columns, height;
    } cases[] = {{0, 400, 5, 100}, {1, 400, 5, 100}, {5, 200, 2, 300}, {6, 200, 2, 300},
                 {11, 400, 5, 240}, {3, 250, 3, 100}, {4, 250, 3, 166}};
    for (const auto &c : cases)
        EXPECT_EQ(PhotoGrid2ContentComponent::heightFor(c.tiles, c.width, c.columns), c.height)
            << c.tiles << " tiles " << c.width << " wide";
}

// The side is the shorter edge; the surplus on the longer one is halved and rounded down when
// centred, so 61 by 20 starts at (61 - 20) / 2 = 20. Uncentred, the square starts at the corner.
TEST(PhotoGrid2Scaling, FillTakesTheLargestSquareCentredOrFromTheCorner) {
    const struct {
        int iw, ih;
        bool centred;
        juce::Rectangle<int> square;
    } cases[] = {{60, 20, true, {20, 0, 20, 20}},  {61, 20, true, {20, 0, 20, 20}},
                 {20, 60, true, {0, 20, 20, 20}},  {20, 61, true, {0, 20, 20, 20}},
                 {20, 60, false, {0, 0, 20, 20}},  {60, 20, false, {0, 0, 20, 20}},
                 {30, 30, true, {0, 0, 30, 30}}};
    for (const auto &c : cases)
        EXPECT_EQ(Photo2Component::fillSource(c.iw, c.ih, c.centred), c.square) << c.iw << "x" << c.ih;
}

// The tighter edge sets the scale and the other is rounded down: 39 by 156 is halved to fit 78
// high, and 19.5 becomes 19. A picture no larger than the area is not enlarged.
TEST(PhotoGrid2Scaling, FitKeepsProportionsInItsFourCases) {
    const struct {
        int iw, ih;
        juce::Rectangle<int> area;
    } cases[] = {
        {200, 100, {0, 0, 78, 39}}, // larger both ways, wide
        {100, 200, {0, 0, 39, 78}}, // larger both ways, tall
        {78, 78, {0, 0, 78, 78}},   {40, 20, {0, 0, 40, 20}}, // no larger: its own size
        {39, 156, {0, 0, 19, 78}},  // narrower but higher
        {156, 39, {0, 0, 78, 19}},  // wider but lower
    };
    for (const auto &c : cases)
        EXPECT_EQ(Photo2Component::fitArea(c.iw, c.ih, 78, 78), c.area) << c.iw << "x" << c.ih;
}

TEST(PhotoGrid2Scaling, APortraitPictureShowsItsMiddleSquareWhenCentredElseItsTop) {
    juce::Image portrait(juce::Image::ARGB, 20, 60, true);
    portrait.clear({0, 0, 20, 20}, juce::Colours::red);
    portrait.clear({0, 20, 20, 20}, juce::Colours::lime);
    portrait.clear({0, 40, 20, 20}, juce::Colours::blue);
    const juce::Colour back = juce::Colours::black;
    EXPECT_EQ(Photo2Component::scaled(portrait, 40, 40, back, false, true).getPixelAt(20, 20), juce::Colours::lime);
    EXPECT_EQ(Photo2Component::scaled(portrait, 40, 40, back, false, false).getPixelAt(20, 20), juce::Colours::red);
    // Fit: the whole picture at the corner, the background beside it.
    const juce::Image fit = Photo2Component::scaled(portrait, 40, 40, juce::Colours::yellow, true, true);
    // The picture, 60 high, shrinks to 40, so row 35 shows source row 52, in the blue band, and
    // its width falls from 20 to about 13, leaving column 30 to the background.
    EXPECT_EQ(fit.getPixelAt(5, 35), juce::Colours::blue);
    EXPECT_EQ(fit.getPixelAt(30, 20), juce::Colours::yellow);
}

// Each case replays its presses on a fresh selection and compares both the indices and the last
// selected one, from which the next shift range starts.
TEST(PhotoGrid2Selection, PressesSelectByTheirModifierKeys) {
    using M = juce::ModifierKeys;
    const M plain, command(M::commandModifier), shift(M::shiftModifier), popup(M::rightButtonModifier);
    const struct {
        const char *what;
        bool multiple;
        std::vector<std::pair<int, M>> presses;
        std::vector<int> selected;
        int last;
    } cases[] = {
        {"a plain press selects one", true, {{3, plain}}, {3}, 3},
        {"another plain press replaces it", true, {{3, plain}, {5, plain}}, {5}, 5},
        {"command adds", true, {{3, plain}, {5, command}}, {3, 5}, 5},
        {"command toggles off, the first left is last", true, {{3, plain}, {5, command}, {5, command}}, {3}, 3},
        {"shift selects the range", true, {{2, plain}, {7, shift}}, {2, 3, 4, 5, 6, 7}, 7},
        {"shift backwards", true, {{7, plain}, {2, shift}}, {2, 3, 4, 5, 6, 7}, 2},
        {"shift is clamped to the tiles", true, {{7, plain}, {40, shift}}, {7, 8, 9}, 9},
        {"shift without a last selects one", true, {{4, shift}}, {4}, 4},
        {"a plain press inside keeps the selection", true, {{2, plain}, {4, command}, {2, plain}}, {2, 4}, 4},
        {"outside the tiles clears", true, {{2, plain}, {12, plain}}, {}, -1},
        {"single: command selects one", false, {{2, plain}, {4, command}}, {4}, 4},
        {"single: shift selects one", false, {{2, plain}, {6, shift}}, {6}, 6},
        {"a popup press with shift is still a range", true, {{1, plain}, {3, shift.withFlags(popup.getRawFlags())}},
         {1, 2, 3}, 3},
    };
    for (const auto &c : cases) {
        TileSelection s(c.multiple);
        // With 10 tiles the valid indices are 0 to 9: a shift press on 40 ends its range at 9,
        // while a plain press on 12 lies outside and clears the selection.
        for (const auto &[i, mods] : c.presses)
            s.selectByModifiers(i, mods, 10);
        std::vector<int> got;
        for (int k = 0; k < s.size(); ++k)
            got.push_back(s.indices()[k]);
        EXPECT_EQ(got, c.selected) << c.what;
        EXPECT_EQ(s.getLastSelected(), c.last) << c.what;
    }
}

TEST(PhotoGrid2Selection, SetFromOutsideDropsIndicesBeyondTheTilesAndKeepsTheLastWhenStillSelected) {
    TileSelection s;
    s.selectByModifiers(4, {}, 10);
    juce::SparseSet<int> wanted;
    // addRange leaves out the end of its range, so {i, i + 1} is one index and {6, 8} below is 6
    // and 7.
    for (int i : {2, 4, 11, 30})
        wanted.addRange({i, i + 1});
    s.set(wanted, 10);
    EXPECT_EQ(s.size(), 2);
    EXPECT_TRUE(s.contains(2) && s.contains(4));
    EXPECT_EQ(s.getLastSelected(), 4);
    juce::SparseSet<int> other;
    other.addRange({6, 8});
    s.set(other, 10);
    EXPECT_EQ(s.getLastSelected(), 6) << "the first selected takes the place of one that went";
    s.set({}, 10);
    EXPECT_EQ(s.getLastSelected(), -1);
}

// The image's corner lies at the lowest selected column and the first selected row, and the offset
// is the pressed tile's distance from it, in tiles of 80 with 5 to a row. For 7, 9 and 12 that
// corner is column 2, row 1; tile 12, at column 2 of row 2, lies at 0, 80.
TEST(PhotoGrid2Drag, ThePressedTilesPlaceInTheImageOfTheSelection) {
    const auto set = [](std::vector<int> indices) {
        juce::SparseSet<int> s;
        for (int i : indices)
            s.addRange({i, i + 1});
        return s;
    };
    const struct {
        std::vector<int> selected;
        int pressed;
        juce::Point<int> offset;
    } cases[] = {
        {{3}, 3, {0, 0}},                    // one tile: the image is that tile
        {{1, 2, 3}, 2, {80, 0}},             // one row, the middle one
        {{1, 6}, 6, {0, 80}},                // column 1 of rows 0 and 1
        {{2, 5}, 5, {0, 80}},                // lowest column 0 from tile 5
        {{2, 5}, 2, {160, 0}},               // tile 2 is two columns right of it
        {{7, 9, 12}, 12, {0, 80}},           // rows 1 and 2, lowest column 2
        {{7, 9, 12}, 3, {80, 0}},            // a press above the first row: y only when positive
    };
    for (const auto &c : cases)
        EXPECT_EQ(PhotoGrid2ContentComponent::dragOffset(set(c.selected), c.pressed, 5, 80), c.offset)
            << "pressed " << c.pressed;
}

// A patcher with photo grid boxes and a view, and pictures in a folder.
class PhotoGrid2 : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        photogrid2_initclass();
        ASSERT_NE(Photo2ComponentCache::get(), nullptr) << "made with the class";
        Photo2ComponentCache::get()->setBound(Photo2ComponentCache::kDefaultBound);
        view = headless_view(patcher());
        controller = photogrid_test_controller("photogridtest_one");
        for (const char *sub : {"a", "b"})
            juce::File(folder.full(sub)).createDirectory();
        // The two files named pic.png differ in colour and proportions, so a mix-up between the
        // folders shows in the painted pixel and in the picture size.
        picture("a/pic.png", juce::Colours::red, 40, 30);
        picture("b/pic.png", juce::Colours::lime, 30, 40);
        picture("a/blue.png", juce::Colours::blue, 50, 50);
        folder.put("a/broken.png", "not a picture at all");
    }
    void TearDown() override {
        grids.clear();
        // A test that frees a box itself has to take it out of this list, or it would be freed
        // twice.
        for (object *b : boxes)
            object_free(b);
        boxes.clear();
        // Tiles the cache still holds are this test's: none reaches the next.
        Photo2ComponentCache::shutdown();
        // The next SetUp asserts that a cache exists, so a new one is left in place of the old.
        Photo2ComponentCache::make();
        if (controller)
            object_free(controller);
        sym("photogridtest_one")->thing = nullptr;
        if (view)
            object_free(view);
        PatcherTest::TearDown();
    }
    void picture(const std::string &name, juce::Colour colour, int w, int h) {
        juce::Image image(juce::Image::RGB, w, h, true);
        image.clear(image.getBounds(), colour);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        folder.put(name, std::string(static_cast<const char *>(out.getData()), out.getDataSize()));
    }
    // Adds one result to the controller's list; tiles come out in the order of these calls, with
    // unusable results leaving no gap.
    void result(const std::string &sub, const std::string &file, const std::string &title = "t",
                const std::string &subtitle = "") {
        controller->results->push_back({folder.full(sub), file, title, subtitle});
    }
    // A null controller name leaves the key out, which gives a box without controller. The box is
    // listed for TearDown, and null comes back when it could not be made.
    t_photogrid *box(const char *controllername = "photogridtest_one", const char *kind = "imagefile") {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, sym("qorclass"), sym("photogrid"));
        if (controllername)
            dictionary_appendsym(d, sym("controllername"), sym(controllername));
        dictionary_appendsym(d, sym("kind"), sym(kind));
        object *b = make_box(patcher(), d);
        if (b)
            boxes.push_back(b);
        return reinterpret_cast<t_photogrid *>(b);
    }
    // A grid 400 wide (five columns of 80) for the box, as its view makes it.
    PhotoGrid2Component &grid(t_photogrid *x) {
        // The box keeps a weak pointer to its grid, read through getComponent, so a grid the
        // fixture deletes turns up as null rather than dangling.
        object_method(x, sym("newpatcherview"), view);
        auto *made = x->component->getComponent();
        if (!made) // the headless view shows no box: the grid is the test's
            made = new PhotoGrid2Component(x, view);
        *x->component = made;
        made->getContent().getSelection().setMultiple(x->multiselect != 0);
        grids.emplace_back(made);
        made->setSize(400 + made->getScrollBarThickness(), 300);
        // The second pass corrects the width by what is really visible: with a bar 8 thick that is
        // hidden, 408 of 408 are visible and the width becomes 400; with the bar shown, 400 are
        // visible and 408 stays. The content has 400 to itself either way.
        made->setSize(made->getWidth() + 400 - made->getMaximumVisibleWidth(), 300);
        return *made;
    }
    // Loading takes one queue run per result, so 100 runs go well past the longest list here, 8
    // results.
    static void run_queue(int passes = 100) {
        for (int i = 0; i < passes; ++i)
            sched_dequeue();
    }
    // Paints the tile as its window would, without one. Thumbnails are made on painting, so tests
    // call this also just to give a tile its thumbnail.
    juce::Image painted(Photo2Component *tile) {
        juce::Image image(juce::Image::ARGB, tile->getWidth(), tile->getHeight(), true);
        juce::Graphics g(image);
        tile->paintEntireComponent(g, false);
        return image;
    }

    MessageThreadForTest toolkit;
    TempFolder folder{"qor_photo_grid2"};
    object *view = nullptr;
    PhotoGridTestController *controller = nullptr;
    std::vector<object *> boxes;
    std::vector<std::unique_ptr<PhotoGrid2Component>> grids;
};

// Ticks the client hears "results_refreshed" from the box.
struct RefreshCount {
    object ob;
    int refreshed;
};

void *count_notify(RefreshCount *x, symbol *, symbol *msg, void *, void *) {
    if (msg == sym("results_refreshed"))
        x->refreshed++;
    return nullptr;
}

// Registers the class on the first call and returns the same one after that. The class has no
// constructor, so whoever allocates a client has to zero its count.
qorclass *count_class() {
    static qorclass *c = [] {
        qorclass *made = class_new("photogridtest_client", nullptr, nullptr, sizeof(RefreshCount), nullptr, 0);
        class_addmethod(made, qor::as_method(count_notify), "notify", ATOM_CANT, 0);
        class_register(sym("nobox"), made);
        return made;
    }();
    return c;
}

TEST_F(PhotoGrid2, AttributesStartAtTheirDefaults) {
    t_photogrid *x = box(nullptr, "");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->itemsize, 80);
    EXPECT_EQ(x->centeringmode, 1);
    EXPECT_EQ(x->scalingmode, 0);
    EXPECT_EQ(x->playpreview, 0);
    EXPECT_EQ(x->multiselect, 1);
    EXPECT_EQ(x->controller, nullptr);
}

TEST_F(PhotoGrid2, RefreshLoadsOneResultPerQueueRunSkippingUnusableOnesAndNotifiesOnce) {
    result("a", "pic.png");
    result("b", "pic.png");
    result("nowhere/at/all", "pic.png"); // its folder does not resolve
    // 2,040 bytes and the 8 of "long.png" make 2,048, already too many before any separator.
    controller->results->push_back({std::string(2040, 'x'), "long.png", "", ""}); // over 2,047 bytes joined
    result("a", "blue.png");
    t_photogrid *x = box();
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->controller, &controller->ob);
    PhotoGrid2Component &g = grid(x);
    auto *client = static_cast<RefreshCount *>(object_alloc(count_class()));
    client->refreshed = 0;
    object_attach_byptr_register(client, x, sym("box"));

    object_method(x, sym("refresh"));
    // A refresh tells the controller at once that nothing is selected, by the index -1.
    EXPECT_EQ(count_logged(*controller->log, "itemselected -1"), 1);
    PhotoGrid2ContentComponent &content = g.getContent();
    EXPECT_EQ(content.getNumTiles(), 0) << "nothing loads before the queue runs";
    sched_dequeue();
    EXPECT_EQ(content.getNumTiles(), 1) << "one result a run";
    run_queue();
    EXPECT_EQ(content.getNumTiles(), 3) << "the unresolvable and the too long one skipped";
    EXPECT_EQ(client->refreshed, 1);
    // The fifth result became the third tile: skipped results take no place. Index 2 in columns of
    // 80 puts it at x 160.
    EXPECT_EQ(content.getTile(2)->getFileName(), "blue.png");
    EXPECT_EQ(content.getColumns(), 5);
    EXPECT_EQ(content.getTile(2)->getBounds(), juce::Rectangle<int>(160, 0, 80, 80));

    // Refreshing again reuses the cache's tiles instead of reading again.
    Photo2Component *first = content.getTile(0);
    // The refresh below takes the tile out of the grid, and the cache keeps a tile without a grid
    // when it has a thumbnail, so it is painted first.
    painted(first);
    object_method(x, sym("refresh"));
    EXPECT_EQ(content.getNumTiles(), 0);
    run_queue();
    EXPECT_EQ(content.getTile(0), first);
    EXPECT_EQ(client->refreshed, 2);
    // The client leaves the box's list before it is freed, or the box would still notify it.
    object_detach_byptr(client, x);
    object_free(client);
}

TEST_F(PhotoGrid2, PicturesNamedAlikeInOtherFoldersKeepTilesOfTheirOwn) {
    result("a", "pic.png");
    result("b", "pic.png");
    t_photogrid *x = box();
    PhotoGrid2Component &g = grid(x);
    object_method(x, sym("refresh"));
    run_queue();
    PhotoGrid2ContentComponent &content = g.getContent();
    ASSERT_EQ(content.getNumTiles(), 2);
    ASSERT_NE(content.getTile(0), content.getTile(1));
    EXPECT_EQ(painted(content.getTile(0)).getPixelAt(40, 40), juce::Colours::red);
    EXPECT_EQ(painted(content.getTile(1)).getPixelAt(40, 40), juce::Colours::lime);
    EXPECT_EQ(content.getTile(1)->getPictureSize(), juce::Point<int>(30, 40));
}

// A cached tile sits in one grid at a time, so the second grid's refresh moves it there. The first
// grid keeps a null in its place, which code walking over its tiles has to expect.
TEST_F(PhotoGrid2, ASecondGridTakesTheCachedTilesAndBothGoWithoutHarm) {
    result("a", "pic.png");
    result("a", "blue.png");
    t_photogrid *one = box(), *two = box();
    PhotoGrid2Component &g1 = grid(one);
    object_method(one, sym("refresh"));
    run_queue();
    Photo2Component *tile = g1.getContent().getTile(1);
    painted(tile);
    ASSERT_TRUE(tile->hasThumbnail());
    PhotoGrid2Component &g2 = grid(two);
    object_method(two, sym("refresh"));
    run_queue();
    EXPECT_EQ(g2.getContent().getTile(1), tile) << "the same tile, thumbnail and all";
    EXPECT_TRUE(tile->hasThumbnail());
    EXPECT_EQ(tile->getContent(), &g2.getContent());
    EXPECT_EQ(g1.getContent().getTile(1), nullptr) << "it left the first grid; its place stays";
    EXPECT_EQ(g1.getContent().getNumTiles(), 2);
    // The first grid goes, then the second: the tile goes back to the cache.
    grids.front().reset();
    EXPECT_EQ(tile->getContent(), &g2.getContent());
    grids.back().reset();
    // The second grid gives the tile back: the cache still finds it by its full path, and it
    // belongs to no content.
    EXPECT_EQ(Photo2ComponentCache::get()->find(sym(folder.full("a/blue.png").c_str())), tile);
    EXPECT_EQ(tile->getContent(), nullptr);
}

TEST_F(PhotoGrid2, AGridFreedWhileLoadingStopsTheLoading) {
    for (int i = 0; i < 6; ++i)
        result("a", i % 2 ? "pic.png" : "blue.png");
    t_photogrid *x = box();
    grid(x);
    object_method(x, sym("refresh"));
    sched_dequeue();
    sched_dequeue();
    // Two of the six results are loaded when the grid goes, so a load is still pending; running
    // the queue afterwards must not reach for the deleted grid.
    grids.clear();
    EXPECT_EQ(x->component->getComponent(), nullptr);
    run_queue();
    // The box freed while loading too: its queue element goes with it.
    PhotoGrid2Component &again = grid(x);
    object_method(x, sym("refresh"));
    sched_dequeue();
    EXPECT_EQ(again.getContent().getNumTiles(), 1);
    // Now the box goes first and its grid after it, the reverse of TearDown's order. The list is
    // cleared because the box is already freed.
    object_free(x);
    boxes.clear();
    run_queue();
    grids.clear();
}

TEST_F(PhotoGrid2, AControllerFreedFirstIsForgottenAndAsksNothing) {
    result("a", "pic.png");
    t_photogrid *x = box();
    PhotoGrid2Component &g = grid(x);
    object_method(x, sym("refresh"));
    // The load is still pending here. Freeing the controller must clear the box's pointer, so that
    // the queued run finds nobody to ask and adds no tile.
    object_free(controller);
    controller = nullptr;
    sym("photogridtest_one")->thing = nullptr;
    EXPECT_EQ(x->controller, nullptr);
    run_queue();
    EXPECT_EQ(g.getContent().getNumTiles(), 0);
    object_method(x, sym("refresh"));
    object_method(x, sym("mouse"), qor::results::word(qlong(0)), qor::results::word(qlong(1)),
                  qor::results::word(qlong(1)));
    EXPECT_EQ(g.getContent().getNumTiles(), 0);
    EXPECT_EQ(object_method(x, sym("acceptsdrag"), nullptr, view), reinterpret_cast<void *>(qlong(1)))
        << "drops are taken once there is no controller";
}

TEST_F(PhotoGrid2, ThumbnailsBeyondTheBoundGoOldestFirstAndTilesNoGridHoldsWithThem) {
    for (int i = 0; i < 8; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        picture("a/" + name, juce::Colour::fromHSV(float(i) / 8, 1, 1, 1), 20, 20);
        result("a", name);
    }
    Photo2ComponentCache *cache = Photo2ComponentCache::get();
    cache->setBound(3);
    t_photogrid *x = box();
    PhotoGrid2Component &g = grid(x);
    object_method(x, sym("refresh"));
    run_queue();
    PhotoGrid2ContentComponent &content = g.getContent();
    ASSERT_EQ(content.getNumTiles(), 8);
    // Painted from 0 to 7 with room for 3, the thumbnails of 5, 6 and 7 remain.
    for (int i = 0; i < 8; ++i)
        painted(content.getTile(i));
    EXPECT_EQ(cache->thumbnails(), 3u);
    EXPECT_FALSE(content.getTile(0)->hasThumbnail()) << "the oldest went";
    EXPECT_TRUE(content.getTile(7)->hasThumbnail());
    // Painted again, a tile makes its thumbnail again.
    EXPECT_EQ(painted(content.getTile(0)).getPixelAt(40, 40), juce::Colour::fromHSV(0, 1, 1, 1));
    EXPECT_EQ(cache->size(), 8u) << "the grid still holds every tile";
    grids.clear();
    // With no grid left, the five tiles without thumbnails are deleted and the three with them
    // stay.
    EXPECT_EQ(cache->size(), 3u) << "only tiles with thumbnails outlive their grid";
    EXPECT_EQ(cache->thumbnails(), 3u);
}

TEST_F(PhotoGrid2, SnippetPicturesUnreadableFilesAndSuppliedFrames) {
    // Encoded as the snippet files are, by the program's own writer.
    char *encoded = nullptr;
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16, 16);
    surface->image.clear(surface->image.getBounds(), juce::Colours::orange);
    unsigned long length = 0;
    jgraphics_write_image_surface_to_base64(surface, 0, &encoded, &length);
    jgraphics_surface_destroy(surface);
    ASSERT_NE(encoded, nullptr);
    // The picture sits as base64 text under patcher, snippetinfo, image, where the reader of a
    // snippetfile grid looks for it.
    folder.put("a/snip.qorsnip", std::string(R"({ "patcher" : { "snippetinfo" : { "name" : "snip", "image" : ")") +
                                     encoded + R"(" } } })");
    sysmem_freeptr(encoded);
    folder.put("a/nopicture.qorsnip", R"({ "patcher" : { "snippetinfo" : { "name" : "bare" } } })");
    result("a", "snip.qorsnip");
    result("a", "nopicture.qorsnip");
    result("a", "broken.png", "Broken");
    // The kind of the box, not the file's extension, decides how its files are read, so even
    // broken.png is taken for a snippet.
    t_photogrid *snippets = box("photogridtest_one", "snippetfile");
    PhotoGrid2Component &g = grid(snippets);
    object_method(snippets, sym("refresh"));
    run_queue();
    PhotoGrid2ContentComponent &content = g.getContent();
    ASSERT_EQ(content.getNumTiles(), 3);
    // Capturing starts after the loading and still catches the message, as a tile reads its
    // picture on its first paint.
    PostCapture posts;
    EXPECT_EQ(painted(content.getTile(0)).getPixelAt(40, 40), juce::Colours::orange);
    painted(content.getTile(1));
    EXPECT_TRUE(content.getTile(1)->hasFailed()) << "a snippet without a picture";
    EXPECT_TRUE(posts.contains("nopicture.qorsnip", 1)) << "said on the console, once";
    painted(content.getTile(1));
    EXPECT_EQ(posts.count("nopicture.qorsnip"), 1u);
    painted(content.getTile(2));
    EXPECT_TRUE(content.getTile(2)->hasFailed()) << "an image file read as a snippet";

    // The supplier's frames come first, and it hears the tile size.
    PhotoGridTestSupplier *supplier = photogrid_test_supplier(juce::Colours::cyan);
    atom a;
    atom_setobj(&a, supplier);
    // Set through the attribute, which takes an object held in an atom; a null object below takes
    // the supplier away before it is freed.
    object_attr_setvalueof(snippets, sym("imagesupplier"), 1, &a);
    ASSERT_EQ(snippets->imagesupplier, &supplier->ob);
    result("a", "pic.png");
    // Renewing the cache makes the refresh build its tiles again, instead of handing back ones
    // that already have thumbnails.
    Photo2ComponentCache::shutdown();
    Photo2ComponentCache::make();
    object_method(snippets, sym("refresh"));
    run_queue();
    ASSERT_EQ(content.getNumTiles(), 4);
    EXPECT_EQ(painted(content.getTile(3)).getPixelAt(40, 40), juce::Colours::cyan);
    EXPECT_EQ(count_logged(*supplier->log, "supplyimage 3 pic.png"), 1);
    EXPECT_GE(count_logged(*supplier->log, "imagedimensions 80x80"), 1);
    atom_setobj(&a, nullptr);
    object_attr_setvalueof(snippets, sym("imagesupplier"), 1, &a);
    object_free(supplier);
}

TEST_F(PhotoGrid2, TilesAddedByNameBelongToTheirGridAndOverlongNamesAreRefused) {
    t_photogrid *x = box(nullptr, "imagefile");
    PhotoGrid2Component &g = grid(x);
    // Three names, one tile: the second name runs to 2,110 bytes, over the length limit, and the
    // third leads to no file.
    object_method(x, sym("additem"), sym(folder.full("a/blue.png").c_str()));
    object_method(x, sym("additem"), sym(("/" + std::string(2100, 'y') + "/blue.png").c_str()));
    object_method(x, sym("additem"), sym(folder.full("a/none_such.png").c_str()));
    PhotoGrid2ContentComponent &content = g.getContent();
    ASSERT_EQ(content.getNumTiles(), 1);
    // A tile added by name stays outside the cache, so its grid has to delete it.
    EXPECT_FALSE(content.getTile(0)->isCached());
    EXPECT_EQ(painted(content.getTile(0)).getPixelAt(40, 40), juce::Colours::blue);
    EXPECT_EQ(Photo2ComponentCache::get()->size(), 0u);
    // The grid deletes it when it goes: the leak checker sees none.
    grids.clear();
}

TEST_F(PhotoGrid2, PressesSelectAndReportHoverFadesInAndOutAndThePlayButtonPlays) {
    result("a", "pic.png");
    result("a", "blue.png");
    result("b", "pic.png");
    t_photogrid *x = box();
    x->playpreview = 1;
    PhotoGridTestSupplier *supplier = photogrid_test_supplier(juce::Colours::cyan);
    // Written straight into the field, so it has to be cleared by hand before the supplier is
    // freed at the end.
    x->imagesupplier = &supplier->ob;
    PhotoGrid2Component &g = grid(x);
    object_method(x, sym("refresh"));
    run_queue();
    PhotoGrid2ContentComponent &content = g.getContent();
    Photo2Component *tile = content.getTile(1);
    ASSERT_NE(tile, nullptr);
    tile->mouseDown(pointer_at(*tile, 60, 60));
    tile->mouseUp(pointer_at(*tile, 60, 60));
    EXPECT_TRUE(content.getSelection().contains(1));
    EXPECT_EQ(count_logged(*controller->log, "itemselected 1"), 1);
    EXPECT_EQ(count_logged(*controller->log, "enableclickscreen 1"), 1) << "the release ends any drag";
    tile->mouseDown(pointer_at(*tile, 60, 60, {}, 2));
    EXPECT_EQ(count_logged(*controller->log, "itemdblclick 1"), 1);
    tile->mouseUp(pointer_at(*tile, 60, 60));

    tile->mouseEnter(pointer_at(*tile, 60, 60));
    EXPECT_EQ(count_logged(*controller->log, "displayinfo 1"), 1);
    // Entering takes the first step at once, and the timer, called by hand here, adds 0.2 up to
    // 0.4 and then stops.
    EXPECT_FLOAT_EQ(tile->getOverlayAlpha(), 0.2f);
    tile->timerCallback();
    EXPECT_FLOAT_EQ(tile->getOverlayAlpha(), 0.4f) << "in after one step";
    tile->timerCallback();
    EXPECT_FLOAT_EQ(tile->getOverlayAlpha(), 0.4f);
    EXPECT_FALSE(tile->isFading());
    // Leaving starts the way back: the next two timer steps go from 0.4 to 0.2 to 0, and the
    // fading has ended after a third.
    tile->mouseExit(pointer_at(*tile, 60, 60));
    tile->timerCallback();
    EXPECT_FLOAT_EQ(tile->getOverlayAlpha(), 0.2f);
    tile->timerCallback();
    EXPECT_NEAR(tile->getOverlayAlpha(), 0.0f, 1e-6) << "out in two";
    tile->timerCallback();
    EXPECT_FALSE(tile->isFading());

    // The button plays, pauses, and a second tile's play stops the first.
    tile->mouseDown(pointer_at(*tile, 40, 30));
    EXPECT_TRUE(tile->isPlaying());
    EXPECT_EQ(count_logged(*supplier->log, "playpreview 1 1"), 1);
    EXPECT_EQ(count_logged(*controller->log, "itemselected 1"), 1) << "a press on the button selects nothing";
    tile->mouseDown(pointer_at(*tile, 40, 30));
    EXPECT_FALSE(tile->isPlaying());
    // Pausing keeps the preview started, unlike the switch to another tile below, which ends it.
    EXPECT_TRUE(tile->isPreviewStarted());
    EXPECT_EQ(count_logged(*supplier->log, "playpreview 1 0"), 1);
    tile->mouseDown(pointer_at(*tile, 40, 30));
    Photo2Component *other = content.getTile(2);
    EXPECT_EQ(painted(other).getPixelAt(40, 60), juce::Colours::cyan) << "the thumbnail";
    *supplier->colour = juce::Colours::magenta;
    // The supplier's frame has turned from cyan to magenta, so the painted colour tells the stored
    // thumbnail from a fresh frame.
    other->mouseDown(pointer_at(*other, 40, 30));
    EXPECT_EQ(content.getPreviewing(), 2);
    EXPECT_FALSE(tile->isPreviewStarted());
    EXPECT_FALSE(tile->isPlaying());
    // A frame that does not come clears the playing mark unless one is on
    // its way.
    EXPECT_EQ(painted(other).getPixelAt(40, 60), juce::Colours::magenta) << "a fresh frame while it plays";
    EXPECT_TRUE(other->isPlaying());
    *supplier->colour = juce::Colours::transparentBlack;
    // A transparent supplier colour stands for no frame. With a read pending the tile goes on
    // playing; with none pending the next paint ends it.
    x->readpending = 1;
    painted(other);
    EXPECT_TRUE(other->isPlaying());
    x->readpending = 0;
    painted(other);
    EXPECT_FALSE(other->isPlaying());
    x->imagesupplier = nullptr;
    object_free(supplier);
}

TEST_F(PhotoGrid2, SelectedIsSetAndGotWithinTheTiles) {
    for (int i = 0; i < 6; ++i) {
        picture("a/s" + std::to_string(i) + ".png", juce::Colours::grey, 10, 10);
        result("a", "s" + std::to_string(i) + ".png");
    }
    t_photogrid *x = box();
    PhotoGrid2Component &g = grid(x);
    object_method(x, sym("refresh"));
    run_queue();
    ASSERT_EQ(g.getContent().getNumTiles(), 6);
    // Indices are bounded by the tiles present, so the results are loaded first. Of 2, 5 and 9
    // with six tiles, 9 is dropped.
    atom set[3];
    atom_setlong(set, 2);
    atom_setlong(set + 1, 5);
    atom_setlong(set + 2, 9);
    object_attr_setvalueof(x, sym("selected"), 3, set);
    qlong argc = 0;
    atom *argv = nullptr;
    // The getter allocates the atoms when handed a null pointer, and the caller frees them.
    object_attr_getvalueof(x, sym("selected"), &argc, &argv);
    ASSERT_EQ(argc, 2);
    EXPECT_EQ(atom_getlong(argv), 2);
    EXPECT_EQ(atom_getlong(argv + 1), 5);
    sysmem_freeptr(argv);
}

} // namespace
