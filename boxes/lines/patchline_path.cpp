/*
** boxes/lines/patchline_path.cpp
** A patch line's drawing path: straight segments with rounded corners or
** curves from its start through its midpoints to its end, on whole units
** plus the pixel offset, bent by a running animation; the cache that keeps
** it and its stroked outline until something changes, its bounds, and the
** segment hit test of rubber-band selection.
*/
#include "boxes/lines/patchline_shape.h"

#include "qor/atom.h"
#include "qor/jgraphics.h"
#include "qor/sysmem.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

jpatchline *rec(object *line) { return reinterpret_cast<jpatchline *>(line); }

// Counts path builds over all lines together; atomic, so it can be raised and read from different
// threads.
std::atomic<qlong> g_builds{0};

qlong count_of(jpatchline *x) { return x->l_trail ? x->l_trail->count : 0; }
// The trail stores x and y in turn, so midpoint k starts at 2 * k. Only valid for k below
// count_of, which also guarantees that there is a trail.
const double *mid(jpatchline *x, qlong k) { return jpatchline_trail_points(x->l_trail) + 2 * k; }

// True while at least one end has no box.
bool pending(jpatchline *x) { return !x->l_box1 || !x->l_box2; }

// How far the line reaches and how far its wiggle is: the morph of all
// lines wins over the line's own animation.
struct Phase {
    // The defaults are the line at rest: reach 1 puts both ends at their real points, and wiggle 1
    // makes the sideways push zero in jpatchline_curveto.
    double reach = 1, wiggle = 1;
    bool curved = false;
};

Phase phase_of(jpatchline *x) {
    Phase p;
    const jpatchline_morph m = jpatchline_getmorph();
    if (m.starttime > 0 && m.morph >= 0 && m.morph < 1) {
        p.curved = true;
        p.wiggle = m.morph;
        return p;
    }
    const jpatchline_animation *a = x->l_animation;
    if (!a)
        return p;
    p.curved = true;
    // A line freed at the end only changes its reach. The others first grow, then wiggle: with a
    // split of 0.4, progress 0.2 gives reach 0.5, and progress 0.7 gives full reach with wiggle
    // 0.5. A split of 1 or more leaves no wiggle part, and the test for it avoids dividing by
    // zero.
    if (a->freewhendone)
        p.reach = a->progress;
    else if (a->split > a->progress)
        p.reach = a->progress / a->split;
    else
        p.wiggle = a->split >= 1 ? 1 : (a->progress - a->split) / (1 - a->split);
    return p;
}

// An end that grows from or retracts to the anchor; an end without a
// point of its own starts from the other one.
bool end_point(jpatchline *x, bool start, const Phase &p, double *pt) {
    bool found = (start ? jpatchline_getstartpoint(&x->l_ob, pt, pt + 1)
                        : jpatchline_getendpoint(&x->l_ob, pt, pt + 1)) == QERR_NONE;
    const jpatchline_animation *a = x->l_animation;
    if (a && (start ? a->fromstart : a->fromend)) {
        if (!found)
            found = (start ? jpatchline_getendpoint(&x->l_ob, pt, pt + 1)
                           : jpatchline_getstartpoint(&x->l_ob, pt, pt + 1)) == QERR_NONE;
        // Reach 0 puts the end on the anchor and 1 on its real point: anchor 10 and point 110 at
        // reach 0.25 give 35.
        pt[0] = a->anchor[0] * (1 - p.reach) + pt[0] * p.reach;
        pt[1] = a->anchor[1] * (1 - p.reach) + pt[1] * p.reach;
    }
    return found;
}

// Cuts toward zero, then adds the offset: with 0.5, 12.7 becomes 12.5 and -12.7 becomes -11.5.
double snapped(double v, double o) { return std::trunc(v) + o; }

