/*
** runtime/application/application_scheduler.cpp
** The application object's scheduler and timing messages: timer time and
** interval, overdrive and its holds, event interval, slop, throttles,
** window refresh, stopping and resuming the scheduler, load-bang
** suspension, and a test that scheduled items of freed objects go.
*/
#include "runtime/application/application_hooks.h"
#include "runtime/application/application_overdrive.h"
#include "runtime/application/application_record.h"
#include "runtime/application/interface/interface.h"
#include "core/classes/class_record.h"
#include "qor/application.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <initializer_list>
#include "qor/systimer.h"

extern "C" {

// Requested state of overdrive. qor_overdrive writes it together with g_qor_preempt, the state in
// force.
uint8_t g_qor_wantpreempt = 0;
// A count of standing holds, not a flag: 0 means none. Being eight bits wide, it can count 255
// nested holds.
uint8_t g_qor_lockpreempt = 0;
// The state found by the first hold. It has meaning only while g_qor_lockpreempt is above 0.
uint8_t g_qor_savepreempt = 0;
uint8_t g_qor_flush = 1;
uint8_t g_qor_optionsdirty = 0;

} // extern "C"

namespace {

using qor::ApplicationObject;

atom float_atom(double v) {
    atom a;
    atom_setfloat(&a, v);
    return a;
}

void answer_float(symbol *to, double v) {
    qor::application_answer(to, gensym("float"), float_atom(v));
}

void qor_set(ApplicationObject *, double value) { systimer_settime(value); }

// Accepts 1 to 20, both ends included. Other values, such as 0.5, are dropped without an answer,
// and the options are marked dirty only after a real change.
void qor_interval(ApplicationObject *, double value) {
    if (value < 1.0 || value > 20.0)
        return;
    systimer_setinterval(value);
    g_qor_optionsdirty = 1;
}

void qor_sendinterval(ApplicationObject *, symbol *to) { answer_float(to, g_timer_increment); }

void qor_preempt(ApplicationObject *, qlong value) { qor::qor_setoverdrive(value); }
void qor_lockoverdrive_message(ApplicationObject *, qlong flag) { qor::qor_lockoverdrive(flag); }
void qor_unlockoverdrive_message(ApplicationObject *, qlong flag) {
    qor::qor_unlockoverdrive(flag);
}
// Reports the state last requested, not g_qor_preempt.
void qor_checkpreempt(ApplicationObject *, symbol *to) { qor::application_answer_int(to, g_qor_wantpreempt); }

void qor_usecontext(ApplicationObject *, qlong value) { utils_usecontext(value != 0); }

// Goes through the attribute instead of writing x->eventinterval, so that whatever setting the
// attribute involves still happens. The getter can read the field directly.
void qor_seteventinterval(ApplicationObject *x, qlong value) {
    if (value > 0)
        object_attr_setlong(x, gensym("eventinterval"), value);
}
void qor_geteventinterval(ApplicationObject *x, symbol *to) { qor::application_answer_int(to, x->eventinterval); }

// Lets through 1.0 and more. That also keeps out negative numbers, which the getter below uses for
// reading.
void qor_setslop(ApplicationObject *, double value) {
    if (value >= 1.0)
        sched_setslop(nullptr, value);
}
// Reads through the setter: -1.0 serves as the request to report, and the value comes back through
// the pointer.
void qor_getslop(ApplicationObject *, symbol *to) {
    double slop = 0;
    sched_setslop(&slop, -1.0);
    answer_float(to, slop);
}

// The three throttle setters take positive numbers only, because their getters pass -1 to the same
// functions to read the value.
void qor_setpollthrottle(ApplicationObject *, qlong n) {
    if (n > 0)
        sched_setpollthrottle(n, nullptr);
}
void qor_getpollthrottle(ApplicationObject *, symbol *to) {
    qor::application_answer_int(to, sched_setpollthrottle(-1, nullptr));
}
void qor_setqueuethrottle(ApplicationObject *, qlong n) {
    if (n > 0)
        sched_setqueuethrottle(n, nullptr);
}
void qor_getqueuethrottle(ApplicationObject *, symbol *to) {
    qor::application_answer_int(to, sched_setqueuethrottle(-1, nullptr));
}
void qor_setsysqelemthrottle(ApplicationObject *, qlong n) {
    if (n > 0)
        sysqelem_setthrottle(n, nullptr);
}
// Unlike the poll and queue throttles, whose value is the function's result, this one comes back
// through the pointer argument.
void qor_getsysqelemthrottle(ApplicationObject *, symbol *to) {
    qlong n = 0;
    sysqelem_setthrottle(-1, &n);
    qor::application_answer_int(to, n);
}

// The drawing layer is told of a new period only where it can use one;
// here it redraws when asked, so the period is all there is to keep.
void qor_refreshrate(ApplicationObject *, double hz) {
    // Kept as a period in milliseconds: 50 Hz is stored as 20. Zero is refused because it has no
    // period.
    if (hz != 0.0)
        g_qor_flushrate = 1000.0 / hz;
}
// Turns the period back into a rate, so 20 answers 50. A period of 0 answers 0 instead of dividing
// by it.
void qor_getrefreshrate(ApplicationObject *, symbol *to) {
    answer_float(to, g_qor_flushrate != 0.0 ? 1000.0 / g_qor_flushrate : 0.0);
}
void qor_enablerefresh(ApplicationObject *, qlong on) { g_qor_flush = on != 0; }
void qor_getenablerefresh(ApplicationObject *, symbol *to) { qor::application_answer_int(to, g_qor_flush); }

void qor_stopscheduler(ApplicationObject *, symbol *, qlong, atom *) { sched_stop(); }
void qor_resume(ApplicationObject *, symbol *, qlong, atom *) { sched_restart(); }

// The result atom is set to 0 before the hook runs, so the caller finds a defined value even when
// no hook is installed. The return is QERR_NONE in either case.
qerr qor_loadbangsuspend(ApplicationObject *, symbol *, qlong, atom *, atom *rv) {
    if (rv)
        atom_setlong(rv, 0);
    if (auto suspend = qor::application_hooks().loadbang_suspend)
        suspend();
    return QERR_NONE;
}
qerr qor_loadbangresume(ApplicationObject *, symbol *, qlong, atom *, atom *rv) {
    if (rv)
        atom_setlong(rv, 0);
    if (auto resume = qor::application_hooks().loadbang_resume)
        resume();
    return QERR_NONE;
}

// Stands in as the function to schedule. It does nothing because the items are meant to be removed
// before they come due.
void say(void *, symbol *, short, atom *) {}

// Items scheduled for objects freed before they are due must go with them.
void qor_testschedulepurge(ApplicationObject *) {
    // The delay is so long that the item is still waiting when its object is freed on the next
    // line. This is the plain case of one object with one item.
    stringobj *hello = string_new("hello");
    schedule_defer(hello, say, 1000000, nullptr, 0, nullptr);
    object_free(hello);
    const char *texts[] = {"hello again", "hello", "again"};
    stringobj *made[3] = {};
    // All three are scheduled, at 1000000, 2000000 and 3000000, before the first is freed. Each
    // removal then has to pick one object's item out of several and leave the others in the queue.
    for (int i = 0; i < 3; ++i) {
        made[i] = string_new(texts[i]);
        schedule_defer(made[i], say, 1000000 * (i + 1), nullptr, 0, nullptr);
    }
    for (stringobj *s : made)
        object_free(s);
}

void ignore(ApplicationObject *) {}

} // namespace

