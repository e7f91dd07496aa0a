/*
** graphics/mgraphics/mgraphics_pattern.cpp
** "mgraphics_pattern" and "mgraphics_path": objects that hold one drawing
** source or one saved path, freeing it with themselves; the pattern's
** messages forward to the pattern calls.
*/
#include "graphics/mgraphics/mgraphics_record.h"

#include "core/classes/class_record.h"
#include "graphics/paint/paint.h"
#include "qor/symbol.h"
#include "qor/class.h"
#include "qor/object.h"

#include <cmath>
#include <cstring>

namespace qor {
namespace {

// Wraps a pattern or a path in an object that scripts can hold, and turns a pattern object's
// messages into drawing calls. The two set-up functions fill these class pointers, which the
// constructors allocate from and mgraphics_pattern_of compares with, so set-up comes before
// wrapping. A new record is empty until a wrap function puts a pointer in it; from then on the
// object owns that pointer.
qorclass *s_pattern = nullptr;
qorclass *s_path = nullptr;

using Answer = void *;

void *pattern_new(symbol *) {
    auto *x = static_cast<t_mgraphics_pattern *>(object_alloc(s_pattern));
    // A record can be freed or sent messages before anything is put in it, so the pointer has to
    // read as null from the start.
    if (x)
        x->pattern = nullptr;
    return x;
}
void pattern_free(t_mgraphics_pattern *x) {
    jgraphics_pattern_destroy(x->pattern);
    x->pattern = nullptr;
}

void *path_new(symbol *) {
    auto *x = static_cast<t_mgraphics_path *>(object_alloc(s_path));
    if (x)
        x->path = nullptr;
    return x;
}
void path_free(t_mgraphics_path *x) {
    jgraphics_path_destroy(x->path);
    x->path = nullptr;
}

// Takes offset, red, green, blue, alpha, with missing ones read from d: "0.5 1" adds opaque red at
// 0.5, and no arguments add opaque black at 0.
Answer m_add_color_stop_rgba(t_mgraphics_pattern *x, symbol *, qlong argc, atom *argv) {
    if (!x->pattern)
        return mgraphics_fail();
    const double d[5] = {0, 0, 0, 0, 1};
    double v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = mgraphics_arg(argc, argv, i, d[i]);
    jgraphics_pattern_add_color_stop_rgba(x->pattern, v[0], v[1], v[2], v[3], v[4]);
    return nullptr;
}

Answer m_get_type(t_mgraphics_pattern *x, symbol *, qlong, atom *, atom *rv) {
    // Indexed by the type's numeric value, so the order matters; a value outside 0 to 3 is
    // answered as "solid".
    static const char *const types[] = {"solid", "surface", "linear", "radial"};
    if (!x->pattern || !rv)
        return mgraphics_fail();
    const int t = int(jgraphics_pattern_get_type(x->pattern));
    atom_setsym(rv, gensym(types[t >= 0 && t < 4 ? t : 0]));
    return nullptr;
}

// A name's position is the value cast to t_jgraphics_extend, so "reflect" sets 2. Both extend
// messages read this table, and reordering it changes both.
const char *const kExtends[] = {"none", "repeat", "reflect", "pad"};

Answer m_set_extend(t_mgraphics_pattern *x, symbol *, qlong argc, atom *argv) {
    if (!x->pattern)
        return mgraphics_fail();
    symbol *name = argc > 0 ? atom_getsym(argv) : nullptr;
    // A missing or unknown name leaves 0, so it sets "none" and is not reported as a failure.
    int e = 0;
    for (int i = 0; i < 4; ++i)
        if (name && std::strcmp(name->name, kExtends[i]) == 0)
            e = i;
    jgraphics_pattern_set_extend(x->pattern, t_jgraphics_extend(e));
    return nullptr;
}

Answer m_get_extend(t_mgraphics_pattern *x, symbol *, qlong, atom *, atom *rv) {
    if (!x->pattern || !rv)
        return mgraphics_fail();
    const int e = int(jgraphics_pattern_get_extend(x->pattern));
    atom_setsym(rv, gensym(kExtends[e >= 0 && e < 4 ? e : 0]));
    return nullptr;
}

// Makes no check of its own: the caller must have seen that the pattern is not null.
t_jmatrix matrix_of(t_mgraphics_pattern *x) {
    t_jmatrix m;
    jgraphics_pattern_get_matrix(x->pattern, &m);
    return m;
}

Answer m_set_matrix(t_mgraphics_pattern *x, symbol *, qlong argc, atom *argv) {
    if (!x->pattern)
        return mgraphics_fail();
    // Missing numbers keep their identity value: "2" alone gives 2 0 0 1 0 0, which doubles x and
    // leaves y as it was.
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    double v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = mgraphics_arg(argc, argv, i, identity[i]);
    t_jmatrix m;
    jgraphics_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    jgraphics_pattern_set_matrix(x->pattern, &m);
    return nullptr;
}

Answer m_get_matrix(t_mgraphics_pattern *x, symbol *, qlong, atom *, atom *rv) {
    if (!x->pattern)
        return mgraphics_fail();
    const t_jmatrix m = matrix_of(x);
    const double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    return mgraphics_answer_floats(rv, v, 6);
}

// With no pattern this and the three transform messages below do nothing and return null, where
// set_matrix answers with mgraphics_fail().
Answer m_translate(t_mgraphics_pattern *x, symbol *, qlong argc, atom *argv) {
    if (x->pattern)
        jgraphics_pattern_translate(x->pattern, mgraphics_arg(argc, argv, 0, 0),
                                    mgraphics_arg(argc, argv, 1, 0));
    return nullptr;
}
// Each factor falls back to 1 by itself, so "scale 2" stretches x only.
Answer m_scale(t_mgraphics_pattern *x, symbol *, qlong argc, atom *argv) {
    if (x->pattern)
        jgraphics_pattern_scale(x->pattern, mgraphics_arg(argc, argv, 0, 1),
                                mgraphics_arg(argc, argv, 1, 1));
    return nullptr;
}
Answer m_rotate(t_mgraphics_pattern *x, symbol *, qlong argc, atom *argv) {
    if (x->pattern)
        jgraphics_pattern_rotate(x->pattern, mgraphics_arg(argc, argv, 0, 0));
    return nullptr;
}
Answer m_identity_matrix(t_mgraphics_pattern *x) {
    if (x->pattern)
        jgraphics_pattern_identity_matrix(x->pattern);
    return nullptr;
}
Answer m_get_surface_private(t_mgraphics_pattern *x) {
    return x->pattern ? jgraphics_pattern_get_surface(x->pattern) : nullptr;
}

} // namespace

void mgraphics_pattern_initclass() {
    qorclass *c = class_new("mgraphics_pattern", as_method(pattern_new), as_method(pattern_free),
                            sizeof(t_mgraphics_pattern), nullptr, 0);
    if (!c)
        return;
    // The type constant has to agree with the handler's parameters: ATOM_GIMMEBACK handlers take a
    // last rv atom for the answer, ATOM_GIMME ones do not.
    class_addmethod(c, as_method(m_add_color_stop_rgba), "add_color_stop_rgba", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_get_type), "get_type", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_set_extend), "set_extend", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_get_extend), "get_extend", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_set_matrix), "set_matrix", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_get_matrix), "get_matrix", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_translate), "translate", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_scale), "scale", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_rotate), "rotate", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_identity_matrix), "identity_matrix", 0);
    class_addmethod(c, as_method(m_get_surface_private), "get_surface_private", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    // Set last, so the pointer stays null when class_new fails and mgraphics_pattern_of then
    // answers null.
    s_pattern = c;
}

