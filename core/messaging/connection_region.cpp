/*
** core/messaging/connection_region.cpp
** What every wiring file shares: its symbols, the region under which an
** outlet's connections change, the debug check of the locking rule, and
** class names for messages.
*/
#include "core/messaging/inout_internal.h"
#include "core/objects/object_internal.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qor {
namespace {

std::once_flag g_syms_once;

void make_syms() {
    InoutSymbols &s = g_inout_syms;
    s.bang = gensym("bang");
    s.int_ = gensym("int");
    s.float_ = gensym("float");
    s.list = gensym("list");
    s.anything = gensym("anything");
    s.fixfix = gensym("fixfix");
    s.checkin = gensym("checkin");
    s.monitor = gensym("monitor");
    char name[8];
    for (int i = 1; i <= 9; i++) {
        std::snprintf(name, sizeof name, "in%d", i);
        s.in[i] = gensym(name);
        std::snprintf(name, sizeof name, "ft%d", i);
        s.ft[i] = gensym(name);
    }
    s.in[0] = s.int_;
    s.ft[0] = s.float_;
    s.inlet = gensym("inlet");
    s.outlet = gensym("outlet");
    s.obex_container = gensym("obex_container");
    s.jpatcher = gensym("jpatcher");
    s.freelinesconnectedto = gensym("freelinesconnectedto");
    s.userconnect = gensym("userconnect");
    s.errordismissed = gensym("errordismissed");
    s.willfree = gensym("willfree");
    s.nobox = gensym("nobox");
    s.box = gensym("box");
    g_inout_syms_ready.store(true, std::memory_order_release);
}

#ifndef NDEBUG
// The sends this thread has in progress, innermost first.
thread_local SendFrame *t_sends = nullptr;

int32_t own_sends(outlet *x) {
    int32_t n = 0;
    for (SendFrame *f = t_sends; f; f = f->outer)
        n += f->sender == x;
    return n;
}
#endif

} // namespace

InoutSymbols g_inout_syms;
std::atomic<bool> g_inout_syms_ready{false};

void inout_syms_init() { std::call_once(g_syms_once, make_syms); }

bool is_inlet(const void *x) {
    return object_isvalid(x) && x &&
           object_class_of(static_cast<const object *>(x)) == inlet_class();
}

bool is_outlet(const void *x) {
    return object_isvalid(x) && object_class_of(static_cast<const object *>(x)) == outlet_class();
}

bool is_obex_container(const void *x) {
    if (!object_isvalid(x))
        return false;
    qorclass *c = object_class_of(static_cast<const object *>(x));
    return c && c->c_sym == inout_syms().obex_container;
}

critical connection_region(object *owner) {
    // Null stands for the global region, the global scheduler's.
    return scheduler_get_timer_critical(scheduler_fromobject(owner));
}

#ifndef NDEBUG
void send_frame_push(SendFrame *f) {
    f->outer = t_sends;
    t_sends = f;
}

void send_frame_pop(SendFrame *f) { t_sends = f->outer; }
#endif

void connections_lock(outlet *x) {
    critical_enter(connection_region(x->o_owner));
#ifndef NDEBUG
    // Inside the region, a send still running on another thread is one
    // that did not take it: its walk may reach the node about to change.
    if (x->o_sending.load(std::memory_order_acquire) > own_sends(x)) {
        std::fprintf(stderr,
                     "qor: connections of an outlet of %s changed while another thread sends "
                     "through it outside its scheduler's critical region\n",
                     wiring_classname(x->o_owner));
        std::abort();
    }
#endif
}

void connections_unlock(outlet *x) { critical_exit(connection_region(x->o_owner)); }

const char *wiring_classname(void *x) {
    if (is_inlet(x))
        x = static_cast<inlet *>(x)->i_owner;
    symbol *name = object_classname(x);
    return name && name->name ? name->name : "";
}

} // namespace qor
