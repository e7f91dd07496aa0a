/*
** tests/objects/routing/routing_classes_test.cpp
** What every routing class shows a patch: the class a box text makes
** (the alias "routepass" and the creation names "select" and "sel" among
** them, also by "#N" line and, for the names of the creation table, by
** newinstance), arguments of the wrong kind, its inlets and outlets,
** which inlets are cold, and the assistance text of each.
*/
#include "routing_fixture.h"

#include "boxes/objectbox/placeholder_object.h"
#include "support/post_capture.h"

#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace {

using namespace qor::test;
using namespace qor::test::routing;

using RoutingClasses = RoutingCases;

TEST_F(RoutingClasses, EachBoxTextMakesItsClassWithItsInletsAndOutlets) {
    // The columns are box text, class, inlets and outlets. "route" and "select" have one inlet and
    // one outlet more than their entries, and one entry when none is given. "messfilt" stops at
    // ten names plus the no-match outlet. The counts of "gate", "switch" and "grab" stop at 100;
    // "gate" and "grab" keep at least one outlet or result, "switch" at least two data inlets
    // beside its control inlet. "grab" adds its grab outlet only without a name, so "grab 2" would
    // have three outlets and "grab 2 name" has two.
    const ClassShape shapes[] = {
        {"route", "route", 2, 2},
        {"route a b c", "route", 4, 4},
        {"routepass a", "route", 2, 2},
        {"messfilt", "messfilt", 1, 1},
        {"messfilt a b", "messfilt", 1, 3},
        {"messfilt 1 2 3 4 5 6 7 8 9 10 11 12", "messfilt", 1, 11},
        {"select", "select", 2, 2},
        {"select a b @exact 1", "select", 3, 3},
        {"sel 1 2", "select", 3, 3},
        {"gate", "gate", 2, 1},
        {"gate 0", "gate", 2, 1},
        {"gate -4", "gate", 2, 1},
        {"gate 5", "gate", 2, 5},
        {"gate 1000", "gate", 2, 100},
        {"switch", "switch", 3, 1},
        {"switch 1", "switch", 3, 1},
        {"switch 4", "switch", 5, 1},
        {"switch 1000", "switch", 101, 1},
        {"grab", "grab", 1, 2},
        {"grab 0", "grab", 1, 2},
        {"grab 3", "grab", 1, 4},
        {"grab 0 name", "grab", 1, 1},
        {"grab 2 name", "grab", 1, 2},
        {"grab -5", "grab", 1, 2},
        {"grab 1000", "grab", 1, 101},
    };
    for (const ClassShape &s : shapes)
        expect_shape(s);
}

// The creation rows "select" and "sel" by "#N" line, newinstance and box
// text, and the alias "routepass" by "#N" line and box text (newinstance
// reads only the rows): each makes an object that works.
TEST_F(RoutingClasses, TheCreationNamesMakeTheirObjectEveryWayIn) {
    // "row" says whether newinstance is expected to find the name; "sent" is the log that "probe"
    // must produce from each object made. In "sel 1 foo", foo is the second value, so its bang
    // comes from outlet 1.
    struct Way {
        const char *text;
        const char *classname;
        const char *probe;
        Log sent;
        bool row;
    };
    const Way ways[] = {
        {"select 1 foo", "select", "foo", {"1: bang"}, true},
        {"sel 1 foo", "select", "foo", {"1: bang"}, true},
        {"routepass foo", "route", "foo 1", {"0: foo 1"}, false},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.text);
        qlong argc = 0;
        atom *argv = nullptr;
        // The parsed atoms are allocated for the caller. The first is the class name and the rest
        // are the arguments, hence argc - 1 and argv + 1 in both creations below.
        ASSERT_EQ(atom_setparse(&argc, &argv, w.text), QERR_NONE);
        symbol *name = atom_getsym(argv);
        // Whatever "#P" is bound to is kept here and put back after both creations, so that make()
        // further down works with the same binding as before them.
        object *loading = gensym("#P")->thing;
        auto *by_line = static_cast<object *>(
            typedmess(gensym("#N")->thing, name, int16_t(argc - 1), argv + 1));
        auto *by_instance = static_cast<object *>(newinstance(name, argc - 1, argv + 1));
        EXPECT_EQ(by_instance != nullptr, w.row);
        gensym("#P")->thing = loading;
        // Both creations read their arguments from this memory, so it can go only now; make()
        // parses the text itself.
        sysmem_freeptr(argv);
        object *typed = make(w.text);
        for (object *x : {by_line, by_instance, typed}) {
            // For "routepass" a null here is the expected result, already checked above; for the
            // other rows a null must fail the assertion below.
            if (x == by_instance && !w.row)
                continue;
            ASSERT_NE(x, nullptr);
            EXPECT_EQ(object_classname(x), gensym(w.classname));
            listen(x);
            send(x, w.probe);
            EXPECT_EQ(take(), w.sent);
        }
        // These two were made outside make(), so the test frees them itself; the one from make()
        // is left to the fixture, as in the other tests.
        object_free(by_line);
        object_free(by_instance);
    }
}

