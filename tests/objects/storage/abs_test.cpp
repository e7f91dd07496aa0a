/*
** tests/objects/storage/abs_test.cpp
** "abs" in integer and float mode: the most negative integer is its own
** absolute value, NaN and huge floats as ints, -0.0 as 0.0, and an int in
** float mode through single precision.
*/
#include "storage_fixture.h"

namespace {

using namespace qor::test;
using namespace qor::test::storage;

using AbsObject = StorageCases;

TEST_F(AbsObject, SendsTheAbsoluteValueInEitherMode) {
    check({
        {"abs", {{"-5"}, {"5"}, {"0"}}, {"0: int 5", "0: int 5", "0: int 0"}},
        {"abs", {{"9223372036854775807"}, {"-9223372036854775807"}, {"-9223372036854775808"}},
         {"0: int 9223372036854775807", "0: int 9223372036854775807",
          "0: int -9223372036854775808"}},
        {"abs", {{"-2.7"}, {"nan"}, {"1e300"}, {"-1e300"}},
         {"0: int 2", "0: int 0", "0: int 9223372036854775807", "0: int -9223372036854775808"}},
        {"abs 0.", {{"-2.5"}, {"2.5"}, {"-0."}, {"-inf"}, {"nan"}},
         {"0: float 2.5", "0: float 2.5", "0: float 0", "0: float inf", "0: float nan"}},
        {"abs 1.5", {{"-3"}, {"-16777217"}, {"-9223372036854775808"}},
         {"0: float 3", "0: float 16777216", "0: float 9.2233720368547758e+18"}},
        {"abs 3", {{"-2.5"}}, {"0: int 2"}},
    });
}

} // namespace
