/*
** patcherview/view/patcherview_toolbars.cpp
** The toolbars of a view's frame as the view answers for them: which
** toolbar set it shows and whether it shows any, where a command's item
** stands on the screen and on the canvas, the toolbars left unpinned at
** the last save. A view in a tab or a drawer uses its root view's frame.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/view_hooks.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

using qor::view_hooks;

// The frame's positions for the bits 1 left, 2 top, 4 right, 8 bottom.
int position_of_bit(qlong bit) {
    switch (bit) {
    case 1: return 2;
    case 2: return 1;
    case 4: return 3;
    case 8: return 0;
    default: return -1;
    }
}

void toolbar_changed(juce::Component *frame) {
    if (frame && view_hooks().frame_toolbar_changed)
        view_hooks().frame_toolbar_changed(frame);
}

void *invalidatetoolbar(patcherview *x) {
    if (x->v_frame && view_hooks().frame_invalidate_toolbar)
        view_hooks().frame_invalidate_toolbar(x->v_frame);
    return nullptr;
}

void *refreshtoolbars(patcherview *x) {
    if (x->v_toolbarvisible)
        toolbar_changed(qor::patcherview_getframe(x));
    return nullptr;
}

// Screen bounds of the command's item, and the position of the toolbar
// holding it; the rectangle is cleared first.
void *screenboundsandbar(patcherview *x, symbol *command, qrect *r, qlong *bar) {
    if (!r)
        return nullptr;
    *r = {};
    juce::Component *frame = qor::patcherview_getframe(x);
    auto item_of = view_hooks().frame_toolbar_item;
    long position = -1;
    juce::Component *item = frame && item_of && command ? item_of(frame, command, &position) : nullptr;
    if (!item)
        return nullptr;
    const juce::Rectangle<int> b = item->getScreenBounds();
    *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    if (bar && position >= 0)
        *bar = position;
    return nullptr;
}

void *canvasboundsandbar(patcherview *x, symbol *command, qrect *r, qlong *bar) {
    if (!r)
        return nullptr;
    screenboundsandbar(x, command, r, bar);
    if (!x->v_component || (r->width == 0 && r->height == 0))
        return nullptr;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    x->v_component->screenToCanvas(int(std::lround(r->x)), int(std::lround(r->y)), x0, y0);
    x->v_component->screenToCanvas(int(std::lround(r->x + r->width)),
                                   int(std::lround(r->y + r->height)), x1, y1);
    *r = {x0, y0, x1 - x0, y1 - y0};
    return nullptr;
}

void *screenbounds(patcherview *x, symbol *command, qrect *r) {
    return screenboundsandbar(x, command, r, nullptr);
}

void *canvasbounds(patcherview *x, symbol *command, qrect *r) {
    return canvasboundsandbar(x, command, r, nullptr);
}

} // namespace

namespace qor {

// Rebuilding the toolbars costs: only a real change of set, from one that
// was set, while they show.
qerr patcherview_settoolbarid(patcherview *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    symbol *before = x->v_toolbarid;
    x->v_toolbarid = atom_getsym(argv);
    if (x->v_toolbarid != before && before && before != gensym("") && x->v_toolbarvisible)
        toolbar_changed(x->v_frame);
    return QERR_NONE;
}

// Inside the kiosk component the toolbars stay as they are.
qerr patcherview_settoolbarvisible(patcherview *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    juce::Component *kiosk = juce::MessageManager::getInstanceWithoutCreating()
                                 ? juce::Desktop::getInstance().getKioskModeComponent()
                                 : nullptr;
    if (kiosk && x->v_component && kiosk->isParentOf(x->v_component))
        return QERR_NONE;
    const char on = atom_getlong(argv) ? 1 : 0;
    if (on == x->v_toolbarvisible)
        return QERR_NONE;
    x->v_toolbarvisible = on;
    if (x->v_frame && view_hooks().frame_set_toolbar_mode) {
        view_hooks().frame_set_toolbar_mode(x->v_frame, on ? 2 : 0, true);
        if (on)
            toolbar_changed(x->v_frame);
    }
    return QERR_NONE;
}

void patcherview_toolbars_initclass(qorclass *c) {
    auto cant = [c](auto *fn, const char *name) {
        class_addmethod(c, as_method(fn), name, ATOM_CANT, 0);
    };
    cant(invalidatetoolbar, "invalidatetoolbar");
    cant(refreshtoolbars, "refreshtoolbars");
    cant(screenboundsandbar, "gettoolbaritemscreenboundsandbar");
    cant(canvasboundsandbar, "gettoolbaritemcanvasboundsandbar");
    cant(screenbounds, "gettoolbaritemscreenbounds");
    cant(canvasbounds, "gettoolbaritemcanvasbounds");
}

} // namespace qor

extern "C" {

juce::Component *patcherview_getpatchertoolbarcomponent(patcherview *x, qlong bit) {
    const int position = position_of_bit(bit);
    auto toolbar = view_hooks().frame_toolbar;
    return x && x->v_frame && toolbar && position >= 0 ? toolbar(x->v_frame, position) : nullptr;
}

void patcherview_unlockunpinnedtoolbar(patcherview *x, qlong bit) {
    juce::Component *toolbar = patcherview_getpatchertoolbarcomponent(x, bit);
    if (toolbar && view_hooks().toolbar_lock_dynamic)
        view_hooks().toolbar_lock_dynamic(toolbar, false);
}

void patcherview_update_jpatcher_toolbars_unpinned_last_save_attr(patcherview *x) {
    if (!x || !x->v_frame || !x->v_patcher || !view_hooks().toolbar_is_pinned)
        return;
    qlong bits = 0;
    for (qlong bit : {1, 2, 4, 8})
        if (juce::Component *t = patcherview_getpatchertoolbarcomponent(x, bit))
            if (!view_hooks().toolbar_is_pinned(t))
                bits += bit;
    object_attr_setlong(x->v_patcher, gensym("toolbars_unpinned_last_save"), bits);
}

// The search field of the sidebar's toolbar, when the frame (own or the
// root view's) shows one.
qlong patcherview_setsearchbartext(object *view, const char *text) {
    auto *x = reinterpret_cast<patcherview *>(view);
    juce::Component *frame = x ? qor::patcherview_getframe(x) : nullptr;
    auto item_object = view_hooks().frame_toolbar_item_object;
    object *field = frame && item_object ? item_object(frame, gensym("sidebarsearchbar")) : nullptr;
    if (!field || object_classname(field) != gensym("toolbarsearchbar"))
        return 0;
    object_method(field, gensym("setsearchtext"), const_cast<char *>(text ? text : ""));
    return 1;
}

} // extern "C"
