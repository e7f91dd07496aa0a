/*
** tests/boxes/lines/patchline_types_test.cpp
** What a patch line carries and how it asks about it: types through the
** inlets of subpatchers, paint methods chosen and replaced, the probe
** methods of the source object, the probe phase, and the event probe,
** which costs an outlet nothing until a line watches it.
*/
#include "patcher/patcher_fixture.h"

#include "boxes/lines/patchline_record.h"
#include "boxes/lines/patchline_types.h"
#include "core/messaging/inout_internal.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "patcher/patchers/patcher_object.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// A box whose object answers the probe methods a patch line may ask for. The answers are fixed or
// set by a test, so a value that comes back through the line shows which method gave it.
struct ProbeBox {
    jbox b;
    qlong channels; // what "signal_probechannels" answers; 0: leaves it
    // Counts the calls of signal_startprobe on this box, so a test can tell which of several boxes
    // of the class was asked.
    qlong calls;
};

void probebox_free(ProbeBox *x) { jbox_free(&x->b); }
// Adding the ordinal to 40 makes the answer show which outlet was asked for, and keeps it apart
// from the 0 of a line that gets no answer: outlet 0 gives 40.
void *signal_startprobe(ProbeBox *x, qlong ordinal) {
    x->calls++;
    return reinterpret_cast<void *>(intptr_t(40 + ordinal));
}
// The answer goes out through count; the null return carries nothing.
void *signal_probechannels(ProbeBox *x, qlong, qlong *count) {
    *count = x->channels;
    return nullptr;
}
// 6 matches neither the 4 that a test puts in channels nor the 1 of an untyped line, so a count of
// 6 can have come from here alone.
void *multichanneloutputs(ProbeBox *, qlong) { return reinterpret_cast<void *>(intptr_t(6)); }
void *anything(ProbeBox *, symbol *, qlong, atom *) { return nullptr; }
void *takes_signal(ProbeBox *) { return nullptr; }
void probebox_int(ProbeBox *, qlong) {}

// The class is built on the first call and kept in a static, so its name is registered once
// however many boxes the tests make.
qorclass *probebox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("lines_probe_box", nullptr, M(probebox_free), sizeof(ProbeBox),
                                nullptr, 0);
        // The ATOM_CANT methods take plain C arguments, such as an ordinal or a pointer to fill,
        // and not atoms.
        class_addmethod(k, M(signal_startprobe), "signal_startprobe", ATOM_CANT, 0);
        class_addmethod(k, M(signal_probechannels), "signal_probechannels", ATOM_CANT, 0);
        class_addmethod(k, M(multichanneloutputs), "multichanneloutputs", ATOM_CANT, 0);
        class_addmethod(k, M(probebox_int), "int", ATOM_LONG, 0);
        class_addmethod(k, M(takes_signal), "signal", 0);
        class_addmethod(k, M(takes_signal), "wug_matrix", 0);
        class_addmethod(k, M(anything), "anything", ATOM_GIMME, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        return k;
    }();
    return c;
}

// A view that reads the probed message as soon as it hears of it.
struct ReadingView {
    // Stays the first member: the patcher is given &ob, and the class's methods take that same
    // address as a ReadingView.
    object ob;
    // Set by the test before the view is linked, since readingview_free unlinks from it.
    object *patcher;
    qlong read;
};

// Expects the notice's name in argv[0] and the line that sent it in argv[1]. The count is checked
// first, so a short notice is dropped before either atom is read.
void *readingview_notice(ReadingView *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || atom_getsym(argv) != gensym("watchpoint_gotmessage"))
        return nullptr;
    symbol *s = nullptr;
    // Goes in as the room in the array and comes back as the number of atoms filled in. With 0
    // back, room was never written, so read becomes -1 instead of a stray value.
    qlong count = 10;
    atom room[10];
    atom *atoms = room;
    object_method(atom_getobj(argv + 1), gensym("eventprobe_getdata"), &s, &count, &atoms);
    x->read = count ? atom_getlong(room) : -1;
    return nullptr;
}

// Unlinks first, so the patcher does not go on notifying a view whose memory is gone.
void readingview_free(ReadingView *x) { jpatcher_unlinkview(x->patcher, &x->ob); }