// A count or state that is no number makes no object; the box says why.
TEST_F(RoutingClasses, ArgumentsOfTheWrongKindAreRefusedWithAMessage) {
    // The last text is the opposite case: the second argument of "grab" is a name, so the number 3
    // is refused there.
    for (const char *text : {"gate foo", "gate 2 foo", "switch bar 1", "grab foo", "grab 2 3"}) {
        SCOPED_TRACE(text);
        PostCapture posts;
        object *x = make(text);
        // A refused box may come back as nothing or as a placeholder; both count as no object
        // made.
        EXPECT_TRUE(!x || jbogus_is(x));
        // Takes the characters before the first space, so "gate 2 foo" gives "gate", the name the
        // error must quote. Each text therefore needs a space in it.
        const std::string name(text, std::string(text).find(' '));
        EXPECT_EQ(posts.count("bad arguments for message \"" + name + "\"", POST_KIND_ERROR), 1u);
    }
}

TEST_F(RoutingClasses, OnlyTheLeftInletOfGateAndSwitchIsCold) {
    struct Cold {
        const char *box;
        std::vector<char> cold;
    };
    // One flag for each inlet, from the left. "gate" and "switch" only store their state at the
    // left and send on what comes in at the others; "route" and "select" act at the left and store
    // values at the others.
    const Cold all[] = {
        {"gate 2", {1, 0}},
        {"switch 2", {1, 0, 0}},
        {"route 1 2", {0, 1, 1}},
        {"select 1 2", {0, 1, 1}},
    };
    for (const Cold &c : all) {
        object *x = make(c.box);
        ASSERT_NE(x, nullptr) << c.box;
        for (size_t n = 0; n < c.cold.size(); n++) {
            // Cleared for every inlet, so that a 1 from the inlet before cannot carry over if the
            // method leaves the flag alone.
            char cold = 0;
            // The inlet number travels as a pointer-sized argument, not as an address.
            object_method(x, gensym("inletinfo"), nullptr, reinterpret_cast<void *>(n), &cold);
            EXPECT_EQ(cold, c.cold[n]) << c.box << " inlet " << n;
        }
    }
}

struct Texts {
    const char *box;
    std::vector<std::string> inlets, outlets;
    const char *before = nullptr; // a message into the left inlet first
};

// The texts are built from the object's present entries and state, not fixed for the class: "gate
// 2" starts closed, and after the message "2" outlet 1 reads closed and outlet 2 open. The leading
// spaces in the inlet texts of "gate" are part of what is compared.
TEST_F(RoutingClasses, AssistanceTextsOfEveryInletAndOutlet) {
    const Texts all[] = {
        {"route 1 foo 2.5",
         {"Number or list to be Routed", "Change Selector for Match 1",
          "Change Selector for Match foo", "Change Selector for Match 2.5"},
         {"Outputs if Input Matches 1", "Outputs if Input Matches foo",
          "Outputs if Input Matches 2.5", "Input if Input Doesn't Match"}},
        {"messfilt int foo",
         {"Message to be Routed"},
         {"Message Arguments if Message is int", "Message Arguments if Message is foo",
          "Input Message if Message Doesn't Match"}},
        {"select 1 bar",
         {"Value to be Tested", "Set Value (1) to Match", "Set Value (bar) to Match"},
         {"bang if Input Matches 1", "bang if Input Matches bar", "Input if Input Doesn't Match"}},
        {"gate 2",
         {" 0 Closes gate, Non-zero Opens Gate Outlet", " Incoming Gated Messages"},
         {"Gate Output 1 (Currently Closed)", "Gate Output 2 (Currently Open)"},
         "2"},
        {"switch 2",
         {"0 Turns switch Off, Non-zero Selects Input", "Switch Input 1 (Currently Open)",
          "Switch Input 2 (Currently Closed)"},
         {"Output if Open Input Receives Anything"},
         "1"},
        {"grab 2",
         {"Message to Send to Object"},
         {"Result of Remote Message", "Result of Remote Message",
          "Connect to Object That Will Receive Message"}},
        {"grab 1 somewhere", {"Message to Send to Object"}, {"Result of Remote Message"}},
    };
    for (const Texts &t : all) {
        SCOPED_TRACE(t.box);
        object *x = make(t.box);
        ASSERT_NE(x, nullptr);
        // Must come before the texts are read, since they show the state at that moment.
        if (t.before)
            send(x, t.before);
        expect_assistance(x, t.inlets, t.outlets);
    }
}

TEST_F(RoutingClasses, AMatchValueChangedAtItsInletShowsInTheAssistance) {
    object *x = make("route 1");
    ASSERT_NE(x, nullptr);
    send(x, "foo", 1);
    // The second argument of assist picks the side, 1 for inlets and 2 for outlets, and the third
    // counts from 0. So this reads the first outlet, and the "select" check below reads inlet 1,
    // the one that took the 7.
    EXPECT_EQ(assist(x, 2, 0), "Outputs if Input Matches foo");
    object *y = make("select 1");
    ASSERT_NE(y, nullptr);
    send(y, "7", 1);
    EXPECT_EQ(assist(y, 1, 1), "Set Value (7) to Match");
}

} // namespace
