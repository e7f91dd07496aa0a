/*
** graphics/qd/qd_draw.cpp
** Drawing of the legacy layer: pen lines hanging below and to the right of
** their coordinates, rectangles, ovals, clockwise arcs from twelve
** o'clock, rounded rectangles, and the recording of polygons and regions
** as paths.
*/
#include "qor/symbol.h"
#include "qor/qd.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Turns edges into origin and size: left 10 and right 30 give x 10, width 20. The subtraction is
// done in int, so it cannot wrap at 16 bits; swapped edges give a negative size.
qrect rect_of(const Rect *r) {
    return {double(r->left), double(r->top), double(r->right - r->left),
            double(r->bottom - r->top)};
}

// The common guard of the painting and framing calls. It takes an untyped pointer so that it
// serves both rectangle types and paths.
bool drawable(const t_qd *qd, const void *r) { return qd && qd->q_g && r; }

void stroke_line(t_qd *qd, double x1, double y1, double x2, double y2) {
    t_jgraphics *g = qd->q_g;
    // Shifting by half the pen puts the stroke below and to the right of the coordinates. With a
    // pen of 1, a line from (10,10) to (20,10) runs along y 10.5 and covers y 10 to 11; its square
    // caps stretch it over x 10 to 21.
    const double h = qd->q_penwidth / 2;
    jgraphics_new_path(g);
    jgraphics_move_to(g, x1 + h, y1 + h);
    jgraphics_line_to(g, x2 + h, y2 + h);
    jgraphics_set_line_width(g, qd->q_penwidth);
    // A line of no length counts as not diagonal and gets the square cap, which still leaves a
    // mark the size of the pen.
    const bool diagonal = x1 != x2 && y1 != y2;
    jgraphics_set_line_cap(g, diagonal ? JGRAPHICS_LINE_CAP_ROUND : JGRAPHICS_LINE_CAP_SQUARE);
    jgraphics_stroke(g);
}

// The legacy arc of the rect's inscribed ellipse, radii reduced by inset.
void legacy_arc(t_qd *qd, const Rect *r, double start, double arc, double inset) {
    const qrect b = rect_of(r);
    // Degrees count from twelve o'clock, hence the added three quarters of a turn: start 0 and arc
    // 90 run from 3π/2 at the top to 2π at the right. The callers begin the path, not this
    // function.
    const double from = start * kPi / 180 + 3 * kPi / 2;
    const double to = from + arc * kPi / 180;
    jgraphics_ovalarc(qd->q_g, b.x + b.width / 2, b.y + b.height / 2, b.width / 2 - inset,
                      b.height / 2 - inset, from, to);
}

// Only builds the path, drawn in by half the pen on each side so that a stroke of that width ends
// on the rect's edges: 20 wide with a pen of 2 gives 18.
void round_rect_path(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight) {
    const qrect b = rect_of(r);
    const double h = qd->q_penwidth / 2;
    jgraphics_new_path(qd->q_g);
    jgraphics_rectangle_rounded(qd->q_g, b.x + h, b.y + h, b.width - 2 * h, b.height - 2 * h,
                                ovalwidth, ovalheight);
}

// Recordings do not nest: opening while one is running changes nothing. Until it is closed, pen
// moves and lines gather in the context's current path, so a call that begins a new path, such as
// qd_PaintOval, discards what was gathered.
void open_recording(t_qd *qd, int16_t mode) {
    if (!qd || qd->q_recording)
        return;
    qd->q_recording = mode;
    if (qd->q_g)
        jgraphics_new_path(qd->q_g);
}

// A close of the wrong kind returns null and leaves the running recording open; mode 1 is a
// polygon, 2 a region.
t_jpath *close_recording(t_qd *qd, int16_t mode) {
    if (!qd || qd->q_recording != mode)
        return nullptr;
    // Cleared before the context is tested, so that a qd without one does not stay in recording.
    qd->q_recording = 0;
    if (!qd->q_g)
        return nullptr;
    jgraphics_close_path(qd->q_g);
    // The copy belongs to the caller, who frees it with qd_KillPoly or qd_DisposeRgn.
    return jgraphics_copy_path(qd->q_g);
}

