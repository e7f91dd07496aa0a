/*
** runtime/events/eventpump_object.cpp
** The run-loop object "qorapplication": the one instance owns the event
** pump, runs the message loop nested and leaves it, follows the
** application object's "eventinterval", and is the door through which any
** thread asks the pump for a pass.
*/
#include "core/utilities/c_edge.h"
#include "runtime/events/eventpump.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/eventpump.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace juce {
// The UI library's own message dispatch on this platform; its header
// keeps it private, but a nested loop needs exactly this step.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

struct RunLoopObject {
    // Has to stay the first member: callers hold the address of ob, and run, quit, notify and
    // runloop_depth cast it straight back to the whole record.
    object ob;
    // Raised by run and lowered by quit; a run ends once this differs from the value it was
    // entered with.
    qlong runDepth;
    qor::MainThreadEventHandler *handler;
};

qorclass *runloop_class = nullptr;
symbol *sym_qor = nullptr;
symbol *sym_eventinterval = nullptr;

// Requests come from any thread while the main thread may be freeing the
// instance at shut-down; the pointer and its use are kept together.
std::mutex instance_lock;
RunLoopObject *instance = nullptr;

// Calls fn with instance_lock held, so runloop_free cannot delete the handler in the middle of a
// request. Without an instance the request is simply dropped.
template <typename Fn> void with_handler(Fn fn) {
    const std::lock_guard<std::mutex> hold(instance_lock);
    if (instance && instance->handler)
        fn(*instance->handler);
}

object *application_object() { return sym_qor ? sym_qor->thing : nullptr; }

// The fallback answers only when no application object is bound, so callers pass the interval
// already in force to leave it unchanged.
double read_event_interval(double fallback) {
    object *app = application_object();
    if (!app)
        return fallback;
    return static_cast<double>(object_attr_getlong(app, sym_eventinterval));
}

void *runloop_new(symbol *, short, atom *) {
    auto *x = static_cast<RunLoopObject *>(object_alloc(runloop_class));
    if (!x)
        return nullptr;
    x->runDepth = 0;
    auto make = qor::pump_hooks().make_handler;
    x->handler = make ? make() : new qor::MainThreadEventHandler();
    return x;
}

void runloop_free(RunLoopObject *x) {
    if (object *app = application_object())
        object_detach_byptr(x, app);
    {
        // Unpublishing comes before the delete: taking the lock waits out a request already inside
        // with_handler, and later ones find null. A record that is not the published one leaves
        // the pointer alone.
        const std::lock_guard<std::mutex> hold(instance_lock);
        if (instance == x)
            instance = nullptr;
    }
    delete x->handler;
    x->handler = nullptr;
}

void quit_application() {
    if (qor::pump_hooks().quit_application)
        qor::pump_hooks().quit_application();
    else
        juce::JUCEApplicationBase::quit();
}

void route_scheduler_requests() {
    qor::RuntimeSeams &s = qor::runtime_seams();
    s.request_queue_pass = qorapplication_triggerscheddequeue;
    s.request_redraw_pass = qorapplication_triggersysqelemdequeue;
    s.request_poll = qorapplication_triggerschedpoll;
}

// A missing message manager also ends the loop, and the lookup does not create a new one during
// shut-down.
bool loop_must_end() {
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    return !mm || mm->hasStopMessageBeenSent();
}

} // namespace

namespace qor {

qlong &runloop_depth(object *runloop) {
    return reinterpret_cast<RunLoopObject *>(runloop)->runDepth;
}

} // namespace qor

