/*
** browser/results/photo_grid2_content_component.cpp
** The tiles of a "photogrid" box in one view: their places, their
** selection, their preview and the image of their drag.
*/
#include "browser/results/photo_grid2_content_component.h"

#include "browser/results/photo2_component.h"
#include "browser/results/photo2_component_cache.h"

#include "qor/symbol.h"

#include <algorithm>

namespace {

// Keeps a grid's tiles as a vector of plain pointers whose positions are the result indices, with
// a second vector owning the tiles the grid made itself. Tiles are appended first and get their
// bounds at the next layout, which works out the columns, sizes the content and then places them.
// A slot becomes null when its tile goes to another grid or is deleted by the cache, so code that
// walks the tiles has to test for null. Selection, preview and drag all work by index, with the
// column as index % columns and the row as index / columns.
symbol *sym(const char *text) { return gensym(text); }

constexpr int kSmallestWidth = 101;

} // namespace

PhotoGrid2ContentComponent::PhotoGrid2ContentComponent(t_photogrid *box, object *view)
    : box_(box), view_(view), selection_(true) {}

PhotoGrid2ContentComponent::~PhotoGrid2ContentComponent() { clear(); }

int PhotoGrid2ContentComponent::columnsFor(int width, qlong itemsize) {
    // Narrow grids get two columns whatever the item size, and wider ones never fewer: 400 at
    // itemsize 80 gives 5, while 250 at 200 would give 1 and is raised to 2. An itemsize of zero
    // or less counts as 80.
    if (width < kSmallestWidth)
        return 2;
    const qlong size = itemsize > 0 ? itemsize : 80;
    return int(std::max<qlong>(width / size, 2));
}

int PhotoGrid2ContentComponent::heightFor(int tiles, int width, int columns) {
    // Needs columns above zero. The size stays fractional until the end: 7 tiles in 3 columns at
    // width 400 make 3 rows of 133.33, so 400 high, where whole tiles of 133 would give 399.
    const double size = double(width) / columns;
    const int rows = tiles / columns + (tiles % columns ? 1 : 0);
    return std::max(int(rows * size), 100);
}

juce::Point<int> PhotoGrid2ContentComponent::dragOffset(const juce::SparseSet<int> &selected, int pressed,
                                                        int columns, int t) {
    if (selected.isEmpty() || columns <= 0)
        return {};
    int lowest = columns, first = selected[0] / columns;
    // The set is in ascending order, so its first index gives the top row, but the leftmost column
    // can belong to any index. With 1, 5 and 6 selected in 4 columns of 100, the image starts at
    // column 1, row 0, and a press on 6 lies at 100, 100.
    for (int k = 0; k < selected.size(); ++k)
        lowest = std::min(lowest, selected[k] % columns);
    const int x = (pressed % columns - lowest) * t, y = (pressed / columns - first) * t;
    // A pressed tile left of or above the selected ones would give a negative offset; it is held
    // at zero.
    return {std::max(x, 0), std::max(y, 0)};
}

Photo2Component *PhotoGrid2ContentComponent::getTile(int index) const {
    return index >= 0 && index < int(tiles_.size()) ? tiles_[size_t(index)] : nullptr;
}

// Tiles are placed again only when their size changes: a grid loading a
// thousand results places each new tile once, not every tile each time.
void PhotoGrid2ContentComponent::place(int from) {
    const int t = getTileSize();
    for (int i = from; i < int(tiles_.size()); ++i)
        if (Photo2Component *tile = tiles_[size_t(i)])
            tile->setBounds((i % columns_) * t, (i / columns_) * t, t, t);
    placed_ = int(tiles_.size());
    placedSize_ = t;
}

void PhotoGrid2ContentComponent::layout(int width) {
    width = std::max(width, 0);
    columns_ = columnsFor(width, box_ ? box_->itemsize : 80);
    const int n = int(tiles_.size());
    // Must come before getTileSize, which divides the component's current width by the columns.
    setSize(width, heightFor(n, width, columns_));
    if (n == 0)
        return;
    const int t = getTileSize();
    place(t == placedSize_ ? placed_ : 0);
    if (box_ && box_->imagesupplier)
        qor::results::ask_object(box_->imagesupplier, sym("imagedimensions"), qlong(t), qlong(t));
}

void PhotoGrid2ContentComponent::addCached(Photo2Component *tile) {
    if (!tile)
        return;
    // Has to run before setContent, since forget resets the tile's grid and index. If the tile is
    // already in this grid, its old slot goes empty and it moves to the end.
    if (PhotoGrid2ContentComponent *before = tile->getContent())
        before->forget(tile);
    tile->setContent(this, int(tiles_.size()));
    tile->clearPlaying();
    tiles_.push_back(tile);
    addAndMakeVisible(tile);
}

