/*
** graphics/surface/surface_references.cpp
** References to surfaces, and image files shared per file: the key
** "<name>_<path id>" finds a surface already loaded, which gets one more
** reference; the last release forgets the key, so the next request reads
** the file again. Counts change under the table's mutex, since the file
** kinds' icons may be asked for off the main thread.
*/
#include "graphics/images/images.h"
#include "graphics/surface/image_surface.h"

#include "core/utilities/c_edge.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex s_lock;
std::unordered_map<symbol *, t_jsurface *> s_shared;

t_jsurface *shared(symbol *key) {
    const auto found = s_shared.find(key);
    if (found == s_shared.end())
        return nullptr;
    ++found->second->references;
    return found->second;
}

t_jsurface *load_shared(const char *name, int16_t path, symbol *key) {
    juce::Image image = qor::image_file_read(name, path, nullptr);
    if (!image.isValid())
        return nullptr;
    std::lock_guard<std::mutex> hold(s_lock);
    // Another thread may have read the same file meanwhile: share its.
    if (t_jsurface *surface = shared(key))
        return surface;
    auto *surface = new _jsurface;
    surface->image = std::move(image);
    surface->key = key;
    s_shared[key] = surface;
    return surface;
}

void free_surface(t_jsurface *surface) {
    // The lock's pixel pointers do not keep the image alive: release it
    // while the image is still there.
    qor::image_surface_unlock(surface);
    if (surface->owns_graphics)
        delete surface->graphics;
    delete surface;
}

} // namespace

extern "C" {

t_jsurface *jgraphics_image_surface_create_referenced(const char *name, int16_t path) {
    if (!name || !name[0])
        return nullptr;
    char key[PATH_FILENAME_MAX + 16];
    std::snprintf(key, sizeof key, "%s_%d", name, int(path));
    symbol *sym = gensym(key);
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (t_jsurface *surface = shared(sym))
            return surface;
    }
    return qor::edge(nullptr, [&] { return load_shared(name, path, sym); });
}

t_jsurface *jgraphics_surface_reference(t_jsurface *surface) {
    if (surface) {
        std::lock_guard<std::mutex> hold(s_lock);
        ++surface->references;
    }
    return surface;
}

void jgraphics_surface_destroy(t_jsurface *surface) {
    if (!surface)
        return;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (--surface->references > 0)
            return;
        const auto found = surface->key ? s_shared.find(surface->key) : s_shared.end();
        if (found != s_shared.end() && found->second == surface)
            s_shared.erase(found);
    }
    free_surface(surface);
}

} // extern "C"
