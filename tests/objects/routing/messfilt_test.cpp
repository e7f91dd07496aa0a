/*
** tests/objects/routing/messfilt_test.cpp
** "messfilt": messages by selector to every outlet of that name, the
** rightmost first; the four plain messages unchanged, others as their
** arguments; numbers among the names never match; at most ten names.
*/
#include "routing_fixture.h"

namespace {

using namespace qor::test;
using namespace qor::test::routing;

using MessfiltObject = RoutingCases;

TEST_F(MessfiltObject, SendsEachMessageToTheOutletsOfItsSelector) {
    check({
        {"messfilt int int", {{"5"}}, {"1: int 5", "0: int 5"}},
        {"messfilt foo bar foo", {{"foo 1"}}, {"2: int 1", "0: int 1"}},
        {"messfilt bang int float list",
         {{"bang"}, {"5"}, {"2.5"}, {"list 1 2"}},
         {"0: bang", "1: int 5", "2: float 2.5", "3: list 1 2"}},
        {"messfilt foo",
         {{"foo"}, {"foo 3"}, {"foo 2.5"}, {"foo 1 2"}, {"foo bar 1"}, {"foo 1 bar"}},
         {"0: bang", "0: int 3", "0: float 2.5", "0: list 1 2", "0: bar 1", "0: list 1 bar"}},
        {"messfilt foo",
         {{"bar 1"}, {"bang"}, {"7"}, {"2.5"}, {"list 1 2"}, {"symbol x"}},
         {"1: bar 1", "1: bang", "1: int 7", "1: float 2.5", "1: list 1 2", "1: symbol x"}},
        {"messfilt symbol", {{"symbol x"}}, {"0: x"}},
        {"messfilt", {{"5"}, {"foo 1"}}, {"0: int 5", "0: foo 1"}},
        // A number given as a name is no selector.
        {"messfilt 5 foo", {{"5"}, {"foo"}}, {"2: int 5", "1: bang"}},
        // Names past the tenth are ignored.
        {"messfilt a b c d e f g h i j k", {{"j"}, {"k"}}, {"9: bang", "10: k"}},
    });
}

} // namespace
