/*
** tests/objects/storage/change_test.cpp
** "change": only different numbers pass, the zero transitions go out
** first from right to left, the "+" and "-" modes, float mode and
** truncation, "set" keeping a number's own type, NaN and huge values.
*/
#include "storage_fixture.h"

namespace {

using namespace qor::test;
using namespace qor::test::storage;

using ChangeObject = StorageCases;

TEST_F(ChangeObject, PassesOnlyChangesAndMarksTheZeroTransitions) {
    check({
        {"change", {{"0"}, {"5"}, {"5"}, {"7"}, {"0"}},
         {"1: int 1", "0: int 5", "0: int 7", "2: int 1", "0: int 0"}},
        {"change +", {{"1"}, {"3"}, {"2"}, {"2"}}, {"1: int 1", "0: int 1", "0: int 1"}},
        {"change -", {{"5"}, {"3"}, {"4"}, {"0"}}, {"1: int 1", "0: int -1", "2: int 1", "0: int -1"}},
        {"change 3 +", {{"3"}, {"4"}}, {"0: int 1"}},
        {"change", {{"mode -"}, {"-2"}, {"mode x"}, {"-3"}},
         {"1: int 1", "0: int -1", "0: int -3"}},
        // Without float mode a float is truncated first.
        {"change", {{"2.7"}, {"2.2"}, {"-0.5"}}, {"1: int 1", "0: int 2", "2: int 1", "0: int 0"}},
        {"change 0.5", {{"0.5"}, {"0.75"}, {"0.75"}, {"1"}},
         {"0: float 0.75", "0: int 1"}},
        // "set" stores quietly, the number with its own type.
        {"change", {{"set 5"}, {"5"}, {"0"}}, {"2: int 1", "0: int 0"}},
        {"change", {{"set 2.5"}, {"2"}}, {"0: int 2"}},
        {"change 0.", {{"set 3"}, {"3."}, {"3.5"}}, {"0: float 3.5"}},
        {"change", {{"set"}, {"set x"}, {"0"}}, {}},
        // NaN after NaN is no change; huge floats stop at the limits.
        {"change 0.", {{"nan"}, {"nan"}, {"1"}}, {"1: int 1", "0: float nan", "0: int 1"}},
        {"change", {{"nan"}, {"1e300"}, {"1e300"}, {"-inf"}},
         {"1: int 1", "0: int 9223372036854775807", "0: int -9223372036854775808"}},
        {"change 9223372036854775807", {{"9223372036854775806"}}, {"0: int 9223372036854775806"}},
    });
}

} // namespace
