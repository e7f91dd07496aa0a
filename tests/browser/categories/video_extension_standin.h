/*
** tests/browser/categories/video_extension_standin.h
** A stand-in for the video extension, bound to "plivet" with its entry
** points: a "wug.movie" class in "box" whose movies are a table of the
** test's own (full name to size, length and colour), a video object that
** answers "frameasjsurface" with a frame of the movie's colour, and a
** matrix registered in "plivet" under the movie's "out_name" that answers
** "get_image_surface" with the frame the movie output last. Every
** message and attribute change the movies get is logged, one line each
** ("read <name>", "time 0", "start").
*/
#pragma once

#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"
#include "graphics/surface/surface_record.h"
#include "support/class_helpers.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace qor::test::video {

struct MovieFile {
    qlong width, height;
    double duration; // 0: cannot be opened
    juce::Colour colour;
};

// What the stand-in knows and did, cleared by each test.
struct World {
    std::map<std::string, MovieFile> movies;
    std::vector<std::string> log;
    int frames_read = 0; // "frameasjsurface" answered with a frame
    symbol *engine = nullptr; // the engine new movies report
    // Not owned: movie_free clears it when this very movie goes.
    struct Movie *latest = nullptr; // the movie made last
};
// The static of an inline function is one object for the whole program, so all test files that
// include this header share the same table and log.
inline World &world() {
    static World w;
    return w;
}

// The object header comes first in this and the next two structs, so a pointer to the struct also
// serves as an object pointer.
struct Video {
    object ob;
    object *movie;
};

struct Matrix {
    object ob;
    juce::Colour colour;
    bool filled;
};

// object_alloc runs no C++ constructors, so movie_new has to set the fields itself. That is why
// the file name is a pointer to a string made with new. The attributes added in bind reach the
// fields by offset and type.
struct Movie {
    object ob;
    Video *video;
    Matrix *output;
    symbol *out_name;
    qlong autostart, loop, output_texture, adapt, isplaying;
    double vol, duration, time;
    qlong dim[2];
    qlong movie_dim[2];
    symbol *engine;
    std::string *file;
};

inline void note(const std::string &line) { world().log.push_back(line); }

// Returns a reference so that bind can assign the class; it is null until then.
inline qorclass *&video_class() {
    static qorclass *c = nullptr;
    return c;
}
inline qorclass *&matrix_class() {
    static qorclass *c = nullptr;
    return c;
}

// Null means the name is not in the table. That differs from an entry with duration 0: video_frame
// refuses both, but movie_start counts the entry as playing.
inline const MovieFile *known(const std::string &name) {
    const auto found = world().movies.find(name);
    return found == world().movies.end() ? nullptr : &found->second;
}

// Makes a new surface on every call and hands it to the caller.
inline t_jsurface *frame_of(juce::Colour colour, int w, int h) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    s->image.clear(s->image.getBounds(), colour);
    return s;
}

// Takes the file name, time, width and height. On success it returns null with the frame in rv; on
// failure it returns -1 and leaves rv alone.
inline void *video_frame(Video *, symbol *, qlong argc, atom *argv, atom *rv) {
    if (argc != 4 || atom_gettype(argv) != ATOM_SYM)
        return reinterpret_cast<void *>(-1);
    const std::string name = atom_getsym(argv)->name;
    // Logged before the lookup, so a request for an unknown movie shows up too. Time 1.5 at 160 by
    // 120 gives "frameasjsurface <name> 1.5 160 120".
    note("frameasjsurface " + name + " " + juce::String(atom_getfloat(argv + 1), 1).toStdString() + " " +
         std::to_string(atom_getlong(argv + 2)) + " " + std::to_string(atom_getlong(argv + 3)));
    const MovieFile *m = known(name);
    if (!m || m->duration == 0)
        return reinterpret_cast<void *>(-1);
    ++world().frames_read;
    atom_setobj(rv, frame_of(m->colour, int(atom_getlong(argv + 2)), int(atom_getlong(argv + 3))));
    return nullptr;
}

// Null until the movie has output a frame. The size is fixed at 160 by 120, whatever the movie's
// own dimensions.
inline void *matrix_surface(Matrix *x) {
    return x->filled ? frame_of(x->colour, 160, 120) : nullptr;
}

