/*
** core/messaging/msgdebug_traceloop.cpp — stopping a message: the nested run loop
** of the application with the patch line being crossed shown, stepping,
** continuing with breakpoints ignored, and the auto-step poll.
*/
#include "core/messaging/msgdebug_record.h"

#include "qor/attr.h"
#include "qor/eventpump.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/systime.h"

namespace {

// Holds a message in place by running the application's event loop inside the send.
// msg_stack_traceloop shows the debugger, highlights the line being crossed and blocks until
// msg_debug_step quits the nested loop, either on request or from the auto-step poll. The outcome
// is left in the shared debugger state, which the outlet hooks read when the send resumes:
// stepping stops again at the next connection, wantabort unwinds the message.
object *bound(const char *name) { return gensym(name)->thing; }

void *as_arg(qlong v) { return reinterpret_cast<void *>(v); }

object *patcher_of(object *x) {
    if (!x)
        return nullptr;
    void *p = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &p) == QERR_NONE && p)
        return static_cast<object *>(p);
    return static_cast<object *>(object_attr_getobj(x, gensym("patcher")));
}

bool application_quitting() {
    object *app = bound("qor");
    return app && object_attr_getlong(app, gensym("quitting")) != 0;
}

// The line between the top node's source and destination, pulsing, with
// its wiretap's number recorded; null when there is no such line.
object *highlight(msg_stack *x) {
    msg_stack_node *n = x->s_top;
    object *patcher = n ? patcher_of(n->n_destination) : nullptr;
    if (!patcher)
        return nullptr;
    // Two boxes can share several lines, so the outlet and inlet numbers pick the one being
    // crossed.
    auto *line = static_cast<object *>(
        object_method(patcher, gensym("linefromobjects"), n->n_source, n->n_destination,
                      as_arg(n->n_outletindex), as_arg(n->n_inletindex)));
    if (!line)
        return nullptr;
    object_method(n->n_source, gensym("reveal"), as_arg(1));
    object_method(line, gensym("pulsate"), as_arg(1));
    // Stored in the node so that its breakpoint attribute can report the number; without a wiretap
    // the node keeps 0.
    if (auto *tap = static_cast<object *>(object_attr_getobj(line, gensym("wiretap"))))
        n->n_watchpoint = object_attr_getlong(tap, gensym("id"));
    return line;
}

} // namespace

extern "C" {

void msg_stack_traceloop(msg_stack *x) {
    if (!x)
        return;
    qor::MsgDebugState &st = qor::msgdebug_state();
    object *poll = sysqelem_new(x, msg_debug_pollautostep, nullptr, nullptr);
    // The stop also works without the poll element; only auto-stepping is lost.
    if (poll)
        sysqelem_set(poll);
    if (object *app = bound("qor"))
        object_method(app, gensym("showdebugger"), as_arg(0), as_arg(1));
    // Set before the loop runs, so a plain step stops at the next connection too.
    // msg_debug_autocontinue clears it from inside the loop.
    st.stepping = true;
    g_msg_debug_intraceloop = 1;
    qor::msg_stack_modified(x);
    sysqelem_dequeue();
    object *line = highlight(x);
    if (st.autostep)
        st.nextsteptime = systime_ms() + st.autostepinterval;
    // Blocks here until the loop is told to quit.
    if (object *loop = bound("qorapplication"))
        object_method(loop, gensym("run"));
    // Quitting must not deliver the rest of the message: wantabort makes debug_target return
    // false, and the sends unwind.
    if (application_quitting()) {
        st.stepping = false;
        st.wantabort = true;
    } else if (line) {
        object_method(line, gensym("pulsate"));
    }
    g_msg_debug_intraceloop = 0;
    if (poll)
        freeobject(poll);
    qorapplication_triggerscheddequeue();
}

void msg_debug_step(void) {
    if (!g_msg_debug_intraceloop)
        return;
    if (object *loop = bound("qorapplication"))
        object_method(loop, gensym("quit"));
}

void msg_debug_autocontinue(void) {
    qor::MsgDebugState &st = qor::msgdebug_state();
    // The test needs stepping still set, so it comes before the flag is cleared.
    if (!msg_debug_canstep())
        return;
    st.stepping = false;
    st.ignorebreaks = true;
    msg_debug_step();
}

void msg_debug_pollautostep(void *, void *element) {
    qor::MsgDebugState &st = qor::msgdebug_state();
    if (st.autostep && systime_ms() > st.nextsteptime)
        msg_debug_step();
    // Re-arms itself for as long as the stop lasts.
    if (element && g_msg_debug_intraceloop)
        sysqelem_set(static_cast<object *>(element));
}

} // extern "C"
