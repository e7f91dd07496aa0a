/*
** tests/objects/lists/swap_test.cpp
** "swap" and "fswap", made through the "#N" receiver's rows: the left
** value out of the right outlet first, then the right value out of the
** left, each in its own type; the right inlet typed by the argument.
*/
#include "lists_fixture.h"
#include "support/post_capture.h"

#include "qor/post.h"

namespace {

using namespace qor::test;
using namespace qor::test::lists;

using SwapObject = ListCases;

TEST_F(SwapObject, TheLeftValueLeavesRightFirstThenTheRightValueLeft) {
    check({
        {"swap", {{"3"}}, {"1: int 3", "0: int 0"}},
        {"swap 5", {{"2.7"}, {"nan"}}, {"1: int 2", "0: int 5", "1: int 0", "0: int 5"}},
        {"fswap 3", {{"2"}}, {"1: float 2", "0: int 3"}},
        {"fswap", {{"2.5"}, {"bang"}}, {"1: float 2.5", "0: int 0", "1: float 2.5", "0: int 0"}},
        // The right inlet only stores, as its argument's type.
        {"swap 1.5", {{"2.25", 1}, {"4"}}, {"1: int 4", "0: float 2.25"}},
        {"swap 1.5", {{"7", 1}, {"bang"}}, {"1: int 0", "0: float 7"}},
        {"swap 1", {{"2.9", 1}, {"bang"}}, {"1: int 0", "0: int 2"}},
        {"swap foo", {{"bang"}}, {"1: int 0", "0: int 0"}},
        {"swap", {{"bang"}}, {"1: int 0", "0: int 0"}},
        {"swap", {{"symbol x"}, {"foo 1"}, {"symbol x", 1}, {"bang", 1}}, {}},
        {"swap 0.", {{"list 3 4"}}, {"1: int 3", "0: float 4"}},
        // A list spreads over both inlets; the typed right inlet alone
        // takes only numbers.
        {"swap", {{"list 3 4", 1}, {"bang"}}, {"1: int 0", "0: int 0"}},
    });
}

TEST_F(SwapObject, OutletsTakeTheTypeOfTheRightValue) {
    for (const auto &[box, type] : {std::pair{"swap", "int"}, std::pair{"swap 2", "int"},
                                    std::pair{"fswap 2.5", "float"}, std::pair{"swap 0.", "float"}}) {
        object *x = make(box);
        ASSERT_NE(x, nullptr) << box;
        EXPECT_EQ(outlet_types(x), (std::vector<std::string>{type, type})) << box;
    }
}

TEST_F(SwapObject, MoreThanOneArgumentWarnsAndKeepsTheFirst) {
    PostCapture posts;
    object *box = make_object_box(p, "swap 4 5");
    ASSERT_NE(box, nullptr);
    object *x = jbox_get_object(box);
    ASSERT_NE(x, nullptr);
    auto lines = posts.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "swap: too many arguments");
    EXPECT_EQ(lines[0].kind, POST_KIND_WARNING);
    EXPECT_EQ(lines[0].owner, box);
    listen(x);
    send(x, "1");
    EXPECT_EQ(take(), (Log{"1: int 1", "0: int 4"}));

    // Made with no box, it warns all the same.
    posts.clear();
    atom two[2];
    atom_setfloat(two, 0.5);
    atom_setlong(two + 1, 6);
    auto *made = static_cast<object *>(newinstance(gensym("fswap"), 2, two));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(posts.count("swap: too many arguments", POST_KIND_WARNING), 1u);
    listen(made);
    send(made, "1");
    EXPECT_EQ(take(), (Log{"1: float 1", "0: float 0.5"}));
    freeobject(made);
}

} // namespace
