/*
** patcher/patchers/patcher_services.cpp
** What the object system asks of a patcher: the patcher that holds an
** object, its first view, the outlets-disabled byte, the message bar; and
** nesting and a view given by hand, for hosts and tests without the
** layers that make boxes and views.
*/
#include "patcher/patcher_services.h"

#include "patcher/patchers/patcher_internal.h"

#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace qor {

std::atomic<uint8_t> *patcher_outletsdisabled(object *p) {
    jpatcher *x = patcher_record(p);
    return x ? &x->p_outletsdisabled : nullptr;
}

void patcher_setparent(object *p, object *parent) {
    jpatcher *x = patcher_record(p);
    if (x && x->p_extra)
        patcher_nest(x, patcher_record(parent));
}

void patcher_setview(object *p, object *view) {
    jpatcher *x = patcher_record(p);
    if (x && x->p_extra)
        x->p_extra->standin_view = view;
}

const char *patcher_messagebar_text(object *p, qlong index) {
    jpatcher *x = patcher_record(p);
    if (!x || !x->p_extra || index < 0 || index >= qlong(x->p_extra->bars.size()))
        return nullptr;
    return x->p_extra->bars[size_t(index)].text.c_str();
}

void patcher_messagebar_dismiss(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x || !x->p_extra)
        return;
    std::vector<jpatcher_messagebar> bars;
    bars.swap(x->p_extra->bars);
    for (jpatcher_messagebar &bar : bars)
        if (bar.owner)
            object_method(bar.owner, gensym("errordismissed"));
}

} // namespace qor

extern "C" {

object *jpatcher_get_firstview(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra)
        return nullptr;
    if (x->p_views && linklist_getsize(x->p_views) > 0)
        return static_cast<object *>(linklist_getindex(x->p_views, 0));
    return x->p_extra->standin_view;
}

object *jbox_get_patcher(object *x) {
    void *patcher = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    return static_cast<object *>(patcher);
}

void jpatcher_error_obtrusive(object *p, object *x, const char *text) {
    jpatcher_error_obtrusive_owner(p, x, text, nullptr);
}

void jpatcher_error_obtrusive_owner(object *p, object *x, const char *text, object *owner) {
    jpatcher *pat = qor::patcher_record(p);
    if (!text)
        return;
    if (!pat || !pat->p_extra || !jpatcher_get_firstview(p)) {
        object_error(x, "%s", text);
        return;
    }
    for (const jpatcher_messagebar &bar : pat->p_extra->bars)
        if (bar.text == text)
            return;
    pat->p_extra->bars.push_back({text, owner});
}

} // extern "C"