namespace qor {

// The old state is read before it is overwritten, since sched_preempt needs both to see what
// changed. The interface is told last, when the scheduler has already switched. A value such as 5
// counts as 1.
void qor_overdrive(qlong value) {
    const uint8_t now = value != 0;
    const uint8_t was = g_qor_preempt;
    g_qor_wantpreempt = now;
    g_qor_preempt = now;
    sched_preempt(was, now);
    interface_overdrive_changed(now);
}

// With the application object bound and its attribute present, the attribute is set and its setter
// does the switching, so the preference and the scheduler agree. Without them, for instance before
// the object exists, the switch is run directly.
void qor_setoverdrive(qlong value) {
    object *app = gensym("qor")->thing;
    if (app && object_attr_get(app, gensym("overdrive")))
        object_attr_setchar(app, gensym("overdrive"), static_cast<int8_t>(value != 0));
    else
        qor_overdrive(value);
}

// Suppose overdrive is on. A hold with 0 saves 1 and turns it off; a nested hold with 1 turns it
// on again; a third hold with 0 leaves it on, because a nested hold yields flag or current state.
// Three releases are then needed, and the last one restores the saved 1.
void qor_lockoverdrive(qlong flag) {
    const uint8_t count = g_qor_lockpreempt;
    const uint8_t current = g_qor_preempt;
    qlong next = flag;
    // Only the first hold saves the state. Saving at each one would overwrite the state from
    // before the holds with one a hold had made.
    if (count == 0)
        g_qor_savepreempt = current;
    else
        next = flag != 0 || current != 0;
    // Counted before the switch runs, so code called by the switch already sees the hold.
    ++g_qor_lockpreempt;
    qor_setoverdrive(next);
}

// A release that leaves other holds changes nothing: the holds still
// standing decided the state, and only the last release may undo it.
void qor_unlockoverdrive(qlong) {
    // A release without a hold is ignored; otherwise the unsigned count would wrap from 0 to 255
    // and the next hold would not save the state.
    if (g_qor_lockpreempt == 0)
        return;
    if (--g_qor_lockpreempt == 0)
        qor_setoverdrive(g_qor_savepreempt);
}

// Each type list must match its handler's parameters. The getters take ATOM_SYM, the name of the
// object that is to receive the answer.
void application_addschedulermessages(qorclass *c) {
    class_addmethod(c, as_method(qor_set), "set", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(qor_preempt), "preempt", ATOM_LONG, 0);
    // The holds are ATOM_CANT, meant for code that pairs each hold with a release and not for
    // typed messages.
    class_addmethod(c, as_method(qor_lockoverdrive_message), "lockoverdrive", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_unlockoverdrive_message), "unlockoverdrive", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_checkpreempt), "checkpreempt", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_interval), "interval", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(qor_sendinterval), "sendinterval", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_usecontext), "usecontext", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_seteventinterval), "seteventinterval", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_geteventinterval), "geteventinterval", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_setslop), "setslop", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(qor_getslop), "getslop", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_setpollthrottle), "setpollthrottle", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_getpollthrottle), "getpollthrottle", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_setqueuethrottle), "setqueuethrottle", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_getqueuethrottle), "getqueuethrottle", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_setsysqelemthrottle), "setsysqelemthrottle", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_getsysqelemthrottle), "getsysqelemthrottle", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_refreshrate), "refreshrate", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(qor_getrefreshrate), "getrefreshrate", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_enablerefresh), "enablerefresh", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_getenablerefresh), "getenablerefresh", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_stopscheduler), "stopscheduler", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_resume), "resume", ATOM_GIMME, 0);
    // ATOM_GIMMEBACK goes with handlers that have the extra `rv` atom for a result.
    class_addmethod(c, as_method(qor_loadbangsuspend), "loadbangsuspend", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(qor_loadbangresume), "loadbangresume", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(qor_testschedulepurge), "testschedulepurge", 0);
    // These four share an empty handler, so they are accepted without effect; "stop" in particular
    // does not stop the scheduler, which "stopscheduler" does.
    class_addmethod(c, as_method(ignore), "stop", ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(ignore), "write", ATOM_LONG, 0);
    class_addmethod(c, as_method(ignore), "start", 0);
    class_addmethod(c, as_method(ignore), "granularity", ATOM_LONG, 0);
    // Marks the listed methods documented, after they have been added. A new message has to be
    // named here as well to be marked.
    for (const char *name :
         {"preempt", "checkpreempt", "interval", "sendinterval", "seteventinterval",
          "geteventinterval", "setslop", "getslop", "setpollthrottle", "getpollthrottle",
          "setqueuethrottle", "getqueuethrottle", "setsysqelemthrottle", "getsysqelemthrottle",
          "refreshrate", "getrefreshrate", "enablerefresh", "getenablerefresh"})
        application_setdocumented(c, name, 0);
}

// The tracer holds overdrive off while it runs, so that scheduler work
// stays on the main thread where it can stop.
void application_trace_hold() { qor_lockoverdrive(0); }
// Must follow each application_trace_hold exactly once, since both work on the shared hold count.
// The 0 has no effect: a release ignores its argument.
void application_trace_release() { qor_unlockoverdrive(0); }

} // namespace qor

extern "C" {

qlong serialno(void) { return g_qor_serialno; }

} // extern "C"
