/*
** patcher/notify/patcher_viewnotices.cpp
** Notices to a patcher's views beside the document notifications: the
** controller's transactions, preview values, box listeners, and bulk
** updates that relay patch lines once after a group of boxes moved.
*/
#include "patcher/notify/patcher_viewnotices.h"

#include "patcher/lines/patcher_lines.h"
#include "patcher/patcher_services.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patchers_hooks.h"

#include "core/utilities/c_edge.h"

#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <vector>

namespace {

void notify_views(object *p, object *view, symbol *message) {
    if (view) {
        object_notify(view, message, p);
        return;
    }
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return;
    std::vector<object *> views;
    if (x->p_views)
        for (linklist_element *e = x->p_views->l_head; e; e = e->next)
            if (e->item)
                views.push_back(static_cast<object *>(e->item));
    if (views.empty() && x->p_extra && x->p_extra->standin_view)
        views.push_back(x->p_extra->standin_view);
    for (object *one : views)
        object_notify(one, message, p);
}

void relay_if_marked(object *line, void *p, void *, void *) {
    jpatchline_updateifboxmarked_func(line, static_cast<object *>(p));
}

} // namespace

extern "C" {

void jpatcher_notifybegintransaction(object *p, object *view) {
    notify_views(p, view, gensym("begintransaction"));
}

void jpatcher_notifyendtransaction(object *p, object *view) {
    notify_views(p, view, gensym("endtransaction"));
}

void jpatcher_notifypreview_fun(object *value, object *x) {
    symbol *s = gensym("notifypreview");
    if (x && object_getmethod(x, s))
        object_method(x, s, value);
}

void jpatcher_addboxlistener(object *p, object *listener) {
    jpatcher *x = qor::patcher_record(p);
    if (x && x->p_extra && listener)
        qor::edge([&] { x->p_extra->boxlisteners.push_back(listener); });
}

void jpatcher_removeboxlistener(object *p, object *listener) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra)
        return;
    auto &list = x->p_extra->boxlisteners;
    auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end())
        list.erase(it);
    if (list.empty())
        std::vector<object *>().swap(list);
}

object **jpatcher_boxlisteners(object *p, qlong *count) {
    jpatcher *x = qor::patcher_record(p);
    auto *list = x && x->p_extra ? &x->p_extra->boxlisteners : nullptr;
    if (count)
        *count = list ? qlong(list->size()) : 0;
    return list && !list->empty() ? list->data() : nullptr;
}

void jpatcher_beginbulkupdate(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return;
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    x->p_deferredlineupdate = 1;
}

void jpatcher_finishbulkupdate(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return;
    jpatcher_applytolines(p, relay_if_marked, p, nullptr, nullptr);
    jpatcher_box_poptemp(p);
    x->p_deferredlineupdate = 0;
}

} // extern "C"

extern "C" void jpatcher_bgcolor_override(object *p, jrgba *color) {
    jpatcher *x = qor::patcher_record(p);
    auto shows = qor::patchers_hooks().boxview_display_containingview;
    if (!x || !color || !x->box || !shows || !shows(x->box))
        return;
    switch (object_attr_getlong(x->box, gensym("bgmode"))) {
    case 1:
        break;
    case 2:
        object_attr_getcolor(x->box, gensym("bgcolor"), color);
        break;
    default:
        color->alpha = 0;
        break;
    }
}