void mgraphics_path_initclass() {
    qorclass *c = class_new("mgraphics_path", as_method(path_new), as_method(path_free),
                            sizeof(t_mgraphics_path), nullptr, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    s_path = c;
}

// Takes ownership at the call, even on failure: when no object can be made the pattern is
// destroyed here, so the caller must not free it after a null answer.
object *mgraphics_pattern_wrap(t_jpattern *pattern) {
    if (!pattern)
        return nullptr;
    auto *x = static_cast<t_mgraphics_pattern *>(pattern_new(nullptr));
    if (!x) {
        jgraphics_pattern_destroy(pattern);
        return nullptr;
    }
    x->pattern = pattern;
    // The header is the record's first member, which is what lets mgraphics_pattern_of cast the
    // object back.
    return &x->header;
}

object *mgraphics_path_wrap(t_jpath *path) {
    if (!path)
        return nullptr;
    auto *x = static_cast<t_mgraphics_path *>(path_new(nullptr));
    if (!x) {
        jgraphics_path_destroy(path);
        return nullptr;
    }
    x->path = path;
    return &x->header;
}

// The pointer is only lent and lasts as long as the object holds it. Testing s_pattern first keeps
// an object whose class reads as null from matching before set-up.
t_jpattern *mgraphics_pattern_of(object *o) {
    return o && s_pattern && object_class(o) == s_pattern
               ? reinterpret_cast<t_mgraphics_pattern *>(o)->pattern
               : nullptr;
}

} // namespace qor
