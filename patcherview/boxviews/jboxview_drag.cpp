/*
** patcherview/boxviews/jboxview_drag.cpp
** Scrolling a box's contained views by dragging with Command and Shift
** held, and the box-view messages as the box class passes them on.
*/
#include "patcherview/boxviews/jboxview_internal.h"

#include "patcherview/canvas/canvas_clue.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstdio>
#include <string_view>

namespace qor {
namespace {

// Turns a mouse drag with both modifiers into changes of the box's offset, and routes the box
// class's messages to the functions that handle them. Mouse down stores the start point and sets
// the dragging flag, drag events move the offset by the distance since the last point, and mouse
// up clears the flag. The state lives in the record, so all outer views of the box share one drag.
constexpr qlong k_command = 1, k_shift = 2;

// The record when the box shows a contained view in this outer view.
jboxview *dragged(object *box, object *view) {
    if (!jboxview_can_display_containingview(box) || !jboxview_find_containedview(box, view))
        return nullptr;
    return jbox_get_jboxview(box);
}

// Reads the record, so it shows the offset as stored. The cast drops fractions: 10.7 shows as 10.
void show_offset(const jboxview *x) {
    char text[128];
    std::snprintf(text, sizeof text, str_tr("X Offset %ld, Y Offset %ld"), long(x->offset[0]),
                  long(x->offset[1]));
    canvas_clue_write(str_tr("Move bpatcher Contents"), text);
}

} // namespace

void *jboxview_message(jbox *b, symbol *selector, void *a1, void *a2, void *a3) {
    auto *box = reinterpret_cast<object *>(b);
    auto *view = static_cast<object *>(a1);
    const char *name = selector ? selector->name : "";
    // Selectors are matched by text. A null selector becomes an empty name, matches no branch and
    // answers null, as do the messages that have no result.
    const std::string_view sel(name);
    if (sel == "internalnewpatcherview")
        jboxview_internalnewpatcherview(box, view);
    else if (sel == "freepatcherview")
        jboxview_freepatcherview(box, view);
    else if (sel == "displaycontainingview")
        return reinterpret_cast<void *>(jboxview_display_containingview(box));
    else if (sel == "clearsizecache")
        jboxview_clearsizecache(box);
    else if (sel == "findcontainedview")
        return jboxview_find_containedview(box, view);
    else if (sel == "enablecontainedviewattrs")
        jboxview_enable_containedviewattrs(box, qlong(a1));
    else if (sel == "mousedown")
        jboxview_mousedown(box, view, static_cast<const qpt *>(a2), qlong(a3));
    else if (sel == "mousedrag")
        jboxview_mousedrag(box, view, static_cast<const qpt *>(a2), qlong(a3));
    else if (sel == "mouseup")
        jboxview_mouseup(box, view, static_cast<const qpt *>(a2), qlong(a3));
    return nullptr;
}

} // namespace qor

using namespace qor;

extern "C" {

void jboxview_mousedown(object *box, object *view, const qpt *pt, qlong modifiers) {
    jboxview *x = dragged(box, view);
    // Both bits must be set and others are ignored: modifiers 7 pass, while 5 lacks shift and
    // fails.
    if (!x || !pt || (modifiers & (k_command | k_shift)) != (k_command | k_shift))
        return;
    // In a locked outer view dragging works only when lockeddragscroll is on.
    if (object_attr_getlong(view, gensym("locked")) && !x->lockeddragscroll)
        return;
    x->dragpoint[0] = pt->x;
    x->dragpoint[1] = pt->y;
    x->dragging = 1;
    jmouse_setcursor(view, box, JMOUSE_CURSOR_DRAGGINGHAND);
}

void jboxview_mousedrag(object *box, object *view, const qpt *pt, qlong) {
    jboxview *x = dragged(box, view);
    // A drag without an accepted mouse down does nothing, because dragging is still 0.
    if (!x || !pt || !x->dragging)
        return;
    atom a[2];
    // With offset 10, a press at 100 and the mouse now at 115, the new offset is 25.
    atom_setfloat(a, x->offset[0] + pt->x - x->dragpoint[0]);
    atom_setfloat(a + 1, x->offset[1] + pt->y - x->dragpoint[1]);
    // Goes through the attribute and not the field, so offset_set runs and the contained views in
    // all outer views move.
    object_attr_setvalueof(box, gensym("offset"), 2, a);
    show_offset(x);
    // The next event measures from here. Keeping the old start would add the same distance again
    // on each event.
    x->dragpoint[0] = pt->x;
    x->dragpoint[1] = pt->y;
}

void jboxview_mouseup(object *box, object *view, const qpt *, qlong) {
    jboxview *x = dragged(box, view);
    if (!x || !x->dragging)
        return;
    jmouse_setcursor(view, box, JMOUSE_CURSOR_ARROW);
    x->dragging = 0;
}

} // extern "C"