void PhotoGrid2ContentComponent::addOwned(const char *filename, int16_t path) {
    auto tile = std::make_unique<Photo2Component>(this, int(tiles_.size()), filename, path,
                                                  box_ && box_->playpreview);
    tiles_.push_back(tile.get());
    addAndMakeVisible(tile.get());
    // owned_ only controls the lifetime; display order and indices come from tiles_.
    owned_.push_back(std::move(tile));
}

void PhotoGrid2ContentComponent::forget(Photo2Component *tile) {
    const auto found = std::find(tiles_.begin(), tiles_.end(), tile);
    if (found == tiles_.end())
        return;
    *found = nullptr;
    removeChildComponent(tile);
    tile->setContent(nullptr, -1);
}

void PhotoGrid2ContentComponent::clear() {
    std::vector<Photo2Component *> leaving;
    // The grid already counts no tiles while the old ones are leaving.
    leaving.swap(tiles_);
    Photo2ComponentCache *cache = Photo2ComponentCache::get();
    for (Photo2Component *tile : leaving) {
        if (!tile)
            continue;
        removeChildComponent(tile);
        tile->setContent(nullptr, -1);
        if (cache && tile->isCached())
            cache->released(tile);
    }
    owned_.clear();
    selection_.clear();
    previewing_ = -1;
    placed_ = 0;
    placedSize_ = -1;
    repaint();
}

void PhotoGrid2ContentComponent::selectByModifiers(int index, juce::ModifierKeys mods) {
    if (selection_.selectByModifiers(index, mods, getNumTiles()))
        repaint();
}

void PhotoGrid2ContentComponent::setSelected(const juce::SparseSet<int> &indices) {
    selection_.set(indices, getNumTiles());
    repaint();
}

void PhotoGrid2ContentComponent::setPreviewing(int index) {
    // getTile returns null for -1 and for an emptied slot, so there may be no earlier preview to
    // stop.
    if (previewing_ != index)
        if (Photo2Component *before = getTile(previewing_)) {
            before->stopPreview();
            before->repaint();
        }
    previewing_ = index;
}

void PhotoGrid2ContentComponent::repaintPreview() {
    if (Photo2Component *tile = getTile(previewing_))
        tile->repaint();
}

void PhotoGrid2ContentComponent::tileEntered(int index) {
    if (box_ && !tiles_.empty())
        qor::results::ask_object(&box_->b.b_ob, sym("mousetrack"), qlong(index));
}

juce::Image PhotoGrid2ContentComponent::dragImage(int pressed, juce::Point<int> &offset) {
    const juce::SparseSet<int> &selected = selection_.indices();
    const int t = std::max(getTileSize(), 1);
    offset = {};
    if (selected.isEmpty())
        return {};
    int lowest = columns_, highest = 0;
    for (int k = 0; k < selected.size(); ++k) {
        lowest = std::min(lowest, selected[k] % columns_);
        highest = std::max(highest, selected[k] % columns_);
    }
    const int first = selected[0] / columns_, last = selected[selected.size() - 1] / columns_;
    // Covers the rectangle around the selection: 1, 5 and 6 in 4 columns of 100 give 200 x 200. It
    // starts transparent, so unselected places and emptied slots stay see-through.
    juce::Image image(juce::Image::ARGB, (highest - lowest + 1) * t, (last - first + 1) * t, true);
    juce::Graphics g(image);
    for (int k = 0; k < selected.size(); ++k) {
        Photo2Component *tile = getTile(selected[k]);
        if (!tile)
            continue;
        // Restores origin and clip after each tile; otherwise the origins would add up from one
        // tile to the next.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin((selected[k] % columns_ - lowest) * t, (selected[k] / columns_ - first) * t);
        g.reduceClipRegion(0, 0, t, t);
        tile->paintTile(g, true);
    }
    offset = dragOffset(selected, pressed, columns_, t);
    return image;
}

juce::Rectangle<int> PhotoGrid2ContentComponent::visibleArea() const {
    if (auto *viewport = findParentComponentOfClass<juce::Viewport>())
        return viewport->getViewArea();
    // Outside a viewport the whole grid counts as visible.
    return getLocalBounds();
}

void PhotoGrid2ContentComponent::paint(juce::Graphics &g) {
    if (box_)
        g.fillAll(qor::photogrid::colour(box_->bgcolor));
}
