/*
** boxes/lines/patchline_points.cpp
** Patch line end points and midpoints: where a line leaves its outlet and
** meets its inlet, the midpoint block, snapping a midpoint straight
** against its neighbour, keeping the end segments vertical, and the
** messages that insert, remove, set, move and offset midpoints.
*/
#include "boxes/lines/patchline_shape.h"

#include "boxes/base/box_record.h"

#include "core/classes/class_record.h"

#include "patcher/geometry/patcher_geometry.h"
#include "patcher/notify/patcher_notify.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

jpatchline *rec(object *line) { return reinterpret_cast<jpatchline *>(line); }

// A line without a trail block counts as having no midpoints, so the code below tests this count
// before it touches the block.
qlong count_of(jpatchline *x) { return x->l_trail ? x->l_trail->count : 0; }

// Points lie as consecutive x, y pairs, so midpoint k starts at double 2 * k. The pointer goes
// stale as soon as the trail block is replaced, which growing it does.
double *mid(jpatchline *x, qlong k) { return jpatchline_trail_points(x->l_trail) + 2 * k; }

// Header and points share one cleared allocation, so a new block starts with a count of 0. A
// capacity of 20 adds 40 doubles, 320 bytes, behind the header.
jpatchline_trail *new_trail(qlong capacity) {
    auto *t = static_cast<jpatchline_trail *>(sysmem_newptrclear(
        static_cast<qlong>(sizeof(jpatchline_trail) + 2 * sizeof(double) * capacity)));
    if (t)
        t->capacity = capacity;
    return t;
}

// The outlet's or inlet's centre on its box; the end one unit higher so the
// line's round cap meets the inlet's top.
qerr box_point(jpatchline *x, bool start, double *pt) {
    object *box = start ? x->l_box1 : x->l_box2;
    qrect io, r;
    qerr err = jbox_ioplacement(box, nullptr, start ? x->l_outletnum : x->l_inletnum, &io,
                                nullptr, start ? 1 : 0);
    if (err != QERR_NONE)
        return err;
    // The inlet or outlet placement is relative to the box, so the box's own rectangle is added to
    // it. On failure pt is left as the caller had it.
    if (object_attr_get_rect(box, gensym("patching_rect"), &r) != 0)
        return QERR_GENERIC;
    // With the box at (100, 50) and an 8 by 4 outlet at (10, 20) inside it, the start is (114,
    // 72); an inlet placed the same way gives (114, 71).
    pt[0] = r.x + io.x + io.width / 2;
    pt[1] = r.y + io.y + io.height / 2 - (start ? 0 : 1);
    return QERR_NONE;
}

// Finds an end in falling order of preference: its own box, the midpoint nearest that end, then
// the other end's box. A box that is present decides alone, so if its placement fails the error is
// returned and no fallback is tried.
qerr line_point(jpatchline *x, bool start, double *pt) {
    if (start ? x->l_box1 : x->l_box2)
        return box_point(x, start, pt);
    const qlong n = count_of(x);
    if (n > 0) {
        const double *m = mid(x, start ? 0 : n - 1);
        pt[0] = m[0];
        pt[1] = m[1];
        return QERR_NONE;
    }
    if (start ? x->l_box2 : x->l_box1)
        return box_point(x, !start, pt);
    // With neither boxes nor midpoints there is no position to give, so the caller gets the origin
    // along with an error.
    pt[0] = pt[1] = 0;
    return QERR_GENERIC;
}

// Either output pointer may be null. The local point starts at zero, so a box that cannot be
// measured yields (0, 0) with the error.
qerr answer(jpatchline *x, bool start, double *px, double *py) {
    double pt[2] = {0, 0};
    const qerr err = line_point(x, start, pt);
    if (px)
        *px = pt[0];
    if (py)
        *py = pt[1];
    return err;
}

