/*
** boxes/lines/patchline_paint.cpp
** Painting a patch line into its view's drawing context: the default look
** (an outlined shape with a contrasting rim, or a plain stroke), the dot
** at a dangling end and the selection highlight, and the typed looks of
** signal, multichannel signal, matrix and texture lines with their dashes.
*/
#include "boxes/lines/patchline_shape.h"
#include "boxes/lines/patchline_types.h"

#include "boxes/base/boxes_hooks.h"

#include "core/classes/class_record.h"

#include "patcher/attributes/patcher_attributes.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/class.h"
#include "qor/jgraphics.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// The cast is unchecked, so a caller must pass a patch line and never null; every entry point
// below reads fields through the result at once.
jpatchline *rec(object *line) { return reinterpret_cast<jpatchline *>(line); }

// Fixed colours as red, green, blue and alpha from 0 to 1. The highlight's alpha of 0.35 lets the
// line show through the wide stroke laid over it.
const jrgba kDangling = {0.7, 0.7, 0.7, 1};
const jrgba kHighlight = {0, 0.2, 0.8, 0.35};
const jrgba kSignalRim = {180 / 255.0, 180 / 255.0, 180 / 255.0, 1};
const jrgba kTexture = {142 / 255.0, 198 / 255.0, 243 / 255.0, 1};

// Null when no view is given or the view_jgraphics hook is not installed; every painter below then
// draws nothing.
t_jgraphics *context_of(object *view) {
    auto fn = qor::boxes_hooks().view_jgraphics;
    return fn && view ? fn(view) : nullptr;
}

// The line's own colour, else the patcher's line colour.
jrgba plain_color(jpatchline *x) {
    // l_color counts only while l_owncolor is set. Otherwise the patcher's record is read at each
    // call, so a changed patcher colour shows at the next paint without touching the line.
    if (x->l_owncolor)
        return {x->l_color[0], x->l_color[1], x->l_color[2], x->l_color[3]};
    jpatcher *p = x->l_patcher ? qor::patcher_record(x->l_patcher) : nullptr;
    if (p)
        return {p->patchlinecolor[0], p->patchlinecolor[1], p->patchlinecolor[2],
                p->patchlinecolor[3]};
    return {0, 0, 0, 1};
}

// A typed line's own colour, else the patcher's default for its type.
jrgba typed_color(jpatchline *x, const char *key, const jrgba *fallback) {
    if (x->l_owncolor)
        return plain_color(x);
    // Here the line has no colour of its own, so plain_color answers the patcher's line colour.
    // The value is set before the lookup below so that c holds a colour even when no key is given,
    // as for texture lines.
    jrgba c = fallback ? *fallback : plain_color(x);
    if (key && x->l_patcher)
        jpatcher_getdefaultcolor(x->l_patcher, gensym(key), &c);
    return c;
}

// The cached path, rebuilt first when the look it was built for is gone
// or an animation bends it.
t_jpath *fresh_path(jpatchline *x) {
    const jpatchline_settings s = jpatchline_getsettings(&x->l_ob);
    // l_cachedcurveheight holds the curve factor of the last build, not the height
    // jpatchline_curveheight derives from it. While a morph or an animation runs the path is
    // dropped at every paint, since its shape depends on progress that nothing here compares.
    // Thickness and outline are not compared either, so a change of those needs its own
    // jpatchline_freepath.
    if (x->l_cachedcurveheight != s.curvefactor || x->l_cachedcurved != jpatchline_getcurved() ||
        jpatchline_getmorph().starttime > 0 || x->l_animation)
        jpatchline_freepath(&x->l_ob);
    return jpatchline_getpath(&x->l_ob);
}

void paint_default(jpatchline *x, t_jgraphics *g, t_jpath *path) {
    const jpatchline_settings s = jpatchline_getsettings(&x->l_ob);
    const jrgba c = plain_color(x);
    jgraphics_set_line_width(g, 1);
    jgraphics_set_source_jrgba(g, &c);
    // Null when outlining is off or the outline could not be made; both cases fall back to the
    // plain stroke of width 1 set above.
    t_jpath *stroked = s.outline ? jpatchline_getstrokedpath(&x->l_ob) : nullptr;
    if (stroked) {
        jgraphics_append_path(g, stroked);
        // The fill keeps the path, so the stroke below draws the rim along the very contour just
        // filled.
        jgraphics_fill_preserve(g);
        jrgba rim;
        jgraphics_jrgba_contrasting(&rim, &c, s.contrast);
        jgraphics_set_source_jrgba(g, &rim);
        jgraphics_set_line_width(g, s.outlinewidth);
        jgraphics_stroke(g);
    } else {
        jgraphics_append_path(g, path);
        jgraphics_stroke(g);
    }
}

