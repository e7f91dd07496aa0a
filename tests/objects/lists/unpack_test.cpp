/*
** tests/objects/lists/unpack_test.cpp
** "unpack": each element's outlet sends what reaches it as the element's
** type, the last element first, and "bang" sends them all again.
*/
#include "lists_fixture.h"

namespace {

using namespace qor::test;
using namespace qor::test::lists;

using UnpackObject = ListCases;

TEST_F(UnpackObject, SendsEachElementAsItsTypeLastFirst) {
    check({
        {"unpack 0 0", {{"list 1 2 3"}}, {"1: int 2", "0: int 1"}},
        {"unpack 0 0", {{"list 7"}}, {"0: int 7"}},
        // A message: its arguments to the elements after the first, then
        // its selector to the first (a symbol into an int element is 0).
        {"unpack 0 0", {{"foo 5"}}, {"1: int 5", "0: int 0"}},
        {"unpack 0 0", {{"foo 5 6 7"}}, {"1: int 5", "0: int 0"}},
        {"unpack 0 0", {{"foo"}}, {"0: int 0"}},
        {"unpack", {{"3"}, {"2.7"}, {"nan"}}, {"0: int 3", "0: int 2", "0: int 0"}},
        {"unpack f 0", {{"3"}, {"symbol x"}}, {"0: float 3", "1: int 0", "0: float 0"}},
        {"unpack 0. x 0", {{"list 1 2 3.5"}}, {"2: int 3", "1: int 2", "0: float 1"}},
        // A symbol element sends numbers as they came, symbols as
        // messages without arguments.
        {"unpack 0 f x", {{"list 1.5 foo bar"}}, {"2: bar", "1: float 0", "0: int 1"}},
        {"unpack x y", {{"list 2.5 7"}}, {"1: int 7", "0: float 2.5"}},
        {"unpack x y", {{"go on"}}, {"1: on", "0: go"}},
        // "bang" sends again what each element last received.
        {"unpack 1 2.5 abc", {{"bang"}}, {"2: abc", "1: float 2.5", "0: int 1"}},
        {"unpack x 0", {{"list 4 5"}, {"bang"}}, {"1: int 5", "0: int 4", "1: int 5", "0: int 4"}},
        {"unpack 0 0", {{"list 4.5 5"}, {"bang"}}, {"1: int 5", "0: int 4", "1: int 5", "0: int 4"}},
    });
}

TEST_F(UnpackObject, AnEmptyListSendsNothing) {
    object *x = make("unpack 1 2");
    ASSERT_NE(x, nullptr);
    listen(x);
    typedmess(x, gensym("list"), 0, nullptr);
    EXPECT_TRUE(take().empty());
}

} // namespace
