/*
** patcher/attributes/attr_view.cpp
** The attributes that shape how the patcher is shown: presentation and
** zoom (the first view's, else the patcher's own), the window and fixed
** initial rectangles, the grid, scroll bars and toolbar, tall object
** boxes, tabs and the workspace.
*/
#include "patcher/attributes/attribute_internal.h"

#include "patcher/attributes/attributes_hooks.h"
#include "patcher/attributes/value_internal.h"
#include "patcher/patcher_services.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/tabs/patcher_tabs.h"
#include "patcher/recovery/patcher_recovery.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

using namespace qor;

namespace {

// Answers and stores the patcher attributes that govern how it is displayed. A setter resolves its
// target to the patcher record, checks the atoms, stores the value and in several cases sends a
// notification naming what changed. Presentation, zoom and the window rectangle have two homes:
// while the patcher has a view they are read from the first one and written to views, and only
// without a view does the record's own field serve. The attribute setters for these three unpack
// the atoms and leave that choice to the plain jpatcher_set functions.
bool has_value(qlong argc, atom *argv) { return argc > 0 && argv; }

// A one-byte switch that needs a value: stores value != 0.
qerr set_switch(void *p, char jpatcher::*field, qlong argc, atom *argv, const char *change) {
    jpatcher *x = attr_patcher(p);
    // A missing value is refused here, unlike in setters such as bglocked, where an empty list
    // means off.
    if (!x || !has_value(argc, argv))
        return QERR_GENERIC;
    // Any non-zero number is stored as 1, so 5 becomes 1.
    x->*field = atom_getlong(argv) != 0;
    // A null name means the switch changes without a notification, as for toolbarvisible and
    // tallnewobj.
    if (change)
        attr_notify(x, change);
    return QERR_NONE;
}

// Takes x, y, width and height from the first four atoms and ignores further ones. With fewer than
// four the rectangle stays unset, so callers must test the result before using it.
bool read_rect(qlong argc, atom *argv, qrect *rect) {
    if (argc < 4 || !argv)
        return false;
    *rect = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
             atom_getfloat(argv + 3)};
    return true;
}

// The box's height follows its new text margins; its lines follow the box.
void relayout_newobj(jpatcher *x, object *box) {
    PatchersHooks &h = patchers_hooks();
    // With the hook filled, the object it gives for the box is tested; otherwise the box itself
    // is. Anything but a newobj is left alone.
    object *obj = h.box_object ? h.box_object(box) : box;
    if (!obj || object_classname(obj) != gensym("newobj"))
        return;
    // The margins come before the rectangle below, because the height depends on them. A box
    // without this method skips the step.
    if (symbol *margins = gensym("updatetextmargins"); object_getmethod(box, margins))
        object_method(box, margins, &x->p_ob);
    symbol *rectname = gensym("patching_rect");
    qrect rect;
    // Writing back the rectangle just read changes no number here; it serves to run the box's own
    // handling of patching_rect with the new margins in place.
    if (object_attr_get_rect(box, rectname, &rect) == QERR_NONE)
        object_attr_set_rect(box, rectname, &rect);
    // Both hooks are needed: one tells which boxes a line joins, the other updates the line. A
    // line with both ends on this box is still updated once.
    if (h.line_ends && h.line_update && x->p_lines)
        for (qlong i = 0, n = linklist_getsize(x->p_lines); i < n; i++) {
            auto *line = static_cast<object *>(linklist_getindex(x->p_lines, i));
            object *b1 = nullptr, *b2 = nullptr;
            qlong outlet = 0, inlet = 0;
            h.line_ends(line, &b1, &outlet, &b2, &inlet);
            if (b1 == box || b2 == box)
                h.line_update(line);
        }
    if (symbol *redraw = gensym("redraw"); object_getmethod(box, redraw))
        object_method(box, redraw);
}

// An empty id, or a toolbar that does not ask for the status bar, turns
// off a status bar that was left to follow the toolbar (2).
bool hides_statusbar(symbol *id) {
    if (!id || !id->name[0])
        return true;
    qlong flags = 0;
    bool (*lookup)(symbol *, qlong *) = attributes_hooks().toolbar_flags;
    // Bit 1 of the flags asks for the status bar: flags of 2 give true, flags of 3 give false. An
    // unknown toolbar gives false, which leaves the status bar as it is.
    return lookup && lookup(id, &flags) && !(flags & 1);
}

} // namespace

extern "C" {

char jpatcher_getpresentation(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return 0;
    if (object *view = jpatcher_get_firstview(p))
        return char(object_attr_getchar(view, gensym("presentation")));
    return x->presentation;
}

void jpatcher_setpresentation(object *p, char presentation) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return;
    if (!jpatcher_get_firstview(p)) {
        // The record marks presentation with -1, not 1, so readers must test for non-zero.
        x->presentation = presentation ? -1 : 0;
        return;
    }
    symbol *name = gensym("presentation");
    patcher_eachview(x, [=](object *view) { object_attr_setchar(view, name, presentation != 0); });
}

