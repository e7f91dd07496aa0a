/*
** boxes/watchpoints/wiretap.cpp
** The watchpoint object (class "wiretap", nobox): making one on a line's
** connection, its number and place in the sorted list, its flags and
** monitor, its attributes and what the console asks it, and freeing it.
*/
#include "boxes/watchpoints/wiretap.h"
#include "boxes/watchpoints/wiretap_internal.h"
#include "boxes/watchpoints/wiretap_record.h"

#include "boxes/base/boxes_hooks.h"
#include "boxes/lines/patchline_internal.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/patchline.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Makes, numbers, finds and frees the watchpoints that listen on outlets. wiretap_new gives one
// its lock, history and number, attaches its monitor and puts it in the sorted list;
// wiretap_setflags changes what is monitored, and wiretap_bind records a new connection. The
// number table and the list are shared by all watchpoints and have no lock, while each
// watchpoint's mutex guards its flags and last message. Ending one takes separate steps:
// wiretap_remove asks the outlet to drop the monitor, and wiretap_free frees the object.
qorclass *g_class = nullptr;
std::once_flag g_once;

// Main thread only: the number table and the list sorted by number.
unsigned char g_taken[WIRETAP_MAXID] = {};
// A static inside the function is built on first use, so the list is ready whatever order globals
// are set up in.
std::vector<t_wiretap *> &all() {
    static std::vector<t_wiretap *> list;
    return list;
}

t_wiretap *rec(object *x) { return reinterpret_cast<t_wiretap *>(x); }

// The monitor is attached and removed under this one key, so both calls must use it. It is also
// the name under which the class registers wiretap_monitor.
symbol *monitor_key() {
    static symbol *const s = gensym("monitor");
    return s;
}

// Out-of-range numbers are ignored, which covers the 0 of a watchpoint that never got a number.
void free_id(qlong id) {
    if (id >= 1 && id <= WIRETAP_MAXID)
        g_taken[id - 1] = 0;
}

// A copy of the last message, taken under the lock.
qerr get_lastmessage(t_wiretap *x, object *, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_GENERIC;
    std::lock_guard<std::mutex> hold(*x->lock);
    if (!x->lastcount) {
        *argc = 0;
        return QERR_NONE;
    }
    // The array may be one the caller supplied, so its size is checked before the copy. The lock
    // is held throughout, so the count that sized the array is the count copied.
    char alloc = 0;
    if (atom_alloc_array(x->lastcount, argc, argv, &alloc) != QERR_NONE ||
        *argc < x->lastcount)
        return QERR_GENERIC;
    *argc = x->lastcount;
    std::memcpy(*argv, x->lastatoms, size_t(x->lastcount) * sizeof(atom));
    return QERR_NONE;
}

// Setting "lastmessage" only announces it: the monitor set it already.
qerr set_lastmessage(t_wiretap *, object *, qlong, atom *) { return QERR_NONE; }

qerr get_flags(t_wiretap *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_GENERIC;
    // Taken only after the atom has been obtained, which keeps the locked part down to one read.
    std::lock_guard<std::mutex> hold(*x->lock);
    atom_setlong(*argv, x->flags);
    return QERR_NONE;
}

qerr set_flags(t_wiretap *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    // Goes through wiretap_setflags so that the outlet, the line and the listeners follow, not
    // just the stored value.
    wiretap_setflags(&x->ob, atom_getlong(argv));
    return QERR_NONE;
}

// The setter for "id": a write reports success and changes nothing, since a number altered this
// way would no longer agree with the table or the order of the list.
qerr refuse(t_wiretap *, object *, qlong, atom *) { return QERR_NONE; }

// The console shows the sending object beside the watchpoint's number.
void info_method(t_wiretap *x, object **shown, qlong *number) {
    if (shown)
        *shown = x->source;
    if (number)
        *number = x->id;
}

// This also runs for an object that wiretap_new gave up on half made, so the lock, the history and
// the atoms may each be null.
void wiretap_free_method(t_wiretap *x) {
    free_id(x->id);
    if (x->lastatoms)
        sysmem_freeptr(x->lastatoms);
    x->lastatoms = nullptr;
    auto &list = all();
    // The entry goes before the test for an empty list below, so that freeing the last watchpoint
    // turns tracing off.
    list.erase(std::remove(list.begin(), list.end(), x), list.end());
    if (x->history)
        object_free(x->history);
    x->history = nullptr;
    delete x->lock;
    x->lock = nullptr;
    if (list.empty())
        trace_enable(0);
}

void make_class() {
    qorclass *c = class_new("wiretap", nullptr, qor::as_method(wiretap_free_method),
                            sizeof(t_wiretap), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(qor::wiretap_monitor), "monitor", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wiretap_remove), "remove", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(info_method), "info", ATOM_CANT, 0);
    class_addattr(c, attribute_new(gensym("lastmessage"), gensym("atom"), 0,
                                   qor::as_method(get_lastmessage),
                                   qor::as_method(set_lastmessage)));
    class_addattr(c, attr_offset_new(gensym("id"), gensym("long"), 0, nullptr,
                                     qor::as_method(refuse), offsetof(t_wiretap, id)));
    class_addattr(c, attribute_new(gensym("flags"), gensym("int32"), 0, qor::as_method(get_flags),
                                   qor::as_method(set_flags)));
    class_register(gensym("nobox"), c);
    // Set last, so a non-null g_class already has its methods and attributes.
    g_class = c;
}

} // namespace

namespace qor {

object *wiretap_lastmessage_attr() {
    // Looked up on the first call and kept, null included, so the class must have been made before
    // then.
    static object *const attr =
        g_class ? static_cast<object *>(class_attr_get(g_class, gensym("lastmessage"))) : nullptr;
    return attr;
}

} // namespace qor

