/*
** objects/widgets/imovie.cpp
** The "imovie" box: the movie file "name" (found through the search
** path) played by the platform's movie layer and painted frame by frame,
** scaled into the box with "autofit", outlined "border" pixels wide. It
** answers "getdurationms", "getplaystate" (playing, position as a
** fraction, and a value no caller reads), "pause", "resume", "pos" and
** the attribute "moviedim". Frames arrive on the movie's own thread and
** only ask for a repaint; the box copies the newest one when it paints.
** Made only while no class of that name exists, so an external wins.
*/
#include "objects/objects_entries.h"
#include "objects/widgets/least_box.h"
#include "objects/widgets/widget_attrs.h"
#include "platform/movie/movie_player.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

struct IMovie {
    jbox b;
    symbol *name;
    qlong border;
    qlong autofit;
    jrgba bordercolor;
    qor::MoviePlayer *player; // owned; null without a movie
    t_jsurface *frame;        // the last frame copied, the movie's size
    uint64_t shown;           // the number of that frame
    qelem *repaint;
};

constexpr qlong kFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

qorclass *g_class = nullptr;
std::once_flag g_once;

void request_redraw(IMovie *x) { jbox_redraw(&x->b); }

void init(jbox *b) {
    auto *x = reinterpret_cast<IMovie *>(b);
    x->bordercolor = {0, 0, 0, 1};
    x->repaint = qelem_new(x, reinterpret_cast<qelemfn>(request_redraw));
}

void *imovie_new(symbol *, qlong argc, atom *argv) { return qor::box_from_dictionary(g_class, kFlags, argc, argv, init); }

void close_movie(IMovie *x) {
    // The player's thread stops before the repaint request it calls goes.
    delete x->player;
    x->player = nullptr;
    if (x->frame)
        jgraphics_surface_destroy(x->frame);
    x->frame = nullptr;
    x->shown = 0;
}

void imovie_free(IMovie *x) {
    close_movie(x);
    if (x->repaint)
        qelem_free(x->repaint);
    jbox_free(&x->b);
}

// The file system's path of a name on the search path, or empty.
std::string located(IMovie *x, symbol *name) {
    char found[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    std::strncpy(found, name->name, sizeof found - 1);
    found[sizeof found - 1] = 0;
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(found, &path, &type, nullptr, 0) != QERR_NONE ||
        path_toabsolutesystempath(path, found, native) != QERR_NONE) {
        object_error(&x->b.b_ob, "%s: can't find file", name->name);
        return {};
    }
    return native;
}

void open_movie(IMovie *x, symbol *name) {
    close_movie(x);
    x->name = name;
    if (!name || !*name->name)
        return;
    const std::string file = located(x, name);
    if (file.empty())
        return;
    std::string error;
    qelem *repaint = x->repaint;
    std::unique_ptr<qor::MoviePlayer> player =
        qor::MoviePlayer::open(file, error, [repaint] { qelem_set(repaint); }, qor::movie_audio_sink());
    if (!player) {
        object_error(&x->b.b_ob, "%s: %s", name->name, error.c_str());
        return;
    }
    x->player = player.release();
    jbox_redraw(&x->b);
}

qerr name_set(IMovie *x, object *, qlong argc, atom *argv) {
    open_movie(x, argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr);
    return QERR_NONE;
}

qerr moviedim_get(IMovie *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc_array(2, argc, argv, &alloc) != QERR_NONE)
        return QERR_GENERIC;
    atom_setlong(*argv, x->player ? x->player->width() : 0);
    atom_setlong(*argv + 1, x->player ? x->player->height() : 0);
    return QERR_NONE;
}

void imovie_getdurationms(IMovie *x, double *ms) {
    if (ms)
        *ms = x->player ? x->player->duration_ms() : 0;
}

void imovie_getplaystate(IMovie *x, qlong *playing, double *position, qlong *unused) {
    if (playing)
        *playing = x->player && x->player->playing() ? 1 : 0;
    if (position)
        *position = x->player ? x->player->position() : 0;
    if (unused)
        *unused = 0;
}

void imovie_pause(IMovie *x) {
    if (x->player)
        x->player->pause();
}

void imovie_resume(IMovie *x) {
    if (x->player)
        x->player->resume();
}

void imovie_pos(IMovie *x, double fraction) {
    if (x->player)
        x->player->seek(fraction);
    jbox_redraw(&x->b);
}

// The newest frame into the box's image, when it is newer than the shown one.
bool take_frame(IMovie *x) {
    const int w = x->player->width(), h = x->player->height();
    if (w <= 0 || h <= 0)
        return false;
    if (!x->frame)
        x->frame = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    if (!x->frame)
        return false;
    const uint64_t newest = x->player->frame_serial();
    if (newest == x->shown)
        return true;
    int stride = 0;
    unsigned char *pixels = jgraphics_image_surface_lockpixels(x->frame, 0, 0, w, h, &stride, nullptr);
    if (!pixels)
        return false;
    x->player->copy_frame(pixels, stride, w, h);
    jgraphics_image_surface_unlockpixels(x->frame, pixels);
    x->shown = newest;
    return true;
}

void imovie_paint(IMovie *x, object *view) {
    qrect r{};
    t_jgraphics *g = qor::widgets::painting(&x->b.b_ob, view, r);
    if (!g)
        return;
    if (x->player && take_frame(x)) {
        const double w = x->player->width(), h = x->player->height();
        qrect to{0, 0, w, h};
        if (x->autofit) {
            // Scaled into the box whole, its proportions kept, centred.
            const double scale = std::min(r.width / w, r.height / h);
            to = {(r.width - w * scale) / 2, (r.height - h * scale) / 2, w * scale, h * scale};
        }
        jgraphics_image_surface_draw(g, x->frame, qrect{0, 0, w, h}, to);
    }
    if (x->border > 0) {
        const double b = double(x->border);
        jgraphics_set_source_jrgba(g, &x->bordercolor);
        jgraphics_set_line_width(g, b);
        jgraphics_rectangle(g, b / 2, b / 2, r.width - b, r.height - b);
        jgraphics_stroke(g);
    }
}

void make_class() {
    qorclass *c = qor::least_box_class("imovie", qor::as_method(imovie_new), qor::as_method(imovie_free),
                                       sizeof(IMovie), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(imovie_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(imovie_getdurationms), "getdurationms", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(imovie_getplaystate), "getplaystate", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(imovie_pause), "pause", 0);
    class_addmethod(c, qor::as_method(imovie_resume), "resume", 0);
    class_addmethod(c, qor::as_method(imovie_pos), "pos", ATOM_FLOAT, 0);
    class_addattr(c, attr_offset_new(gensym("name"), gensym("symbol"), 0, nullptr, qor::as_method(name_set),
                                     qlong(offsetof(IMovie, name))));
    qor::widgets::add_number(c, "border", "long", offsetof(IMovie, border));
    qor::widgets::add_number(c, "autofit", "long", offsetof(IMovie, autofit));
    qor::widgets::add_rgba(c, "bordercolor", offsetof(IMovie, bordercolor));
    class_addattr(c, attribute_new(gensym("moviedim"), gensym("long"), 0, qor::as_method(moviedim_get), nullptr));
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void imovie_initclass(void) { std::call_once(g_once, make_class); }
