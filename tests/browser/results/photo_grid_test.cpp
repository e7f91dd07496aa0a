/*
** tests/browser/results/photo_grid_test.cpp
** The legacy photo grid of a drag list, without a window: its columns
** and heights for widths, tiles placed by index, regenerating replacing
** the tiles, thumbnails scaled from fixture pictures and framed when
** selected, items the owner manages painted by it in the view's context
** (set only around its call), presses reported to owner and controller,
** and a drag with an owner reported instead of started.
*/
#include "browser/results/photo_component.h"
#include "browser/results/photo_grid_component.h"
#include "browser/results/photo_grid_content_component.h"

#include "patcher/patcher_fixture.h"
#include "support/headless_view.h"
#include "support/temp_folder.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::PatcherTest;
using qor::test::TempFolder;

symbol *sym(const char *text) { return gensym(text); }

// The object header comes first, so a pointer to the owner also serves as an object pointer. log
// and sources point at vectors of the fixture, which the owner neither makes nor frees; no C++
// constructor runs on this memory, so SetUp assigns them by hand.
struct GridOwner {
    object ob;
    std::vector<std::string> *log;
    std::vector<std::string> *sources;
    qlong manages;
    object *view;
    t_jgraphics *seen; // the view's context while it painted
};

// The count travels back as the pointer-sized return value itself, not as an address to read from.
void *owner_numitems(GridOwner *x) { return reinterpret_cast<void *>(qlong(x->sources->size())); }

// The index isn't checked here, so it must stay below what getnumitems answered.
void *owner_source(GridOwner *x, qlong i) { return gensym((*x->sources)[size_t(i)].c_str()); }

// One answer for the whole grid, whatever the item, so a test has either managed tiles or file
// tiles.
qlong owner_manages(GridOwner *x) { return x->manages; }

