/*
** tests/objects/storage/accum_test.cpp
** "accum" in integer and float mode: adding, multiplying, rounding halves
** away from zero, sums that stay exact past 2^53 and wrap at the 64-bit
** limits, NaN and huge values, and the argument it refuses.
*/
#include "storage_fixture.h"
#include "support/post_capture.h"

#include "qor/post.h"

namespace {

using namespace qor::test;
using namespace qor::test::storage;

using AccumObject = StorageCases;

TEST_F(AccumObject, AddsMultipliesAndSendsInEitherMode) {
    check({
        {"accum", {{"bang"}}, {"0: int 0"}},
        {"accum", {{"5"}, {"3", 1}, {"bang"}, {"2.5", 2}, {"bang"}},
         {"0: int 5", "0: int 8", "0: int 20"}},
        // The right inlets only store.
        {"accum 4", {{"1", 1}, {"2", 2}}, {}},
        // Halves away from zero in integer mode.
        {"accum", {{"2.5"}, {"-2.5"}, {"2.4"}, {"-0.5"}},
         {"0: int 3", "0: int -3", "0: int 2", "0: int -1"}},
        {"accum", {{"2.5"}, {"1", 1}, {"bang"}}, {"0: int 3", "0: int 4"}},
        // A float into the adding inlet of an integer accum is an int.
        {"accum 1", {{"2.7", 1}, {"bang"}}, {"0: int 3"}},
        {"accum 1.5", {{"bang"}, {"1", 1}, {"bang"}, {"2", 2}, {"bang"}},
         {"0: float 1.5", "0: float 2.5", "0: float 5"}},
        {"accum 0.", {{"3"}, {"0.25", 1}, {"bang"}}, {"0: float 3", "0: float 3.25"}},
        {"accum", {{"set 2.7"}, {"bang"}, {"set"}, {"bang"}}, {"0: int 2", "0: int 2"}},
        {"accum 0.", {{"set 2.7"}, {"bang"}}, {"0: float 2.7000000000000002"}},
        // Integer sums stay exact beyond 2^53 and wrap at the limits.
        {"accum 9007199254740993", {{"1", 1}, {"bang"}}, {"0: int 9007199254740994"}},
        {"accum 9223372036854775807", {{"1", 1}, {"bang"}}, {"0: int -9223372036854775808"}},
        {"accum -9223372036854775808", {{"-1", 1}, {"bang"}}, {"0: int 9223372036854775807"}},
        // NaN is 0 and huge values stop at the limits when sent as ints.
        {"accum", {{"nan"}, {"1e300"}, {"-1e300"}, {"inf"}},
         {"0: int 0", "0: int 9223372036854775807", "0: int -9223372036854775808",
          "0: int 9223372036854775807"}},
        {"accum 3", {{"nan", 2}, {"bang"}, {"1", 1}, {"bang"}}, {"0: int 0", "0: int 0"}},
        {"accum 3", {{"1e300", 2}, {"bang"}}, {"0: int 9223372036854775807"}},
        {"accum 0.", {{"nan"}}, {"0: float nan"}},
    });
}

TEST_F(AccumObject, ASymbolArgumentMakesNothing) {
    PostCapture posts;
    object *box = make_object_box(p, "accum foo");
    EXPECT_TRUE(!box || !jbox_get_object(box) ||
                object_classname(jbox_get_object(box)) != gensym("accum"));
    EXPECT_EQ(posts.count("accum: bad input arg", POST_KIND_ERROR), 1u);
}

} // namespace
