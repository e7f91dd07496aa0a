/*
** patcher/patchers/patcher_services.cpp
** What the object system asks of a patcher: the patcher that holds an
** object, its first view, the outlets-disabled byte, the message bar; and
** nesting and a view given by hand, for hosts and tests without the
** layers that make boxes and views.
*/
#include "patcher/patcher_services.h"

#include "patcher/notify/patcher_messagebar.h"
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
    const char *message = nullptr;
    if (jpatcher_get_obtrusiveerror(p, index, nullptr, &message, nullptr, nullptr, nullptr,
                                    nullptr, nullptr) != 0)
        return nullptr;
    return message;
}

void patcher_messagebar_dismiss(object *p) { jpatcher_clearall_obtrusiveerrors(p); }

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

} // extern "C"
