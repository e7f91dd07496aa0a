/*
** dataview/console/qorwindow.cpp
** The console's data object: its class, its making and freeing, the
** messages any code (plug-ins too) may send it through "__qorwindow__",
** the views attached to it, and the live references to posters.
*/
#include "dataview/console/qorwindow.h"
#include "dataview/console/qorwindowcontroller.h"

#include "core/classes/class_record.h"
#include "core/objects/object_serial.h"
#include "core/utilities/c_edge.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// Keeps the console's rows and the queue they arrive through in one object, which is made at
// start, published through g_console and taken down at shutdown. Queued work is moved on by
// deferred elements that call qorwindow_qfn and qorwindow_pvqfn, while views and other code read
// rows by message. qorwindow_initclass must run before qorwindow_get gives anything but null. The
// table of live posters stands apart from that object, with its own lock, and is keyed by serial
// numbers.
qorclass *g_class = nullptr;
// Stored with release once the object is complete and read with acquire, so a thread that sees the
// pointer also sees the finished console.
std::atomic<qorwindow *> g_console{nullptr};

// Posters the console has heard from and that were not freed since.
struct LiveReferences {
    std::mutex lock;
    // Serials and not addresses, because the address of a freed object can come back for a new
    // one.
    std::unordered_set<uint64_t> serials;
};
// The table is never freed, so code that runs while the program's static objects are destroyed can
// still lock it.
LiveReferences &live() {
    static auto *table = new LiveReferences;
    return *table;
}

symbol *nobox() { return gensym("nobox"); }

// Shares qorwindow_qfn with redraw_drain_fn: the queue can be drained from the qelem or from the
// sysqelem, with the same result.
void drain_fn(void *owner) { qorwindow_qfn(static_cast<qorwindow *>(owner)); }
void redraw_drain_fn(void *owner, void *) { qorwindow_qfn(static_cast<qorwindow *>(owner)); }
void update_fn(void *owner) { qorwindow_pvqfn(static_cast<qorwindow *>(owner)); }

// If a needed part is missing, the half-made object goes through object_free, and qorwindow_free
// tests each part before releasing it. The redraw drain is not among the needed ones: the console
// is made without it.
void *qorwindow_new() {
    auto *x = static_cast<qorwindow *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->state = new (std::nothrow) qor::ConsoleState;
    if (x->state)
        qor::edge([&] {
            x->state->queue =
                std::make_unique<qor::Postqueue>(static_cast<int>(qorwindow_getqueuesize()));
            // A full queue's worth of rows lists without the list growing.
            x->state->rows.reserve(static_cast<size_t>(qorwindow_getqueuesize()));
            x->state->taken.reserve(static_cast<size_t>(qorwindow_getdequeuesize()));
        });
    x->drain = qelem_new(x, drain_fn);
    x->update = qelem_new(x, update_fn);
    x->redraw_drain = sysqelem_new(x, redraw_drain_fn, nullptr, nullptr);
    if (!x->state || !x->state->queue || !x->drain || !x->update) {
        object_free(x);
        return nullptr;
    }
    // Clients attach to it by pointer.
    object_register_unique(nobox(), symbol_unique(), x);
    return x;
}

// The deferred elements go first, as their functions work on the state that is freed after them.
void qorwindow_free(qorwindow *x) {
    if (x->drain)
        qelem_free(x->drain);
    if (x->update)
        qelem_free(x->update);
    if (x->redraw_drain)
        object_free(x->redraw_drain);
    if (qor::ConsoleState *s = x->state) {
        // A pending row that was added is also in the list and is freed by the loop below; freeing
        // it here too would free it twice.
        if (s->pending && !s->pending->added)
            postrow_free(s->pending);
        for (Postrow *row : s->rows)
            postrow_free(row);
        delete s;
    }
}

void qorwindow_getsize(qorwindow *x, long *size) {
    if (size)
        *size = static_cast<long>(x->state->rows.size());
}

// Past the end (or before the start) only the object is written, as null.
void qorwindow_getdata(qorwindow *x, long index, Postrow **row, object **poster, object **loop,
                       const char **name, const char **text, long *kind) {
    const auto &rows = x->state->rows;
    if (index < 0 || static_cast<size_t>(index) >= rows.size()) {
        if (poster)
            *poster = nullptr;
        return;
    }
    // What is handed out is borrowed: the text belongs to the row and lasts as long as it does.
    // The poster is null when the object is gone, though the row stays.
    Postrow *r = rows[static_cast<size_t>(index)];
    if (row)
        *row = r;
    if (poster)
        *poster = postrow_poster(r);
    if (loop)
        *loop = r->loop;
    if (name)
        *name = postrow_getname(r)->name;
    if (text)
        *text = r->text;
    if (kind)
        *kind = r->kind;
}

// Copies the text into the caller's handle with its closing zero, so "abc" makes it 4 bytes long.
// If no text comes back, the handle is left unchanged.
void qorwindow_getalltext(qorwindow *x, handle h) {
    if (!h)
        return;
    const auto &rows = x->state->rows;
    char *text = qorwindow_gettext(rows.data(), static_cast<long>(rows.size()));
    if (!text)
        return;
    const size_t size = std::strlen(text) + 1;
    if (sysmem_resizehandle(h, static_cast<qlong>(size)) == QERR_NONE)
        std::memcpy(*h, text, size);
    sysmem_freeptr(text);
}

