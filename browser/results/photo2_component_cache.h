/*
** browser/results/photo2_component_cache.h
** The tiles made from results, one per file, shared by every photo grid
** of the process: a grid that shows a file another grid showed takes the
** tile, thumbnail and all, instead of reading the picture again.
**
** Keyed by the file's full path name, so pictures named alike in other
** folders keep tiles of their own. Thumbnails are what cost memory: the
** cache keeps at most its bound of them, and when a new one would pass
** the bound it drops the thumbnail painted longest ago among the tiles no
** grid has on screen (a tile drops its thumbnail and makes it again when
** it is next painted). A tile that no grid holds and has no thumbnail
** is deleted. Main thread only.
*/
#pragma once

#include "qor/types.h"

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>

class Photo2Component;

class Photo2ComponentCache {
public:
    static constexpr size_t kDefaultBound = 500;

    // The process's cache: made with the box class, deleted at shut-down
    // with every tile it holds (they leave their grids first).
    static Photo2ComponentCache *get();
    static void make();
    static void shutdown();

    Photo2ComponentCache();
    ~Photo2ComponentCache();
    Photo2ComponentCache(const Photo2ComponentCache &) = delete;
    Photo2ComponentCache &operator=(const Photo2ComponentCache &) = delete;

    Photo2Component *find(symbol *pathname) const;
    // Takes the tile over under the name.
    Photo2Component *store(symbol *pathname, std::unique_ptr<Photo2Component> tile);

    // The tile left its grid and is in none now.
    void released(Photo2Component *tile);
    // The tile made its thumbnail or painted it: the newest now; an older
    // thumbnail goes when the bound is passed.
    void painted(Photo2Component *tile);

    void setBound(size_t bound);
    size_t getBound() const { return bound_; }
    size_t size() const { return tiles_.size(); }
    size_t thumbnails() const { return byAge_.size(); }

private:
    void trim();
    void erase(Photo2Component *tile);

    std::unordered_map<symbol *, std::unique_ptr<Photo2Component>> tiles_;
    std::list<Photo2Component *> byAge_; // tiles with thumbnails, newest first
    size_t bound_ = kDefaultBound;
};