// Snaps (x, y) to the reference point's height or column when the segment
// between them is nearly horizontal or vertical. The first midpoint of a
// line with a source stays where it was put vertically: snapping it to the
// outlet's height would hide the segment under the box.
void snap(jpatchline *x, qlong index, const double *ref, double *px, double *py) {
    const double t = x->l_straightthresh;
    const double dx = std::fabs(ref[0] - *px), dy = std::fabs(ref[1] - *py);
    // The longer axis tells which way the segment runs, and only the shorter one is corrected.
    // With a threshold of 5 and a reference of (100, 50), (160, 53) becomes (160, 50) and (103,
    // 90) becomes (100, 90). Equal distances are treated as vertical.
    if (dx > dy) {
        if (dy <= t && !(index == 0 && x->l_box1))
            *py = ref[1];
    } else if (dx <= t) {
        *px = ref[0];
    }
}

// The point midpoint `index` snaps against, given midpoint 1 as it will be.
bool reference(jpatchline *x, qlong index, const double *next, double *ref) {
    // The previous midpoint is read as stored, after its own snapping. Setting midpoints in rising
    // order therefore lets a straight run carry on from one to the next.
    if (index > 0) {
        std::memcpy(ref, mid(x, index - 1), 2 * sizeof(double));
        return true;
    }
    if (x->l_box1)
        return line_point(x, true, ref) == QERR_NONE;
    // With a free start, midpoint 0 has nothing before it and lines up with midpoint 1 instead.
    // The count test also guards next, which is null when dosetmidpoint works on a single
    // midpoint.
    if (count_of(x) >= 2) {
        std::memcpy(ref, next, 2 * sizeof(double));
        return true;
    }
    return line_point(x, false, ref) == QERR_NONE;
}

void set_snapped(jpatchline *x, qlong index, double px, double py, const double *next) {
    double ref[2];
    // A threshold of zero or less turns snapping off, and a missing reference point skips it; the
    // position is then stored as given.
    if (x->l_straightthresh > 0 && reference(x, index, next, ref))
        snap(x, index, ref, &px, &py);
    double *m = mid(x, index);
    m[0] = px;
    m[1] = py;
}

// The index of the midpoint whose x follows an end: the one next to the
// box when the box is there, else its neighbour (the free end is the
// pointer's).
qlong first_straight(jpatchline *x) { return x->l_box1 ? 0 : 1; }
// Of four midpoints this gives 3 when the inlet's box is there and 2 when that end is free. It
// needs at least two midpoints, since one midpoint with a free end would give -1.
qlong last_straight(jpatchline *x) { return count_of(x) - (x->l_box2 ? 1 : 2); }

} // namespace

