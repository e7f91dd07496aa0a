/*
** tests/boxes/lines/patchline_connection_test.cpp
** A patch line and its connection: both ways of making one and what
** refuses it, completion, delivery to the rightmost destination first
** through plug-in, re-enable and moves, the disabled state and silent
** "welk" patchers, the reports to both ends, renumbering, and the line's
** dictionary, formatting and colours.
*/
#include "patcher/patchers/patcher_object.h"
#include "patcher/patcher_fixture.h"

#include "boxes/lines/patchline_connection.h"
#include "boxes/lines/patchline_record.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_record.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patchline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// One log shared by all boxes of the test, so the order of entries shows the order of delivery
// across boxes. It outlives a test, so SetUp clears it.
std::vector<std::string> &heard() {
    static std::vector<std::string> log;
    return log;
}

// A box that is its own object: n inlets (its own leftmost and more),
// outlets, and a log of what it takes and what its lines report.
struct EndBox {
    // First in the struct, so a pointer to the whole and a pointer to the box are the same
    // address, which the casts between them rely on.
    jbox b;
};

std::string name_of(object *box) {
    symbol *id = reinterpret_cast<jbox *>(box)->b_id;
    return id ? id->name : "?";
}

// Logs who was reached and leaves the value out, as the tests compare just the order of the
// receivers.
void endbox_int(EndBox *x, qlong) { heard().push_back(name_of(&x->b.b_ob)); }

void endbox_update(EndBox *x, object *, qlong kind, object *src, qlong, object *dst, qlong) {
    // An entry reads like "<id> kind 1 as source". The role comes from comparing this box with the
    // two ends the call names, and stays empty if it is neither.
    heard().push_back(name_of(&x->b.b_ob) + " kind " + std::to_string(kind) +
                      (src == &x->b.b_ob ? " as source" : dst == &x->b.b_ob ? " as destination" : ""));
}

void endbox_free(EndBox *x) { jbox_free(&x->b); }

qorclass *endbox_class() {
    // Made on the first call and kept for the whole process, so the class is registered once
    // however many tests ask for it.
    static qorclass *c = [] {
        qorclass *k = class_new("lines_end_box", nullptr, M(endbox_free), sizeof(EndBox), nullptr, 0);
        class_addmethod(k, M(endbox_int), "int", ATOM_LONG, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        return k;
    }();
    return c;
}

// Like the class above, but it also takes the lines' reports. It is kept apart so that boxes of
// the plain class add nothing to the log when lines come and go.
qorclass *reporting_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("lines_reporting_box", nullptr, M(endbox_free), sizeof(EndBox), nullptr, 0);
        class_addmethod(k, M(endbox_int), "int", ATOM_LONG, 0);
        class_addmethod(k, M(endbox_update), "patchlineupdate", ATOM_CANT, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        return k;
    }();
    return c;
}

class LineConnection : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        heard().clear();
        p = patcher();
    }
    object *endbox(double x, qlong inlets = 2, qlong outlets = 2, qorclass *c = nullptr) {
        auto *b = static_cast<EndBox *>(object_alloc(c ? c : endbox_class()));
        object_obex_store(b, gensym("#P"), p);
        jbox_new(&b->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        // Starts at 1 because the box itself is its leftmost inlet: two inlets need one append.
        // Outlets have no such built-in first, so their loop starts at 0.
        for (qlong i = 1; i < inlets; i++)
            inlet_append(b, b, nullptr, nullptr);
        for (qlong i = 0; i < outlets; i++)
            outlet_append(b, nullptr, nullptr);
        qrect r = {x, 100, 40, 20};
        jbox_set_patching_rect(&b->b.b_ob, &r);
        return &b->b.b_ob;
    }
    static outlet *out(object *box, qlong n = 0) { return outlet_nth(box, n); }
    static jpatchline *rec(object *line) { return reinterpret_cast<jpatchline *>(line); }
    // Who heard one int sent through the box's outlet, in order.
    std::vector<std::string> deliver(object *box) {
        // Empties the log first, so that reports logged while lines were being made don't mix with
        // the receivers, and returns a copy that later deliveries leave alone.
        heard().clear();
        outlet_int(out(box), 1);
        return heard();
    }
    // Builds the saved form of a line: "source" holds a box id and an outlet number, "destination"
    // a box id and an inlet number, both counted from 0. The caller frees the dictionary.
    dictionary *line_dictionary(object *from, qlong o, object *to, qlong i) {
        dictionary *d = dictionary_new();
        atom a[2];
        atom_setsym(a, reinterpret_cast<jbox *>(from)->b_id);
        atom_setlong(a + 1, o);
        dictionary_appendatoms(d, gensym("source"), 2, a);
        atom_setsym(a, reinterpret_cast<jbox *>(to)->b_id);
        atom_setlong(a + 1, i);
        dictionary_appendatoms(d, gensym("destination"), 2, a);
        return d;
    }
    // Makes a line from two arguments, the patcher and the dictionary. The dictionary stays with
    // the caller, which frees it after looking at the line.
    object *from_dictionary(dictionary *d) {
        atom a[2];
        atom_setobj(a, p);
        atom_setobj(a + 1, d);
        return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 2, a));
    }
    static std::vector<std::string> keys(dictionary *d) {
        std::vector<std::string> out;
        qlong n = 0;
        symbol **k = nullptr;
        dictionary_getkeys_ordered(d, &n, &k);
        for (qlong i = 0; i < n; i++)
            out.push_back(k[i]->name);
        // The array of keys is freed through the dictionary that gave it out, after the names have
        // been copied into strings.
        if (k)
            dictionary_freekeys(d, n, k);
        return out;
    }
    object *p = nullptr;
};

