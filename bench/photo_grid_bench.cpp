// The photo grid loading 1,000 image results into tiles, against decoding
// and rescaling the same files with the toolkit directly, in the same
// run: at most one and a half times as long. And a grid scrolled through
// 10,000 image results keeping at most the cache's bound of thumbnails.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "bench/bench_view.h"
#include "browser/results/photogrid_test_controller.h"
#include "support/object_box.h"

#include "browser/browser_entries.h"
#include "browser/results/photo2_component.h"
#include "browser/results/photo2_component_cache.h"
#include "browser/results/photo_grid2_component.h"
#include "browser/results/photo_grid2_content_component.h"
#include "browser/results/photogrid_record.h"

#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using qor::test::PhotoGridTestController;

// A folder of pictures like photographs: gradients that do not compress
// to nothing, in the sizes a camera's thumbnails have.
struct PictureFolder {
    juce::File dir;
    // Writes count PNG files, picture i into folder i % folders. Whoever looks for the files must
    // use the same folder count: with 4 folders, picture 330 is in f2.
    PictureFolder(const char *name, int count, int w, int h, int folders)
        : dir(juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name)) {
        // Starts from an empty folder, since a juce::FileOutputStream on a file left by an earlier
        // run would append to it instead of replacing it.
        dir.deleteRecursively();
        dir.createDirectory();
        // The fixed seed gives the same sequence of colours in each run, so runs decode comparable
        // files.
        juce::Random random(7);
        for (int i = 0; i < count; ++i) {
            juce::Image image(juce::Image::RGB, w, h, true);
            {
                // The inner scope ends the drawing context before the image is encoded below.
                juce::Graphics g(image);
                // The random integer fills the alpha bits too, so alpha is set to opaque
                // afterwards.
                g.setGradientFill(juce::ColourGradient(juce::Colour(random.nextInt()).withAlpha(1.0f), 0, 0,
                                                       juce::Colour(random.nextInt()).withAlpha(1.0f), float(w),
                                                       float(h), false));
                g.fillAll();
                g.setColour(juce::Colours::white);
                // Wrapping by width and height moves the circle from picture to picture: at 320 x
                // 240, picture 330 has its circle at x 10, y 90.
                g.drawEllipse(float(i % w), float(i % h), 20, 20, 3);
            }
            const juce::File sub = folder(i % folders);
            sub.createDirectory();
            juce::FileOutputStream out(sub.getChildFile(name_of(i)));
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }
    // The files must last as long as a scene that loads them, so the benchmarks declare the
    // pictures before the scene; destruction then runs the other way round.
    ~PictureFolder() { dir.deleteRecursively(); }
    juce::File folder(int i) const { return dir.getChildFile("f" + juce::String(i)); }
    static juce::String name_of(int i) { return "p" + juce::String(i) + ".png"; }
};

// Joins a photogrid box, a test controller holding the results and the component that shows them.
// The box pointer is null when no box could be made; there is then no grid either, and callers
// must check the box before using load() or the grid.
struct GridScene {
    qor::bench::ViewScene scene;
    t_photogrid *box = nullptr;
    PhotoGridTestController *controller = nullptr;
    std::unique_ptr<PhotoGrid2Component> grid;

    explicit GridScene(const PictureFolder &pictures, int results, int folders) {
        scene.patcher = qor::bench::new_patcher();
        photogrid2_initclass();
        controller = qor::test::photogrid_test_controller("photogrid_bench_controller");
        for (int i = 0; i < results; ++i)
            controller->results->push_back({pictures.folder(i % folders).getFullPathName().toStdString(),
                                            PictureFolder::name_of(i).toStdString(), "", ""});
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym("photogrid"));
        // The box is given its controller by name, so this must stay the same string as the one
        // the controller was made with and the one the destructor clears.
        dictionary_appendsym(d, gensym("controllername"), gensym("photogrid_bench_controller"));
        dictionary_appendsym(d, gensym("kind"), gensym("imagefile"));
        box = scene.patcher ? reinterpret_cast<t_photogrid *>(qor::test::make_box(scene.patcher, d)) : nullptr;
        if (!box)
            return;
        grid = std::make_unique<PhotoGrid2Component>(box, nullptr);
        *box->component = grid.get();
        // The scroll bar's thickness is added to the width so that 400 pixels remain for tiles
        // beside a vertical bar.
        grid->setSize(400 + grid->getScrollBarThickness(), 400);
    }
    // Every result made a tile; the controller's dictionaries let go.
    void load() {
        // The refresh does not finish the work by itself: the scheduler is run by hand until the
        // box's next item reaches its item count, then once more for anything still queued.
        object_method(box, gensym("refresh"));
        while (box->nextitem < box->itemcount)
            sched_dequeue();
        sched_dequeue();
        // The dictionaries handed out by the controller are freed here, and the list is emptied so
        // that a second load() does not free them again.
        for (dictionary *answered : *controller->answered)
            object_free(answered);
        controller->answered->clear();
    }
    // The order matters: the component goes first, then the box's pointer to it is cleared so that
    // it does not dangle. The cache is replaced by a fresh one, dropping this scene's thumbnails
    // while leaving a cache for code that calls get() without make(), as the scroll benchmark
    // does. The symbol is unbound before its controller is freed.
    ~GridScene() {
        grid.reset();
        if (box)
            *box->component = nullptr;
        Photo2ComponentCache::shutdown();
        Photo2ComponentCache::make();
        gensym("photogrid_bench_controller")->thing = nullptr;
        if (controller)
            object_free(controller);
    }
};