extern "C" {

qerr jpatchline_getstartpoint(object *line, double *x, double *y) {
    return answer(rec(line), true, x, y);
}

qerr jpatchline_getendpoint(object *line, double *x, double *y) {
    return answer(rec(line), false, x, y);
}

// Ensures room for the wanted number of midpoints, with JPATCHLINE_TRAILMIN as the floor. A block
// that is large enough is kept with its contents, but a replacement starts empty, so a caller that
// still needs the old points must copy them itself.
qerr jpatchline_alloctrail(object *line, qlong wanted) {
    jpatchline *x = rec(line);
    const qlong capacity = wanted > JPATCHLINE_TRAILMIN ? wanted : JPATCHLINE_TRAILMIN;
    if (x->l_trail && x->l_trail->capacity >= capacity)
        return QERR_NONE;
    // The new block is obtained before the old one is freed, so running out of memory leaves the
    // line's midpoints as they were.
    jpatchline_trail *t = new_trail(capacity);
    if (!t)
        return QERR_OUTOFMEM;
    sysmem_freeptr(x->l_trail);
    x->l_trail = t;
    return QERR_NONE;
}

// Every edit of the midpoints ends here. The path is released before the notice goes out, so that
// a listener does not meet one made from the old points. A line without a patcher tells nobody.
void jpatchline_notifychanged(object *line) {
    jpatchline_freepath(line);
    if (rec(line)->l_patcher)
        jpatcher_linenotify(rec(line)->l_patcher, line, gensym("linechanged"));
}

qerr jpatchline_dosetmidpoint(object *line, qlong index, double px, double py) {
    jpatchline *x = rec(line);
    const qlong n = count_of(x);
    if (n == 0)
        return QERR_GENERIC;
    // An index outside the range, negative ones included, means the last midpoint.
    if (index < 0 || index >= n)
        index = n - 1;
    // Only the addressed midpoint moves; its neighbours are not snapped again. No notice is sent
    // from here, which leaves that to the caller, as setmidpoint does.
    set_snapped(x, index, px, py, n >= 2 ? mid(x, 1) : nullptr);
    return QERR_NONE;
}

qerr jpatchline_settrail(object *line, qlong argc, atom *argv) {
    jpatchline *x = rec(line);
    // An odd trailing atom is dropped, so five atoms make two midpoints. No atoms at all leaves
    // the line with none.
    const qlong n = argc > 0 && argv ? argc / 2 : 0;
    if (jpatchline_alloctrail(line, n) != QERR_NONE)
        return QERR_OUTOFMEM;
    qpt offset = {0, 0};
    if (x->l_patcher)
        jpatcher_getoffset(x->l_patcher, &offset);
    // The count has to be in place before the loop, because choosing a snap reference for midpoint
    // 0 depends on it.
    x->l_trail->count = n;
    double next[2] = {0, 0};
    // Midpoint 0 may snap against midpoint 1, which the loop has not stored yet. Its position is
    // therefore worked out from the atoms beforehand, with the same patcher offset.
    if (n >= 2) {
        next[0] = atom_getfloat(argv + 2) + offset.x;
        next[1] = atom_getfloat(argv + 3) + offset.y;
    }
    for (qlong k = 0; k < n; k++)
        set_snapped(x, k, atom_getfloat(argv + 2 * k) + offset.x,
                    atom_getfloat(argv + 2 * k + 1) + offset.y, next);
    // Straightening comes before the notice so that listeners see the final positions.
    jpatchline_straightenends(line);
    jpatchline_notifychanged(line);
    return QERR_NONE;
}

// Decides anew whether each end segment counts as vertical, records that in l_straightstart and
// l_straightend, and lines up the midpoints to match. If an end point cannot be found, that end's
// flag keeps its earlier value.
void jpatchline_straightenends(object *line) {
    jpatchline *x = rec(line);
    const qlong n = count_of(x);
    if (n < 2)
        return;
    double s[2], e[2];
    if (line_point(x, true, s) == QERR_NONE) {
        // When midpoints 0 and 1 share a height, the segment between them is horizontal, so
        // midpoint 0 can slide under the start without tilting it.
        if (mid(x, 0)[1] == mid(x, 1)[1])
            mid(x, 0)[0] = s[0];
        const double ex = mid(x, first_straight(x))[0];
        // The limits are exclusive: with the start at x = 100, a midpoint at 95 makes the end
        // straight, while one at exactly 94 does not.
        x->l_straightstart = s[0] - 6 < ex && ex < s[0] + 6;
        if (x->l_straightstart)
            mid(x, 0)[0] = s[0];
    }
    // The inlet end mirrors the start and runs after it, so with only two midpoints it sees the
    // changes just made there.
    if (line_point(x, false, e) == QERR_NONE) {
        if (mid(x, n - 1)[1] == mid(x, n - 2)[1])
            mid(x, n - 1)[0] = e[0];
        const double mx = mid(x, last_straight(x))[0];
        x->l_straightend = e[0] - 6 < mx && mx < e[0] + 6;
        if (x->l_straightend)
            mid(x, n - 1)[0] = e[0];
    }
    // With a free end, the end point is itself the outermost midpoint, so the assignments above
    // change nothing there. This call moves the neighbour instead, through first_straight and
    // last_straight. It stays silent because settrail sends the notice.
    jpatchline_dostraighten(line, 0);
}

// Applies the recorded straight flags without judging them again. Two midpoints are the minimum,
// since with one the free-end indices would fall outside the trail.
void jpatchline_dostraighten(object *line, qlong notify) {
    jpatchline *x = rec(line);
    if (count_of(x) < 2)
        return;
    bool applied = false;
    double pt[2];
    if (x->l_straightstart && line_point(x, true, pt) == QERR_NONE) {
        mid(x, first_straight(x))[0] = pt[0];
        applied = true;
    }
    if (x->l_straightend && line_point(x, false, pt) == QERR_NONE) {
        mid(x, last_straight(x))[0] = pt[0];
        applied = true;
    }
    // The notice depends on an end having been lined up, even if its x was already right.
    if (notify && applied)
        jpatchline_notifychanged(line);
}

void jpatchline_straighten(object *line, symbol *, qlong argc, atom *argv) {
    // Without an argument the line is notified; a first argument of 0 straightens silently.
    jpatchline_dostraighten(line, argc > 0 && argv ? atom_getlong(argv) != 0 : 1);
}

qerr jpatchline_insertsegment(object *line, qlong index, double px, double py) {
    jpatchline *x = rec(line);
    // Asking for zero midpoints creates a block of the minimum size when the line has none, and
    // otherwise leaves the existing one alone.
    if (jpatchline_alloctrail(line, 0) != QERR_NONE)
        return QERR_OUTOFMEM;
    const qlong n = x->l_trail->count;
    // A full block is replaced here rather than through alloctrail, because the existing points
    // must be carried over. The line keeps its old block if the allocation fails.
    if (n >= x->l_trail->capacity) {
        jpatchline_trail *t = new_trail(x->l_trail->capacity + 20);
        if (!t)
            return QERR_OUTOFMEM;
        std::memcpy(jpatchline_trail_points(t), mid(x, 0), 2 * sizeof(double) * n);
        t->count = n;
        sysmem_freeptr(x->l_trail);
        x->l_trail = t;
    }
    // An index out of range appends the point at the end.
    if (index < 0 || index >= n)
        index = n;
    // The ranges overlap, hence memmove. Inserting at 1 among three midpoints shifts two of them,
    // 32 bytes; appending shifts nothing. The new point is stored as given, without snapping.
    std::memmove(mid(x, index + 1), mid(x, index), 2 * sizeof(double) * (n - index));
    mid(x, index)[0] = px;
    mid(x, index)[1] = py;
    x->l_trail->count = n + 1;
    jpatchline_notifychanged(line);
    return QERR_NONE;
}

void jpatchline_removesegment(object *line, qlong index) {
    jpatchline *x = rec(line);
    const qlong n = count_of(x);
    if (n == 0)
        return;
    if (index < 0 || index >= n)
        index = n - 1;
    // Closes the gap: removing midpoint 1 of four moves two points down, and removing the last
    // moves none. The block keeps its capacity for later inserts.
    std::memmove(mid(x, index), mid(x, index + 1), 2 * sizeof(double) * (n - index - 1));
    x->l_trail->count = n - 1;
    jpatchline_notifychanged(line);
}

qerr jpatchline_setmidpoint(object *line, qlong index, double px, double py) {
    const qerr err = jpatchline_dosetmidpoint(line, index, px, py);
    // The notice is sent even when the line has no midpoints and the error is returned.
    jpatchline_notifychanged(line);
    return err;
}

void jpatchline_offsetmidpoints(object *line, double dx, double dy) {
    jpatchline *x = rec(line);
    for (qlong k = 0; k < count_of(x); k++) {
        mid(x, k)[0] += dx;
        mid(x, k)[1] += dy;
    }
    // The boxes do not move with the midpoints, so ends flagged as straight are put back on their
    // outlet's or inlet's column after the shift.
    jpatchline_dostraighten(line, 0);
    jpatchline_notifychanged(line);
}

// A segment between two midpoints keeps its direction unless moved freely.
qerr jpatchline_movesegment(object *line, symbol *, qlong argc, atom *argv) {
    jpatchline *x = rec(line);
    if (argc < 3 || !argv)
        return QERR_GENERIC;
    const qlong k = atom_getlong(argv);
    // Segment k joins midpoints k - 1 and k. The first and last segments end on an outlet or
    // inlet, so 0 and the midpoint count are refused.
    if (k < 1 || k >= count_of(x))
        return QERR_GENERIC;
    double dx = atom_getfloat(argv + 1), dy = atom_getfloat(argv + 2);
    double *a = mid(x, k - 1), *b = mid(x, k);
    // A nonzero fourth atom allows free movement. Otherwise a vertical segment only moves sideways
    // and a horizontal one only up or down, which keeps the adjoining segments from tilting if
    // they run at right angles. A slanted segment takes both offsets.
    if (!(argc > 3 && atom_getlong(argv + 3))) {
        if (a[0] == b[0])
            dy = 0;
        else if (a[1] == b[1])
            dx = 0;
    }
    a[0] += dx;
    a[1] += dy;
    b[0] += dx;
    b[1] += dy;
    jpatchline_notifychanged(line);
    return QERR_NONE;
}

} // extern "C"