// The free end of a line held by one box only.
void paint_dangling(jpatchline *x, t_jgraphics *g) {
    // Equal when both ends or neither are connected: only a line with exactly one box has a free
    // end to mark.
    if (!x->l_box1 == !x->l_box2)
        return;
    double px = 0, py = 0;
    // The free end is the one opposite the box: with l_box1 set it is the end point, otherwise the
    // start point.
    const qerr err = x->l_box1 ? jpatchline_getendpoint(&x->l_ob, &px, &py)
                               : jpatchline_getstartpoint(&x->l_ob, &px, &py);
    if (err != QERR_NONE)
        return;
    jgraphics_set_source_jrgba(g, &kDangling);
    // The ellipse takes its top left corner and size, so a free end at (100, 50) gives a dot from
    // (97, 47) to (103, 53), of radius 3. The margin of 3 that jpatchline_updatepath adds for such
    // lines covers it.
    jgraphics_ellipse(g, px - 3, py - 3, 6, 6);
    jgraphics_fill(g);
}

void paint_highlight(t_jgraphics *g, t_jpath *path) {
    // Starts from an empty path, so that nothing a typed paint method left in the context is
    // highlighted too.
    jgraphics_new_path(g);
    jgraphics_append_path(g, path);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_BUTT);
    jgraphics_set_line_width(g, 5);
    jgraphics_set_source_jrgba(g, &kHighlight);
    jgraphics_stroke(g);
}

// Solid line, then its dashes in the contrasting colour over it; the rim
// around `rimpath` when the patcher outlines its lines.
void paint_dashed_signal(jpatchline *x, t_jgraphics *g, double width, const jrgba &c,
                         t_jpath *rimpath) {
    const jpatchline_settings s = jpatchline_getsettings(&x->l_ob);
    t_jpath *path = jpatchline_getpath(&x->l_ob);
    double dashes[32] = {4, 4};
    // The count must match what is filled in: the two initial values while there is no probe
    // phase, or all 32 that jpatchline_signaldashes writes.
    const int count = x->l_probephase ? 32 : 2;
    if (x->l_probephase)
        jpatchline_signaldashes(x->l_probephase, dashes);
    jgraphics_set_line_width(g, width);
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_append_path(g, path);
    // Keeps the path for the dashed stroke, which must come second so that the solid colour shows
    // in its gaps.
    jgraphics_stroke_preserve(g);
    jgraphics_set_dash(g, dashes, count, 0);
    jrgba k;
    jgraphics_jrgba_contrasting(&k, &c, 0.75);
    jgraphics_set_source_jrgba(g, &k);
    jgraphics_stroke(g);
    // Back to solid strokes; otherwise the rim here and the selection highlight drawn later in the
    // same context would be dashed.
    jgraphics_set_dash(g, nullptr, 0, 0);
    if (s.outline && rimpath) {
        jgraphics_append_path(g, rimpath);
        jgraphics_set_line_width(g, s.outlinewidth);
        jgraphics_set_source_jrgba(g, &kSignalRim);
        jgraphics_stroke(g);
    }
}

void paint_dashed_video(jpatchline *x, t_jgraphics *g, const jrgba &c) {
    const jpatchline_settings s = jpatchline_getsettings(&x->l_ob);
    const double dashes[2] = {4, 2};
    jrgba k;
    jgraphics_jrgba_contrasting(&k, &c, 0.75);
    jgraphics_set_line_width(g, jpatchline_thinwidth(&x->l_ob));
    // The reverse of the signal look: the contrasting colour is the solid base, and the line's own
    // colour lies over it in dashes of 4 with gaps of 2.
    jgraphics_set_source_jrgba(g, &k);
    jgraphics_append_path(g, jpatchline_getpath(&x->l_ob));
    jgraphics_stroke_preserve(g);
    jgraphics_set_dash(g, dashes, 2, 0);
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_stroke(g);
    jgraphics_set_dash(g, nullptr, 0, 0);
    if (s.outline) {
        if (t_jpath *rim = jpatchline_getstrokedpath(&x->l_ob)) {
            jgraphics_append_path(g, rim);
            jgraphics_set_source_jrgba(g, &k);
            jgraphics_set_line_width(g, s.outlinewidth);
            jgraphics_stroke(g);
        }
    }
}

// A typed line paints itself through the paint method its type chose.
bool call_paintmethod(object *line, object *view, qlong selected, qlong flag) {
    // False sends jpatchline_paint to the default look; true means the method was called, not that
    // it drew anything.
    const jpatchline_paintentry *m = rec(line)->l_paintmethod;
    if (!m || !m->fn)
        return false;
    m->fn(line, view, selected, flag);
    return true;
}

} // namespace

