/*
** core/utilities/random.h
** Inside the pseudo-random generator: the minimal standard step, exposed
** so that it can be checked against its published values.
*/
#pragma once

#include <cstdint>

namespace qor {

/* 2^31 - 1: outputs lie from 1 to this minus one. */
constexpr int32_t kRandomModulus = 2147483647;

/* One step seed -> 16807 * seed mod (2^31 - 1), for seeds 1 to 2^31 - 2. */
int32_t random_step(int32_t seed);

} // namespace qor