void build(jpatchline *x, t_jgraphics *g) {
    const jpatchline_settings s = jpatchline_getsettings(&x->l_ob);
    const Phase p = phase_of(x);
    const double h = jpatchline_curveheight(&x->l_ob);
    // This and the curved setting below are what fresh_path compares. They are noted before the
    // early returns, or a line without a start point could look outdated at every paint. The
    // setting is kept rather than the local flag, which an animation also turns on.
    x->l_cachedcurveheight = s.curvefactor;
    const bool curved = p.curved || jpatchline_getcurved();
    x->l_cachedcurved = jpatchline_getcurved();
    // Whole units for an outlined line of even thickness, half units for everything else: an
    // outlined 4 gives 0, while 3, or 4 without an outline, gives 0.5. The fraction of the
    // thickness is ignored.
    const double o = s.outline && static_cast<qlong>(s.thickness) % 2 == 0 ? 0 : 0.5;
    double prev[2];
    if (!end_point(x, true, p, prev))
        return;
    jgraphics_move_to(g, snapped(prev[0], o), snapped(prev[1], o));
    const qlong n = count_of(x);
    // Lets a line with a free end and a zero straight threshold curve its first segment, and with
    // a single midpoint its last one too. Other lines with midpoints have straight segments and
    // rounded corners.
    const bool free_curve = pending(x) && x->l_straightthresh == 0;
    for (qlong i = 0; i < n; i++) {
        const double *m = mid(x, i);
        if (curved && i == 0 && free_curve)
            jpatchline_curveto(g, h, p.wiggle, o, prev[0], prev[1], m[0], m[1]);
        else
            jgraphics_line_to(g, snapped(m[0], o), snapped(m[1], o));
        prev[0] = m[0];
        prev[1] = m[1];
    }
    double e[2];
    if (!end_point(x, false, p, e)) {
        // With no end point to go to, a circle of radius 2 marks the last midpoint, and the
        // corners are left unrounded.
        if (n > 0) {
            jgraphics_arc(g, snapped(prev[0], o), snapped(prev[1], o), 2, 0, 2 * M_PI);
        }
        return;
    }
    if (curved && (n == 0 || (n == 1 && free_curve)))
        jpatchline_curveto(g, h, p.wiggle, o, prev[0], prev[1], e[0], e[1]);
    else
        jgraphics_line_to(g, snapped(e[0], o), snapped(e[1], o));
    // Comes after the last segment because it works on the path built so far. A curve factor of
    // 0.3 gives a radius of 15; straight lines use 3.
    jgraphics_path_roundcorners(g, curved ? h * 50 : 3);
}

} // namespace