extern "C" {

void qorapplication_initclass(void) {
    sym_qor = gensym("qor");
    sym_eventinterval = gensym("eventinterval");
    // Done before the early return, so the seams are set again even when the class already exists.
    route_scheduler_requests();
    if (runloop_class)
        return;
    qorclass *c =
        class_new("qorapplication", qor::as_method(runloop_new), qor::as_method(runloop_free),
                  sizeof(RunLoopObject), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(qorapplication_run), "run", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(qorapplication_quit), "quit", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(qorapplication_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    runloop_class = c;
}

object *qorapplication_init(void) {
    qorapplication_initclass();
    if (instance)
        return &instance->ob;
    auto *x = static_cast<RunLoopObject *>(object_new(gensym("nobox"), gensym("qorapplication")));
    if (!x)
        return nullptr;
    // The pump's interval is whole milliseconds, as the attribute is read.
    x->handler->setEventInterval(read_event_interval(x->handler->eventInterval()));
    gensym("qorapplication")->thing = &x->ob;
    if (object *app = application_object())
        object_attach_byptr_register(x, app, gensym("nobox"));
    {
        const std::lock_guard<std::mutex> hold(instance_lock);
        instance = x;
    }
    // Requests made before the instance was published were dropped by with_handler, so one redraw
    // and one queue pass are asked for here.
    x->handler->triggerSysqelemDequeue();
    x->handler->triggerSchedDequeue();
    return &x->ob;
}

void qorapplication_free(void) {
    RunLoopObject *x = instance;
    if (!x)
        return;
    // The name is unbound before the object is freed, so a lookup like the one in nested_wait
    // cannot return a dying object. A binding to something else is kept.
    symbol *name = gensym("qorapplication");
    if (name->thing == &x->ob)
        name->thing = nullptr;
    object_free(x);
}

void qorapplication_triggerscheddequeue(void) {
    with_handler([](qor::MainThreadEventHandler &h) { h.triggerSchedDequeue(); });
}

void qorapplication_triggersysqelemdequeue(void) {
    with_handler([](qor::MainThreadEventHandler &h) { h.triggerSysqelemDequeue(); });
}

void qorapplication_triggerschedpoll(void) {
    with_handler([](qor::MainThreadEventHandler &h) { h.triggerSchedPoll(); });
}

// Each nested run holds its own depth. With an outer run at 1 and an inner one at 2, a quit lowers
// runDepth to 1: the inner loop returns, while the outer finds its own 1 again and goes on.
void *qorapplication_run(object *ob) {
    auto *x = reinterpret_cast<RunLoopObject *>(ob);
    const qlong depth = ++x->runDepth;
    while (x->runDepth == depth && !loop_must_end()) {
        // Messages go out in batches of about 10 ms, so the stop test of the outer loop is still
        // reached when the queue never empties.
        const auto until = juce::Time::getMillisecondCounter() + 10;
        bool idle = true;
        while (x->runDepth == depth && juce::Time::getMillisecondCounter() < until)
            if (qor::edge(false, [] { return juce::dispatchNextMessageOnSystemQueue(true); }))
                idle = false;
            else
                break;
        // Sleeps only after a batch that dispatched nothing, which keeps an empty queue from
        // spinning without delaying a busy one.
        if (idle && x->runDepth == depth)
            juce::Thread::sleep(1);
    }
    return nullptr;
}

// Lowering runDepth only marks the innermost run as finished; it returns when control is back in
// its loop. At depth 0 there is no run to leave, so a nonzero really quits the application and
// zero does nothing.
qlong qorapplication_quit(object *ob, qlong really) {
    auto *x = reinterpret_cast<RunLoopObject *>(ob);
    if (really) {
        if (x->runDepth <= 0)
            qor::edge(quit_application);
        else
            --x->runDepth;
    } else if (x->runDepth > 0) {
        --x->runDepth;
    }
    return 0;
}

void qorapplication_notify(object *ob, symbol *, symbol *message, void *sender, void *data) {
    auto *x = reinterpret_cast<RunLoopObject *>(ob);
    object *app = application_object();
    // Only attribute changes of the application object itself count; other senders and messages
    // are ignored.
    if (!app || sender != app || message != gensym("attr_modified") || !data)
        return;
    auto *name = static_cast<symbol *>(object_method(data, gensym("getname")));
    if (name != sym_eventinterval)
        return;
    x->handler->setEventInterval(read_event_interval(x->handler->eventInterval()));
}

} // extern "C"
