/*
** boxes/lines/patchline_animation.cpp
** A patch line's own animations, stepped by its patcher's animator: the
** wiggle of a line just connected (its free end first stretches to the
** inlet, then the curve wobbles) and the retraction of a line dropped on
** nothing, which frees the line when it ends.
*/
#include "boxes/lines/patchline_shape.h"

#include "boxes/base/boxes_hooks.h"

#include "qor/object.h"
#include "qor/sysmem.h"

namespace {

jpatchline *rec(object *line) { return reinterpret_cast<jpatchline *>(line); }

object *animator(jpatchline *x, bool make) {
    auto get = qor::boxes_hooks().animator_get;
    return get && x->l_patcher ? get(x->l_patcher, make ? 1 : 0) : nullptr;
}

void drop_block(jpatchline *x) {
    if (!x->l_animation)
        return;
    if (object *a = animator(x, false))
        if (auto cancel = qor::boxes_hooks().animator_canceltasks)
            cancel(a, &x->l_ob);
    sysmem_freeptr(x->l_animation);
    x->l_animation = nullptr;
}

} // namespace

extern "C" {

void jpatchline_wiggle(object *line, qlong duration) {
    jpatchline *x = rec(line);
    object *a = animator(x, true);
    auto add = qor::boxes_hooks().animator_addtask;
    if (!a || !add)
        return;
    drop_block(x);
    auto *block = static_cast<jpatchline_animation *>(
        sysmem_newptrclear(static_cast<qlong>(sizeof(jpatchline_animation))));
    if (!block)
        return;
    x->l_animation = block;
    add(a, line, block, static_cast<double>(duration));
}

void jpatchline_connectanimation(object *line, qlong duration, double ax, double ay,
                                 qlong atend) {
    jpatchline *x = rec(line);
    jpatchline_wiggle(line, duration);
    jpatchline_animation *a = x->l_animation;
    if (!a)
        return;
    a->anchor[0] = ax;
    a->anchor[1] = ay;
    (atend ? a->fromend : a->fromstart) = 1;
    double px = 0, py = 0;
    if (atend)
        jpatchline_getendpoint(line, &px, &py);
    else
        jpatchline_getstartpoint(line, &px, &py);
    const double dx = px - ax, dy = py - ay;
    a->split = dx * dx + dy * dy > 100 ? 0.25 : 0;
}

void jpatchline_free_animated(object *line, qlong duration) {
    jpatchline *x = rec(line);
    jpatchline_wiggle(line, duration);
    jpatchline_animation *a = x->l_animation;
    if (!a) {
        // Nothing would ever free it: a dropped line must not stay behind.
        object_free(line);
        return;
    }
    if (x->l_box1) {
        jpatchline_getendpoint(line, a->anchor, a->anchor + 1);
        jpatchline_removesegment(line, -1);
        a->fromend = 1;
    } else {
        jpatchline_getstartpoint(line, a->anchor, a->anchor + 1);
        jpatchline_removesegment(line, 0);
        a->fromstart = 1;
    }
    a->split = 1.0;
    a->freewhendone = 1;
}

void jpatchline_cancelanimations(object *line) { drop_block(rec(line)); }

void jpatchline_animate(object *line, void *block, qlong done, double progress) {
    jpatchline *x = rec(line);
    auto *a = static_cast<jpatchline_animation *>(block);
    if (!a || a != x->l_animation)
        return;
    a->progress = progress;
    if (done) {
        const bool free_line = a->freewhendone;
        // The animator has already let go of this task.
        sysmem_freeptr(a);
        x->l_animation = nullptr;
        if (free_line) {
            object_free(line);
            return;
        }
    }
    jpatchline_notifychanged(line);
}

} // extern "C"
