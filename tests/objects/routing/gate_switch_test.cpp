/*
** tests/objects/routing/gate_switch_test.cpp
** "gate" and "switch": the left inlet opens one path and sends nothing;
** what the open path receives goes on unchanged, the closed ones drop it;
** the counts and states clamped where they are made and where they
** change; "bang" reports the state.
*/
#include "routing_fixture.h"

#include <string>

namespace {

using namespace qor::test;
using namespace qor::test::routing;

using GateObject = RoutingCases;
using SwitchObject = RoutingCases;

TEST_F(GateObject, TheRightInletGoesOutOfTheOpenOutlet) {
    check({
        {"gate", {{"5", 1}, {"1"}, {"foo 1", 1}}, {"0: foo 1"}},
        {"gate 2", {{"-1"}, {"7", 1}}, {"0: int 7"}},
        {"gate 2", {{"5"}, {"7", 1}, {"bang"}}, {"1: int 7", "0: int 2"}},
        {"gate 2", {{"2"}, {"0"}, {"7", 1}, {"bang"}}, {"0: int 0"}},
        {"gate 3", {{"2.9"}, {"bang"}}, {"0: int 2"}},
        {"gate 2 2",
         {{"bang"}, {"list 1 2", 1}, {"bang", 1}, {"2.5", 1}, {"symbol x", 1}},
         {"0: int 2", "1: list 1 2", "1: bang", "1: float 2.5", "1: symbol x"}},
        {"gate 2 5", {{"bang"}}, {"0: int 2"}},
        {"gate 2 -3", {{"bang"}, {"1", 1}}, {"0: int 0"}},
        {"gate 0 1", {{"bang"}}, {"0: int 1"}},
        {"gate 3",
         {{"9223372036854775807"}, {"bang"}, {"-9223372036854775808"}, {"bang"}},
         {"0: int 3", "0: int 1"}},
    });
}

TEST_F(SwitchObject, TheOpenDataInletGoesToTheOutlet) {
    check({
        {"switch", {{"5", 1}, {"1"}, {"5", 1}, {"5", 2}}, {"0: int 5"}},
        {"switch 3", {{"-2"}, {"x 1", 2}, {"bang"}}, {"0: x 1", "0: int 2"}},
        {"switch 3", {{"-9"}, {"bang"}, {"0"}, {"1", 3}, {"bang"}}, {"0: int 3", "0: int 0"}},
        {"switch 3 2",
         {{"bang"}, {"1", 1}, {"1", 2}, {"list 1 2", 2}, {"bang", 2}, {"2.5", 2}},
         {"0: int 2", "0: int 1", "0: list 1 2", "0: bang", "0: float 2.5"}},
        // The old inlet closes as the new one opens.
        {"switch 3 1", {{"3"}, {"5", 1}, {"6", 3}}, {"0: int 6"}},
        {"switch 2 9", {{"bang"}}, {"0: int 2"}},
        {"switch 2 -1", {{"bang"}}, {"0: int 0"}},
        {"switch 4", {{"2.7"}, {"bang"}, {"-3.9"}, {"bang"}}, {"0: int 2", "0: int 3"}},
        {"switch 2", {{"-9223372036854775808"}, {"bang"}}, {"0: int 2"}},
    });
}

} // namespace