// The context is noted before any drawing, so a test can tell a missing context from a wrong
// picture; without one the call is still logged and the fill is skipped. Sizes are cut to whole
// numbers, so 119.0 by 119.0 for item 0 logs "paint 0 119x119".
void owner_paint(GridOwner *x, object *view, qlong index, qlong, double w, double h) {
    x->seen = patcherview_get_jgraphics(view);
    x->log->push_back("paint " + std::to_string(index) + " " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
    if (x->seen) {
        jgraphics_set_source_rgba(x->seen, 0, 0, 1, 1);
        jgraphics_rectangle(x->seen, 0, 0, w, h);
        jgraphics_fill(x->seen);
    }
}

// The text brings its own trailing space: "down " with index 1 logs "down 1".
void owner_report(GridOwner *x, const char *what, qlong index) { x->log->push_back(what + std::to_string(index)); }
void owner_down(GridOwner *x, qlong i) { owner_report(x, "down ", i); }
void owner_up(GridOwner *x, qlong i) { owner_report(x, "up ", i); }
void owner_drag(GridOwner *x, qlong i) { owner_report(x, "drag ", i); }

// Built and registered on the first call and kept in the static, so later tests in the same
// process reuse the class instead of registering its name again. The methods are added untyped, so
// each signature has to match the arguments its message is sent with.
qorclass *owner_class() {
    static qorclass *c = [] {
        qorclass *made = class_new("photogridtest_owner", nullptr, nullptr, sizeof(GridOwner), nullptr, 0);
        class_addmethod(made, qor::as_method(owner_numitems), "getnumitems", ATOM_CANT, 0);
        class_addmethod(made, qor::as_method(owner_source), "getitem_source", ATOM_CANT, 0);
        class_addmethod(made, qor::as_method(owner_manages), "photomanagecontent", ATOM_CANT, 0);
        class_addmethod(made, qor::as_method(owner_paint), "paintphoto", ATOM_CANT, 0);
        class_addmethod(made, qor::as_method(owner_down), "photomousedown", ATOM_CANT, 0);
        class_addmethod(made, qor::as_method(owner_up), "photomouseup", ATOM_CANT, 0);
        class_addmethod(made, qor::as_method(owner_drag), "photomousedrag", ATOM_CANT, 0);
        class_register(sym("nobox"), made);
        return made;
    }();
    return c;
}

class LegacyPhotoGrid : public PatcherTest {
protected:
    // The base runs first because the patcher comes from it, and the view is built on that
    // patcher. The owner starts as unmanaged; a test that wants managed items changes that before
    // calling make().
    void SetUp() override {
        PatcherTest::SetUp();
        object *p = patcher();
        ASSERT_NE(p, nullptr);
        view = qor::test::headless_view(p);
        owner = static_cast<GridOwner *>(object_alloc(owner_class()));
        owner->log = &log;
        owner->sources = &sources;
        owner->manages = 0;
        owner->seen = nullptr;
        // Unequal sides, swapped between the two pictures, let a test tell width from height.
        picture("red.png", juce::Colours::red, 40, 30);
        picture("green.png", juce::Colours::lime, 30, 40);
    }
    // Taken down from the user to the used: the grid holds the owner and the view, so it goes
    // before both, and the patcher under the view is left to the base at the end.
    void TearDown() override {
        grid.reset();
        object_free(owner);
        if (view)
            object_free(view);
        PatcherTest::TearDown();
    }
    void picture(const char *name, juce::Colour colour, int w, int h) {
        juce::Image image(juce::Image::RGB, w, h, true);
        image.clear(image.getBounds(), colour);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        // The length is passed explicitly because PNG data holds zero bytes, at which a plain C
        // string would end.
        folder.put(name, std::string(static_cast<const char *>(out.getData()), out.getDataSize()));
    }
    // Set sources and manages first, since the tiles are there as soon as this returns. A second
    // call destroys the earlier grid, so references to it or its tiles no longer hold.
    PhotoGridComponent &make(int width) {
        grid = std::make_unique<PhotoGridComponent>(nullptr, &owner->ob, view);
        grid->setSize(width, 300);
        return *grid;
    }
    // Paints a tile synchronously into an image that starts fully transparent, so a pixel the tile
    // leaves alone reads as alpha 0.
    juce::Image painted(PhotoComponent *tile) {
        juce::Image image(juce::Image::ARGB, tile->getWidth(), tile->getHeight(), true);
        juce::Graphics g(image);
        tile->paintEntireComponent(g, false);
        return image;
    }

    // Declared first among the members, so it is constructed before the others and destroyed after
    // them.
    qor::test::MessageThreadForTest toolkit;
    TempFolder folder{"qor_photo_grid"};
    object *view = nullptr;
    GridOwner *owner = nullptr;
    std::vector<std::string> log, sources;
    std::unique_ptr<PhotoGridComponent> grid;
};

TEST(LegacyPhotoGridLayout, ColumnsForWidths) {
    // The expected counts agree with width / 80 in whole numbers, but at least 2: 239 gives 2, 240
    // gives 3, while 100 would give 1 and is raised to 2. The pairs sit on either side of a step.
    const struct {
        int width, columns;
    } cases[] = {{0, 2}, {100, 2}, {239, 2}, {240, 3}, {400, 5}, {479, 5}, {480, 6}};
    for (const auto &c : cases)
        EXPECT_EQ(PhotoGridContentComponent::columnsFor(c.width), c.columns) << c.width;
}

TEST_F(LegacyPhotoGrid, ContentHeightAndTilePlacesFollowTheColumns) {
    // Five tiles at 239 make two columns and three rows. The height 358 matches 3 * 119.5 cut to a
    // whole number, not 3 * 119 = 357, while tile sides and positions use the whole 119.
    const struct {
        int tiles, width, height, tile;
    } cases[] = {{0, 239, 100, 119}, {1, 239, 119, 119}, {5, 239, 358, 119}, {5, 400, 100, 80}, {7, 240, 240, 80}};
    for (const auto &c : cases) {
        sources.assign(size_t(c.tiles), folder.full("red.png"));
        PhotoGridComponent &g = make(c.width);
        PhotoGridContentComponent &content = g.getContent();
        // Asserted rather than expected, because the loop below fetches tiles by index up to this
        // count.
        ASSERT_EQ(content.getNumTiles(), c.tiles);
        EXPECT_EQ(content.getHeight(), std::max(c.height, 100)) << c.tiles << " tiles at " << c.width;
        EXPECT_EQ(content.getWidth(), c.width);
        for (int i = 0; i < c.tiles; ++i) {
            const int cols = content.getColumns();
            // Tiles run row by row: at 239 with two columns, tile 4 is in column 0 of row 2, at
            // (0, 238).
            EXPECT_EQ(content.getTile(i)->getBounds(),
                      juce::Rectangle<int>((i % cols) * c.tile, (i / cols) * c.tile, c.tile, c.tile));
        }
    }
}

TEST_F(LegacyPhotoGrid, RegeneratingReplacesTheTilesAndFindsNamesAlongTheSearchPath) {
    sources = {folder.full("red.png"), folder.full("green.png"), "no_such_picture_anywhere.png"};
    PhotoGridComponent &g = make(239);
    // make() has already filled the grid, so tiles added without removing the old ones would
    // number 9 after these two calls.
    g.regenerateContent();
    g.regenerateContent();
    PhotoGridContentComponent &content = g.getContent();
    ASSERT_EQ(content.getNumTiles(), 3) << "not twice as many";
    EXPECT_TRUE(content.getTile(0)->hasSurface());
    EXPECT_EQ(content.getTile(0)->getSurfaceWidth(), 40);
    EXPECT_EQ(content.getTile(1)->getSurfaceHeight(), 40);
    EXPECT_FALSE(content.getTile(2)->hasSurface()) << "a tile without a picture";
    EXPECT_EQ(content.getTile(2)->getTooltip(), "no_such_picture_anywhere.png");
}

TEST_F(LegacyPhotoGrid, ThumbnailsFillTheTileLessItsEdgeAndTheSelectedOneIsFramed) {
    sources = {folder.full("red.png"), folder.full("green.png")};
    PhotoGridComponent &g = make(239);
    PhotoComponent *red = g.getContent().getTile(0);
    // Painting is what turns the surface into a thumbnail, so the checks on both have to come
    // after it.
    juce::Image image = painted(red);
    EXPECT_TRUE(red->hasThumbnail());
    EXPECT_FALSE(red->hasSurface()) << "the surface goes once the thumbnail is made";
    EXPECT_EQ(image.getPixelAt(60, 60), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colours::red) << "drawn at the tile's corner";
    // The tile is 119 wide, so a thumbnail of 117 covers pixels 0 to 116 and leaves 118
    // transparent.
    EXPECT_EQ(image.getPixelAt(118, 118).getAlpha(), 0) << "two short of the tile's size";

    g.getContent().select(0);
    // A new picture is needed to see the selection; with the surface gone, it is drawn from the
    // thumbnail kept from the first painting.
    image = painted(red);
    const juce::Colour frame = image.getPixelAt(1, 60);
    // Black at 0.4 leaves 0.6 of the red, 153 of 255; the tolerance of 3 allows for rounding in
    // the blend.
    EXPECT_NEAR(frame.getRed(), 0.6 * 255, 3) << "black at 0.4 over red";
    EXPECT_EQ(image.getPixelAt(60, 60), juce::Colours::red);
    EXPECT_EQ(painted(g.getContent().getTile(1)).getPixelAt(1, 60), juce::Colours::lime) << "one selection";
}

TEST_F(LegacyPhotoGrid, ManagedItemsArePaintedByTheOwnerInTheViewsContextSetOnlyAroundIt) {
    // Set before make(), because whether a tile gets a file is settled by the time make() returns,
    // ahead of any painting.
    owner->manages = 1;
    sources = {folder.full("red.png")};
    PhotoGridComponent &g = make(239);
    PhotoComponent *tile = g.getContent().getTile(0);
    EXPECT_FALSE(tile->hasSurface()) << "a managed item gets no file";
    juce::Image image = painted(tile);
    ASSERT_EQ(log, (std::vector<std::string>{"paint 0 119x119"}));
    EXPECT_NE(owner->seen, nullptr);
    EXPECT_EQ(patcherview_get_jgraphics(view), nullptr) << "cleared after the call";
    // Blue is what owner_paint fills with, so finding it here shows that the view's context drew
    // into the image the tile was painted to.
    EXPECT_EQ(image.getPixelAt(60, 60), juce::Colours::blue);
    // The owner is given the full tile, without the two pixels a thumbnail leaves free.
    EXPECT_EQ(tile->getLastPaintWidth(), 119);
}

TEST_F(LegacyPhotoGrid, PressesSelectAndAreReportedDragsWithAnOwnerOnlyReported) {
    sources = {folder.full("red.png"), folder.full("green.png")};
    PhotoGridComponent &g = make(239);
    PhotoComponent *tile = g.getContent().getTile(1);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    // Builds events for calling the tile's handlers directly, as no window delivers them. The
    // press stays at (10, 10), so an event at (40, 40) lies 30 pixels away on both axes, and the
    // flag marks it as a real drag.
    auto event = [&](juce::Point<float> at, bool dragged) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, left, 0, 0, 0, 0, 0, tile,
                                tile, juce::Time::getCurrentTime(), {10, 10}, juce::Time::getCurrentTime(), 1,
                                dragged);
    };
    tile->mouseDown(event({10, 10}, false));
    EXPECT_EQ(g.getContent().getSelected(), 1);
    tile->mouseDrag(event({40, 40}, true));
    tile->mouseUp(event({40, 40}, true));
    EXPECT_EQ(log, (std::vector<std::string>{"down 1", "drag 1", "up 1"}));
    // No component above the tile is a drag container, so the logged report is all that the drag
    // leads to.
    EXPECT_EQ(juce::DragAndDropContainer::findParentDragContainerFor(tile), nullptr);
}

} // namespace
