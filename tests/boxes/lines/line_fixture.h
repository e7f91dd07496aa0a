/*
** tests/boxes/lines/line_fixture.h
** Patch lines between boxes at known places: a box class with as many
** outlets as asked, a line from the second outlet of a box at (100, 200)
** to a box at (300, 400), and the ends and midpoints the tests compare.
*/
#pragma once

#include "patcher/patcher_fixture.h"

#include "runtime/scheduler/scheduler_seams.h"

#include "boxes/lines/patchline_record.h"
#include "boxes/lines/patchline_shape.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/patchline.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace qor::test {

// The timer the animations read, moved by hand; it only ever moves forward,
// across tests too, as the scheduler's time never goes back.
struct LineClock {
    static inline std::atomic<double> now{1000.0};
    static double read() { return now.load(); }
};

// Installs the hand-moved timer for the scope and runs clocks and the main
// queue as time passes, never by sleeping.
class LineTime {
public:
    LineTime() : saved_(runtime_seams()) {
        // The real timer of earlier tests of the process may have run ahead
        // of the hand-moved one: the scheduler's time would then stand still
        // until the hand caught up.
        const double real = timer_now();
        if (LineClock::now.load() < real)
            LineClock::now = real;
        runtime_seams().timer_now = LineClock::read;
        advance(1000);
    }
    ~LineTime() { runtime_seams() = saved_; }
    LineTime(const LineTime &) = delete;
    LineTime &operator=(const LineTime &) = delete;
    // Moves time on in small steps, running what falls due at each.
    static void advance(double ms, double step = 3) {
        for (double done = 0; done < ms; done += step) {
            LineClock::now = LineClock::now.load() + std::min(step, ms - done);
            pass();
        }
    }
    static void pass() {
        sched_poll(1);
        for (int i = 0; i < 4; i++) {
            sched_dequeue();
            sysqelem_dequeue();
        }
    }

private:
    RuntimeSeams saved_;
};

struct OutletsBox {
    jbox b;
};

inline void outletsbox_free(OutletsBox *x) { jbox_free(&x->b); }

inline qorclass *outletsbox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("line_test_box", nullptr, M(outletsbox_free), sizeof(OutletsBox),
                                nullptr, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        return k;
    }();
    return c;
}

class LineTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p = patcher();
        set_curved_quietly(0);
    }
    object *outlets_box(qlong outlets, qrect at) {
        auto *x = static_cast<OutletsBox *>(object_alloc(outletsbox_class()));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        for (qlong i = 0; i < outlets; i++)
            outlet_append(x, nullptr, nullptr);
        jbox_set_patching_rect(&x->b.b_ob, &at);
        return &x->b.b_ob;
    }
    // From outlet 1 of a box at (100, 200), 60 wide: starts at (150.5,
    // 220.5); to inlet 0 of a box at (300, 400): ends at (309.5, 400.5).
    object *make_line() {
        from = outlets_box(2, {100, 200, 60, 22});
        to = outlets_box(0, {300, 400, 60, 22});
        return jpatchline_new(p, from, 1, to, 0);
    }
    static void set_midpoints(object *line, std::vector<double> values) {
        std::vector<atom> atoms(values.size());
        for (size_t i = 0; i < values.size(); i++)
            atom_setfloat(&atoms[i], values[i]);
        object_attr_setvalueof(line, gensym("midpoints"), qlong(atoms.size()), atoms.data());
    }
    static std::vector<double> midpoints(object *line) {
        qlong argc = 0;
        atom *argv = nullptr;
        std::vector<double> out;
        if (object_attr_getvalueof(line, gensym("midpoints"), &argc, &argv) == QERR_NONE) {
            for (qlong i = 0; i < argc; i++)
                out.push_back(atom_getfloat(argv + i));
        }
        if (argv)
            sysmem_freeptr(argv);
        return out;
    }
    // As the preference file sets it at start-up: no morph.
    static void set_curved_quietly(qlong curved) {
        eventcontext_begin(EVENTCONTEXT_STARTUP, 0, nullptr, nullptr);
        jpatchline_setcurved(curved);
        eventcontext_end();
    }
    static jpatchline *rec(object *line) { return reinterpret_cast<jpatchline *>(line); }

    object *p = nullptr;
    object *from = nullptr;
    object *to = nullptr;
    static constexpr double kStartX = 150.5, kStartY = 220.5, kEndX = 309.5, kEndY = 400.5;
};

} // namespace qor::test