inline qerr set_out_name(Movie *x, object *, qlong argc, atom *argv) {
    x->out_name = argc > 0 ? atom_getsym(argv) : nullptr;
    // Output takes whatever object_register returns, so later frames go to the matrix that can be
    // found under the name.
    if (x->out_name && x->output)
        x->output = static_cast<Matrix *>(object_register(gensym("plivet"), x->out_name, x->output));
    return QERR_NONE;
}

// As a custom setter it has to store the value itself. The field keeps the fraction but the log
// drops it: 1.75 is logged as "time 1".
inline qerr set_time(Movie *x, object *, qlong argc, atom *argv) {
    x->time = argc > 0 ? atom_getfloat(argv) : 0;
    note("time " + std::to_string(qlong(x->time)));
    return QERR_NONE;
}

// Serves both "read" and "asyncread"; the selector in s tells them apart in the log. The
// asynchronous form sends no reply by itself, a test does that with reply_read.
inline void movie_read(Movie *x, symbol *s, qlong argc, atom *argv) {
    const std::string name = argc > 0 && atom_getsym(argv) ? atom_getsym(argv)->name : "";
    note(std::string(s->name) + " " + name);
    *x->file = name;
    const MovieFile *m = known(name);
    // An unknown file is still remembered by name, but with zero duration and dimensions.
    x->duration = m ? m->duration : 0;
    x->movie_dim[0] = m ? m->width : 0;
    x->movie_dim[1] = m ? m->height : 0;
    // A new file always begins stopped, so playing needs a "start" after the read.
    x->isplaying = 0;
}

inline void movie_start(Movie *x) {
    note("start");
    x->isplaying = known(*x->file) ? 1 : 0;
}
inline void movie_stop(Movie *x) {
    note("stop");
    x->isplaying = 0;
}
// Forgets only the file and the playing state; duration and movie_dim keep the values of the last
// read.
inline void movie_dispose(Movie *x) {
    note("dispose");
    x->file->clear();
    x->isplaying = 0;
}
inline void movie_outputmatrix(Movie *x) {
    const MovieFile *m = known(*x->file);
    // With a file that is not in the table the matrix keeps the frame it had.
    if (!x->output || !m)
        return;
    x->output->colour = m->colour;
    // Only the colour and this flag are kept; matrix_surface draws the frame when it is asked for
    // one.
    x->output->filled = true;
}

inline void *movie_new() {
    // Looked up once, at the first movie, and kept, so bind must have registered the class before
    // then.
    static qorclass *movie = class_findbyname(gensym("box"), gensym("wug.movie"));
    auto *x = static_cast<Movie *>(object_alloc(movie));
    x->video = static_cast<Video *>(object_alloc(video_class()));
    x->video->movie = &x->ob;
    x->output = static_cast<Matrix *>(object_alloc(matrix_class()));
    // The colour is not set here; matrix_surface reads it only once this flag is true, and
    // movie_outputmatrix sets the colour first.
    x->output->filled = false;
    x->out_name = nullptr;
    x->autostart = x->loop = x->output_texture = 1;
    x->adapt = x->isplaying = 0;
    x->vol = 1;
    x->duration = x->time = 0;
    x->dim[0] = x->dim[1] = 0;
    x->movie_dim[0] = x->movie_dim[1] = 0;
    // A test that wants another engine has to set it in the world before the movie is made.
    x->engine = world().engine ? world().engine : gensym("viddll");
    x->file = new std::string;
    world().latest = x;
    return x;
}

inline void movie_free(Movie *x) {
    // Freeing an older movie must not clear the pointer to a newer one.
    if (world().latest == x)
        world().latest = nullptr;
    // The matrix leaves the registry before it is freed, so the name never leads to a freed
    // object. Without an out_name it was never registered.
    if (x->out_name)
        object_unregister(x->output);
    object_free(x->output);
    object_free(x->video);
    delete x->file;
}

// The constructor of the helper classes and the answer to all entry points but one.
inline void *entry_none() { return nullptr; }
// Maps a box to its video object, the one that answers "frameasjsurface" and sends the notices.
inline void *wugob_get(Movie *box) { return box ? box->video : nullptr; }

