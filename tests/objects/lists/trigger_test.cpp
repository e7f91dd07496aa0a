/*
** tests/objects/lists/trigger_test.cpp
** "trigger" and its alias "t": every input out of every outlet, the
** rightmost first, each outlet in the form its argument names.
*/
#include "lists_fixture.h"

namespace {

using namespace qor::test;
using namespace qor::test::lists;

using TriggerObject = ListCases;

// The expected log is written in sending order, so each row states the right-to-left order as well
// as the values. "t b i" fed 2.7 must log outlet 1 first, with 2.7 cut to the int 2, and then the
// bang from outlet 0.
TEST_F(TriggerObject, EveryInputLeavesEveryOutletRightToLeftInItsKind) {
    // Without arguments the box behaves as two int outlets, which is why "foo" gives 0 from both.
    // The "i f b l s" rows take one input through five kinds: int and float outlets fall back to 0
    // when the first value is no number, while "l" and "s" pass the message on as it came.
    check({
        {"t b i", {{"2.7"}}, {"1: int 2", "0: bang"}},
        {"t b b b", {{"5"}, {"list x 1"}},
         {"2: bang", "1: bang", "0: bang", "2: bang", "1: bang", "0: bang"}},
        {"trigger", {{"5"}, {"foo"}}, {"1: int 5", "0: int 5", "1: int 0", "0: int 0"}},
        {"t 5 2.5 foo", {{"bang"}, {"3"}},
         {"2: foo", "1: float 2.5", "0: int 5", "2: foo", "1: float 2.5", "0: int 5"}},
        // Longer symbols are constants, whatever letter they start with.
        {"t ii bb", {{"1"}}, {"1: bb", "0: ii"}},
        {"t i f b l s", {{"3"}},
         {"4: int 3", "3: int 3", "2: bang", "1: float 3", "0: int 3"}},
        {"t i f b l s", {{"2.5"}},
         {"4: float 2.5", "3: float 2.5", "2: bang", "1: float 2.5", "0: int 2"}},
        {"t i f b l s", {{"list 1.5 2"}},
         {"4: list 1.5 2", "3: list 1.5 2", "2: bang", "1: float 1.5", "0: int 1"}},
        {"t i f b l s", {{"list foo 2"}},
         {"4: list foo 2", "3: list foo 2", "2: bang", "1: float 0", "0: int 0"}},
        {"t i f b l s", {{"bang"}},
         {"4: bang", "3: bang", "2: bang", "1: float 0", "0: int 0"}},
        {"t i f b l s", {{"foo 1 2"}},
         {"4: foo 1 2", "3: foo 1 2", "2: bang", "1: float 0", "0: int 0"}},
        {"t i f b l s", {{"foo"}}, {"4: foo", "3: foo", "2: bang", "1: float 0", "0: int 0"}},
        {"t l s #1 i", {{"symbol x"}},
         {"3: int 0", "2: symbol x", "1: symbol x", "0: symbol x"}},
        {"t i", {{"1e300"}, {"nan"}}, {"0: int 9223372036854775807", "0: int 0"}},
        // "#" and a digit: a number, or a list's first number, passes as
        // that number; anything else as it came.
        {"t #1", {{"3"}, {"2.5"}, {"list 4 x"}, {"list 1.5 2"}, {"list x 2"}, {"foo 1"}, {"bang"}},
         {"0: int 3", "0: float 2.5", "0: int 4", "0: float 1.5", "0: list x 2", "0: foo 1",
          "0: bang"}},
    });
}

// Even the "b" outlet stays silent here, although it answers a bang and any list that has
// elements.
TEST_F(TriggerObject, AnEmptyListSendsNothing) {
    object *x = make("t b l");
    ASSERT_NE(x, nullptr);
    listen(x);
    // The selector is delivered directly with a count of 0 and no atoms, so the object meets
    // "list" itself with nothing in it.
    typedmess(x, gensym("list"), 0, nullptr);
    EXPECT_TRUE(take().empty());
}

// A constant symbol declares its own text as the outlet's type, but "get" and "getx" come out
// untyped while "gex" keeps its name: the prefix "get" makes the difference. The "l", "s" and "#1"
// outlets are untyped too, since what they send depends on the input.
TEST_F(TriggerObject, OutletsAreDeclaredByKind) {
    struct Case {
        const char *box;
        std::vector<std::string> types;
    };
    const Case cases[] = {
        {"trigger", {"-", "-"}},
        {"t 1 2.5 i f b l s #1", {"int", "float", "int", "float", "bang", "-", "-", "-"}},
        {"t foo get getx gex", {"foo", "-", "-", "gex"}},
    };
    for (const Case &c : cases) {
        object *x = make(c.box);
        ASSERT_NE(x, nullptr) << c.box;
        EXPECT_EQ(outlet_types(x), c.types) << c.box;
    }
}

} // namespace
