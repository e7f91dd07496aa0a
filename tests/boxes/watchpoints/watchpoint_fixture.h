/*
** tests/boxes/watchpoints/watchpoint_fixture.h
** A patcher with a sending box and a receiving box of the class
** "wiretap_sink" joined by one line, the watchpoint on it, tracing
** switched on and off, and the watchpoint's readers as strings.
*/
#pragma once

#include "patcher/patcher_fixture.h"

#include "boxes/lines/patchline_record.h"
#include "boxes/watchpoints/wiretap.h"
#include "boxes/watchpoints/wiretap_record.h"

#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/msgdebug.h"
#include "qor/patchline.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace qor::test {

// A box that takes every kind of message and counts them.
struct SinkBox {
    // Stays the first member: one address then serves both as the object in calls such as
    // &to->b.b_ob and as the SinkBox the methods receive.
    jbox b;
    // Atomic because the thread test delivers messages from outside the main thread.
    std::atomic<qlong> taken;
};

// Relaxed order is enough: the number publishes no other data, and the thread test reads it after
// join.
inline void sink_take(SinkBox *x) { x->taken.fetch_add(1, std::memory_order_relaxed); }
inline void sink_bang(SinkBox *x) { sink_take(x); }
inline void sink_int(SinkBox *x, qlong) { sink_take(x); }
inline void sink_float(SinkBox *x, double) { sink_take(x); }
inline void sink_anything(SinkBox *x, symbol *, qlong, atom *) { sink_take(x); }
inline void sink_free(SinkBox *x) { jbox_free(&x->b); }

// The class is built on the first call and the same pointer is answered afterwards. Its name shows
// up in printed lines as "(to wiretap_sink)".
inline qorclass *sink_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("wiretap_sink", nullptr, M(sink_free), sizeof(SinkBox), nullptr, 0);
        class_addmethod(k, M(sink_bang), "bang", 0);
        class_addmethod(k, M(sink_int), "int", ATOM_LONG, 0);
        class_addmethod(k, M(sink_float), "float", ATOM_FLOAT, 0);
        class_addmethod(k, M(sink_anything), "list", ATOM_GIMME, 0);
        class_addmethod(k, M(sink_anything), "anything", ATOM_GIMME, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        return k;
    }();
    return c;
}

// SetUp joins outlet 0 of from to inlet 0 of to. A test then calls tap for a watchpoint, switches
// tracing on and sends through out.
class WatchpointTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        wiretap_initclass();
        p = patcher();
        from = box(p);
        to = sink(p);
        // The outlet must exist before the line, which names it by index 0.
        out = outlet_append(from, nullptr, nullptr);
        joined = jpatchline_new(p, &from->b.b_ob, 0, &to->b.b_ob, 0);
        ASSERT_NE(joined, nullptr);
    }
    void TearDown() override {
        // Tracing is a global switch, so it goes off here or the next test would start with it on.
        trace_enable(0);
        PatcherTest::TearDown();
        EXPECT_EQ(wiretap_count(), 0) << "a watchpoint outlived its line";
    }
    SinkBox *sink(object *in) {
        auto *x = static_cast<SinkBox *>(object_alloc(sink_class()));
        object_obex_store(x, gensym("#P"), in);
        jbox_new(&x->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        jbox_iosetup(&x->b.b_ob, &x->b.b_ob);
        return x;
    }
    static void set_info(object *line, qlong id, qlong flags) {
        atom a[2];
        atom_setlong(a, id);
        atom_setlong(a + 1, flags);
        object_attr_setvalueof(line, gensym("wiretap_info"), 2, a);
    }
    // Answers {-1, -1} when the read fails or does not give two atoms, which stays distinct from
    // the {0, 0} of a line without a watchpoint.
    static std::pair<qlong, qlong> info(object *line) {
        qlong argc = 0;
        atom *argv = nullptr;
        std::pair<qlong, qlong> out{-1, -1};
        if (object_attr_getvalueof(line, gensym("wiretap_info"), &argc, &argv) == QERR_NONE &&
            argc == 2)
            out = {atom_getlong(argv), atom_getlong(argv + 1)};
        if (argv)
            sysmem_freeptr(argv);
        return out;
    }
    // The watchpoint on the line, made with the flags.
    object *tap(qlong flags = WIRETAP_FLAG_MONITOR, qlong id = 1) {
        // Going through the attribute makes the line own the watchpoint; one made with wiretap_new
        // must be freed by its test before TearDown counts.
        set_info(joined, id, flags);
        return jpatchline_get_wiretap(joined);
    }
    static std::string last(object *tap) {
        char text[256];
        wiretap_lastmessage_text(tap, text, sizeof text);
        return text;
    }
    // With n at 0 the reader picks its own number, three. The size comes before the buffer here,
    // unlike in last.
    static std::string recent(object *tap, qlong n = 0) {
        char text[512];
        wiretap_historyrecent(tap, n, sizeof text, text);
        return text;
    }

    object *p = nullptr;
    TestBox *from = nullptr;
    SinkBox *to = nullptr;
    outlet *out = nullptr;
    object *joined = nullptr;
};

} // namespace qor::test