double jpatcher_getzoomfactor(object *p) {
    jpatcher *x = patcher_record(p);
    // Without a record the answer is the neutral zoom 1.0, not 0.
    if (!x)
        return 1.0;
    if (object *view = jpatcher_get_firstview(p))
        return object_attr_getfloat(view, gensym("zoomfactor"));
    return x->zoomfactor;
}

void jpatcher_setzoomfactor(object *p, double zoom) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return;
    if (!jpatcher_get_firstview(p)) {
        x->zoomfactor = zoom;
        return;
    }
    symbol *name = gensym("zoomfactor");
    patcher_eachview(x, [=](object *view) { object_attr_setfloat(view, name, zoom); });
}

void jpatcher_setrect(object *p, const qrect *rect) {
    jpatcher *x = patcher_record(p);
    if (!x || !rect)
        return;
    // Only the first view takes the rectangle, whereas presentation and zoom go to every view. The
    // record's defrect is not touched while a view exists.
    if (object *view = jpatcher_get_firstview(p)) {
        object_attr_set_rect(view, gensym("rect"), rect);
        return;
    }
    x->defrect[0] = rect->x;
    x->defrect[1] = rect->y;
    x->defrect[2] = rect->width;
    x->defrect[3] = rect->height;
}

void jpatcher_setopenrect(object *p, const qrect *rect) {
    jpatcher *x = patcher_record(p);
    if (!x || !rect)
        return;
    x->openrect[0] = rect->x;
    x->openrect[1] = rect->y;
    x->openrect[2] = rect->width;
    x->openrect[3] = rect->height;
    // A device size set on the patcher follows the new rectangle.
    if (x->devicewidth != 0)
        x->devicewidth = rect->width;
    // Width and height are judged separately, and 0 means no device size is set: a height of 400
    // becomes 600 with a rectangle 600 high, while 0 stays 0.
    if (x->deviceheight != 0)
        x->deviceheight = rect->height;
    attr_notify(x, "redraw");
}

void jpatcher_setgridsize(object *p, double gx, double gy) {
    jpatcher *x = patcher_record(p);
    if (!x || (gx == x->gridsize[0] && gy == x->gridsize[1]))
        return;
    // A component of 1 or less is ignored on its own: from a grid of 15 by 15, the values 20 and 1
    // give 20 by 15, and the notification is still sent.
    if (gx > 1.0)
        x->gridsize[0] = gx;
    if (gy > 1.0)
        x->gridsize[1] = gy;
    attr_notify(x, "snaptogrid");
}

qerr jpatcher_attrget_presentation(void *p, object *, qlong *argc, atom **argv) {
    return attr_answer_long(argc, argv, jpatcher_getpresentation(static_cast<object *>(p)));
}

qerr jpatcher_attrset_presentation(void *p, object *, qlong argc, atom *argv) {
    if (!attr_patcher(p))
        return QERR_GENERIC;
    // An empty list turns presentation off; it is not an error.
    jpatcher_setpresentation(static_cast<object *>(p),
                             has_value(argc, argv) && atom_getlong(argv) != 0);
    return QERR_NONE;
}

qerr jpatcher_attrset_openinpresentation(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    if (!x || !has_value(argc, argv))
        return QERR_GENERIC;
    x->openinpresentation = char(atom_getlong(argv));
    attr_notify(x, "redraw");
    return QERR_NONE;
}

qerr jpatcher_attrset_bglocked(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return QERR_GENERIC;
    x->bglocked = has_value(argc, argv) && atom_getlong(argv) != 0;
    attr_notify(x, "bglocked");
    return QERR_NONE;
}

qerr jpatcher_attrget_rect(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return QERR_GENERIC;
    // The stored rectangle is the fallback, answered when there is no view or when the view's own
    // cannot be read.
    double rect[4] = {x->defrect[0], x->defrect[1], x->defrect[2], x->defrect[3]};
    if (object *view = jpatcher_get_firstview(static_cast<object *>(p))) {
        // A separate array keeps a failed read from leaving the fallback half overwritten.
        double shown[4];
        if (attr_read_doubles(view, gensym("rect"), 4, shown) == QERR_NONE)
            for (int i = 0; i < 4; i++)
                rect[i] = shown[i];
    }
    return attr_answer_doubles(argc, argv, 4, rect);
}

qerr jpatcher_attrset_rect(void *p, object *, qlong argc, atom *argv) {
    qrect rect;
    if (!attr_patcher(p) || !read_rect(argc, argv, &rect))
        return QERR_GENERIC;
    jpatcher_setrect(static_cast<object *>(p), &rect);
    return QERR_NONE;
}

