/*
** graphics/qd/qd_state.cpp
** The "qd" object and its state: creation, rebinding, copying, the pen,
** the three colours in both forms, single pixels and the rectangle
** arithmetic of the legacy drawing layer.
*/
#include "qor/symbol.h"
#include "qor/qd.h"

#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/patchline.h"

#include <cmath>
#include <mutex>

namespace {

// Stays null if the class cannot be made. call_once does not try again after that, and each qd_new
// returns null.
qorclass *s_class = nullptr;
std::once_flag s_once;

// An object made by name starts without a context; the drawing calls do nothing until
// qd_initialize gives it one.
void *make(symbol *) { return qd_new(nullptr); }

void make_class() {
    qorclass *c = class_new("qd", qor::as_method(make), nullptr, sizeof(t_qd), nullptr, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    s_class = c;
}

// The state shared by creation and rebinding: pen at the origin, size 1, both colours opaque
// black, no recording. q_op and the q_short fields are left to the callers, which treat them
// differently.
void reset(t_qd *qd, t_jgraphics *g) {
    qd->q_penx = qd->q_peny = 0;
    qd->q_g = g;
    jrgba_set(&qd->q_fore, 0, 0, 0, 1);
    jrgba_set(&qd->q_back, 0, 0, 0, 1);
    qd->q_penwidth = qd->q_penheight = 1;
    qd->q_recording = 0;
    qd->q_word1 = qd->q_word2 = qd->q_word3 = nullptr;
}

// Of the three colours only the foreground is the context's standing source, so each foreground
// setter ends here. Without a context the colour is just stored.
void make_source(t_qd *qd) {
    if (qd->q_g)
        jgraphics_set_source_rgba(qd->q_g, qd->q_fore.red, qd->q_fore.green, qd->q_fore.blue,
                                  qd->q_fore.alpha);
}

// Rounds to the nearest step: 0.5 gives 32767.5 + 0.5 = 32768, and 1.0 gives 65535. The clamp must
// come before the cast, because converting an out-of-range double to uint16_t is undefined.
uint16_t component16(double v) {
    const double scaled = std::trunc(v * 65535.0 + 0.5);
    return uint16_t(scaled < 0 ? 0 : scaled > 65535 ? 65535 : scaled);
}

void set_legacy(jrgba *to, const RGBColor *from) {
    if (from)
        qd_RGBColorToJRGBA(from, to);
}

} // namespace

extern "C" {

void qd_initclass(void) { std::call_once(s_once, make_class); }

// The context is only stored and may be null. Returns null when the class or the object cannot be
// made.
t_qd *qd_new(t_jgraphics *g) {
    qd_initclass();
    auto *qd = s_class ? static_cast<t_qd *>(object_alloc(s_class)) : nullptr;
    if (!qd)
        return nullptr;
    reset(qd, g);
    qd->q_short1 = qd->q_short2 = qd->q_short3 = 0;
    jrgba_set(&qd->q_op, 0, 0, 0, 0);
    return qd;
}

// Binds the object to another context and starts its state afresh. The q_short fields and q_op's
// alpha keep their values, and the context's source is not set until a foreground setter runs.
void qd_initialize(t_qd *qd, t_jgraphics *g) {
    if (!qd)
        return;
    reset(qd, g);
    qd->q_op.red = qd->q_op.green = qd->q_op.blue = 0;
}

// Copies the state but not the binding: dest keeps its own q_g and q_word3. The context's source
// is not updated, so dest's new foreground takes effect there with the next foreground setter or
// qd_EraseRect.
void qd_copystate(t_qd *dest, t_qd *src) {
    if (!dest || !src || dest == src)
        return;
    t_jgraphics *g = dest->q_g;
    void *third = dest->q_word3;
    dest->q_penx = src->q_penx;
    dest->q_peny = src->q_peny;
    dest->q_fore = src->q_fore;
    dest->q_back = src->q_back;
    dest->q_penwidth = src->q_penwidth;
    dest->q_penheight = src->q_penheight;
    dest->q_recording = src->q_recording;
    dest->q_word1 = src->q_word1;
    dest->q_word2 = src->q_word2;
    dest->q_short1 = src->q_short1;
    dest->q_short2 = src->q_short2;
    dest->q_short3 = src->q_short3;
    dest->q_op = src->q_op;
    dest->q_g = g;
    dest->q_word3 = third;
}

void qd_PenNormal(t_qd *qd) { qd_PenSize(qd, 1, 1); }

// The drawing calls in qd_draw.cpp take their thickness from the width alone.
void qd_PenSize(t_qd *qd, double width, double height) {
    if (!qd)
        return;
    qd->q_penwidth = width;
    qd->q_penheight = height;
}

void qd_GetPenLoc(t_qd *qd, double *x, double *y) {
    if (!qd)
        return;
    if (x)
        *x = qd->q_penx;
    if (y)
        *y = qd->q_peny;
}

void qd_SetForeJColor(t_qd *qd, const jrgba *color) {
    if (!qd || !color)
        return;
    qd->q_fore = *color;
    make_source(qd);
}
// Only stored; qd_EraseRect reads it when it fills.
void qd_SetBackJColor(t_qd *qd, const jrgba *color) {
    if (qd && color)
        qd->q_back = *color;
}
void qd_SetOpJColor(t_qd *qd, const jrgba *color) {
    if (qd && color)
        qd->q_op = *color;
}
void qd_GetForeJColor(t_qd *qd, jrgba *color) {
    if (qd && color)
        *color = qd->q_fore;
}
void qd_GetBackJColor(t_qd *qd, jrgba *color) {
    if (qd && color)
        *color = qd->q_back;
}
void qd_GetOpJColor(t_qd *qd, jrgba *color) {
    if (qd && color)
        *color = qd->q_op;
}

// The legacy form has no alpha, so the foreground becomes opaque whatever its alpha was.
void qd_RGBForeColor(t_qd *qd, const RGBColor *color) {
    if (!qd || !color)
        return;
    set_legacy(&qd->q_fore, color);
    make_source(qd);
}
void qd_RGBBackColor(t_qd *qd, const RGBColor *color) {
    if (qd)
        set_legacy(&qd->q_back, color);
}
void qd_OpColor(t_qd *qd, const RGBColor *color) {
    if (qd)
        set_legacy(&qd->q_op, color);
}
// Alpha is dropped: a half-transparent red reads back as plain red.
void qd_GetForeColor(t_qd *qd, RGBColor *color) {
    if (qd && color)
        qd_JRGBAToRGBColor(&qd->q_fore, color);
}
void qd_GetBackColor(t_qd *qd, RGBColor *color) {
    if (qd && color)
        qd_JRGBAToRGBColor(&qd->q_back, color);
}
void qd_GetPortOpColor(t_qd *qd, RGBColor *color) {
    if (qd && color)
        qd_JRGBAToRGBColor(&qd->q_op, color);
}

// Full scale is 65535, which maps to exactly 1.0. Converting back with qd_JRGBAToRGBColor returns
// the same 16-bit value.
void qd_RGBColorToJRGBA(const RGBColor *in, jrgba *out) {
    if (!in || !out)
        return;
    jrgba_set(out, in->red / 65535.0, in->green / 65535.0, in->blue / 65535.0, 1);
}

void qd_JRGBAToRGBColor(const jrgba *in, RGBColor *out) {
    if (!in || !out)
        return;
    out->red = component16(in->red);
    out->green = component16(in->green);
    out->blue = component16(in->blue);
}

void qd_BoxcolorIndexForeColor(t_qd *qd, qlong index) {
    if (!qd)
        return;
    set_jrgba_from_boxcolor_index(index, &qd->q_fore);
    make_source(qd);
}

// Goes through the setter so that the context's source follows the stored colour.
void qd_Black(t_qd *qd) {
    const jrgba black = {0, 0, 0, 1};
    qd_SetForeJColor(qd, &black);
}
void qd_White(t_qd *qd) {
    const jrgba white = {1, 1, 1, 1};
    qd_SetForeJColor(qd, &white);
}

void qd_SetCPixel(t_jsurface *surface, int x, int y, const RGBColor *color) {
    if (!surface || !color)
        return;
    jrgba c;
    qd_RGBColorToJRGBA(color, &c);
    jgraphics_image_surface_set_pixel(surface, x, y, c);
}

void qd_GetCPixel(t_jsurface *surface, double x, double y, RGBColor *color) {
    if (!surface || !color)
        return;
    // Preset so that the result is black if the read leaves it unwritten.
    jrgba c = {0, 0, 0, 0};
    // Coordinates are cut toward zero: 3.9 reads pixel 3, and -0.5 reads pixel 0.
    jgraphics_image_surface_get_pixel(surface, int(x), int(y), &c);
    qd_JRGBAToRGBColor(&c, color);
}

void qd_SetRect(Rect *r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!r)
        return;
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
}

// Moves each edge inward, so 10 to 30 inset by 5 becomes 15 to 25; a negative amount grows the
// rect. Nothing stops the edges crossing: an inset of 15 gives 25 to 15.
void qd_InsetRect(Rect *r, int16_t dh, int16_t dv) {
    if (!r)
        return;
    r->left = int16_t(r->left + dh);
    r->top = int16_t(r->top + dv);
    r->right = int16_t(r->right - dh);
    r->bottom = int16_t(r->bottom - dv);
}

void qd_OffsetRect(Rect *r, int16_t dh, int16_t dv) {
    if (!r)
        return;
    r->left = int16_t(r->left + dh);
    r->right = int16_t(r->right + dh);
    r->top = int16_t(r->top + dv);
    r->bottom = int16_t(r->bottom + dv);
}

void qd_InsetTRect(qrect *r, double dx, double dy) {
    if (!r)
        return;
    r->x += dx;
    r->y += dy;
    // The size loses the inset twice, once for each side: x 10, width 20 inset by 5 gives x 15,
    // width 10.
    r->width -= 2 * dx;
    r->height -= 2 * dy;
}

void qd_OffsetTRect(qrect *r, double dx, double dy) {
    if (!r)
        return;
    r->x += dx;
    r->y += dy;
}

// The comparison is exact, with no tolerance for rounding. A null on either side gives 0, even
// when both are null.
int qd_EqualTRect(const qrect *a, const qrect *b) {
    return a && b && a->x == b->x && a->y == b->y && a->width == b->width &&
           a->height == b->height;
}

// All four edges count as inside: with x 10 and width 20, both 10 and 30 are hits, so two touching
// rects share their common edge.
int qd_TPtInTRect(const qrect *r, double x, double y) {
    return r && x >= r->x && x <= r->x + r->width && y >= r->y && y <= r->y + r->height;
}

// The edges are cut toward zero, not the size: x 1.5 and width 1.5 give left 1 and right 3, a
// width of 2. Edges must fit in 16 bits.
void qd_TRectToRect(const qrect *in, Rect *out) {
    if (!in || !out)
        return;
    out->left = int16_t(in->x);
    out->top = int16_t(in->y);
    out->right = int16_t(in->x + in->width);
    out->bottom = int16_t(in->y + in->height);
}

void qd_RectToTRect(const Rect *in, qrect *out) {
    if (!in || !out)
        return;
    out->x = in->left;
    out->y = in->top;
    out->width = in->right - in->left;
    out->height = in->bottom - in->top;
}

// Keeps only the size, placed at the origin. The size itself is cut here, so a width of 1.5 gives
// 1 where qd_TRectToRect may give 2.
void qd_TRectToRectZero(const qrect *in, Rect *out) {
    if (!in || !out)
        return;
    out->top = out->left = 0;
    out->right = int16_t(in->width);
    out->bottom = int16_t(in->height);
}

} // extern "C"