namespace {

// Here n counts atoms, not points. With zero values only the count is set and the caller's array
// pointer is left alone.
qerr answer_points(qlong n, const double *values, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv)
        return QERR_GENERIC;
    if (n == 0) {
        *argc = 0;
        return QERR_NONE;
    }
    if (atom_alloc_array(n, argc, argv, &alloc) != QERR_NONE || *argc < n)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < n; i++)
        atom_setfloat(*argv + i, values[i]);
    *argc = n;
    return QERR_NONE;
}

qerr get_point(object *line, bool start, qlong *argc, atom **argv) {
    double pt[2];
    const qerr err = line_point(rec(line), start, pt);
    return err != QERR_NONE ? err : answer_points(2, pt, argc, argv);
}

qerr get_startpoint(object *line, object *, qlong *argc, atom **argv) {
    return get_point(line, true, argc, argv);
}

qerr get_endpoint(object *line, object *, qlong *argc, atom **argv) {
    return get_point(line, false, argc, argv);
}

qerr get_nummidpoints(object *line, object *, qlong *argc, atom **argv) {
    const double n = static_cast<double>(count_of(rec(line)));
    const qerr err = answer_points(1, &n, argc, argv);
    // The shared helper writes floats, so the atom is overwritten as an integer to match the
    // attribute's "long" type.
    if (err == QERR_NONE)
        atom_setlong(*argv, count_of(rec(line)));
    return err;
}

