/*
** core/messaging/outlet_disable.cpp
** After a stack overflow the outlets of the sender's top-level patcher go
** off, and a listener puts up the message bar from the main queue; when
** the user dismisses it the listener frees itself and the outlets send
** again. A patcher with no view has no bar to dismiss: the message is
** posted instead, and that is the acknowledgement.
*/
#include "core/messaging/inout_internal.h"
#include "core/objects/patcher_hooks.h"
#include "core/objects/object_internal.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/qelem.h"

#include <mutex>

namespace {

constexpr const char *kOverflowText =
    "stack overflow -- outlets are disabled until this message is cleared";

struct listener {
    object l_ob;
    object *l_patcher;
    object *l_object;
    qelem *l_qelem;
};
static_assert(sizeof(listener) == 56);

std::atomic<uint8_t> *disabled_flag(object *p) {
    auto flag_of = qor::patcher_hooks().outlets_disabled;
    return flag_of ? flag_of(p) : nullptr;
}

object *top_of(object *p) {
    auto top = qor::patcher_hooks().top_patcher;
    return top ? top(p) : p;
}

// True when a message bar shows the text; otherwise it was posted.
bool show_bar(listener *x) {
    if (auto bar = qor::patcher_hooks().error_obtrusive_owner)
        return bar(x->l_patcher, x->l_object, kOverflowText, &x->l_ob, 0, nullptr, nullptr,
                   nullptr);
    object_error(x->l_object, "%s", kOverflowText);
    return false;
}

qorclass *g_listener_class = nullptr;
std::once_flag g_listener_once;

void listener_free(listener *x) {
    if (auto *flag = disabled_flag(x->l_patcher)) {
        flag->store(0, std::memory_order_release);
        qor::g_insideoverflow.fetch_sub(1);
    }
    if (x->l_qelem)
        qelem_free(x->l_qelem);
    x->l_qelem = nullptr;
}

void *listener_errordismissed(listener *x) {
    object_free(x);
    return nullptr;
}

void make_listener_class() {
    using qor::as_method;
    qorclass *c = class_new("outlet_error_listener", nullptr, as_method(listener_free),
                            sizeof(listener), nullptr, ATOM_NONE);
    if (!c)
        return;
    class_addmethod(c, as_method(listener_errordismissed), "errordismissed", ATOM_CANT, 0);
    class_register(qor::inout_syms().nobox, c);
    g_listener_class = c;
}

// On the main thread: the bar, or the posted line when nobody can see one;
// a posted line counts as acknowledged, so the outlets come back at once.
void listener_show(listener *x) {
    if (!show_bar(x))
        object_free(x);
}

void listener_new(object *patcher, object *x) {
    std::call_once(g_listener_once, make_listener_class);
    auto *l = static_cast<listener *>(object_alloc(g_listener_class));
    if (!l) {
        // Without a listener nobody could turn the outlets on again.
        disabled_flag(patcher)->store(0, std::memory_order_release);
        qor::g_insideoverflow.fetch_sub(1);
        return;
    }
    l->l_patcher = patcher;
    l->l_object = x;
    l->l_qelem = qelem_new(l, reinterpret_cast<qelemfn>(listener_show));
    if (l->l_qelem)
        qelem_set(l->l_qelem);
    else
        listener_show(l);
}

object *first_receiver_owner(void *x) {
    if (!qor::object_isvalid(x))
        return nullptr;
    qorclass *c = qor::object_class_of(static_cast<object *>(x));
    if (!c || c->c_headerkind != 0)
        return nullptr;
    outlet *o = reinterpret_cast<outlet *>(static_cast<object *>(x)->o_outlet);
    if (!o || !o->o_connections)
        return nullptr;
    object *d = o->o_connections->d_target;
    if (qor::is_inlet(d))
        return reinterpret_cast<inlet *>(d)->i_owner;
    if (qor::is_outlet(d))
        return reinterpret_cast<outlet *>(d)->o_owner;
    return d;
}

} // namespace

namespace qor {

bool patcher_outlets_disabled(object *top) {
    std::atomic<uint8_t> *flag = disabled_flag(top);
    return flag && flag->load(std::memory_order_acquire);
}

} // namespace qor

extern "C" {

object *object_top_patcher(void *x) {
    if (!qor::object_isvalid(x))
        return nullptr;
    void *patcher = nullptr;
    if (object_classname(x) == qor::inout_syms().jpatcher)
        patcher = x;
    else
        object_obex_lookup(x, qor::obex_keys().patcher, &patcher);
    return patcher ? top_of(static_cast<object *>(patcher)) : nullptr;
}

object *object_top_patcher_with_fallback(void *x) {
    if (object *top = object_top_patcher(x))
        return top;
    object *receiver = first_receiver_owner(x);
    return receiver ? object_top_patcher(receiver) : nullptr;
}

void object_patcher_disableoutlets(void *x) {
    object *top = object_top_patcher_with_fallback(x);
    std::atomic<uint8_t> *flag = disabled_flag(top);
    if (!flag)
        return;
    uint8_t clear = 0;
    if (!flag->compare_exchange_strong(clear, 1, std::memory_order_acq_rel))
        return;
    qor::g_insideoverflow.fetch_add(1);
    listener_new(top, static_cast<object *>(x));
}

} // extern "C"
