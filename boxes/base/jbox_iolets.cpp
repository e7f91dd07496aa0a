/*
** boxes/base/jbox_iolets.cpp
** Where a box's inlets and outlets sit: how many the held object has,
** and the placement rule that drawing, hit tests and the ends of patch
** lines all share.
*/
#include "boxes/base/box_record.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/symbol.h"

#include <algorithm>

namespace {

/* The box look: iolet width, spacing ratio, the value that follows it,
   margin, and the heights and vertical centres of the iolet marks. A box
   outside any patcher is laid out wider and closer. */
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

constexpr IoletLook in_patcher = {7, 0.85, 3, 6, 3, 1.5, 3, 1.5, 5};
constexpr IoletLook alone = {10, 0.8, 3, 6, 3, 1.5, 3, 1.5, 5};

struct Span {
    double x;
    double width;
};

// One iolet on a box w wide; a narrow box squeezes it.
Span place_single(const IoletLook &look, double w, double start, bool *final) {
    double m = w - 3;
    *final = false;
    if (look.width / 2 + start <= m)
        return {start - look.width / 2, look.width};
    if (m - start >= 3)
        return {start - (m - start), 2 * (m - start)};
    *final = true;
    if (m - 6 > 1)
        return {m - 6, 6};
    return {0.1 * w, std::min(0.8 * w, 6.0)};
}

// Several iolets spread from the first centre to the mirrored last one.
Span place_several(const IoletLook &look, double w, double start, qlong n, qlong k) {
    double available = w - 2 * start;
    double width = available * look.ratio / (static_cast<double>(n) - look.ratio);
    width = std::min(width, look.width);
    if (width < 4) {
        width = 4;
        if (static_cast<double>(n) * 4 > available + 4)
            start = std::max(0.3 * look.corner, (w - static_cast<double>(n - 1) * 4) / 2);
    }
    double centre = start;
    if (k > 0)
        centre += (w - 2 * start) * static_cast<double>(k) / static_cast<double>(n - 1);
    return {centre - width / 2, width};
}

} // namespace

extern "C" {

qlong jbox_numinlets(object *box) {
    object *held = jbox_get_object(box);
    return held ? std::max<qlong>(inlet_count(held), 1) : 0;
}

qlong jbox_numoutlets(object *box) {
    object *held = jbox_get_object(box);
    return held ? outlet_count(held) : 0;
}

qerr jbox_ioplacement(object *box, void *, qlong index, qrect *rect, double *value, qlong outlet) {
    qrect patching;
    if (!box || !rect || object_attr_get_rect(box, gensym("patching_rect"), &patching) != 0)
        return QERR_GENERIC;
    qlong n = outlet ? jbox_numoutlets(box) : jbox_numinlets(box);
    if (index < 0 || index >= n)
        return QERR_GENERIC;
    const IoletLook &look = jbox_get_patcher(box) ? in_patcher : alone;
    double w = patching.width;
    double h = patching.height;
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

} // extern "C"