qerr get_midpoints(object *line, object *, qlong *argc, atom **argv) {
    jpatchline *x = rec(line);
    const qlong n = count_of(x);
    return answer_points(2 * n, n ? mid(x, 0) : nullptr, argc, argv);
}

qerr set_midpoints(object *line, object *, qlong argc, atom *argv) {
    return jpatchline_settrail(line, argc, argv);
}

// The start, every midpoint, then the end.
qerr get_allpoints(object *line, object *, qlong *argc, atom **argv) {
    jpatchline *x = rec(line);
    const qlong n = count_of(x);
    // Two doubles per midpoint and four for the two ends: three midpoints need ten. The values are
    // copied into atoms before this buffer is freed.
    double *values = static_cast<double *>(
        sysmem_newptr(static_cast<qlong>(sizeof(double) * (2 * n + 4))));
    if (!values)
        return QERR_OUTOFMEM;
    line_point(x, true, values);
    if (n)
        std::memcpy(values + 2, mid(x, 0), sizeof(double) * 2 * n);
    line_point(x, false, values + 2 + 2 * n);
    const qerr err = answer_points(2 * n + 4, values, argc, argv);
    sysmem_freeptr(values);
    return err;
}

void readonly_attr(qorclass *c, const char *name, const char *type, method get) {
    class_addattr(c, attribute_new(gensym(name), gensym(type), qor::PATCHLINE_READONLY, get,
                                   qor::as_method(qor::patchline_readonly)));
}