TEST_F(LineConnection, RefusedLinesSayWhyAndLeaveNothing) {
    object *a = endbox(10), *b = endbox(100);
    {
        PostCapture posts;
        atom none;
        atom_setobj(&none, nullptr);
        EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jpatchline"), 1, &none), nullptr);
        EXPECT_TRUE(posts.contains("jpatchline_new: missing patcher", POST_KIND_ERROR));
    }
    // Both boxes have two inlets and two outlets, so numbers 0 and 1 are good and outlet 2 is the
    // first one out of range.
    struct Case {
        const char *why;
        object *from;
        qlong outlet;
        object *to;
        qlong inlet;
    } cases[] = {
        {"no boxes", nullptr, 0, nullptr, 0},
        {"negative outlet", a, -1, b, 0},
        {"negative inlet", a, 0, b, -1},
        {"outlet out of range", a, 2, b, 0},
        {"inlet out of range", a, 0, b, 5},
    };
    for (const Case &c : cases) {
        PostCapture posts;
        EXPECT_EQ(jpatchline_new(p, c.from, c.outlet, c.to, c.inlet), nullptr) << c.why;
        EXPECT_EQ(jpatcher_get_firstline(p), nullptr) << c.why;
        // An order of -1 means the outlet has no connection to that box, so a refused line leaves
        // neither a line in the patcher nor a connection behind.
        EXPECT_EQ(outlet_getorder(out(a), b), -1) << c.why;
    }
    PostCapture posts;
    jpatchline_new(p, a, 2, b, 0);
    // The count is asserted because the next line reads the first post. Its owner is the box whose
    // number was wrong: the source for an outlet, the destination for an inlet.
    ASSERT_EQ(posts.count("patchcord outlet out of range: deleting patchcord"), 1u);
    EXPECT_EQ(posts.lines()[0].owner, a);
    PostCapture inlet_posts;
    jpatchline_new(p, a, 0, b, 5);
    ASSERT_EQ(inlet_posts.count("patchcord inlet out of range: deleting patchcord"), 1u);
    EXPECT_EQ(inlet_posts.lines()[0].owner, b);
}

TEST_F(LineConnection, EndsAreFoundByPasteRenamingIdAndScriptingName) {
    object *a = endbox(10), *b = endbox(100);
    // Gives the destination a scripting name. Below, the source is named by its id and the
    // destination by this name, to show that both are looked up.
    object_attr_setsym(b, gensym("varname"), gensym("target"));
    atom args[5];
    atom_setobj(args, p);
    atom_setsym(args + 1, reinterpret_cast<jbox *>(a)->b_id);
    atom_setlong(args + 2, 1);
    atom_setsym(args + 3, gensym("target"));
    atom_setlong(args + 4, 1);
    auto *line =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, args));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(jpatchline_get_box1(line), a);
    EXPECT_EQ(jpatchline_get_box2(line), b);
    EXPECT_EQ(jpatchline_get_outletnum(line), 1);
    EXPECT_EQ(jpatchline_get_inletnum(line), 1);
    EXPECT_EQ(rec(line)->l_dragnum, 0);
    // -1 stands for no order reported yet. The first order report is then taken as a change.
    EXPECT_EQ(rec(line)->l_lastorder, -1);
}

