/*
** runtime/queues/defer.cpp
** Deferred calls: a function with its owner, selector and a copy of the
** atoms, run once on the main thread by a main-queue or redraw element.
** An owner that is an object withdraws its calls when it is freed, so a
** call never has to find out by reading its owner's memory whether the
** owner still exists.
*/
#include "runtime/queues/defer_internal.h"
#include "runtime/queues/qelem_record.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "core/classes/class_record.h"
#include "core/objects/object_internal.h"
#include "qor/defer.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <cstring>
#include <mutex>

namespace {

struct defercall {
    messlist *d_messlist; /* short header */
    int64_t d_magic;
    void *owner;
    symbol *selector;
    deferfn function;
    int16_t argc;
    atom *argv;    /* owned copy */
    void *element; /* a qelem, or a redraw element when `redraw` */
    int16_t idle;
    bool redraw;
    bool ownerTracked; /* the owner's free withdraws this call */
};

qorclass *defer_class = nullptr;
std::once_flag defer_once;
symbol *idlepriority = nullptr;

void make_defer_class() {
    qorclass *c =
        class_new("defer", nullptr, qor::as_method(defer_free), sizeof(defercall), nullptr, 0);
    if (!c)
        return;
    c->c_headerkind = 1;
    class_register(qor::obex_keys().nobox, c);
    defer_class = c;
}

defercall *make_call(void *owner, deferfn fn, symbol *selector, short argc, atom *argv) {
    std::call_once(defer_once, make_defer_class);
    if (!defer_class)
        return nullptr;
    auto *d = static_cast<defercall *>(object_alloc(defer_class));
    if (!d)
        return nullptr;
    d->owner = owner;
    d->selector = selector;
    d->function = fn;
    if (argc > 0 && argv) {
        d->argv = static_cast<atom *>(sysmem_newptr(argc * qlong{sizeof(atom)}));
        if (!d->argv) {
            freeobject(d);
            return nullptr;
        }
        std::memcpy(d->argv, argv, static_cast<size_t>(argc) * sizeof(atom));
        d->argc = argc;
    }
    return d;
}

// An owner that is an object carries the purge mark from now on.
bool track(void *owner) {
    return qor::object_isvalid(owner) && object_obex_needsqueuepurge_set(owner, 1) == QERR_NONE;
}

void exec_main(void *call) { defer_exec(call); }

void exec_redraw(void *call, void *) { defer_exec(call); }

// A queued call on the main queue, at the tail or the head.
void *queue_call(void *owner, deferfn fn, symbol *selector, short argc, atom *argv, bool front) {
    defercall *d = make_call(owner, fn, selector, argc, argv);
    if (!d)
        return nullptr;
    qelem *q = qelem_new(d, exec_main);
    if (!q) {
        freeobject(d);
        return nullptr;
    }
    d->element = q;
    qor::qelem_setcarrier(q, reinterpret_cast<object *>(d));
    d->idle = selector && selector == idlepriority ? 1 : 0;
    if (track(owner)) {
        d->ownerTracked = true;
        qelem_setowner(q, static_cast<object *>(owner));
    }
    if (front)
        qelem_front(q);
    else
        qelem_set(q);
    return d;
}

} // namespace

extern "C" {

void defer_free(void *call) {
    auto *d = static_cast<defercall *>(call);
    if (d->argv) {
        sysmem_freeptr(d->argv);
        d->argv = nullptr;
    }
    if (d->element) {
        if (d->redraw)
            freeobject(d->element);
        else
            qelem_free(static_cast<qelem *>(d->element));
        d->element = nullptr;
    }
}

void defer_init(void) { idlepriority = gensym("idlepriority"); }

void *defer(void *owner, deferfn fn, symbol *selector, short argc, atom *argv) {
    if (systhread_ismainthread()) {
        if (fn)
            fn(owner, selector, argc, argv);
        return nullptr;
    }
    return defer_low(owner, fn, selector, argc, argv);
}

void *defer_medium(void *owner, deferfn fn, symbol *selector, short argc, atom *argv) {
    return defer(owner, fn, selector, argc, argv);
}

void *defer_low(void *owner, deferfn fn, symbol *selector, short argc, atom *argv) {
    return queue_call(owner, fn, selector, argc, argv, false);
}

void *defer_front(void *owner, deferfn fn, symbol *selector, short argc, atom *argv) {
    return queue_call(owner, fn, selector, argc, argv, true);
}

void *defer_sys_low(void *owner, deferfn fn, symbol *selector, short argc, atom *argv) {
    defercall *d = make_call(owner, fn, selector, argc, argv);
    if (!d)
        return nullptr;
    object *e = sysqelem_new(d, exec_redraw, nullptr, nullptr);
    if (!e) {
        freeobject(d);
        return nullptr;
    }
    d->element = e;
    d->redraw = true;
    qor::sysqelem_setcarrier(e, reinterpret_cast<object *>(d));
    if (track(owner)) {
        d->ownerTracked = true;
        sysqelem_setowner(e, static_cast<object *>(owner));
    }
    sysqelem_set(e);
    return d;
}

void defer_exec(void *call) {
    auto *d = static_cast<defercall *>(call);
    if (!d)
        return;
    // A tracked owner is alive: its free would have withdrawn the call. An
    // untracked one can only be tested as it stands.
    const bool owner_ok = !d->owner || d->ownerTracked || qor::object_isvalid(d->owner);
    if (d->function && owner_ok) {
        qor::context_retarget(d, d->owner);
        d->function(d->owner, d->selector, d->argc, d->argv);
    }
    freeobject(d);
}

} // extern "C"