// Binds the stand-in once for the process: the extension stays loaded
// once it has been found, as the real one does.
inline void bind() {
    static bool bound = false;
    if (bound)
        return;
    bound = true;
    // The constructor makes nothing: movie_new allocates videos and matrices straight from these
    // classes, so both must exist before the first movie.
    video_class() = class_new("videotest_video", M(entry_none), nullptr, sizeof(Video), nullptr, ATOM_GIMME, 0);
    class_addmethod(video_class(), M(video_frame), "frameasjsurface", ATOM_GIMMEBACK, 0);
    class_register(gensym("nobox"), video_class());
    matrix_class() = class_new("videotest_matrix", M(entry_none), nullptr, sizeof(Matrix), nullptr, ATOM_GIMME, 0);
    class_addmethod(matrix_class(), M(matrix_surface), "get_image_surface", ATOM_CANT, 0);
    class_register(gensym("nobox"), matrix_class());

    qorclass *c = class_new("wug.movie", M(movie_new), M(movie_free), sizeof(Movie), nullptr, 0);
    class_addmethod(c, M(movie_read), "read", ATOM_GIMME, 0);
    class_addmethod(c, M(movie_read), "asyncread", ATOM_GIMME, 0);
    class_addmethod(c, M(movie_start), "start", 0);
    class_addmethod(c, M(movie_stop), "stop", 0);
    class_addmethod(c, M(movie_dispose), "dispose", 0);
    class_addmethod(c, M(movie_outputmatrix), "outputmatrix", 0);
    // Adds an attribute for one field. The type name has to match the field: "long" for qlong,
    // "float64" for double, "symbol" for a symbol pointer. Without a setter the value goes
    // straight to the offset.
    auto one = [c](const char *name, const char *type, size_t at, method setter = nullptr) {
        class_addattr(c, attr_offset_new(gensym(name), gensym(type), 0, nullptr, setter, qlong(at)));
    };
    auto two = [c](const char *name, size_t at) {
        class_addattr(c, attr_offset_array_new(gensym(name), gensym("long"), 2, 0, nullptr, nullptr, 0, qlong(at)));
    };
    // Needs its setter because a new name also has to register the matrix.
    one("out_name", "symbol", offsetof(Movie, out_name), M(set_out_name));
    one("autostart", "long", offsetof(Movie, autostart));
    one("loop", "long", offsetof(Movie, loop));
    one("vol", "float64", offsetof(Movie, vol));
    one("output_texture", "long", offsetof(Movie, output_texture));
    one("adapt", "long", offsetof(Movie, adapt));
    one("engine", "symbol", offsetof(Movie, engine));
    one("duration", "float64", offsetof(Movie, duration));
    one("movie_isplaying", "long", offsetof(Movie, isplaying));
    one("time", "float64", offsetof(Movie, time), M(set_time));
    two("dim", offsetof(Movie, dim));
    two("movie_dim", offsetof(Movie, movie_dim));
    class_register(gensym("box"), c);

    size_t count = 0;
    // The names come from the program's own list, so the module answers each entry point on it,
    // and a name added there needs no change here.
    const char *const *names = qor::wug_entry_names(&count);
    qorclass *module = class_new("videotest_plivet", M(entry_none), nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
    for (size_t i = 0; i < count; ++i)
        class_addmethod(module, std::string(names[i]) == "exp_qor_wug_obex_wugob_get" ? M(wugob_get) : M(entry_none),
                        names[i], ATOM_CANT, 0);
    class_register(gensym("nobox"), module);
    // Bound last, when the module class has all its methods and "wug.movie" is registered.
    gensym("plivet")->thing = static_cast<object *>(object_alloc(module));
}

// Also true once bind has run, since that registers the same class; it tells something only when
// asked before bind.
inline bool bound_elsewhere() { return class_findbyname(gensym("box"), gensym("wug.movie")) != nullptr; }

// The movie's reply to an asynchronous open, as the extension sends it:
// a "typedmess" notice of its video object carrying "read <file> <ok>".
inline void reply_read(Movie *movie, bool ok) {
    // The file is the one from the movie's last read, and the last atom is 1 for success or 0 for
    // failure.
    atom reply[3];
    atom_setsym(reply, gensym("read"));
    atom_setsym(reply + 1, gensym(movie->file->c_str()));
    atom_setlong(reply + 2, ok ? 1 : 0);
    atomarray *message = atomarray_new(3, reply);
    // Sent by the video object and not by the movie, so only what is attached to the video hears
    // it. The message is freed right afterwards, so a listener must not keep the pointer.
    object_notify(movie->video, gensym("typedmess"), message);
    object_free(message);
}

} // namespace qor::test::video