TEST_F(LineConnection, TheDictionarysSettingsApplyInOrderAndTheViewsHearOfIt) {
    object *a = endbox(10), *b = endbox(100);
    std::vector<std::string> log;
    // The view is opened before the line is made, so that its log can catch the notice of the new
    // object.
    view(p, &log);
    dictionary *d = line_dictionary(a, 0, b, 1);
    dictionary_appendlong(d, gensym("hidden"), 1);
    atom c[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(c + i, i == 3 ? 1.0 : 0.25);
    dictionary_appendatoms(d, gensym("color"), 4, c);
    // Gives 40, 41 and 42: the first two make a midpoint and the third, without a partner, is
    // dropped.
    atom mid[3];
    for (int i = 0; i < 3; i++)
        atom_setfloat(mid + i, 40.0 + i);
    dictionary_appendatoms(d, gensym("midpoints"), 3, mid);
    dictionary_appendlong(d, gensym("disabled"), 1);
    dictionary_appendlong(d, gensym("order"), 7); // for readers only
    object *line = from_dictionary(d);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(rec(line)->l_hidden, 1);
    EXPECT_EQ(rec(line)->l_owncolor, 1);
    EXPECT_EQ(jpatchline_get_nummidpoints(line), 1); // whole pairs only
    EXPECT_EQ(rec(line)->l_disabled, 1);
    EXPECT_TRUE(deliver(a).empty()); // disabled: drawn, silent
    EXPECT_NE(std::find(log.begin(), log.end(), "linenotify newobject jpatchline"), log.end());
    object_free(d);
}

TEST_F(LineConnection, CompletingAPendingLineConnectsItOnceOnly) {
    object *a = endbox(10), *b = endbox(100);
    // A null destination makes a pending line: it belongs to the patcher but isn't plugged, and it
    // waits for completion.
    object *line = jpatchline_new(p, a, 0, nullptr, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(object_attr_getchar(line, gensym("pending")), 1);
    EXPECT_EQ(rec(line)->l_plugged, 0);
    {
        PostCapture posts;
        // This failure and the one with inlet 9 both return -1 and leave the line pending, so the
        // same line can still be completed below.
        EXPECT_EQ(jpatchline_completeconnection(line, nullptr, 0), -1);
        EXPECT_TRUE(posts.contains("jpatchline_completeeconnection: not enough information."));
    }
    {
        PostCapture posts;
        EXPECT_EQ(jpatchline_completeconnection(line, b, 9), -1);
        EXPECT_EQ(posts.count("patchcord inlet out of range: deleting patchcord"), 1u);
    }
    EXPECT_EQ(jpatcher_getpatchline(p, a, 0, b, 1), nullptr);
    EXPECT_EQ(jpatchline_completeconnection(line, b, 1), 0);
    EXPECT_EQ(rec(line)->l_plugged, 1);
    EXPECT_EQ(jpatcher_getpatchline(p, a, 0, b, 1), line) << "found by its ends once joined";
    EXPECT_EQ(deliver(a), std::vector<std::string>{name_of(b)});
    PostCapture posts;
    // The line is joined already, so it keeps inlet 1 and the int still arrives exactly once.
    EXPECT_EQ(jpatchline_completeconnection(line, b, 0), -1);
    EXPECT_TRUE(posts.contains("jpatchline_completeconnection: connection already completed."));
    EXPECT_EQ(jpatchline_get_inletnum(line), 1); // nothing changed
    EXPECT_EQ(deliver(a), std::vector<std::string>{name_of(b)});
}

TEST_F(LineConnection, ARefusedConnectionNamesBothEndsCountingFromOne) {
    // Made without outlets, so the typed one appended next is outlet 0, which the message counts
    // as outlet 1.
    object *a = endbox(10, 1, 0);
    outlet *typed = outlet_append(a, nullptr, gensym("strange"));
    object *b = endbox(100, 3, 0);
    PostCapture posts;
    EXPECT_EQ(jpatchline_new(p, a, 0, b, 0), nullptr); // b takes no "strange"
    EXPECT_TRUE(posts.contains("error connecting outlet 1 to lines_end_box inlet 1"));
    EXPECT_EQ(outlet_getorder(typed, b), -1);
}

TEST_F(LineConnection, DeliveryRunsRightToLeftWhateverOrderLinesAreMadeOrMoved) {
    object *src = endbox(10);
    // The lines are made to 100, 300 and then 200, so neither that order nor its reverse gives the
    // expected 300, 200, 100. The result has to come from the positions.
    object *at100 = endbox(100), *at300 = endbox(300), *at200 = endbox(200);
    object *l100 = jpatchline_new(p, src, 0, at100, 0);
    jpatchline_new(p, src, 0, at300, 0);
    jpatchline_new(p, src, 0, at200, 0);
    const std::vector<std::string> right_to_left = {name_of(at300), name_of(at200), name_of(at100)};
    EXPECT_EQ(deliver(src), right_to_left);
    // Disabling twice removes the connection once; enabling puts it back
    // where it belongs.
    PostCapture posts;
    object_attr_setchar(l100, gensym("disabled"), 1);
    object_attr_setchar(l100, gensym("disabled"), 1);
    EXPECT_EQ(deliver(src), (std::vector<std::string>{name_of(at300), name_of(at200)}));
    object_attr_setchar(l100, gensym("disabled"), 0);
    EXPECT_EQ(deliver(src), right_to_left);
    EXPECT_FALSE(posts.contains("wasn't in table"));
    // A box that moves to the far right is served first.
    qrect r = {400, 100, 40, 20};
    jbox_set_patching_rect(at100, &r);
    // Setting the rectangle is followed by this call, which takes the line's place in the outlet's
    // order from the box's new position: 400 now lies right of 300 and 200.
    jpatchline_updateifconnected_func(l100, at100);
    EXPECT_EQ(deliver(src), (std::vector<std::string>{name_of(at100), name_of(at300), name_of(at200)}));
}

TEST_F(LineConnection, ReEnablingALineWhoseConnectionCannotReturnUnplugsIt) {
    object *a = endbox(10), *b = endbox(100);
    object *line = jpatchline_new(p, a, 0, b, 0);
    // Takes the connection out of the outlet while the line keeps its ends, which leaves room for
    // the one made by hand next.
    object_attr_setchar(line, gensym("disabled"), 1);
    // Meanwhile something else joined the same outlet and inlet.
    ASSERT_EQ(outlet_add(out(a), b), QERR_NONE);
    PostCapture posts;
    object_attr_setchar(line, gensym("disabled"), 0);
    // The line stays in the patcher but no longer counts as plugged, so it doesn't lay claim to
    // the connection that took its place.
    EXPECT_EQ(rec(line)->l_plugged, 0);
    EXPECT_TRUE(posts.contains("error connecting outlet 1 to lines_end_box inlet 1"));
    // Disabling again leaves the other connection alone.
    object_attr_setchar(line, gensym("disabled"), 1);
    // One entry, not two and not none: the connection made by hand still works and the line adds
    // nothing to it.
    EXPECT_EQ(deliver(a), std::vector<std::string>{name_of(b)});
    EXPECT_FALSE(posts.contains("wasn't in table"));
    // That connection belongs to no line, so the test removes it itself while both boxes are still
    // there.
    outlet_rm(out(a), b);
}

TEST_F(LineConnection, LinesOfAWelkPatcherAreDrawnAndSavedButSilent) {
    // Set before the line is made, so that the line is made without a working connection.
    qor::patcher_record(p)->classnamespace = gensym("welk");
    object *a = endbox(10), *b = endbox(100);
    object *line = jpatchline_new(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(deliver(a).empty());
    dictionary *d = dictionary_new();
    jpatchline_appendtodictionary(line, d);
    // The silence isn't written as "disabled": it comes from the patcher, not from a setting of
    // the line.
    EXPECT_EQ(keys(d), (std::vector<std::string>{"source", "destination"}));
    object_free(d);
    // Put back so that teardown meets an ordinary patcher.
    qor::patcher_record(p)->classnamespace = gensym("box");
}

TEST_F(LineConnection, EndsHearOfConnectionsAndOfOrderOnlyWhenItChanged) {
    object *src = endbox(10, 2, 2, reporting_class());
    object *dst = endbox(100, 2, 2, reporting_class());
    // Of the plain class, so the line to it later brings no report from this end.
    object *other = endbox(300);
    std::vector<std::string> log;
    view(p, &log);
    object *line = jpatchline_new(p, src, 0, nullptr, 0);
    EXPECT_TRUE(heard().empty()); // pending: nothing to tell
    ASSERT_EQ(jpatchline_completeconnection(line, dst, 0), 0);
    const std::string s = name_of(src), d = name_of(dst);
    // Kind 1 tells of a connection, 2 of a changed order and 0 of a disconnection. The source
    // hears before the destination in all three.
    EXPECT_EQ(heard(), (std::vector<std::string>{s + " kind 1 as source", d + " kind 1 as destination"}));
    EXPECT_NE(std::find(log.begin(), log.end(), "linenotify lineconnected jpatchline"), log.end());
    heard().clear();
    // The line remembers the last order it told, which starts at -1. Order 0 is therefore news the
    // first time and not the second.
    EXPECT_EQ(jpatchline_patchlineupdate(line, 2), 0); // first order told
    EXPECT_EQ(heard().size(), 2u);
    heard().clear();
    EXPECT_EQ(jpatchline_patchlineupdate(line, 2), 0);
    EXPECT_TRUE(heard().empty()); // same order: nothing
    // The new box at 300 lies right of the one at 100, so this line's order goes from 0 to 1 and
    // the next update has something to tell.
    jpatchline_new(p, src, 0, other, 0); // served before dst now
    heard().clear();
    jpatchline_updateifconnected_func(line, dst);
    EXPECT_EQ(heard(), (std::vector<std::string>{s + " kind 2 as source", d + " kind 2 as destination"}));
    heard().clear();
    object_free(line);
    EXPECT_EQ(heard(), (std::vector<std::string>{s + " kind 0 as source", d + " kind 0 as destination"}));
    EXPECT_NE(std::find(log.begin(), log.end(), "linenotify linedisconnected jpatchline"), log.end());
    jpatchline *pending = rec(jpatchline_new(p, src, 1, nullptr, 0));
    // With no destination there is no connection to report, so the answer is -1.
    EXPECT_EQ(jpatchline_patchlineupdate(&pending->l_ob, 1), -1);
}

TEST_F(LineConnection, NumbersFollowTheInletsAndOutletsTheLineJoins) {
    object *a = endbox(10, 1, 3), *b = endbox(100, 3, 0);
    object *line = jpatchline_new(p, a, 2, b, 2);
    // Both numbers are spoiled by hand. The updates find them again by looking up the inlet and
    // outlet the line holds among those of its boxes, where each is number 2.
    rec(line)->l_inletnum = 0;
    rec(line)->l_outletnum = 0;
    jpatchline_updateinletnum(line, 0);
    jpatchline_updateoutletnum(line, 0);
    EXPECT_EQ(jpatchline_get_inletnum(line), 2);
    EXPECT_EQ(jpatchline_get_outletnum(line), 2);
    // Kept so that the real inlet can go back afterwards; the outlet is treated the same way
    // below. The line would otherwise be left pointing at things that aren't its ends.
    void *joined = rec(line)->l_inlet;
    rec(line)->l_inlet = out(a); // no inlet of b
    PostCapture posts;
    jpatchline_updateinletnum(line, 1);
    EXPECT_TRUE(posts.contains("jpatchline_updateinletnum: inlet not found"));
    rec(line)->l_inlet = joined;
    void *from = rec(line)->l_outlet;
    rec(line)->l_outlet = b;
    jpatchline_updateoutletnum(line, 1);
    EXPECT_TRUE(posts.contains("jpatchline_updateoutletnum: outlet not found"));
    rec(line)->l_outlet = from;
}

TEST_F(LineConnection, TheDictionaryWritesItsKeysInOrderAndOnlyThoseThatApply) {
    object *a = endbox(10), *b = endbox(100), *c = endbox(200);
    object *ab = jpatchline_new(p, a, 0, b, 1);
    dictionary *d = dictionary_new();
    jpatchline_appendtodictionary(ab, d);
    // One line alone on its outlet has no order worth saving, so the key is left out.
    EXPECT_EQ(keys(d), (std::vector<std::string>{"source", "destination"}));
    object_free(d);
    // A second line from the same outlet, so that order now matters and the key is written for
    // both.
    object *ac = jpatchline_new(p, a, 0, c, 0);
    object_attr_setchar(ab, gensym("hidden"), 1);
    double own[4] = {1, 0, 0, 1};
    jpatchline_setcolor(ab, own);
    atom mid[2];
    atom_setfloat(mid, 50);
    atom_setfloat(mid + 1, 60);
    object_attr_setvalueof(ab, gensym("midpoints"), 2, mid);
    // Written straight into the record, so that the two watchpoint keys appear in the dictionary.
    rec(ab)->l_watchpoint_id = 3;
    rec(ab)->l_watchpoint_flags = 1;
    d = dictionary_new();
    jpatchline_appendtodictionary(ab, d);
    EXPECT_EQ(keys(d), (std::vector<std::string>{"source", "destination", "hidden", "color",
                                                 "midpoints", "watchpoint_id", "watchpoint_flags",
                                                 "order"}));
    qlong order = -1;
    dictionary_getlong(d, gensym("order"), &order);
    EXPECT_EQ(order, 1); // c, further right, is served first
    object_free(d);
    d = dictionary_new();
    jpatchline_appendtodictionary(ac, d);
    dictionary_getlong(d, gensym("order"), &order);
    EXPECT_EQ(order, 0);
    object_free(d);
    // A disabled line isn't among the outlet's connections, so its "order" key goes and "disabled"
    // takes its place.
    object_attr_setchar(ac, gensym("disabled"), 1);
    d = dictionary_new();
    jpatchline_appendtodictionary(ac, d);
    EXPECT_EQ(keys(d), (std::vector<std::string>{"source", "destination", "disabled"}));
    object_free(d);
}

TEST_F(LineConnection, OwnColourOnlyWhenItDiffersAndFormattingCarriesIt) {
    object *a = endbox(10), *b = endbox(100), *c = endbox(200);
    object *ab = jpatchline_new(p, a, 0, b, 0);
    const double *theirs = qor::patcher_record(p)->patchlinecolor;
    // The colour equals the patcher's own, so the line doesn't record one for itself and still
    // counts as having the default.
    jpatchline_setcolor(ab, theirs);
    EXPECT_EQ(rec(ab)->l_owncolor, 0);
    EXPECT_EQ(jpatchline_defaultattr(ab, gensym("patchlinecolor")), 1);
    atom three[3];
    for (int i = 0; i < 3; i++)
        atom_setfloat(three + i, 0.5);
    object_attr_setvalueof(ab, gensym("patchlinecolor"), 3, three);
    EXPECT_EQ(rec(ab)->l_owncolor, 1);
    EXPECT_EQ(rec(ab)->l_color[3], 1.0); // alpha 1 when three are given
    object_attr_setchar(ab, gensym("hidden"), 7);
    // The flag is kept as 0 or 1, so the 7 set above reads back as 1.
    EXPECT_EQ(rec(ab)->l_hidden, 1);
    // Both "disabled" and "hidden" are written whatever the line's state, but the colour just when
    // the line has its own. The dictionary is the caller's to free.
    dictionary *f = jpatchline_getformatting(ab);
    EXPECT_EQ(keys(f), (std::vector<std::string>{"patchlinecolor", "disabled", "hidden"}));
    object *ac = jpatchline_new(p, a, 0, c, 0);
    jpatchline_applyformatting(ac, f);
    EXPECT_EQ(rec(ac)->l_owncolor, 1);
    EXPECT_EQ(rec(ac)->l_color[0], 0.5);
    EXPECT_EQ(rec(ac)->l_hidden, 1);
    object_free(f);
    // Sets the colour back to the default, which clears the line's own. The next formatting
    // therefore lacks the colour key but keeps the other two.
    jpatchline_setdefaultattr(ac, gensym("patchlinecolor"), 1, 1);
    EXPECT_EQ(rec(ac)->l_owncolor, 0);
    f = jpatchline_getformatting(ac);
    EXPECT_EQ(keys(f), (std::vector<std::string>{"disabled", "hidden"}));
    object_free(f);
}

} // namespace
