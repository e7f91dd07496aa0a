/*
** patcher/attributes/value_attr.cpp
** Colours, rectangles, points and sizes as attribute values: read as
** exactly four or two numbers, set as that many float atoms through the
** attribute's own setter.
*/
#include "patcher/attributes/value_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <cassert>

namespace qor {

// The getter receives argv and argc as a buffer and its capacity, and may change both. The value
// is accepted only if argc comes back equal to count. Reading a point with count 2 offers room for
// three atoms, so a getter that reports three gives a mismatch instead of a silently cut value.
qerr attr_read_doubles(void *x, symbol *attrname, qlong count, double *values) {
    assert(count > 0 && count <= 4);
    // One atom more than wanted, so a longer value shows as a wrong count.
    atom local[5];
    qlong argc = count + 1;
    atom *argv = local;
    const qerr err = object_attr_getvalueof(x, attrname, &argc, &argv);
    // Copying waits for all three conditions, so the caller's array is either filled completely or
    // left as it was.
    const bool fits = err == QERR_NONE && argc == count && argv;
    if (fits)
        for (qlong i = 0; i < count; i++)
            values[i] = atom_getfloat(argv + i);
    // A getter that ignored the array handed in answers in one of its own.
    if (argv != local)
        sysmem_freeptr(argv);
    // The getter's own error goes out unchanged. Only a successful read with the wrong count
    // becomes QERR_GENERIC.
    if (err != QERR_NONE)
        return err;
    return fits ? QERR_NONE : QERR_GENERIC;
}

// The local array has four slots, so count must stay within 1 to 4. The assert disappears when
// NDEBUG is defined, which leaves that bound to the callers.
qerr attr_write_doubles(void *x, symbol *attrname, qlong count, const double *values) {
    assert(count > 0 && count <= 4);
    atom argv[4];
    for (qlong i = 0; i < count; i++)
        atom_setfloat(argv + i, values[i]);
    return object_attr_setvalueof(x, attrname, count, argv);
}

} // namespace qor

using qor::attr_read_doubles;
using qor::attr_write_doubles;

extern "C" {

// The attribute's error code is passed on as it came, unlike in the rectangle, point and size
// getters. The colour is assigned only after a full read, so a value of three numbers leaves it
// untouched.
qerr object_attr_getcolor(void *x, symbol *attrname, jrgba *color) {
    if (!color)
        return QERR_GENERIC;
    double v[4];
    const qerr err = attr_read_doubles(x, attrname, 4, v);
    if (err == QERR_NONE)
        *color = {v[0], v[1], v[2], v[3]};
    return err;
}

qerr object_attr_setcolor(void *x, symbol *attrname, const jrgba *color) {
    if (!x || !color)
        return QERR_GENERIC;
    // The order red, green, blue, alpha must match the order object_attr_getcolor reads back.
    const double v[4] = {color->red, color->green, color->blue, color->alpha};
    return attr_write_doubles(x, attrname, 4, v);
}

qerr object_attr_get_rect(void *x, symbol *attrname, qrect *rect) {
    if (!x || !attrname || !rect)
        return QERR_GENERIC;
    double v[4];
    const qerr err = attr_read_doubles(x, attrname, 4, v);
    // Every failure is folded into QERR_GENERIC, so a caller can't tell a missing attribute from
    // one with the wrong count.
    if (err != QERR_NONE)
        return QERR_GENERIC;
    *rect = {v[0], v[1], v[2], v[3]};
    return QERR_NONE;
}

qerr object_attr_set_rect(void *x, symbol *attrname, const qrect *rect) {
    if (!x || !attrname || !rect)
        return QERR_GENERIC;
    const double v[4] = {rect->x, rect->y, rect->width, rect->height};
    return attr_write_doubles(x, attrname, 4, v);
}

qerr object_attr_set_xywh(void *x, symbol *attrname, double left, double top, double width,
                          double height) {
    // Going through a qrect keeps the null checks and the x, y, width, height order in one place.
    const qrect rect = {left, top, width, height};
    return object_attr_set_rect(x, attrname, &rect);
}

qerr object_attr_getpt(void *x, symbol *attrname, qpt *pt) {
    if (!x || !attrname || !pt)
        return QERR_GENERIC;
    // Exactly two numbers are accepted, so a four-number rectangle attribute is refused rather
    // than read as its corner.
    double v[2];
    if (attr_read_doubles(x, attrname, 2, v) != QERR_NONE)
        return QERR_GENERIC;
    *pt = {v[0], v[1]};
    return QERR_NONE;
}

qerr object_attr_setpt(void *x, symbol *attrname, const qpt *pt) {
    if (!x || !attrname || !pt)
        return QERR_GENERIC;
    const double v[2] = {pt->x, pt->y};
    return attr_write_doubles(x, attrname, 2, v);
}

qerr object_attr_getsize(void *x, symbol *attrname, qsize *size) {
    if (!x || !attrname || !size)
        return QERR_GENERIC;
    // Width comes first, then height, as object_attr_setsize writes them.
    double v[2];
    if (attr_read_doubles(x, attrname, 2, v) != QERR_NONE)
        return QERR_GENERIC;
    *size = {v[0], v[1]};
    return QERR_NONE;
}

qerr object_attr_setsize(void *x, symbol *attrname, const qsize *size) {
    if (!x || !attrname || !size)
        return QERR_GENERIC;
    const double v[2] = {size->width, size->height};
    return attr_write_doubles(x, attrname, 2, v);
}

} // extern "C"
