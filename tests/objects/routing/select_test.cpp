/*
** tests/objects/routing/select_test.cpp
** "select": the first equal value bangs its outlet; numbers by kind, with
** "loose" letting a float value take the integers it truncates to, and
** "exact" comparing every number as a double; symbols, "bang" as the
** symbol "bang", the no-match outlet, lists, and the value inlets.
*/
#include "routing_fixture.h"

#include "qor/attr.h"
#include "qor/attrprops.h"

namespace {

using namespace qor::test;
using namespace qor::test::routing;

using SelectObject = RoutingCases;

TEST_F(SelectObject, BangsTheFirstMatchOrPassesTheInputOn) {
    check({
        {"select",
         {{"0"}, {"0.5"}, {"1"}, {"bang"}},
         {"0: bang", "0: bang", "1: int 1", "1: symbol bang"}},
        {"select 1", {{"1.7"}, {"2"}, {"2.5"}}, {"0: bang", "1: int 2", "1: float 2.5"}},
        {"select -1", {{"-1.5"}}, {"0: bang"}},
        {"select 1 1", {{"1"}}, {"0: bang"}},
        // A float value takes only itself until a number comes in at the right.
        {"sel 1.5", {{"1"}, {"1.5"}, {"1.2"}}, {"1: int 1", "0: bang", "1: float 1.2"}},
        {"sel 1.5", {{"1.5", 1}, {"1"}, {"1.2"}}, {"0: bang", "0: bang"}},
        {"select 3.5", {{"3", 1}, {"3.9"}}, {"0: bang"}},
        {"select foo bar",
         {{"bar"}, {"symbol foo"}, {"symbol baz"}, {"baz 1 2"}, {"bang"}, {"3"}},
         {"1: bang", "0: bang", "2: symbol baz", "2: baz 1 2", "2: symbol bang", "2: int 3"}},
        {"select bang", {{"bang"}, {"symbol bang"}}, {"0: bang", "0: bang"}},
        {"select foo", {{"0"}}, {"1: int 0"}},
    });
}

TEST_F(SelectObject, ExactComparesNumbersOfEitherKindAsDoubles) {
    check({
        {"select 1 @exact 1", {{"1.7"}, {"1"}, {"1.0"}}, {"1: float 1.7", "0: bang", "0: bang"}},
        {"select 1.5 @exact 1", {{"1.5"}, {"1"}}, {"0: bang", "1: int 1"}},
        // A number at the right while exact is on leaves loose off.
        {"select 1.5 @exact 1", {{"1.5", 1}, {"exact 0"}, {"1"}}, {"1: int 1"}},
        // A symbol value is no 0.
        {"select foo @exact 1", {{"0"}, {"0.0"}, {"foo"}}, {"1: int 0", "1: float 0", "0: bang"}},
    });
}

TEST_F(SelectObject, ListsTestTheirFirstAtom) {
    check({
        {"select 1 2",
         {{"list 2 1"}, {"list foo 1"}, {"list 2.5 x"}, {"list 3.5 x"}},
         {"1: bang", "2: foo", "1: bang", "2: float 3.5"}},
        {"select foo", {{"list foo 1"}}, {"0: bang"}},
        {"select 1", {{"list"}}, {}},
        // With loose on, the second atom first becomes the first value.
        {"select", {{"list 5 7"}, {"7"}, {"list 3 3"}}, {"1: int 5", "0: bang", "0: bang"}},
        {"select 1 2", {{"list 5 7"}, {"7"}}, {"2: int 5", "2: int 7"}},
    });
}

TEST_F(SelectObject, EachValueInletReplacesItsValue) {
    check({
        {"select 1 2", {{"5", 2}, {"5"}, {"2"}}, {"1: bang", "2: int 2"}},
        {"select 1 2", {{"foo", 1}, {"foo"}}, {"0: bang"}},
        {"select 1 2", {{"symbol bar", 1}, {"bar"}}, {"0: bang"}},
        {"select 1 2", {{"bang", 1}, {"bang"}}, {"0: bang"}},
        {"select 1 2", {{"list 5 6", 1}, {"5"}, {"1"}}, {"2: int 5", "0: bang"}},
        {"select 1 2", {{"in1 5"}, {"5"}}, {"0: bang"}},
    });
}

TEST_F(SelectObject, ExactIsAnOnOffAttributeIntroducedIn812) {
    object *x = make("select 1");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getlong(x, gensym("exact")), 0);
    object *y = make("select 1 2 @exact 1");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(object_attr_getlong(y, gensym("exact")), 1);
    EXPECT_EQ(outlet_count(y), 3) << "attribute words make no values";
    const std::pair<const char *, const char *> properties[] = {
        {"style", "onoff"}, {"label", "Match Float Values"}, {"introduced", "8.1.2"}};
    for (const auto &[property, value] : properties)
        EXPECT_EQ(object_attr_attr_getsym(x, gensym("exact"), gensym(property)), gensym(value))
            << property;
}

} // namespace