extern "C" {

double jpatchline_curveheight(object *line) {
    jpatchline *x = rec(line);
    const double f = jpatchline_getsettings(line).curvefactor;
    if (count_of(x) > 0)
        return f;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    const double dx = std::fabs(ex - sx), dy = std::fabs(ey - sy);
    // A wide but nearly level line gets a flatter curve, down to half the factor: with 0.3, a
    // height difference of 0 gives 0.15, 10 gives 0.225, and from 20 on the full 0.3, so there is
    // no jump at the limit.
    if (dx > 20 && dy < 20)
        return f - (20 - dy) / 40 * f;
    return f;
}

// Adds one curve from the current point, which the caller must already have placed at (x1, y1). k
// is the curve height, t the wiggle phase from 0 to 1 with 1 at rest, and o the pixel offset. A
// vertical line at rest needs no curve and becomes a straight segment.
void jpatchline_curveto(t_jgraphics *g, double k, double t, double o, double x1, double y1,
                        double x2, double y2) {
    const double len = std::hypot(x2 - x1, y2 - y1);
    if (t == 1 && x2 == x1) {
        jgraphics_line_to(g, x2, y2);
        return;
    }
    const double dy = std::fabs(y2 - y1);
    // Short lines bend less in proportion: at length 50 a height of 0.3 becomes 0.15. The wobble
    // below shrinks the same way.
    if (len < 100)
        k *= len / 100;
    double w = 0;
    if (t < 1) {
        const double tt = t < 0 ? 0 : t;
        // A fading sine with two full swings, zero at both t = 0 and t = 1, so the wiggle starts
        // and ends without a jump. Its first peak, at t = 0.125, is about 20.7 units.
        w = std::exp(-1.5 * tt) * 25 * std::sin(4 * M_PI * tt);
        if (len < 100)
            w *= len / 100;
    }
    // Tall lines curve more: a height of 120 multiplies k by 1.4, and from 190 on the factor stays
    // at 1.8.
    if (dy > 50)
        k *= 1 + std::min(140.0, dy - 50) / 140 * 0.8;
    const double ux = len > 0 ? (x2 - x1) / len : 0, uy = len > 0 ? (y2 - y1) / len : 0;
    // Points along the line, pushed aside by the wobble.
    const double px = x1 - uy * w, py = y1 + ux * w;
    // The far point is pushed to the opposite side from the near one, which bends the line into an
    // S while it wiggles.
    const double qx = x1 + ux * len + uy * w, qy = y1 + uy * len - ux * w;
    // The control points lie 100 * k below the start and above the end, so the line leaves
    // downward and arrives from above: 30 units for k = 0.3.
    double c1x = std::trunc(px), c1y = std::trunc(py + 100 * k);
    double c2x = std::trunc(qx), c2y = std::trunc(qy - 100 * k);
    if (y1 > y2) {
        // Upward lines loop out sideways so they clear their own boxes.
        const double d = std::trunc(std::min({30.0, 2 * std::fabs(x2 - x1) * k, y1 - y2}));
        // Each control point moves toward the other end's side. With equal x the sign is -1, but d
        // is then 0 and nothing moves.
        const double sign = x2 > x1 ? 1 : -1;
        c1x += sign * d;
        c2x -= sign * d;
    }
    jgraphics_curve_to(g, c1x + o, c1y + o, c2x + o, c2y + o, std::trunc(x2) + o,
                       std::trunc(y2) + o);
}

void jpatchline_updatepath(object *line) {
    jpatchline *x = rec(line);
    // The scratch context is made on first use and kept with the line for later builds until
    // jpatchline_shape_free. If it cannot be made, the path stays as it was, and
    // jpatchline_getpath may answer null.
    if (!x->l_scratchgraphics && !(x->l_scratchgraphics = jgraphics_create(nullptr)))
        return;
    t_jgraphics *g = x->l_scratchgraphics;
    jgraphics_new_path(g);
    ++g_builds;
    jpatchline_shown(line, 1);
    build(x, g);
    const bool both = x->l_box1 && x->l_box2;
    // The margin is wider for a line with a free end, whose dot of radius 3 is painted but is no
    // part of the path.
    const double m = both ? 2 : 3;
    double x1, y1, x2, y2;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    // Extents of 10 to 60 across and 20 to 120 down, with a margin of 2, give bounds of 8, 18, 54
    // and 104. Extents that come back reversed give empty bounds instead.
    if (x2 >= x1 && y2 >= y1) {
        x->l_bounds[0] = x1 - m;
        x->l_bounds[1] = y1 - m;
        x->l_bounds[2] = x2 - x1 + 2 * m;
        x->l_bounds[3] = y2 - y1 + 2 * m;
    } else {
        std::fill(x->l_bounds, x->l_bounds + 4, 0.0);
    }
    // Only the path is replaced here. The stroked outline made from the old one stays, so a change
    // of shape must go through jpatchline_freepath, which drops both.
    jgraphics_path_destroy(x->l_path);
    x->l_path = jgraphics_copy_path(g);
    jgraphics_new_path(g);
}

// The path stays the line's own: callers must not destroy it, nor keep it past the next
// jpatchline_freepath or rebuild.
t_jpath *jpatchline_getpath(object *line) {
    jpatchline *x = rec(line);
    if (!x->l_path)
        jpatchline_updatepath(line);
    return x->l_path;
}

t_jpath *jpatchline_getstrokedpath(object *line) {
    jpatchline *x = rec(line);
    if (x->l_strokedpath)
        return x->l_strokedpath;
    t_jpath *path = jpatchline_getpath(line);
    if (!path)
        return nullptr;
    // The width is read only at this moment, so a new thickness shows once the cached outline has
    // been dropped.
    x->l_strokedpath = jgraphics_path_createstroked(path, jpatchline_thinwidth(line),
                                                    JGRAPHICS_LINE_JOIN_MITER,
                                                    JGRAPHICS_LINE_CAP_ROUND);
    return x->l_strokedpath;
}

qerr jpatchline_getbounds(object *line, qrect *rect) {
    if (!line || !rect)
        return QERR_GENERIC;
    jpatchline *x = rec(line);
    // Asked for its side effect: a missing path is built now, and the build is what fills
    // l_bounds.
    if (!jpatchline_getpath(line)) {
        *rect = {0, 0, 0, 0};
        return QERR_GENERIC;
    }
    *rect = {x->l_bounds[0], x->l_bounds[1], x->l_bounds[2], x->l_bounds[3]};
    return QERR_NONE;
}

void jpatchline_freepath(object *line) {
    jpatchline *x = rec(line);
    jgraphics_path_destroy(x->l_path);
    jgraphics_path_destroy(x->l_strokedpath);
    // Cleared so that the next request rebuilds them; l_bounds keeps its old values until then.
    x->l_path = x->l_strokedpath = nullptr;
}

void jpatchline_shape_free(object *line) {
    jpatchline *x = rec(line);
    // The animation is stopped before the path, scratch context and midpoints it bends are
    // released. Each pointer is cleared after its block is freed, so count_of then reads no
    // midpoints.
    jpatchline_cancelanimations(line);
    jpatchline_shown(line, 0);
    jpatchline_freepath(line);
    jgraphics_destroy(x->l_scratchgraphics);
    x->l_scratchgraphics = nullptr;
    sysmem_freeptr(x->l_trail);
    x->l_trail = nullptr;
}

qlong jpatchline_pathbuilds(void) { return g_builds.load(); }

qlong jpatchline_lineintersectsrect(qpt a, qpt b, qrect r) {
    const double right = r.x + r.width, bottom = r.y + r.height;
    // Both ends beyond the same side cannot meet the rectangle, which settles most distant
    // segments before the edge tests.
    if ((a.x < r.x && b.x < r.x) || (a.y < r.y && b.y < r.y) || (a.x > right && b.x > right) ||
        (a.y > bottom && b.y > bottom))
        return 0;
    const juce::Line<float> seg(juce::Point<float>(float(a.x), float(a.y)),
                                juce::Point<float>(float(b.x), float(b.y)));
    const float l = float(r.x), t = float(r.y), rt = float(right), bt = float(bottom);
    const juce::Line<float> edges[4] = {{l, t, l, bt}, {l, t, rt, t}, {l, bt, rt, bt},
                                        {rt, t, rt, bt}};
    // The answer is 1 only when the segment meets one of the four edges.
    for (const auto &edge : edges)
        if (seg.intersects(edge))
            return 1;
    return 0;
}

qerr jpatchline_hittest(object *line, symbol *, qlong argc, atom *argv, atom *result) {
    jpatchline *x = rec(line);
    // A line of a patcher never shown has not been painted: its path is
    // built here, or scripting and the patcher's hit test would miss it.
    if (argc < 4 || !argv || !result || !jpatchline_getpath(line))
        return QERR_GENERIC;
    const qrect r = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                     atom_getfloat(argv + 3)};
    const qlong n = count_of(x);
    qlong hit = -1;
    // With midpoints the straight segments between the points are tested, not the drawn curve or
    // its rounded corners. Segment 0 runs from the start to the first midpoint and segment n from
    // the last midpoint to the end; the first one met wins.
    if (n > 0) {
        qpt a{}, b{};
        jpatchline_getstartpoint(line, &a.x, &a.y);
        for (qlong k = 0; k <= n && hit < 0; k++) {
            // Without a second box there is no last segment to test.
            if (k == n && !x->l_box2)
                break;
            if (k < n)
                b = {mid(x, k)[0], mid(x, k)[1]};
            else
                jpatchline_getendpoint(line, &b.x, &b.y);
            if (jpatchline_lineintersectsrect(a, b, r))
                hit = k;
            a = b;
        }
    } else {
        // Without midpoints the drawn path itself is tested against the four sides, so a curve is
        // hit where it is seen; the only segment is 0.
        const double right = r.x + r.width, bottom = r.y + r.height;
        if (jgraphics_path_intersectsline(x->l_path, r.x, r.y, right, r.y) ||
            jgraphics_path_intersectsline(x->l_path, right, r.y, right, bottom) ||
            jgraphics_path_intersectsline(x->l_path, r.x, bottom, right, bottom) ||
            jgraphics_path_intersectsline(x->l_path, r.x, r.y, r.x, bottom))
            hit = 0;
    }
    // A miss is not an error: the result holds -1 and the call still answers QERR_NONE.
    atom_setlong(result, hit);
    return QERR_NONE;
}

} // extern "C"