extern "C" {

jpatchline_settings jpatchline_getsettings(object *line) {
    jpatchline *x = rec(line);
    jpatcher *p = x->l_patcher ? qor::patcher_record(x->l_patcher) : nullptr;
    // Without a patcher record these stand in, in field order: outline on, contrast 0.3, curve
    // factor 0.3, thickness 3 and outline width 0.5.
    if (!p)
        return {1, 0.3, 0.3, 3.0, 0.5};
    return {p->patchline_outline, p->patchline_contrast, p->patchline_curvefactor,
            p->patchline_thickness, p->patchline_outlinewidth};
}

double jpatchline_thinwidth(object *line) {
    const double t = jpatchline_getsettings(line).thickness;
    // One unit less than the set thickness, but only above 1, so a positive thickness never comes
    // down to zero: 3 gives 2, while 1 stays 1.
    return t > 1 ? t - 1 : t;
}

// Fills exactly 32 entries, dash and gap in turn, and expects c to be zero or more. The first dash
// and last gap share 8 units, so the pattern is 8 + 30 * 4 = 128 long at every phase. For c = 4, f
// is 0.25: the first dash is 2 and the last gap 6. Each step moves the later dashes by half a
// unit, and 16 steps move them by 8, one whole dash and gap, so the wrap does not jump.
void jpatchline_signaldashes(qlong c, double *dashes) {
    double f = static_cast<double>(c % 16) / 16;
    // Keeps the first dash from having no length at phase 0: it becomes 0.08 and the last gap
    // 7.92.
    if (f == 0)
        f = 0.01;
    dashes[0] = 8 * f;
    for (int i = 1; i < 31; i++)
        dashes[i] = 4;
    dashes[31] = 8 * (1 - f);
}

void jpatchline_paint(object *line, object *view, qlong selected, qlong flag) {
    jpatchline *x = rec(line);
    t_jgraphics *g = context_of(view);
    if (!g)
        return;
    // Refreshed before the typed method runs, because those methods take the path and outline from
    // the cache without checking them. The same pointer is used again for the highlight, so a
    // paint method must not drop the cached path.
    t_jpath *path = fresh_path(x);
    if (!path)
        return;
    if (!call_paintmethod(line, view, selected, flag))
        paint_default(x, g, path);
    // The dot and the highlight are added here for default and typed looks alike, on top of the
    // line; a typed method draws only the line itself.
    paint_dangling(x, g);
    if (selected && !x->l_editactive)
        paint_highlight(g, path);
}

void jpatchline_paint_signal(object *line, object *view, qlong, qlong) {
    jpatchline *x = rec(line);
    if (t_jgraphics *g = context_of(view))
        paint_dashed_signal(x, g, jpatchline_thinwidth(line),
                            typed_color(x, "default_sigplcolor", nullptr),
                            jpatchline_getstrokedpath(line));
}

void jpatchline_paint_multichannelsignal(object *line, object *view, qlong, qlong) {
    jpatchline *x = rec(line);
    t_jgraphics *g = context_of(view);
    if (!g)
        return;
    const double t = jpatchline_thinwidth(line);
    t_jpath *path = jpatchline_getpath(line);
    // The cached outline is as wide as an ordinary line, so this wider one makes its own at each
    // paint. With a thickness of 3, t is 2: the line is stroked 3.5 wide and the outline is made 3
    // wide.
    t_jpath *rim = path ? jgraphics_path_createstroked(path, 1.5 * t, JGRAPHICS_LINE_JOIN_MITER,
                                                       JGRAPHICS_LINE_CAP_BUTT)
                        : nullptr;
    paint_dashed_signal(x, g, t + 1.5, typed_color(x, "default_multichannelplcolor", nullptr),
                        rim);
    // The rim belongs to this call, unlike the cached outline the signal look passes, which stays
    // with the line.
    jgraphics_path_destroy(rim);
}

void jpatchline_paint_wug_matrix(object *line, object *view, qlong, qlong) {
    jpatchline *x = rec(line);
    if (t_jgraphics *g = context_of(view))
        paint_dashed_video(x, g, typed_color(x, "default_matrixplcolor", nullptr));
}

void jpatchline_paint_wug_gl_texture(object *line, object *view, qlong, qlong) {
    jpatchline *x = rec(line);
    // No key is given, so no patcher default is looked up: the colour is the line's own or
    // kTexture.
    if (t_jgraphics *g = context_of(view))
        paint_dashed_video(x, g, typed_color(x, nullptr, &kTexture));
}

void jpatchline_pulsate(object *line, qlong flag) {
    jpatchline *x = rec(line);
    // Stored before the notice goes out, so that whoever reads the line on hearing it finds the
    // new state.
    x->l_pulsate = flag ? 1 : 0;
    if (x->l_patcher)
        jpatcher_linenotify(x->l_patcher, line, gensym("pulsate"));
}

} // extern "C"

namespace qor {

// The four typed functions take the same arguments as jpatchline_paint, which reaches them through
// call_paintmethod; they are not class messages themselves.
void patchline_paint_methods(qorclass *c) {
    jpatchline_addpaintmethod(gensym("signal"), jpatchline_paint_signal, 3.0, 3.0);
    jpatchline_addpaintmethod(gensym("wug_matrix"), jpatchline_paint_wug_matrix, 3.0, 3.0);
    jpatchline_addpaintmethod(gensym("wug_gl_texture"), jpatchline_paint_wug_gl_texture, 3.0, 3.0);
    jpatchline_addpaintmethod(gensym("multichannelsignal"), jpatchline_paint_multichannelsignal,
                              3.0, 3.0);
    class_addmethod(c, qor::as_method(jpatchline_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jpatchline_pulsate), "pulsate", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(jpatchline_animate), "animate", ATOM_CANT, 0);
}

} // namespace qor
