/*
** patcherview/view/patcherview_tabs.cpp
** What a view answers about the tabs of its window: the view of the tab
** in front (the one that commands and toolbars act for), and the menu of
** the documentation tab, which the window layer fills and carries out.
*/
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/view_hooks.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

void *currenttabpatcherview(patcherview *x, object **out) {
    object *current = &x->v_ob;
    patcherview *root = qor::patcherview_rootview(x);
    if (auto tab = qor::view_hooks().frame_current_tab_view; tab && root->v_frame)
        if (object *view = tab(root->v_frame))
            current = view;
    if (out)
        *out = current;
    return current;
}

void *tabmenu(patcherview *x, char *, void *menu, void **out) {
    if (auto popup = qor::view_hooks().tabmenu_popup)
        popup(&x->v_ob, nullptr, menu, out);
    else if (out)
        *out = nullptr;
    return nullptr;
}

void *tabmenu_result(patcherview *x, char *, void *, qlong item) {
    if (auto result = qor::view_hooks().tabmenu_result)
        result(&x->v_ob, nullptr, nullptr, long(item));
    return nullptr;
}

} // namespace

extern "C" {

qlong patcherview_showtab(object *view) {
    auto *x = reinterpret_cast<patcherview *>(view);
    if (!x || !x->v_window)
        return -1;
    patcherview *root = qor::patcherview_rootview(x);
    patcherview_dovisible(root, 1);
    auto show = qor::view_hooks().frame_show_tab;
    return root->v_frame && show && show(root->v_frame, view) ? 0 : -1;
}

} // extern "C"

namespace qor {

juce::Component *patcherview_getframe(patcherview *x) {
    return x->v_frame ? x->v_frame : patcherview_rootview(x)->v_frame;
}

void patcherview_tabs_initclass(qorclass *c) {
    class_addmethod(c, as_method(currenttabpatcherview), "currenttabpatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(tabmenu), "tabmenu", ATOM_CANT, 0);
    class_addmethod(c, as_method(tabmenu_result), "tabmenu_result", ATOM_CANT, 0);
}

} // namespace qor