// Freed posters and patchers leave the tables and the live references.
void qorwindow_notify(qorwindow *x, symbol *, symbol *message, object *sender, void *) {
    static symbol *const free_message = gensym("free");
    if (message != free_message || !sender)
        return;
    // Peeking gives no new serial. An object without one was never entered in the tables, so there
    // is nothing to remove.
    const uint64_t serial = qor::object_serial_peek(sender);
    if (!serial)
        return;
    x->state->patchers.erase(serial);
    x->state->objects.erase(serial);
    // The lock covers only the live references, which other threads may ask for; the two tables
    // above belong to the console's state.
    std::lock_guard<std::mutex> hold(live().lock);
    live().serials.erase(serial);
}

void make_class() {
    qorclass *c = class_new("qorwindow", qor::as_method(qorwindow_new),
                            qor::as_method(qorwindow_free), sizeof(qorwindow), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(qorwindow_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(qorwindow_getsize), "getsize", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(qorwindow_getdata), "getdata", ATOM_CANT, 0);
    // The one message here without ATOM_CANT: it takes no arguments and can be sent as an ordinary
    // message.
    class_addmethod(c, qor::as_method(qorwindow_clear), "clear", 0);
    class_addmethod(c, qor::as_method(qorwindow_getalltext), "getalltext", ATOM_CANT, 0);
    if (object *loop = attr_offset_new(gensym("loop"), gensym("object"), 0, nullptr, nullptr,
                                       offsetof(qorwindow, loop)))
        class_addattr(c, loop);
    class_register(nobox(), c);
    g_class = c;
}

} // namespace

extern "C" {

// The classes are set up once, but the console is made outside the once block, so a call after
// qorwindow_shutdown makes a new one. If the class could not be made, no console follows.
void qorwindow_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        qorwindow_definepreferences();
        make_class();
        qorwindowcontroller_initclass();
    });
    if (!g_class || g_console.load())
        return;
    gensym("now");
    gensym("qorwindow_updated");
    gensym("qorwindow_posttext");
    auto *x = static_cast<qorwindow *>(object_new(nobox(), gensym("qorwindow")));
    if (!x)
        return;
    // Bound before the pointer is published, so whoever gets the console from qorwindow_get finds
    // the symbol bound too.
    gensym("__qorwindow__")->thing = &x->ob;
    g_console.store(x, std::memory_order_release);
}

void qorwindow_shutdown(void) {
    qorwindowcontroller_shutdown();
    // The exchange hands the pointer to a single caller, so a second shutdown finds null and frees
    // nothing twice.
    qorwindow *x = g_console.exchange(nullptr);
    if (!x)
        return;
    symbol *bound = gensym("__qorwindow__");
    // Unbinds only its own entry; if the symbol has been bound to something else since, that
    // stays.
    if (bound->thing == &x->ob)
        bound->thing = nullptr;
    // Rows posted just before the quit still reach the standard streams.
    std::vector<Postrow *> left;
    // Asking for the full capacity empties the queue in one call. The rows taken are in no list of
    // the console, so they are freed here.
    x->state->queue->dequeue(left, x->state->queue->capacity());
    qorwindow_streamrows(left);
    for (Postrow *row : left)
        postrow_free(row);
    object_free(x);
}

qorwindow *qorwindow_get(void) { return g_console.load(std::memory_order_acquire); }

void qorwindow_attach(object *view) {
    if (qorwindow *x = qorwindow_get(); x && view)
        object_attach_byptr(view, x);
}

void qorwindow_detach(object *view) {
    if (qorwindow *x = qorwindow_get(); x && view)
        object_detach_byptr(view, x);
}

// With create the object gets a serial if it has none and is recorded; without it this is a mere
// question. The answer is the object itself or null, and the caller gains no ownership.
object *qorwindow_getlivereference(object *ob, long create) {
    if (!ob)
        return nullptr;
    const uint64_t serial = create ? qor::object_serial(ob) : qor::object_serial_peek(ob);
    // The serial must lead back to this very object; otherwise the pointer does not stand for a
    // known live object.
    if (!serial || qor::object_byserial(serial) != ob)
        return nullptr;
    std::lock_guard<std::mutex> hold(live().lock);
    if (create)
        live().serials.insert(serial);
    return live().serials.count(serial) ? ob : nullptr;
}

// For an object without a serial this erases 0, which is never in the table.
void qorwindow_clearlivereference(object *ob) {
    const uint64_t serial = qor::object_serial_peek(ob);
    std::lock_guard<std::mutex> hold(live().lock);
    live().serials.erase(serial);
}

// Posters are forgotten through their "free" notice instead.
void object_consolepurge() {}

} // extern "C"

namespace qor {

// The counter is atomic, so it can be read without a lock; no console counts as no lost rows.
long qorwindow_lostrows(qorwindow *x) { return x ? x->state->lost.load() : 0; }

} // namespace qor
