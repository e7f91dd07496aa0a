/*
** objects/console/error.cpp
** The "error" object: while it listens, every error line any object posts
** comes out of it as the message "error", the poster's name first.
**
** Errors are posted from every thread (audio, MIDI, workers), but a patch
** runs its messages on the main thread. So one hidden listener, made once
** and never freed, hears the posting side for all "error" objects: a line
** posted on the main thread goes out at once; one posted elsewhere is
** copied into a bounded queue that a queue element drains on the main
** thread, in the order the lines were posted. A main-thread line first
** lets the lines queued before it out, so none overtakes an older one.
** Because the hidden listener outlives every "error" object, an object
** freed while a worker is posting is never called.
*/
#include "core/messaging/dispatch.h"
#include "objects/objects_entries.h"
#include "objects/operators/int_math.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/systhread.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

namespace {

struct ErrorObject {
    object ob;
    outlet *out;
    char listening; // changed only under the listeners' lock
};

// Lines waiting for the main thread; beyond this they are counted and
// reported instead of growing without bound while a thread posts in a loop.
constexpr size_t kWaitingMax = 4096;

struct Listeners {
    std::mutex lock;
    std::vector<ErrorObject *> objects; // in the order they began to listen
    std::deque<std::vector<atom>> waiting;
    qlong dropped = 0;
    object *hub = nullptr;
    qelem *turn = nullptr;
    int delivering = 0; // main thread only
};

// Never freed: a posting thread may still reach it while the process ends.
Listeners &listeners() {
    static Listeners *l = new Listeners;
    return *l;
}

qorclass *g_class = nullptr;

// ---- delivery, on the main thread ----

bool still_listening(ErrorObject *x) {
    Listeners &l = listeners();
    std::lock_guard<std::mutex> hold(l.lock);
    return std::find(l.objects.begin(), l.objects.end(), x) != l.objects.end();
}

// A listener may stop listening, or be freed, because of what an earlier
// one sent: each is asked again just before its turn.
void send_to_all(qlong argc, atom *argv) {
    static symbol *const s_error = gensym("error");
    Listeners &l = listeners();
    std::vector<ErrorObject *> each;
    {
        std::lock_guard<std::mutex> hold(l.lock);
        each = l.objects;
    }
    ++l.delivering;
    for (ErrorObject *x : each)
        if (still_listening(x))
            outlet_anything(x->out, s_error, argc, argv);
    --l.delivering;
}

void drain(void *) {
    Listeners &l = listeners();
    for (;;) {
        std::vector<atom> line;
        {
            std::lock_guard<std::mutex> hold(l.lock);
            if (l.waiting.empty())
                break;
            line = std::move(l.waiting.front());
            l.waiting.pop_front();
        }
        send_to_all(static_cast<qlong>(line.size()), line.data());
    }
    qlong dropped;
    {
        std::lock_guard<std::mutex> hold(l.lock);
        dropped = l.dropped;
        l.dropped = 0;
    }
    if (dropped > 0)
        warn("%lld error lines posted from other threads did not reach the error objects: too "
             "many at once",
             static_cast<long long>(dropped));
}

// ---- the posting side, on any thread ----

void hub_error(object *, symbol *, qlong argc, atom *argv) {
    Listeners &l = listeners();
    if (systhread_ismainthread()) {
        // Inside a delivery the line is one the delivery caused: it goes
        // out now, as a reply would.
        if (l.delivering == 0)
            drain(nullptr);
        send_to_all(argc, argv);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(l.lock);
        if (l.objects.empty())
            return;
        if (l.waiting.size() >= kWaitingMax) {
            ++l.dropped;
            return;
        }
        l.waiting.emplace_back(argv, argv + std::max<qlong>(argc, 0));
    }
    qelem_set(l.turn);
}

void make_hub() {
    qorclass *c = class_new("error_listeners", nullptr, nullptr, sizeof(object), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(hub_error), "error", ATOM_GIMME, 0);
    Listeners &l = listeners();
    l.hub = static_cast<object *>(object_alloc(c));
    if (!l.hub)
        return;
    l.turn = qelem_new(l.hub, drain);
    error_subscribe(l.hub);
}

// ---- the object ----

void error_listen(ErrorObject *x, bool on) {
    static std::once_flag once;
    if (on)
        std::call_once(once, make_hub);
    Listeners &l = listeners();
    std::lock_guard<std::mutex> hold(l.lock);
    auto at = std::find(l.objects.begin(), l.objects.end(), x);
    if (on && at == l.objects.end() && l.turn)
        l.objects.push_back(x);
    else if (!on && at != l.objects.end())
        l.objects.erase(at);
    x->listening = on && l.turn ? 1 : 0;
}

void error_int(ErrorObject *x, qlong n) { error_listen(x, n != 0); }

void error_float(ErrorObject *x, double f) { error_int(x, qor::truncate_float(f)); }

void error_error(ErrorObject *x, symbol *, qlong argc, atom *argv) {
    outlet_anything(x->out, gensym("error"), argc, argv);
}

void error_assist(ErrorObject *, void *, qlong io, qlong, char *s) {
    if (s)
        std::snprintf(s, 512, "%s",
                      io == 1 ? " 1 Turns Error Listening On, 0 Turns It Off" : " Error Message Output");
}

void *error_new(qlong on) {
    auto *x = static_cast<ErrorObject *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->out = c_outlet_new(x, nullptr);
    if (on)
        error_listen(x, true);
    return x;
}

void error_free(ErrorObject *x) { error_listen(x, false); }

void make_class() {
    qorclass *c = class_new("error", qor::as_method(error_new), qor::as_method(error_free),
                            sizeof(ErrorObject), nullptr, ATOM_DEFLONG, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(error_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(error_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(error_error), "error", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(error_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void error_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}
