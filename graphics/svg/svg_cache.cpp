/*
** graphics/svg/svg_cache.cpp
** Icons by file name: each file is found on the search path and parsed
** once, then kept until it is uncached or the drawing layer shuts down.
** Used on the main thread.
*/
#include "graphics/svg/svg_record.h"

#include "core/utilities/c_edge.h"
#include "qor/fileformat.h"
#include "qor/locatefile.h"
#include "qor/path.h"

#include <cstring>
#include <unordered_map>

namespace {

// Keeps one SVG handle for each symbol that loaded and lends it out; only a miss searches for the
// file and parses it. The table is made on first use and removed by jgraphics_shutdown, after
// which another load would start a new one. The cache goes on owning the handles, so borrowed
// pointers die when their name is uncached or the cache shuts down.
std::unordered_map<symbol *, t_jsvg *> *s_cache = nullptr;

std::unordered_map<symbol *, t_jsvg *> &cache() {
    if (!s_cache)
        s_cache = new std::unordered_map<symbol *, t_jsvg *>;
    return *s_cache;
}

t_jsvg *load(symbol *name) {
    auto &c = cache();
    const auto found = c.find(name);
    if (found != c.end())
        return found->second;
    char file[PATH_CHARS_MAX];
    // The search gets its own copy, since a symbol's text is shared. strncpy adds no terminator
    // when it fills its limit, hence the next line.
    std::strncpy(file, name->name, sizeof file - 1);
    file[sizeof file - 1] = 0;
    int16_t path = 0;
    uint32_t type = 0;
    const uint32_t types[] = {FOURCC('s', 'v', 'g', ' ')};
    if (locatefile_extended(file, &path, &type, types, 1) != QERR_NONE)
        return nullptr;
    t_jsvg *svg = jsvg_create_from_file(file, path);
    // Failures are not remembered, so the next request searches again.
    if (svg)
        c.emplace(name, svg);
    return svg;
}

} // namespace

extern "C" {

void jsvg_load_cached(symbol *name, t_jsvg **svg) {
    if (!name || !name->name || !svg)
        return;
    // On failure *svg keeps its value, so callers set it beforehand, as jsvg_load_drawable does.
    if (t_jsvg *found = qor::edge(nullptr, [&] { return load(name); }))
        *svg = found;
}

void *jsvg_load_drawable(symbol *name, void **drawable) {
    t_jsvg *svg = nullptr;
    jsvg_load_cached(name, &svg);
    juce::Drawable *d = svg ? svg->drawable : nullptr;
    if (drawable)
        *drawable = d;
    return d;
}

void jsvg_uncache_drawable(symbol *name) {
    if (!name || !s_cache)
        return;
    const auto found = s_cache->find(name);
    if (found == s_cache->end())
        return;
    t_jsvg *svg = found->second;
    s_cache->erase(found);
    jsvg_destroy(svg);
}

void jgraphics_shutdown(void) {
    if (!s_cache)
        return;
    for (auto &entry : *s_cache)
        jsvg_destroy(entry.second);
    delete s_cache;
    s_cache = nullptr;
}

} // extern "C"