qorclass *readingview_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("lines_reading_view", nullptr, M(readingview_free),
                                sizeof(ReadingView), nullptr, 0);
        class_addmethod(k, M(readingview_notice), "linenotify", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

// Tells which painter ran last: 1 for paint_a, 2 for paint_b.
int g_painted = 0;
void paint_a(object *, object *, qlong, qlong) { g_painted = 1; }
void paint_b(object *, object *, qlong, qlong) { g_painted = 2; }

class LineTypes : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        jpatchline_initclass();
        p = patcher();
    }
    // JBOX_DRAWFIRSTIN already gives the box its own leftmost inlet, number 0, so the one appended
    // here is number 1. That lets a test end two lines at the same box. A null type leaves the
    // outlet untyped.
    ProbeBox *probebox(double x, symbol *type = nullptr) {
        auto *b = static_cast<ProbeBox *>(object_alloc(probebox_class()));
        object_obex_store(b, gensym("#P"), p);
        jbox_new(&b->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        inlet_append(b, b, nullptr, nullptr);
        outlet_append(b, nullptr, type);
        qrect r = {x, 10, 40, 20};
        jbox_set_patching_rect(&b->b.b_ob, &r);
        return b;
    }
    static object *ob(ProbeBox *b) { return &b->b.b_ob; }
    // Views the line as its record, to reach fields such as l_paintmethod and l_probephase; the
    // object passed must be a patch line.
    static jpatchline *rec(object *line) { return reinterpret_cast<jpatchline *>(line); }
    object *p = nullptr;
};

