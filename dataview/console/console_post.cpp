/*
** dataview/console/console_post.cpp
** The posting entry every posted line ends in, on any thread: the line
** becomes a row that crosses the queue to the console, or, while there is
** no console yet (early start-up, programs without one), goes to the
** posting sink so that no line is lost. Also the overflow report, and the
** request that drains the queue.
*/
#include "dataview/console/qorwindow.h"

#include "core/objects/object_serial.h"
#include "core/posting/post_sink.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "qor/defer.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <string>

namespace {

// Kind 4 lets the poster say which object and which number the row
// shows (a watchpoint names what it watches and its id).
void ask_info(object *&ob, long &kind, long &value) {
    kind = POSTROW_POST;
    static symbol *const info = gensym("info");
    if (!ob || object_isnogood(ob) || !object_getmethod(ob, info))
        return;
    object *shown = ob;
    qlong number = 0;
    object_method(ob, info, &shown, &number);
    ob = shown;
    value = static_cast<long>(number);
}

void report_overflow(void *owner, symbol *, short, atom *) {
    auto *x = static_cast<qorwindow *>(owner);
    if (x != qorwindow_get())
        return;
    qor::ConsoleState &s = *x->state;
    object *poster = s.overflow_poster.exchange(nullptr);
    const uint64_t serial = s.overflow_serial.exchange(0);
    s.lost = 0;
    s.overflow = false;
    if (poster && qor::object_byserial(serial) == poster)
        object_error_obtrusive(poster,
                               str_tr("Too many lines (more than %ld) were posted to the Qor "
                                      "Console at once; output truncated."),
                               static_cast<long>(s.queue->capacity()));
}

// The first post that finds the queue full notes its poster and queues
// one report; later ones only count until the report has run.
void note_overflow(qorwindow *x, Postrow *row) {
    qor::ConsoleState &s = *x->state;
    ++s.lost;
    bool expected = false;
    if (!s.overflow.compare_exchange_strong(expected, true))
        return;
    s.overflow_serial = row->serial;
    s.overflow_poster = row->reference;
    defer_low(x, report_overflow, nullptr, 0, nullptr);
}

void before_console(object *ob, long kind, const char *text) {
    std::string line(text, qor::post_linelength(text));
    qor::post_emit(static_cast<int>(kind), ob, line.c_str());
    if (g_qor_mirrortoconsole)
        cpost("%s\n", line.c_str());
}

} // namespace

extern "C" {

uint8_t g_qor_mirrortoconsole = 0;

void object_poststring(void *owner, qlong kind_in, qlong flags, const char *text) {
    if (!text)
        return;
    auto *ob = static_cast<object *>(owner);
    long kind = static_cast<long>(kind_in), value = 0;
    if (kind == POSTROW_INFO)
        ask_info(ob, kind, value);
    qorwindow *x = qorwindow_get();
    if (!x) {
        before_console(ob, kind, text);
        return;
    }
    Postrow *row = postrow_new(ob, kind, static_cast<long>(flags), text, value, x->loop);
    if (!row)
        return;
    // The row is still ours until it is queued. An installed sink hears
    // it now; the standard streams get it from the drain, on the main
    // thread, so posting threads never queue up on a stream's lock.
    if (qor::post_sink_installed())
        qor::post_emit(static_cast<int>(kind), ob, row->text);
    if (g_qor_mirrortoconsole)
        cpost("%s\n", row->text);
    if (x->state->queue->enqueue(&row, 1) == 0) {
        note_overflow(x, row);
        postrow_free(row);
    } else if (kind != POSTROW_POST) {
        ++x->state->errors;
    }
    qorwindow_qset(x);
}

void qorwindow_qset(qorwindow *x) {
    if (!x)
        return;
    // One request per drain: a post that finds one pending leaves the
    // main queue's lock alone.
    if (x->state->drain_requested.exchange(true, std::memory_order_acq_rel))
        return;
    if (qor::trace_enabled() && x->redraw_drain) {
        sysqelem_set(x->redraw_drain);
        return;
    }
    qelem_set(x->drain);
    qelem_set(x->update);
}

} // extern "C"
