/*
** graphics/images/image_modules.cpp
** Images from modules outside the library: the optional image reader,
** found by the names of its two functions, and the video module's movie
** reader, which answers a frame of a movie file as a surface.
*/
#include "graphics/images/images.h"

#include "core/messaging/dispatch.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

using QtInstalled = long (*)(long);
using QtCreate = t_jsurface *(*)(const char *name, int16_t path);

// The video module's own work may read an image again: that inner read
// answers null instead of nesting inside the module.
bool s_movie_reading = false;

QtCreate s_qt_create = nullptr;

template <typename F> F bound_function(const char *name) {
    return reinterpret_cast<F>(gensym(name)->thing);
}

t_jsurface *movie_frame(void *box, const char *nativepath) {
    void *video = qor::wug_obex_wugob_get()(box);
    if (!video)
        return nullptr;
    object_attr_setchar(video, gensym("forceloadwithengine"), 1);
    atom args[4], result{};
    atom_setsym(args, gensym(nativepath));
    atom_setfloat(args + 1, 0);
    atom_setlong(args + 2, 0);
    atom_setlong(args + 3, 0);
    t_jsurface *surface = nullptr;
    if (object_method_typed(video, gensym("frameasjsurface"), 4, args, &result) == QERR_NONE)
        surface = static_cast<t_jsurface *>(atom_getobj(&result));
    object_method(video, gensym("dispose"));
    return surface;
}

} // namespace

extern "C" {

t_jsurface *jgraphics_image_surface_create_from_qtfile(const char *name, int16_t path) {
    auto installed = bound_function<QtInstalled>("qtimage_qt_installed");
    if (!name || !installed || !installed(0))
        return nullptr;
    if (!s_qt_create)
        s_qt_create = bound_function<QtCreate>("qtimage_image_surface_create_from_qtfile");
    return s_qt_create ? s_qt_create(name, path) : nullptr;
}

t_jsurface *jgraphics_image_surface_create_from_wug_movie(const char *nativepath) {
    if (!nativepath || s_movie_reading)
        return nullptr;
    s_movie_reading = true;
    t_jsurface *surface = nullptr;
    if (void *box = object_new(gensym("box"), gensym("wug.movie"))) {
        if (obex_wug_init())
            surface = movie_frame(box, nativepath);
        object_free(box);
    }
    s_movie_reading = false;
    return surface;
}

} // extern "C"