void outline(t_qd *qd, t_jpath *path) {
    jgraphics_new_path(qd->q_g);
    jgraphics_append_path(qd->q_g, path);
}

} // namespace

extern "C" {

// The pen location is kept even without a context; the path is touched only while recording.
void qd_MoveTo(t_qd *qd, double x, double y) {
    if (!qd)
        return;
    qd->q_penx = x;
    qd->q_peny = y;
    if (qd->q_recording && qd->q_g)
        jgraphics_move_to(qd->q_g, x, y);
}

void qd_Move(t_qd *qd, double dx, double dy) {
    if (qd)
        qd_MoveTo(qd, qd->q_penx + dx, qd->q_peny + dy);
}

void qd_LineTo(t_qd *qd, double x, double y) {
    if (!qd)
        return;
    if (qd->q_g) {
        // Recorded points are the plain coordinates, without the half-pen shift stroke_line adds.
        if (qd->q_recording)
            jgraphics_line_to(qd->q_g, x, y);
        else
            stroke_line(qd, qd->q_penx, qd->q_peny, x, y);
    }
    // The pen moves only after the drawing, which starts from its old place.
    qd->q_penx = x;
    qd->q_peny = y;
}

void qd_Line(t_qd *qd, double dx, double dy) {
    if (qd)
        qd_LineTo(qd, qd->q_penx + dx, qd->q_peny + dy);
}

// Unlike qd_LineTo, this neither uses nor moves the pen location.
void qd_LineSegment(t_qd *qd, double x1, double y1, double x2, double y2) {
    if (!qd || !qd->q_g)
        return;
    if (qd->q_recording) {
        jgraphics_move_to(qd->q_g, x1, y1);
        jgraphics_line_to(qd->q_g, x2, y2);
    } else {
        stroke_line(qd, x1, y1, x2, y2);
    }
}

void qd_PaintRect(t_qd *qd, const Rect *r) {
    if (!drawable(qd, r))
        return;
    const qrect b = rect_of(r);
    jgraphics_rectangle_fill_fast(qd->q_g, b.x, b.y, b.width, b.height);
}

void qd_PaintTRect(t_qd *qd, const qrect *r) {
    if (drawable(qd, r))
        jgraphics_rectangle_fill_fast(qd->q_g, r->x, r->y, r->width, r->height);
}

void qd_EraseRect(t_qd *qd, const Rect *r) {
    if (!drawable(qd, r))
        return;
    // The context has a single source colour, so the background is put in for the fill and the
    // foreground put back after it. What returns is q_fore, not a source set directly on the
    // context.
    const jrgba &b = qd->q_back;
    jgraphics_set_source_rgba(qd->q_g, b.red, b.green, b.blue, b.alpha);
    qd_PaintRect(qd, r);
    const jrgba &f = qd->q_fore;
    jgraphics_set_source_rgba(qd->q_g, f.red, f.green, f.blue, f.alpha);
}

void qd_FrameRect(t_qd *qd, const Rect *r) {
    if (!drawable(qd, r))
        return;
    const qrect b = rect_of(r);
    jgraphics_rectangle_draw_fast(qd->q_g, b.x, b.y, b.width, b.height, qd->q_penwidth);
}

void qd_PaintOval(t_qd *qd, const Rect *r) {
    if (!drawable(qd, r))
        return;
    const qrect b = rect_of(r);
    jgraphics_new_path(qd->q_g);
    jgraphics_ellipse(qd->q_g, b.x, b.y, b.width, b.height);
    jgraphics_fill(qd->q_g);
}

void qd_FrameOval(t_qd *qd, const Rect *r) {
    if (!drawable(qd, r))
        return;
    const qrect b = rect_of(r);
    const double h = qd->q_penwidth / 2;
    jgraphics_new_path(qd->q_g);
    // The ellipse shrinks by half the pen all round, so the stroke's outer edge meets the rect.
    jgraphics_ellipse(qd->q_g, b.x + h, b.y + h, b.width - 2 * h, b.height - 2 * h);
    jgraphics_set_line_width(qd->q_g, qd->q_penwidth);
    jgraphics_stroke(qd->q_g);
}

void qd_PaintArc(t_qd *qd, const Rect *r, double start, double arc) {
    if (!drawable(qd, r))
        return;
    const qrect b = rect_of(r);
    jgraphics_new_path(qd->q_g);
    legacy_arc(qd, r, start, arc, 0);
    // The line to the centre and the closing line back to the arc's start make the filled wedge.
    jgraphics_line_to(qd->q_g, b.x + b.width / 2, b.y + b.height / 2);
    jgraphics_close_path(qd->q_g);
    jgraphics_fill(qd->q_g);
}

void qd_FrameArc(t_qd *qd, const Rect *r, double start, double arc) {
    if (!drawable(qd, r))
        return;
    jgraphics_new_path(qd->q_g);
    // No line to the centre here: only the curve is stroked, its radii cut by half the pen to stay
    // within the rect.
    legacy_arc(qd, r, start, arc, qd->q_penwidth / 2);
    jgraphics_set_line_width(qd->q_g, qd->q_penwidth);
    jgraphics_stroke(qd->q_g);
}

void qd_PaintRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight) {
    if (!drawable(qd, r))
        return;
    round_rect_path(qd, r, ovalwidth, ovalheight);
    // The path must survive the fill, since the stroke after it covers the half-pen margin
    // round_rect_path left.
    jgraphics_fill_preserve(qd->q_g);
    jgraphics_stroke(qd->q_g);
}