// Paints straight into an image, without waiting for a repaint. A new context for each tile keeps
// clips or colours set by one tile from reaching the next.
void paint_tile(Photo2Component *tile, juce::Image &into) {
    juce::Graphics g(into);
    tile->paintTile(g, false);
}

void BM_PhotoGridLoad1000VsToolkitDecode(benchmark::State &state) {
    const int count = qor::bench::sized(1000, 20);
    const PictureFolder pictures("qor_photo_grid_bench", count, 320, 240, 4);
    GridScene scene(pictures, count, 4);
    if (!scene.box) {
        state.SkipWithError("no photogrid box");
        return;
    }
    // Our side is timed from the refresh to the last painted tile, including freeing the
    // controller's dictionaries; the toolkit's side loads and rescales the same files one by one.
    qor::bench::RatioTimer pair(state, count, "tile", "toolkit");
    for (auto _ : state) {
        // A new cache in each iteration, outside the timing, keeps thumbnails of the previous
        // iteration from being reused. The bound is one above the picture count, 1,001 for 1,000,
        // so the bound is not reached and the last tile can be checked below.
        Photo2ComponentCache::shutdown();
        Photo2ComponentCache::make();
        Photo2ComponentCache::get()->setBound(size_t(count) + 1);
        juce::Image tileImage;
        const double ours = qor::bench::seconds([&] {
            scene.load();
            PhotoGrid2ContentComponent &content = scene.grid->getContent();
            const int t = content.getTileSize();
            tileImage = juce::Image(juce::Image::ARGB, t, t, true);
            for (int i = 0; i < content.getNumTiles(); ++i)
                paint_tile(content.getTile(i), tileImage);
        });
        const int side = scene.grid->getContent().getTileSize() - 2;
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < count; ++i) {
                const juce::Image image = juce::ImageFileFormat::loadFrom(
                    pictures.folder(i % 4).getChildFile(PictureFolder::name_of(i)));
                benchmark::DoNotOptimize(image.rescaled(side, side, juce::Graphics::mediumResamplingQuality));
            }
        });
        // Checked before the times are added, so a failed load contributes no ratio. The count is
        // compared first, which guarantees that the last tile exists when it is asked for its
        // thumbnail.
        if (scene.grid->getContent().getNumTiles() != count || !scene.grid->getContent().getTile(count - 1)->hasThumbnail()) {
            state.SkipWithError("not every result became a tile with a thumbnail");
            return;
        }
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_PhotoGridLoad1000VsToolkitDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Scrolled a screen at a time on the display, every tile in view painted
// as the grid paints it: the thumbnails alive never pass the bound.
void BM_PhotoGridScroll10000KeepsTheBound(benchmark::State &state) {
    const int count = qor::bench::sized(10000, 300);
    const int folders = 10;
    const PictureFolder pictures("qor_photo_grid_scroll_bench", count, 48, 36, folders);
    GridScene scene(pictures, count, folders);
    if (!scene.box) {
        state.SkipWithError("no photogrid box");
        return;
    }
    Photo2ComponentCache *cache = Photo2ComponentCache::get();
    const size_t bound = qor::bench::sized<size_t>(Photo2ComponentCache::kDefaultBound, 60);
    scene.grid->addToDesktop(0);
    scene.grid->setVisible(true);
    // Kept outside the iteration loop, so it is the peak over the whole benchmark.
    size_t most = 0;
    for (auto _ : state) {
        // The bound is set before loading, and the loading itself is left out of the time: what is
        // measured is scrolling and painting.
        cache->setBound(bound);
        scene.load();
        PhotoGrid2ContentComponent &content = scene.grid->getContent();
        const int t = content.getTileSize();
        juce::Image tileImage(juce::Image::ARGB, t, t, true);
        const double took = qor::bench::seconds([&] {
            // Steps by a whole view height, so successive screens meet without a gap: a 400-pixel
            // view asks for 0, 400, 800 and so on.
            for (int y = 0; y < content.getHeight(); y += scene.grid->getViewHeight()) {
                scene.grid->setViewPosition(0, y);
                // Read back after the move rather than worked out from y, since the last screen
                // may stop short of the position asked for.
                const juce::Rectangle<int> seen = content.visibleArea();
                // The division comes first and rounds down to a row, so a partly hidden top row is
                // included. With 100-pixel tiles in 4 columns, a top edge of 450 gives row 4 and
                // starts at tile 16.
                for (int i = std::max(0, seen.getY() / t * content.getColumns()); i < content.getNumTiles(); ++i) {
                    Photo2Component *tile = content.getTile(i);
                    // Tiles run row by row, so the first one at or below the bottom edge ends the
                    // screen.
                    if (tile->getY() >= seen.getBottom())
                        break;
                    paint_tile(tile, tileImage);
                    // Sampled after each tile, not once a screen, so that a short rise above the
                    // bound is caught too.
                    most = std::max(most, cache->thumbnails());
                }
            }
        });
        // There is no baseline here, so the time is handed to the library directly instead of
        // through a ratio timer.
        state.SetIterationTime(took);
    }
    state.counters["tiles"] = double(count);
    state.counters["bound"] = double(bound);
    state.counters["most_thumbnails"] = double(most);
    // Reaching the bound exactly is allowed; one thumbnail more fails the benchmark.
    if (most > bound)
        state.SkipWithError("the thumbnails passed the cache's bound");
    scene.grid->removeFromDesktop();
}
BENCHMARK(BM_PhotoGridScroll10000KeepsTheBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
