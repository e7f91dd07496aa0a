/*
** browser/categories/clipview.cpp
** The clip preview player over the video extension's movie player: set
** up silent and still, opened at a size fit for a tile, and asked for
** poster frames and for the frame it shows.
*/
#include "browser/categories/clipview.h"

#include "core/messaging/dispatch.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

// Wraps a movie object so that a tile can show a clip: it opens files, controls playback and
// fetches images. clipview_new ties the movie to its output object by a unique name;
// clipview_currentframe gets its picture through that output, while clipview_readframe asks the
// video object for a poster. The paused mark is shared by the playback calls and decides what
// clipview_isplaying answers. Calls that need a part which could not be made do nothing, or return
// null or false.
constexpr qlong kPosterWidth = 160, kPosterHeight = 120;
constexpr double kPosterPosition = 0.2;

symbol *sym(const char *text) { return gensym(text); }

void send_file(object *movie, const char *selector, const char *file) {
    atom name;
    atom_setsym(&name, sym(file ? file : ""));
    object_method_typed(movie, sym(selector), 1, &name, nullptr);
}

// Width comes first, then height; both go in one call as a two-element attribute.
void set_dim(object *movie, qlong w, qlong h) {
    const qlong dim[2] = {w, h};
    object_attr_setlong_array(movie, sym("dim"), 2, dim);
}

} // namespace

// The movie may be missing, and video stays null when the extension does not initialize, so the
// other functions test the part they use.
clipview *clipview_new(void) {
    auto *x = static_cast<clipview *>(sysmem_newptrclear(sizeof(clipview)));
    x->name = symbol_unique();
    x->movie = static_cast<object *>(object_new(sym("box"), sym("wug.movie")));
    if (x->movie && obex_wug_init())
        x->video = static_cast<object *>(qor::wug_obex_wugob_get()(x->movie));
    if (x->movie) {
        object_attr_setsym(x->movie, sym("out_name"), x->name);
        object_attr_setlong(x->movie, sym("autostart"), 0);
        object_attr_setlong(x->movie, sym("loop"), 0);
        object_attr_setfloat(x->movie, sym("vol"), 0);
        object_attr_setlong(x->movie, sym("output_texture"), 0);
    }
    // The output is looked up under the name just given to the movie as out_name, so this has to
    // follow that setting.
    x->output = static_cast<object *>(object_findregistered(sym("plivet"), x->name));
    x->previewsize = 120;
    x->paused = 0;
    return x;
}

// Frees the movie and the struct; video and output are only looked up, so they are not freed here.
void clipview_free(clipview *x) {
    if (!x)
        return;
    if (x->movie)
        object_free(x->movie);
    sysmem_freeptr(x);
}

t_jsurface *clipview_readframe(clipview *x, const char *file) {
    if (!x || !x->video || !file)
        return nullptr;
    atom args[4], result{};
    atom_setsym(args, sym(file));
    atom_setfloat(args + 1, kPosterPosition);
    atom_setlong(args + 2, kPosterWidth);
    atom_setlong(args + 3, kPosterHeight);
    // The call must succeed and also return an object; any other result type would make the cast
    // below meaningless.
    if (object_method_typed(x->video, sym("frameasjsurface"), 4, args, &result) != QERR_NONE ||
        atom_gettype(&result) != ATOM_OBJ)
        return nullptr;
    return static_cast<t_jsurface *>(atom_getobj(&result));
}

// With asynchronous set, true means only that the request was sent; the movie's size is not read,
// so a fixed 160 by 120 is used. Otherwise the old movie is disposed of, the file is read at its
// own size, and a duration of 0 counts as failure.
bool clipview_readfile(clipview *x, const char *file, bool asynchronous) {
    if (!x || !x->movie || !file)
        return false;
    x->paused = 0;
    if (asynchronous) {
        object_attr_setlong(x->movie, sym("adapt"), 0);
        set_dim(x->movie, kPosterWidth, kPosterHeight);
        send_file(x->movie, "asyncread", file);
        return true;
    }
    object_method(x->movie, sym("dispose"));
    object_attr_setlong(x->movie, sym("adapt"), 1);
    send_file(x->movie, "read", file);
    if (object_attr_getfloat(x->movie, sym("duration")) == 0)
        return false;
    qlong dim[2] = {0, 0};
    object_attr_getlong_array(x->movie, sym("movie_dim"), 2, dim);
    const double w = double(dim[0]), h = double(dim[1]);
    const double aspect = h != 0 ? w / h : 1;
    const double side = double(x->previewsize);
    // A movie no larger than a tile on one side is shown as it is.
    if (side >= w || side >= h)
        return true;
    // The shorter side becomes previewsize and the other follows the aspect: at 120, a 960 by 480
    // movie gets 240 by 120, and a 480 by 960 one 120 by 240. Both sides exceed previewsize here,
    // so the aspect is not 0 when it divides.
    object_attr_setlong(x->movie, sym("adapt"), 0);
    if (aspect > 1)
        set_dim(x->movie, qlong(aspect * side), x->previewsize);
    else
        set_dim(x->movie, x->previewsize, qlong(side / aspect));
    return true;
}

void clipview_play(clipview *x) {
    if (!x || !x->movie)
        return;
    object_method(x->movie, sym("start"));
    x->paused = 0;
}

void clipview_restart(clipview *x) {
    if (!x || !x->movie)
        return;
    object_attr_setlong(x->movie, sym("time"), 0);
    clipview_play(x);
}

// Sets the mark even if nothing was playing.
void clipview_stop(clipview *x) {
    if (!x || !x->movie)
        return;
    object_method(x->movie, sym("stop"));
    x->paused = 1;
}

// Stops the movie directly and clears the mark, so that a disposed clip does not count as paused.
void clipview_dispose(clipview *x) {
    if (!x || !x->movie)
        return;
    object_method(x->movie, sym("stop"));
    x->paused = 0;
    object_method(x->movie, sym("dispose"));
}

// A clip held by clipview_stop still counts as playing, until playing, disposing or opening a file
// clears the mark.
bool clipview_isplaying(clipview *x) {
    if (!x || !x->movie)
        return false;
    return x->paused || object_attr_getlong(x->movie, sym("movie_isplaying")) != 0;
}

bool clipview_opensasync(clipview *x) {
    return x && x->movie && object_attr_getsym(x->movie, sym("engine")) == sym("avf");
}

t_jsurface *clipview_currentframe(clipview *x) {
    if (!x || !x->movie || !x->output)
        return nullptr;
    // Makes the movie send out its present frame first, so that the surface fetched next shows it.
    object_method(x->movie, sym("outputmatrix"));
    return static_cast<t_jsurface *>(object_method(x->output, sym("get_image_surface")));
}
