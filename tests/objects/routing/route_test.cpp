/*
** tests/objects/routing/route_test.cpp
** "route" and "routepass": which entries a message matches and what each
** sends, ints against floats and through single precision in lists, the
** entries "int", "float" and "list", the no-match outlet, empty lists,
** the entry inlets, and the name of the help document.
*/
#include "routing_fixture.h"

#include "objects/routing/route_match.h"

#include <cstring>

namespace {

using namespace qor::test;
using namespace qor::test::routing;

using RouteObject = RoutingCases;

// Each row gives a box text, the messages sent to it and the log expected from its outlets; a step
// without a number goes to the left inlet. The outlet after the last entry takes what matches
// none. With "route 1 int", a 1 matches both entries: the first sends only what follows the match,
// a bang, while "int" sends the number itself. "symbol foo" misses the entry foo because its
// selector is "symbol". An empty "list" sends nothing, not even from the no-match outlet.
TEST_F(RouteObject, SendsWhatFollowsTheMatchOnEveryMatchingEntryLeftToRight) {
    check({
        {"route", {{"0"}, {"1"}}, {"0: bang", "1: int 1"}},
        {"route 1 1", {{"1"}}, {"0: bang", "1: bang"}},
        {"route 1 int", {{"1"}, {"2"}}, {"0: bang", "1: int 1", "1: int 2"}},
        // Floats match only an equal float; ints never match a float.
        {"route 1", {{"1.0"}}, {"1: float 1"}},
        {"route 2.5 float",
         {{"2.5"}, {"3.5"}, {"2"}},
         {"0: bang", "1: float 2.5", "1: float 3.5", "2: int 2"}},
        {"route 2.", {{"2"}}, {"1: int 2"}},
        // Lists: the rest as a bang, a number, a list or a message.
        {"route 1", {{"list 1.0 2"}}, {"0: int 2"}},
        {"route 1",
         {{"list 1 2.5"}, {"list 1 2 3"}, {"list 1 foo 2"}},
         {"0: float 2.5", "0: list 2 3", "0: foo 2"}},
        {"route 16777217", {{"list 16777216. 4"}}, {"0: int 4"}},
        {"route 1.5", {{"list 1 2"}}, {"1: list 1 2"}},
        {"route foo", {{"list foo 7"}}, {"0: int 7"}},
        {"route list", {{"list 1 2"}, {"list 2.5 x"}}, {"0: list 1 2", "0: list 2.5 x"}},
        {"route 1", {{"list"}}, {}},
        // Any other message by its selector.
        {"route foo bar",
         {{"foo"}, {"foo 1"}, {"foo 1 2"}, {"foo baz 1"}, {"bar 2.5"}, {"qux 1"}, {"bang"}},
         {"0: bang", "0: int 1", "0: list 1 2", "0: baz 1", "1: float 2.5", "2: qux 1", "2: bang"}},
        {"route bang", {{"bang"}}, {"0: bang"}},
        {"route foo", {{"symbol foo"}, {"symbol bar"}}, {"1: symbol foo", "1: symbol bar"}},
        {"route symbol", {{"symbol foo"}}, {"0: foo"}},
    });
}

// Here the matched entry is not stripped: "foo 1 2" leaves outlet 0 as it came, where "route foo"
// sends "list 1 2". A list is still matched by its first atom but keeps it, and a message that
// matches nothing goes out of the last outlet as before.
TEST_F(RouteObject, PassingSendsTheWholeMessage) {
    check({
        {"routepass foo", {{"foo 1 2"}, {"foo"}}, {"0: foo 1 2", "0: foo"}},
        {"routepass 1 2.5",
         {{"1"}, {"2.5"}, {"list 1 x"}},
         {"0: int 1", "1: float 2.5", "0: list 1 x"}},
        {"routepass bang", {{"bang"}}, {"0: bang"}},
        {"routepass foo", {{"bar 1"}}, {"1: bar 1"}},
    });
}

// Inlet n sets entry n - 1. In the first row, 5 into inlet 1 turns the entries 1 2 into 5 2, so a
// later 5 bangs outlet 0 and 1 falls through to outlet 2. A message with arguments stores only its
// selector and a list only its first atom; the kind of an entry may change, as when foo replaces
// 2.
TEST_F(RouteObject, EachEntryInletReplacesItsEntry) {
    check({
        {"route 1 2", {{"5", 1}, {"5"}, {"1"}}, {"0: bang", "2: int 1"}},
        {"route 1 2", {{"2.5", 2}, {"2.5"}}, {"1: bang"}},
        {"route 1 2", {{"foo", 2}, {"foo 3"}}, {"1: int 3"}},
        {"route 1 2", {{"foo 9 9", 1}, {"foo"}}, {"0: bang"}},
        {"route 1 2", {{"bang", 1}, {"bang"}}, {"0: bang"}},
        {"route 1 2", {{"list bar 1", 1}, {"bar"}}, {"0: bang"}},
        {"route 1 2", {{"list", 1}, {"1"}}, {"0: bang"}}, // an empty list changes nothing
    });
}

TEST_F(RouteObject, TheHelpNameFollowsTheNameItWasMadeUnder) {
    for (const char *name : {"route", "routepass"}) {
        object *x = make(name);
        ASSERT_NE(x, nullptr) << name;
        // Both names make the same class, so the class name cannot tell which help document to
        // open; "helpname" writes the creation name into the buffer instead.
        EXPECT_EQ(object_classname(x), gensym("route"));
        char help[1024] = "";
        object_method(x, gensym("helpname"), help);
        EXPECT_STREQ(help, name);
    }
}

TEST(RouteMatchAtom, ComparesAnEntryWithTheFirstAtomOfAList) {
    struct Case {
        const char *what;
        atom entry, value;
        bool match, whole;
    };
    auto l = [](qlong n) {
        atom a;
        atom_setlong(&a, n);
        return a;
    };
    auto f = [](double d) {
        atom a;
        atom_setfloat(&a, d);
        return a;
    };
    auto s = [](const char *t) {
        atom a;
        atom_setsym(&a, gensym(t));
        return a;
    };
    // 16777217 is 2^24 + 1, which single precision rounds to 16777216, so those mixed rows match.
    // Two floats compare unrounded: 0.1 is not double(0.1f), about 0.1000000015. "whole" comes
    // back true only where the entry "list" catches a number, not where it matches the word "list"
    // itself.
    const Case cases[] = {
        {"int = int", l(3), l(3), true, false},
        {"int != int", l(3), l(4), false, false},
        {"int entry, float in single precision", l(16777217), f(16777216.0), true, false},
        {"int entry, float exact", l(3), f(3.0), true, false},
        {"int entry, float off", l(3), f(3.5), false, false},
        {"float = float", f(0.1), f(0.1), true, false},
        {"float entry, float not exactly", f(0.1), f(double(0.1f)), false, false},
        {"float entry, int in single precision", f(16777216.0), l(16777217), true, false},
        {"float entry, int off", f(2.5), l(2), false, false},
        {"list catches an int", s("list"), l(1), true, true},
        {"list catches a float", s("list"), f(1.5), true, true},
        {"list matches the word list", s("list"), s("list"), true, false},
        {"list not another word", s("list"), s("foo"), false, false},
        {"symbol = symbol", s("foo"), s("foo"), true, false},
        {"symbol != number", s("foo"), l(0), false, false},
        {"number != symbol", l(0), s("foo"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each row, so that a true left by an earlier row cannot pass for this row's
        // answer.
        bool whole = false;
        EXPECT_EQ(
            route_matchatom(c.entry.a_type, &c.entry.a_w, c.value.a_type, &c.value.a_w, &whole),
            c.match);
        EXPECT_EQ(whole, c.whole);
    }
    // Entry and value are the very same object atom, and still there is no match.
    atom obj;
    atom_setobj(&obj, nullptr);
    bool whole = false;
    EXPECT_FALSE(route_matchatom(obj.a_type, &obj.a_w, obj.a_type, &obj.a_w, &whole));
}

} // namespace
