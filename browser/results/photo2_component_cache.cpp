/*
** browser/results/photo2_component_cache.cpp
** The tiles made from results, shared by every photo grid.
*/
#include "browser/results/photo2_component_cache.h"

#include "browser/results/photo2_component.h"
#include "browser/results/photo_grid2_content_component.h"

#include <algorithm>
#include <vector>

namespace {

// Owns the result tiles by path symbol and keeps a second, non-owning list of those with a
// thumbnail in the order they were painted. A tile comes in through store, joins the list when
// painted is called and moves to its front at later calls, and trim walks it from the old end.
// Grids hold plain pointers to these tiles, so a tile has to leave its grid before it is deleted.
Photo2ComponentCache *g_cache = nullptr;

} // namespace

Photo2ComponentCache *Photo2ComponentCache::get() { return g_cache; }

void Photo2ComponentCache::make() {
    if (!g_cache)
        g_cache = new Photo2ComponentCache;
}

void Photo2ComponentCache::shutdown() {
    delete g_cache;
    g_cache = nullptr;
}

Photo2ComponentCache::Photo2ComponentCache() = default;

Photo2ComponentCache::~Photo2ComponentCache() {
    for (auto &entry : tiles_)
        if (PhotoGrid2ContentComponent *content = entry.second->getContent())
            content->forget(entry.second.get());
    byAge_.clear();
    tiles_.clear();
}

Photo2Component *Photo2ComponentCache::find(symbol *pathname) const {
    const auto found = tiles_.find(pathname);
    return found == tiles_.end() ? nullptr : found->second.get();
}

Photo2Component *Photo2ComponentCache::store(symbol *pathname, std::unique_ptr<Photo2Component> tile) {
    if (!pathname || !tile)
        return nullptr;
    if (Photo2Component *before = find(pathname)) {
        // The grid showing the old tile must empty its slot first, or it would keep a pointer to a
        // deleted tile.
        if (PhotoGrid2ContentComponent *content = before->getContent())
            content->forget(before);
        erase(before);
    }
    Photo2Component *kept = tile.get();
    kept->cacheKey_ = pathname;
    tiles_.emplace(pathname, std::move(tile));
    return kept;
}

void Photo2ComponentCache::erase(Photo2Component *tile) {
    if (tile->aged_)
        byAge_.erase(tile->age_);
    tile->aged_ = false;
    tiles_.erase(tile->cacheKey_);
}

void Photo2ComponentCache::released(Photo2Component *tile) {
    // The caller has already detached the tile. With a thumbnail it waits here for the next grid;
    // without one it is deleted, so the caller's pointer is dead afterwards.
    if (!tile->hasThumbnail())
        erase(tile);
}

void Photo2ComponentCache::painted(Photo2Component *tile) {
    if (tile->aged_) {
        // splice relinks the same node, so age_ stays valid and the count does not grow; no trim
        // is needed.
        byAge_.splice(byAge_.begin(), byAge_, tile->age_);
        return;
    }
    byAge_.push_front(tile);
    tile->age_ = byAge_.begin();
    tile->aged_ = true;
    trim();
}

void Photo2ComponentCache::setBound(size_t bound) {
    bound_ = std::max<size_t>(bound, 1);
    trim();
}

// The oldest thumbnails go first; those a grid has on screen stay, so a
// bound smaller than a screen of tiles never blanks the screen.
void Photo2ComponentCache::trim() {
    auto at = byAge_.end();
    while (byAge_.size() > bound_ && at != byAge_.begin()) {
        --at;
        Photo2Component *tile = *at;
        if (tile->isOnScreen())
            continue;
        // erase returns the position after the removed tile, so the next step back lands on the
        // next newer one.
        at = byAge_.erase(at);
        tile->aged_ = false;
        tile->thumbnail_ = juce::Image();
        if (!tile->getContent())
            tiles_.erase(tile->cacheKey_);
    }
}
