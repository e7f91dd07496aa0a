/*
** boxes/iolets/jbox_ioplacement.cpp
** Where a box's inlets and outlets sit: one rule, read from the patcher's
** box look, that drawing, hit tests, assistance and the ends of patch
** lines all share; the narrowest box that fits them.
*/
#include "boxes/iolets/jbox_iolets.h"

#include "core/messaging/inout_internal.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/jbox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Works out the rectangle of one inlet or outlet, relative to its box. jbox_ioplacement takes the
// measurements from look_of, lets place_single or place_several choose the horizontal span, then
// adjusts it at the left edge. jbox_updateinletxpos runs that for the chain's inlets and stores
// the truncated left edges in i_xpos, so it must run again when the box's width or inlets change.
struct IoletLook {
    double width;
    double ratio;
    double value;
    double margin;
    double inlet_height;
    double inlet_offset;
    double outlet_height;
    double outlet_offset;
    double corner;
};

// A box outside any patcher is laid out wider and closer.
constexpr IoletLook alone = {10, 0.8, 3, 6, 3, 1.5, 3, 1.5, 5};

IoletLook look_of(object *box) {
    const jpatcher *p = qor::patcher_record(reinterpret_cast<jbox *>(box)->b_patcher);
    if (!p)
        return alone;
    return {p->inlettargetwidth, p->inletscaleratio, p->ioletvalue,   p->inletinset,
            p->inletheight,      p->inletoffset,     p->outletheight, p->outletoffset,
            p->cornersize};
}

struct Span {
    double x;
    double width;
};

// One iolet on a box w wide; a narrow box squeezes it.
Span place_single(const IoletLook &look, double w, double start, bool *final) {
    double m = w - 3;
    *final = false;
    // With the fixed look, start is 11 and a box 30 wide has m = 27; 5 + 11 fits, giving x 6 and
    // width 10.
    if (look.width / 2 + start <= m)
        return {start - look.width / 2, look.width};
    if (m - start >= 3)
        return {start - (m - start), 2 * (m - start)};
    *final = true;
    // At w = 16, m is 13 and this gives x 7, width 6. The final flag keeps the caller from moving
    // the span.
    if (m - 6 > 1)
        return {m - 6, 6};
    return {0.1 * w, std::min(0.8 * w, 6.0)};
}

// Several iolets spread from the first centre to the mirrored last one.
Span place_several(const IoletLook &look, double w, double start, qlong n, qlong k) {
    double available = w - 2 * start;
    // Chosen so that n iolets cover the ratio's share of the stretch from the first left edge to
    // the last right edge: n * width = ratio * (available + width).
    double width = available * look.ratio / (static_cast<double>(n) - look.ratio);
    width = std::min(width, look.width);
    if (width < 4) {
        width = 4;
        // Iolets of width 4 would overlap, so the first centre moves outward. With the fixed look,
        // w = 30 and n = 5, start becomes 7 and the centres stand 4 apart, edge to edge.
        if (static_cast<double>(n) * 4 > available + 4)
            start = std::max(0.3 * look.corner, (w - static_cast<double>(n - 1) * 4) / 2);
    }
    double centre = start;
    // The division needs n of at least 2, which holds because the caller sends a single iolet to
    // place_single.
    if (k > 0)
        centre += (w - 2 * start) * static_cast<double>(k) / static_cast<double>(n - 1);
    return {centre - width / 2, width};
}

} // namespace

extern "C" {

qerr jbox_ioplacement(object *box, void *, qlong index, qrect *rect, double *value, qlong outlet) {
    if (!box || !rect)
        return QERR_GENERIC;
    qlong n = outlet ? jbox_numoutlets(box) : jbox_numinlets(box);
    // This also refuses every index when the box has no such iolets.
    if (index < 0 || index >= n)
        return QERR_GENERIC;
    const IoletLook look = look_of(box);
    const double *patching = reinterpret_cast<jbox *>(box)->b_patching_rect;
    double w = patching[2];
    double h = patching[3];
    if (outlet) {
        rect->y = h - look.outlet_offset - look.outlet_height / 2;
        rect->height = look.outlet_height;
    } else {
        rect->y = look.inlet_offset - look.inlet_height / 2;
        rect->height = look.inlet_height;
    }
    double start = look.width / 2 + look.margin;
    bool final = false;
    Span span =
        n == 1 ? place_single(look, w, start, &final) : place_several(look, w, start, n, index);
    if (!final) {
        span.x = std::max(span.x, 0.0);
        // A first iolet starting right of the margin goes back to it at full width. With the fixed
        // look, three iolets on a box 40 wide bring in x 7.7, width 6.5, and leave with 6 and 10.
        if (index == 0 && span.x > look.margin) {
            span.x = look.margin;
            span.width = look.width;
        }
    }
    rect->x = span.x;
    rect->width = span.width;
    if (value)
        *value = look.value;
    return QERR_NONE;
}

void jbox_updateinletxpos(object *box) {
    if (!box)
        return;
    jbox *b = reinterpret_cast<jbox *>(box);
    // The held object standing as inlet 0 is not an inlet record, so the walk and its cast start
    // after it.
    qlong k = b->b_drawfirstin ? 1 : 0;
    for (auto *i = static_cast<inlet *>(jbox_getinlet(box, k)); i; i = i->i_next, k++) {
        qrect r{};
        if (jbox_ioplacement(box, nullptr, k, &r, nullptr, 0) != QERR_NONE)
            continue;
        const double x = std::trunc(r.x);
        // Clamped before the cast because a double outside the int16_t range has no defined
        // conversion.
        i->i_xpos = static_cast<int16_t>(std::clamp(x, double(INT16_MIN), double(INT16_MAX)));
    }
}

double jbox_iowidth(object *box) {
    if (!box || !reinterpret_cast<jbox *>(box)->b_patcher)
        return 0;
    const IoletLook look = look_of(box);
    const double m = double(std::max(jbox_numinlets(box), jbox_numoutlets(box)));
    // Gaps are half an iolet wide: width 10, margin 6 and three iolets need 30 + 12 + 10 = 52.
    return m * look.width + 2 * look.margin + 0.5 * look.width * (m - 1);
}

} // extern "C"
