/*
** patcherview/boxviews/jboxview_sizes.cpp
** What view mode changes on the box: each mode keeps its own patching and
** presentation size, swapped in when the mode changes; the background
** colour the box may set; the size cache the object can clear.
*/
#include "patcherview/boxviews/jboxview_internal.h"

#include "boxes/base/box_record.h"
#include "patcher/notify/patcher_notify.h"

#include "qor/attr.h"
#include "qor/legacy.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor {
namespace {

using RectGet = qerr (*)(object *, qrect *);
using RectSet = qerr (*)(object *, const qrect *);

// Swaps the box's size when its view mode changes, and handles the background colour and size
// cache that go with it. A row of k_sides pairs one of the two rectangles with its getter and
// setter, so into_view and out_of_view run the same steps for patching and presentation. Each
// saves the size being left in the record before it sets the size being entered. Only width and
// height are replaced; the position is the one just read from the box.
struct Side {
    int index; // JBOXVIEW_PATCHING or JBOXVIEW_PRESENTATION
    RectGet get;
    RectSet set;
};

constexpr Side k_sides[] = {
    {JBOXVIEW_PATCHING, jbox_get_patching_rect, jbox_set_patching_rect},
    {JBOXVIEW_PRESENTATION, jbox_get_presentation_rect, jbox_set_presentation_rect},
};

// A -1 in either half makes the size unknown.
bool known(const double *size) { return size[0] != -1 && size[1] != -1; }

// Looks at all four sizes, those out of view mode included, so the object is asked for defaults
// only while nothing at all has been recorded.
bool all_view_sizes_unknown(const jboxview *x) {
    for (const auto &size : x->sizes)
        if (size[0] != -1 || size[1] != -1)
            return false;
    return true;
}

void default_sizes(jboxview *x) {
    object *o = jbox_getobject(x->box);
    using fn = void *(*)(object *, double *, double *);
    auto f = o ? reinterpret_cast<fn>(object_getmethod(o, gensym("boxview_getdefaultsize")))
               : nullptr;
    if (f)
        f(o, x->sizes[JBOXVIEW_PATCHING], x->sizes[JBOXVIEW_PRESENTATION]);
}

// The box takes its view-mode size and keeps the one it leaves.
void into_view(jboxview *x, const Side &side) {
    qrect r = {0, 0, 0, 0};
    side.get(x->box, &r);
    // Patching is kept in row 2 and presentation in row 3. A 120 by 20 box with a view size of 300
    // by 200 stores 120 by 20 here and becomes 300 by 200.
    double *out = x->sizes[JBOXVIEW_OUT + side.index];
    out[0] = r.width;
    out[1] = r.height;
    // Without a known view size the box keeps the size it has.
    const double *in = x->sizes[side.index];
    if (!known(in))
        return;
    r.width = in[0];
    r.height = in[1];
    side.set(x->box, &r);
}

// Unknown sizes out of view mode keep the width and fold the height.
void out_of_view(jboxview *x, const Side &side) {
    qrect r = {0, 0, 0, 0};
    side.get(x->box, &r);
    double *in = x->sizes[side.index];
    in[0] = r.width;
    in[1] = r.height;
    const double *out = x->sizes[JBOXVIEW_OUT + side.index];
    if (known(out)) {
        r.width = out[0];
        r.height = out[1];
    } else {
        r.height = 0;
    }
    side.set(x->box, &r);
}

object *shown_patcher(object *box) {
    object *o = jbox_getobject(box);
    if (!o)
        return nullptr;
    if (object_classname(o) == gensym("jpatcher"))
        return o;
    // Index 0 asks for the object's first subpatcher when the object is not itself a patcher.
    qlong index = 0;
    return static_cast<object *>(object_subpatcher(o, &index, nullptr));
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void jboxview_viewvisibilitychanged(object *box) {
    jboxview *x = jbox_get_jboxview(box);
    if (!x)
        return;
    auto *b = reinterpret_cast<jbox *>(box);
    if (x->sizemode == x->viewvisibility) {
        jboxview_enable_containedviewattrs(box, x->viewvisibility);
        return;
    }
    // Set before any size changes, so a call that arrives during the swap finds the modes equal
    // and does not swap again.
    x->sizemode = x->viewvisibility;
    if (x->viewvisibility) {
        if (all_view_sizes_unknown(x))
            default_sizes(x);
        for (const Side &side : k_sides)
            into_view(x, side);
    } else {
        b->b_growboth = x->savedgrowboth;
        b->b_drawinlast = x->saveddrawinlast;
        for (const Side &side : k_sides)
            out_of_view(x, side);
    }
    jboxview_enable_containedviewattrs(box, x->viewvisibility);
}

void jboxview_clearsizecache(object *box) {
    jboxview *x = jbox_get_jboxview(box);
    if (!x || !jbox_getobject(box) || !jboxview_can_display_containingview(box))
        return;
    // Only the record forgets; the box keeps its present size. If this happens in view mode,
    // leaving it later finds no size to return to and folds the height.
    for (auto &size : x->sizes)
        size[0] = size[1] = -1;
}

void jboxview_notifybgcolor(object *box) {
    jboxview *x = jbox_get_jboxview(box);
    if (!x || !jboxview_display_containingview(box))
        return;
    if (object *p = shown_patcher(box))
        jpatcher_patchernotify(p, gensym("redraw"));
    // The background colour can be edited only in mode 2, the override; the other modes disable
    // it.
    object_attr_setdisabled(box, gensym("bgcolor"), x->bgmode == 2 ? 0 : 1);
}

} // extern "C"