// These attributes have no accessor functions and reach the field directly, so setting a straight
// flag moves no midpoint until dostraighten next runs.
void add_offset_attr(qorclass *c, const char *name, const char *type, qlong offset) {
    class_addattr(c, attr_offset_new(gensym(name), gensym(type), 0, nullptr, nullptr, offset));
}

// The messages answer through their return value, as the patcher's line
// hit test reads them.
void *msg_insertsegment(object *line, qlong index, double px, double py) {
    return reinterpret_cast<void *>(jpatchline_insertsegment(line, index, px, py));
}
void *msg_setmidpoint(object *line, qlong index, double px, double py) {
    return reinterpret_cast<void *>(jpatchline_setmidpoint(line, index, px, py));
}
// Scripting reads the answer from the result atom as well as the return value.
void *msg_movesegment(object *line, symbol *s, qlong argc, atom *argv, atom *rv) {
    const qerr err = jpatchline_movesegment(line, s, argc, argv);
    if (rv)
        atom_setlong(rv, err);
    return reinterpret_cast<void *>(err);
}
void *msg_hittest(object *line, symbol *s, qlong argc, atom *argv) {
    atom result;
    // The answer is preset to -1, which stands if the hit test leaves the atom unwritten.
    atom_setlong(&result, -1);
    jpatchline_hittest(line, s, argc, argv, &result);
    return reinterpret_cast<void *>(atom_getlong(&result));
}
void *msg_getbounds(object *line, double *rect) {
    qrect r{};
    const qerr err = jpatchline_getbounds(line, &r);
    if (rect) {
        rect[0] = r.x;
        rect[1] = r.y;
        rect[2] = r.width;
        rect[3] = r.height;
    }
    return reinterpret_cast<void *>(err);
}

} // namespace

namespace qor {

void patchline_points_attributes(qorclass *c) {
    readonly_attr(c, "startpoint", "float64", qor::as_method(get_startpoint));
    readonly_attr(c, "endpoint", "float64", qor::as_method(get_endpoint));
    readonly_attr(c, "nummidpoints", "long", qor::as_method(get_nummidpoints));
    class_addattr(c, attribute_new(gensym("midpoints"), gensym("float64"), 0,
                                   qor::as_method(get_midpoints), qor::as_method(set_midpoints)));
    readonly_attr(c, "allpoints", "float64", qor::as_method(get_allpoints));
}

void patchline_straight_attributes(qorclass *c) {
    add_offset_attr(c, "straightthresh", "float64", offsetof(jpatchline, l_straightthresh));
    add_offset_attr(c, "straightstart", "char", offsetof(jpatchline, l_straightstart));
    add_offset_attr(c, "straightend", "char", offsetof(jpatchline, l_straightend));
}

void patchline_points_methods(qorclass *c) {
    // The type list must mirror the C parameters after the object, as the arguments are passed on
    // by it. ATOM_GIMMEBACK supplies the extra result atom that msg_movesegment fills, and
    // ATOM_CANT marks getbounds, which takes a raw pointer, as callable from C only.
    class_addmethod(c, qor::as_method(msg_insertsegment), "insertsegment", ATOM_LONG, ATOM_FLOAT,
                    ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(jpatchline_removesegment), "removesegment", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(msg_setmidpoint), "setmidpoint", ATOM_LONG, ATOM_FLOAT,
                    ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(jpatchline_offsetmidpoints), "offsetmidpoints", ATOM_FLOAT,
                    ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(msg_movesegment), "movesegment", ATOM_GIMMEBACK, 0);
    class_addmethod(c, qor::as_method(jpatchline_straighten), "straighten", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(msg_hittest), "hittest", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(msg_getbounds), "getbounds", ATOM_CANT, 0);
}

} // namespace qor
