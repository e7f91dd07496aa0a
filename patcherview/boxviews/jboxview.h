/*
** patcherview/boxviews/jboxview.h
** Views inside boxes: the box-view record ("jboxview") a box keeps in its
** extension once its object says it can show a patcher of its own, the
** eight attributes the record adds to the box, the sizes the box had in
** and out of view mode, and the contained patcher view shown inside the
** box in each outer view. Main thread only.
**
** Points and sizes are canvas units as doubles (qpt, qrect), like the box
** rectangles they are taken from; flags are bytes stored 0 or 1.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/jbox.h"

namespace qor {

struct jboxview {
    object ob;
    object *box;
    char savedgrowboth;
    char saveddrawinlast;
    char viewvisibility;
    // Outer view -> contained view, owned; few entries, kept in order.
    struct ContainedViews *views;
    double offset[2];
    char dragging;
    double dragpoint[2];
    char lockeddragscroll;
    char clickthrough;
    char enablehscroll;
    char enablevscroll;
    char bgmode;
    char border;
    // Width and height, -1 when unknown: view mode patching and
    // presentation, then out of view mode patching and presentation.
    double sizes[4][2];
    // The mode the box's sizes were last swapped for: every outer view
    // passes the change on, and only the first may swap.
    char sizemode;
};

enum { JBOXVIEW_PATCHING = 0, JBOXVIEW_PRESENTATION = 1, JBOXVIEW_OUT = 2 };

/* The eight attribute names, in the order they are added. */
symbol *const *jboxview_attrnames();
constexpr int jboxview_attrcount = 8;

/* Adds the eight attributes to the record's box. */
void jboxview_add_containedviewattrs(jboxview *x);
/* The hook table's entry for the box-view messages ("mousedown", ...). */
void *jboxview_message(jbox *b, symbol *selector, void *a1, void *a2, void *a3);

} // namespace qor

extern "C" {

void jboxview_init(void);
void jbox_init_jboxview(object *box);
qor::jboxview *jboxview_new(object *box);
void jboxview_free(qor::jboxview *x);
qor::jboxview *jbox_get_jboxview(object *box);
qlong jboxview_can_display_containingview(object *box);
qlong jboxview_display_containingview(object *box);
void jboxview_enable_containedviewattrs(object *box, qlong on);
void jboxview_dictionary_appendattributes(object *box, dictionary *d);
void jboxview_cachejboxviewattributes(object *box, dictionary *d);
void jboxview_restorejboxviewattributes(object *box);
void jboxview_viewvisibilitychanged(object *box);
void jboxview_notifybgcolor(object *box);
void jboxview_updatescrollbars(object *box);
object *jboxview_find_containedview(object *box, object *view);
void jboxview_insert_containedview(object *box, object *view, object *contained);
/* Answers jpatcher_hittest's answer inside the contained patcher, or 0
   when there is none to test (the outputs then stay 0 and null). */
qerr jboxview_hittest(object *box, object *view, qlong *code, object **hitbox, qlong *part,
                      double x, double y);

/* The box methods installed with the box-view flag. */
void jboxview_internalnewpatcherview(object *box, object *view);
void jboxview_freepatcherview(object *box, object *view);
void jboxview_clearsizecache(object *box);
void jboxview_mousedown(object *box, object *view, const qpt *pt, qlong modifiers);
void jboxview_mousedrag(object *box, object *view, const qpt *pt, qlong modifiers);
void jboxview_mouseup(object *box, object *view, const qpt *pt, qlong modifiers);

} // extern "C"