void qd_FrameRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight) {
    if (!drawable(qd, r))
        return;
    round_rect_path(qd, r, ovalwidth, ovalheight);
    jgraphics_set_line_width(qd->q_g, qd->q_penwidth);
    jgraphics_stroke(qd->q_g);
}

void qd_OpenPoly(t_qd *qd) { open_recording(qd, 1); }
void qd_OpenRgn(t_qd *qd) { open_recording(qd, 2); }

t_jpath *qd_ClosePoly(t_qd *qd) {
    // Tested here as well as in close_recording, so that q_word3 is cleared only when a polygon is
    // really being recorded.
    if (!qd || qd->q_recording != 1)
        return nullptr;
    qd->q_word3 = nullptr;
    return close_recording(qd, 1);
}

t_jpath *qd_CloseRgn(t_qd *qd) { return close_recording(qd, 2); }

// The stored path is appended to a fresh one and not used up, so it can be drawn again.
void qd_PaintPoly(t_qd *qd, t_jpath *poly) {
    if (!drawable(qd, poly))
        return;
    outline(qd, poly);
    jgraphics_fill(qd->q_g);
}

void qd_PaintRgn(t_qd *qd, t_jpath *rgn) { qd_PaintPoly(qd, rgn); }

void qd_FramePoly(t_qd *qd, t_jpath *poly) {
    if (!drawable(qd, poly))
        return;
    outline(qd, poly);
    jgraphics_set_line_width(qd->q_g, qd->q_penwidth);
    jgraphics_stroke(qd->q_g);
}

void qd_FrameRgn(t_qd *qd, t_jpath *rgn) {
    if (!drawable(qd, rgn))
        return;
    outline(qd, rgn);
    jgraphics_stroke(qd->q_g);
}

// Polygons and regions are both plain t_jpath copies, so the two calls free alike.
void qd_KillPoly(t_jpath *poly) { jgraphics_path_destroy(poly); }
void qd_DisposeRgn(t_jpath *rgn) { jgraphics_path_destroy(rgn); }

} // extern "C"
