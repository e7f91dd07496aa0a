/*
** graphics/surface/image_surface.cpp
** Image surfaces read from files, shared per file: the key "<name>_<path
** id>" finds a surface already loaded, which gets one more reference; the
** last release forgets the key, so the next request reads the file again.
*/
#include "graphics/surface/image_surface.h"
#include "graphics/surface/surface_record.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex s_lock;
std::unordered_map<symbol *, t_jsurface *> s_shared;

juce::Image read_image(const char *name, int16_t path) {
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    if (path_topathname(path, name, full) != QERR_NONE ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE)
        return {};
    const juce::File file(juce::String::fromUTF8(native));
    if (!file.existsAsFile())
        return {};
    return juce::ImageFileFormat::loadFrom(file);
}

} // namespace

namespace qor {

const juce::Image &image_surface_image(const t_jsurface *surface) { return surface->image; }

t_jsurface *image_surface_from_encoded(const uint8_t *bytes, size_t size) {
    if (!bytes || !size)
        return nullptr;
    juce::Image image = juce::ImageFileFormat::loadFrom(bytes, size);
    if (!image.isValid())
        return nullptr;
    auto *surface = new _jsurface;
    surface->image = std::move(image);
    return surface;
}

} // namespace qor

extern "C" {

t_jsurface *jgraphics_image_surface_create_referenced(const char *name, int16_t path) {
    if (!name || !name[0])
        return nullptr;
    char key[PATH_FILENAME_MAX + 16];
    std::snprintf(key, sizeof key, "%s_%d", name, int(path));
    symbol *sym = gensym(key);
    {
        std::lock_guard<std::mutex> hold(s_lock);
        const auto found = s_shared.find(sym);
        if (found != s_shared.end()) {
            ++found->second->references;
            return found->second;
        }
    }
    juce::Image image = read_image(name, path);
    if (!image.isValid())
        return nullptr;
    std::lock_guard<std::mutex> hold(s_lock);
    // Another thread may have read the same file meanwhile: share its.
    const auto found = s_shared.find(sym);
    if (found != s_shared.end()) {
        ++found->second->references;
        return found->second;
    }
    auto *surface = new _jsurface;
    surface->image = std::move(image);
    surface->key = sym;
    s_shared[sym] = surface;
    return surface;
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
    delete surface;
}

} // extern "C"
