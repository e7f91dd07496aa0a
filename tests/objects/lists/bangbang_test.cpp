/*
** tests/objects/lists/bangbang_test.cpp
** "bangbang" and its alias "b": any message is a bang out of every
** outlet, the rightmost first; between 2 and 40 outlets.
*/
#include "lists_fixture.h"

namespace {

using namespace qor::test;
using namespace qor::test::lists;

using BangbangObject = ListCases;

TEST_F(BangbangObject, AnyMessageBangsEveryOutletRightToLeft) {
    const Log three = {"2: bang", "1: bang", "0: bang"};
    std::vector<SentCase> cases;
    for (const char *message : {"bang", "5", "2.5", "list 1 2", "foo 1", "symbol x"})
        cases.push_back({"b 3", {{message}}, three});
    cases.push_back({"bangbang", {{"bang"}}, {"1: bang", "0: bang"}});
    check(cases);
}

TEST_F(BangbangObject, OutletCountStaysBetweenTwoAndForty) {
    const std::pair<const char *, qlong> counts[] = {
        {"bangbang", 2}, {"bangbang 0", 2}, {"b -3", 2}, {"b 1", 1},
        {"b 3", 3},      {"b 40", 40},      {"b 41", 40}, {"b 100000", 40},
    };
    for (const auto &[box, count] : counts) {
        object *x = make(box);
        ASSERT_NE(x, nullptr) << box;
        EXPECT_EQ(outlet_count(x), count) << box;
        EXPECT_EQ(outlet_types(x), std::vector<std::string>(size_t(count), "bang")) << box;
    }
}

} // namespace