qerr jpatcher_attrset_openrect(void *p, object *, qlong argc, atom *argv) {
    qrect rect;
    if (!attr_patcher(p) || !read_rect(argc, argv, &rect))
        return QERR_GENERIC;
    jpatcher_setopenrect(static_cast<object *>(p), &rect);
    return QERR_NONE;
}

qerr jpatcher_attrset_devicewidth(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    if (!x || !has_value(argc, argv))
        return QERR_GENERIC;
    x->devicewidth = atom_getfloat(argv);
    attr_notify(x, "redraw");
    return QERR_NONE;
}

// One value sets both components.
qerr jpatcher_attrset_gridsize(void *p, object *, qlong argc, atom *argv) {
    if (!attr_patcher(p) || !has_value(argc, argv))
        return QERR_GENERIC;
    const double gx = atom_getfloat(argv);
    const double gy = argc > 1 ? atom_getfloat(argv + 1) : gx;
    jpatcher_setgridsize(static_cast<object *>(p), gx, gy);
    return QERR_NONE;
}

qerr jpatcher_attrset_enablehscroll(void *p, object *, qlong argc, atom *argv) {
    return set_switch(p, &jpatcher::enablehscroll, argc, argv, "enablehscroll");
}

qerr jpatcher_attrset_enablevscroll(void *p, object *, qlong argc, atom *argv) {
    return set_switch(p, &jpatcher::enablevscroll, argc, argv, "enablevscroll");
}

qerr jpatcher_attrset_toolbarvisible(void *p, object *, qlong argc, atom *argv) {
    return set_switch(p, &jpatcher::toolbarvisible, argc, argv, nullptr);
}

qerr jpatcher_attrset_tallnewobj(void *p, object *, qlong argc, atom *argv) {
    const qerr err = set_switch(p, &jpatcher::tallnewobj, argc, argv, nullptr);
    jpatcher *x = attr_patcher(p);
    // The error is tested first: x can be null only when set_switch has failed, so p_boxes is
    // reached only with a record.
    if (err != QERR_NONE || !x->p_boxes)
        return err;
    // The flag is already stored at this point, so a box that reads it during its layout sees the
    // new value.
    for (qlong i = 0, n = linklist_getsize(x->p_boxes); i < n; i++)
        if (auto *box = static_cast<object *>(linklist_getindex(x->p_boxes, i)))
            relayout_newobj(x, box);
    return QERR_NONE;
}

qerr jpatcher_attrset_toolbarid(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    // The type is looked at only after has_value has shown that there is an atom to read.
    if (!x || !has_value(argc, argv) || argv->a_type != ATOM_SYM)
        return QERR_GENERIC;
    symbol *id = atom_getsym(argv);
    // Symbols are interned, so equal pointers mean the same id; setting it again sends no
    // notification.
    if (id == x->toolbarid)
        return QERR_NONE;
    x->toolbarid = id;
    // Only the follow state 2 gives way; a status bar set to 1 stays.
    if (x->statusbarvisible == 2 && hides_statusbar(id))
        x->statusbarvisible = 0;
    attr_notify(x, "toolbarid");
    return QERR_NONE;
}

qerr jpatcher_attrget_zoomfactor(void *p, object *, qlong *argc, atom **argv) {
    return attr_answer_float(argc, argv, jpatcher_getzoomfactor(static_cast<object *>(p)));
}

qerr jpatcher_attrset_zoomfactor(void *p, object *, qlong argc, atom *argv) {
    if (!attr_patcher(p) || !has_value(argc, argv))
        return QERR_GENERIC;
    jpatcher_setzoomfactor(static_cast<object *>(p), atom_getfloat(argv));
    return QERR_NONE;
}

// The mode lives in the patcher's tab record, which the setter makes.
qerr jpatcher_attrget_showontab(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    return attr_answer_long(argc, argv, x ? jpatcher_getshowontab(&x->p_ob) : 0);
}

qerr jpatcher_attrset_showontab(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return QERR_GENERIC;
    // An empty list means mode 0, and the tab setter's own result is passed on.
    return jpatcher_setshowontab(&x->p_ob, has_value(argc, argv) ? atom_getlong(argv) : 0);
}

qerr jpatcher_attrset_showrootpatcherontab(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return QERR_GENERIC;
    // The test is for more than zero, so a negative number turns this off, unlike the != 0 tests
    // of the other switches.
    jpatcher_set_showrootpatcherontab(&x->p_ob, has_value(argc, argv) && atom_getlong(argv) > 0);
    return QERR_NONE;
}

qerr jpatcher_attrset_workspacedisabled(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return QERR_GENERIC;
    x->workspacedisabled = has_value(argc, argv) && atom_getlong(argv) != 0;
    // The flag is stored before leaving or joining, so code called from here finds the new state.
    // The call is made on every set, even when the value is unchanged.
    if (x->workspacedisabled)
        qor::recovery_leave_workspace(&x->p_ob);
    else
        qor::recovery_join_workspace(&x->p_ob);
    return QERR_NONE;
}

} // extern "C"