TEST_F(LineTypes, TheOutletsTypeChoosesThePainterAndARegistrationReplacesIt) {
    ProbeBox *sig = probebox(10, gensym("signal")), *plain = probebox(100), *to = probebox(200);
    object *line = jpatchline_new(p, ob(sig), 0, ob(to), 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(jpatchline_gettype(line), gensym("signal"));
    EXPECT_EQ(jpatchline_issignaltype(line), 1);
    EXPECT_EQ(jpatchline_ismultichannelsignal(line), 0);
    object *untyped = jpatchline_new(p, ob(plain), 0, ob(to), 1);
    // An untyped outlet leaves this null, so fn may be called below only after defpaintmethod has
    // named a registered type.
    EXPECT_EQ(rec(untyped)->l_paintmethod, nullptr);
    object_attr_setsym(untyped, gensym("defpaintmethod"), gensym("signal"));
    EXPECT_EQ(jpatchline_issignaltype(untyped), 1);
    // A second painter for a type serves lines that choose afterwards.
    jpatchline_addpaintmethod(gensym("lines_test_type"), paint_a, 3, 3);
    object_attr_setsym(untyped, gensym("defpaintmethod"), gensym("lines_test_type"));
    rec(untyped)->l_paintmethod->fn(untyped, nullptr, 0, 0);
    EXPECT_EQ(g_painted, 1);
    // Lines hold a bare pointer to their entry, so registering a type again must leave the old
    // entry where it is. The line moves to paint_b once jpatchline_initpaintmethod looks its type
    // up again.
    const jpatchline_paintentry *chosen = rec(untyped)->l_paintmethod;
    jpatchline_addpaintmethod(gensym("lines_test_type"), paint_b, 3, 3);
    EXPECT_EQ(rec(untyped)->l_paintmethod, chosen); // still valid, not re-chosen
    jpatchline_initpaintmethod(untyped);
    rec(untyped)->l_paintmethod->fn(untyped, nullptr, 0, 0);
    EXPECT_EQ(g_painted, 2);
}

TEST_F(LineTypes, ALineFromASubpatchersInletTakesEveryTypeReachingItOutside) {
    // Inside: an "inlet" object's outlet relays what reaches the box's
    // inlet outside, where a signal and a matrix line both arrive.
    ProbeBox *inner = probebox(10), *to = probebox(100);
    ProbeBox *holder = probebox(300);
    ProbeBox *sig = probebox(400, gensym("signal")), *mat = probebox(500, gensym("wug_matrix"));
    // The relay is an inlet of holder that leads to inner's outlet. Asking the line for its type
    // therefore has to go back from that outlet, through the relay, to the outlets of sig and mat.
    inlet *relay = inlet_append(ob(holder), outlet_nth(ob(inner), 0), nullptr, nullptr);
    inlet_chain(relay);
    ASSERT_EQ(outlet_add(outlet_nth(ob(sig), 0), relay), QERR_NONE);
    ASSERT_EQ(outlet_add(outlet_nth(ob(mat), 0), relay), QERR_NONE);
    object *line = jpatchline_new(p, ob(inner), 0, ob(to), 0);
    ASSERT_NE(line, nullptr);
    // gettype can name just one of the two types that arrive, while istype below says yes to both.
    EXPECT_EQ(jpatchline_gettype(line), gensym("signal"));
    EXPECT_EQ(jpatchline_issignaltype(line), 1);
    EXPECT_EQ(jpatchline_istype(line, gensym("signal")), 1);
    EXPECT_EQ(jpatchline_istype(line, gensym("wug_matrix")), 1);
    EXPECT_EQ(jpatchline_istype(line, gensym("multichannelsignal")), 0);
    // The probe goes to the object the chain reached, with its ordinal.
    qlong result = 0;
    object_method(line, gensym("startprobe"), &result);
    EXPECT_EQ(result, 40);
    // The 40 alone would not settle it, because inner is of the same class and would give 40 for
    // its outlet 0 too. The call count shows that sig was asked.
    EXPECT_EQ(sig->calls, 1);
    EXPECT_EQ(rec(line)->l_probing, 1);
    // These connections were made with outlet_add and not by a patch line, so the test takes them
    // apart itself.
    outlet_rm(outlet_nth(ob(sig), 0), relay);
    outlet_rm(outlet_nth(ob(mat), 0), relay);
}

TEST_F(LineTypes, ProbeValuesAndChannelsFallBackWhenTheSourceHasNoAnswer) {
    ProbeBox *sig = probebox(10, gensym("signal")), *to = probebox(100);
    ProbeBox *plain = probebox(200);
    object *line = jpatchline_new(p, ob(sig), 0, ob(to), 0);
    // Starts at 5 so that the 0 expected below must have been written by the call.
    qlong count = 5;
    atom *values = nullptr;
    object_method(line, gensym("getprobevalue"), nullptr, &count, &values);
    EXPECT_EQ(count, 0); // no "signal_probevalue"
    struct Case {
        qlong answered;
        qlong want;
    } cases[] = {{4, 4}, {0, 6}}; // 0: the multichannel outputs decide
    for (const Case &c : cases) {
        sig->channels = c.answered;
        EXPECT_EQ(object_attr_getlong(line, gensym("channels")), c.want);
    }
    // This box has the same probe methods as sig, but its outlet has no type. The line then
    // reports one channel, and startprobe writes 0 over the -1 instead of the box's 40.
    object *other = jpatchline_new(p, ob(plain), 0, ob(to), 1);
    EXPECT_EQ(object_attr_getlong(other, gensym("channels")), 1);
    qlong result = -1;
    object_method(other, gensym("startprobe"), &result);
    EXPECT_EQ(result, 0);
    object_method(other, gensym("endprobe"));
    EXPECT_EQ(rec(other)->l_probing, 0);
}

TEST_F(LineTypes, TheProbePhaseTurnsOnlyOnSignalLinesAndWrapsAfter31) {
    ProbeBox *sig = probebox(10, gensym("signal")), *plain = probebox(50), *to = probebox(100);
    object *line = jpatchline_new(p, ob(sig), 0, ob(to), 0);
    object *other = jpatchline_new(p, ob(plain), 0, ob(to), 1);
    char changed = 0;
    object_method(line, gensym("showprobe"), reinterpret_cast<void *>(intptr_t(0)), &changed);
    EXPECT_EQ(changed, 1); // silent at phase 0: drawn still
    // The phase runs from 0 to 31: 31 steps from 0 reach 31, and the next one wraps to 0.
    for (int i = 0; i < 31; i++)
        object_method(line, gensym("showprobe"), reinterpret_cast<void *>(intptr_t(1)), &changed);
    EXPECT_EQ(rec(line)->l_probephase, 31);
    object_method(line, gensym("showprobe"), reinterpret_cast<void *>(intptr_t(1)), &changed);
    EXPECT_EQ(rec(line)->l_probephase, 0);
    object_method(line, gensym("showprobe"), reinterpret_cast<void *>(intptr_t(1)), &changed);
    // The step before may have left a 1 here. Cleared, it shows that the silent call at phase 1
    // reports no change, unlike the one at phase 0.
    changed = 0;
    object_method(line, gensym("showprobe"), reinterpret_cast<void *>(intptr_t(0)), &changed);
    EXPECT_EQ(changed, 0);
    object_method(line, gensym("exitprobe"), &changed);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(rec(line)->l_probephase, 0);
    changed = 0;
    object_method(other, gensym("showprobe"), reinterpret_cast<void *>(intptr_t(1)), &changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(rec(other)->l_probephase, 0);
}

TEST_F(LineTypes, TheEventProbeHoldsTheLastMessageOnlyWhileALineWatches) {
    ProbeBox *from = probebox(10), *to = probebox(100);
    object *line = jpatchline_new(p, ob(from), 0, ob(to), 0);
    outlet *o = outlet_nth(ob(from), 0);
    std::vector<std::string> log;
    view(p, &log);
    symbol *s = gensym("x");
    qlong count = 10;
    atom room[10];
    atom *atoms = room;
    EXPECT_EQ(object_method(line, gensym("eventprobe_getdata"), &s, &count, &atoms), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s, nullptr);
    outlet_int(o, 5); // nobody watches: nothing recorded
    EXPECT_EQ(o->o_cache_counter, 0);
    object_method(line, gensym("eventprobe_start"));
    EXPECT_EQ(o->o_probeclient, line);
    outlet_int(o, 7);
    // The call above set count to 0, and it must again state the room in the array before the next
    // read.
    count = 10;
    atoms = room;
    EXPECT_NE(object_method(line, gensym("eventprobe_getdata"), &s, &count, &atoms), nullptr);
    EXPECT_EQ(s, gensym("int"));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getlong(room), 7);
    EXPECT_NE(std::find(log.begin(), log.end(), "linenotify watchpoint_gotmessage jpatchline"),
              log.end());
    // The caller's count is its capacity; without an array one is made.
    atom list[5];
    for (int i = 0; i < 5; i++)
        atom_setlong(list + i, i);
    outlet_list(o, nullptr, 5, list);
    // Room for two of the five atoms: the read stops at 0 and 1 and reports 2, not the full
    // length.
    count = 2;
    atoms = room;
    object_method(line, gensym("eventprobe_getdata"), &s, &count, &atoms);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(atom_getlong(room + 1), 1);
    // With no array given, the call allocates one for the whole list, and the caller must free it.
    count = 0;
    atoms = nullptr;
    object_method(line, gensym("eventprobe_getdata"), &s, &count, &atoms);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(atom_getlong(atoms + 4), 4);
    sysmem_freeptr(atoms);
    object_method(line, gensym("eventprobe_stop"));
    EXPECT_EQ(o->o_probeclient, nullptr);
    // The counter has moved by now, so it is compared with its value at this point rather than
    // with 0.
    qlong serial = o->o_cache_counter;
    outlet_int(o, 9);
    EXPECT_EQ(o->o_cache_counter, serial);
    // A view may read the message back while the outlet tells of it.
    auto *reader = static_cast<ReadingView *>(object_alloc(readingview_class()));
    reader->patcher = p;
    jpatcher_linkview(p, &reader->ob);
    object_method(line, gensym("eventprobe_start"));
    outlet_int(o, 13);
    // The view read during outlet_int itself, so the outlet must store the message before it
    // notifies; the other order would give the view an older one.
    EXPECT_EQ(reader->read, 13);
    object_method(line, gensym("eventprobe_stop"));
    object_free(reader);
    // A line freed while it watches leaves the outlet unwatched.
    serial = o->o_cache_counter;
    object_method(line, gensym("eventprobe_start"));
    // No eventprobe_stop comes first: freeing the line has to clear o_probeclient, or the next
    // outlet_int would reach a freed line.
    object_free(line);
    EXPECT_EQ(o->o_probeclient, nullptr);
    outlet_int(o, 11);
    EXPECT_EQ(o->o_cache_counter, serial);
}

} // namespace