extern "C" {

void wiretap_initclass(void) { std::call_once(g_once, make_class); }

// Reserves the number as well as returning it; the mark stays until free_id clears it. With 1, 2
// and 5 taken, a wish for 5 gets 3, the lowest free one. A result of 0 means that the table is
// full.
qlong wiretap_newid(qlong wanted) {
    if (wanted >= 1 && wanted <= WIRETAP_MAXID && !g_taken[wanted - 1]) {
        g_taken[wanted - 1] = 1;
        return wanted;
    }
    for (qlong i = 0; i < WIRETAP_MAXID; ++i)
        if (!g_taken[i]) {
            g_taken[i] = 1;
            return i + 1;
        }
    return 0;
}

object *wiretap_new(outlet *o, object *source, object *destination, void *receiver,
                    object *patcher, object *line, qlong id, qlong flags) {
    wiretap_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<t_wiretap *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // The nothrow form turns a failed allocation into null, tested below together with the
    // history.
    x->lock = new (std::nothrow) std::mutex;
    x->history = history_new(WIRETAP_HISTORY_CAPACITY);
    if (!x->lock || !x->history) {
        // This runs wiretap_free_method, which releases whichever of the two parts was made.
        object_free(x);
        return nullptr;
    }
    // With a full table the number is 0; the watchpoint is made all the same and sorts to the
    // front.
    x->id = wiretap_newid(id);
    x->outlet = o;
    x->patcher = patcher;
    x->classname = source ? object_classname(source) : gensym("");
    x->source = source;
    x->destination = destination;
    x->patchline = line;
    x->recording = 1;
    x->receiver = receiver;
    // Attached only now that the lock, the history and both ends are in place, so a message
    // passing right away finds them.
    if (o)
        outlet_addmonitor(o, x, receiver, monitor_key(), flags);
    // A failed registration is reported, but the watchpoint is kept and goes on to the list.
    if (!object_register(gensym("nobox"), symbol_unique(), x))
        object_error(&x->ob, "could not register the watchpoint");
    auto &list = all();
    // The first larger number marks the place: 4 joining 1, 3, 7 goes in before the 7.
    auto at = std::find_if(list.begin(), list.end(),
                           [x](const t_wiretap *w) { return w->id > x->id; });
    list.insert(at, x);
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        x->flags = int32_t(flags);
    }
    // The hook may be unset. It is called last, so a row made for the watchpoint can read its
    // final number and flags.
    if (auto add = qor::boxes_hooks().watchpoints_addrow)
        add(&x->ob);
    return &x->ob;
}

void wiretap_free(object *wiretap) {
    if (wiretap)
        object_free(wiretap);
}

void wiretap_remove(object *wiretap) {
    t_wiretap *x = rec(wiretap);
    // Monitor, break and print are dropped in one call; a watchpoint without an outlet has nothing
    // to drop.
    if (x && x->outlet)
        outlet_removemonitor(x->outlet, x->receiver, monitor_key(),
                             WIRETAP_FLAG_MONITOR | WIRETAP_FLAG_BREAK | WIRETAP_FLAG_PRINT);
}

void wiretap_bind(object *wiretap, outlet *o, void *receiver, object *source,
                  object *destination) {
    t_wiretap *x = rec(wiretap);
    if (!x)
        return;
    // Only the connection is recorded here; it is wiretap_setflags that attaches the monitor to
    // the new outlet.
    x->outlet = o;
    x->receiver = receiver;
    // A null outlet unbinds, but the source, destination and class name stay, so "info" can still
    // show the former sender.
    if (o) {
        x->source = source;
        x->destination = destination;
        x->classname = source ? object_classname(source) : gensym("");
    }
}

void wiretap_setflags(object *wiretap, qlong flags) {
    t_wiretap *x = rec(wiretap);
    if (!x)
        return;
    // Adding under the same key and receiver passes the new flags to the outlet. An unbound
    // watchpoint just stores them.
    if (x->outlet)
        outlet_addmonitor(x->outlet, x, x->receiver, monitor_key(), flags);
    {
        // The lock covers the store alone. A listener told below may read "flags" through
        // get_flags, which takes this same mutex, and one thread cannot lock it twice.
        std::lock_guard<std::mutex> hold(*x->lock);
        x->flags = int32_t(flags);
    }
    if (x->patchline)
        jpatchline_notifychanged(x->patchline);
    object_notify(x, gensym("attr_modified"), class_attr_get(g_class, gensym("flags")));
}

qlong wiretap_count(void) { return qlong(all().size()); }

object *wiretap_nth(qlong index) {
    auto &list = all();
    // An index outside the list gives null, so a caller can count up from 0 until null comes back.
    return index >= 0 && index < qlong(list.size()) ? &list[size_t(index)]->ob : nullptr;
}

void wiretap_redraw(void) {
    // A copy: a line told may go on to change the list.
    std::vector<t_wiretap *> list = all();
    for (t_wiretap *x : list)
        if (x->patchline)
            jpatchline_notifychanged(x->patchline);
    // Called once after the loop, not once for each line, and only when a hook is set.
    if (auto redraw = qor::boxes_hooks().watchpoints_redraw)
        redraw();
}

symbol *wiretap_classname(object *wiretap) { return wiretap ? rec(wiretap)->classname : nullptr; }
object *wiretap_patcher(object *wiretap) { return wiretap ? rec(wiretap)->patcher : nullptr; }
object *wiretap_patchline(object *wiretap) { return wiretap ? rec(wiretap)->patchline : nullptr; }

} // extern "C"
