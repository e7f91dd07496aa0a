/*
** core/utilities/random.cpp
** The shared pseudo-random generator: the minimal standard multiplicative
** generator (multiplier 16807, modulus 2^31 - 1, Schrage's factorisation
** so nothing overflows 32 bits) behind a 32-entry Bays-Durham shuffle.
*/
#include "core/utilities/random.h"
#include "qor/utils.h"

#include <cassert>
#include <chrono>

namespace qor {
namespace {

constexpr int32_t kMultiplier = 16807;
constexpr int32_t kQuotient = 127773; // modulus / multiplier
constexpr int32_t kRemainder = 2836;  // modulus % multiplier
constexpr int kTableSize = 32;
constexpr int32_t kTableDivisor = 1 + (kRandomModulus - 1) / kTableSize; // 67,108,864

struct SharedGenerator {
    int32_t seed = 0;
    int32_t table[kTableSize] = {};
    int32_t last = 0;
};
SharedGenerator g_shared;

// A starting seed in 1..modulus-1: 0 would stay 0 for ever and the
// modulus itself steps to 0, so both start from 1; negative seeds count
// by their magnitude.
int32_t starting_seed(int32_t seed) {
    int64_t s = seed < 0 ? -static_cast<int64_t>(seed) : seed;
    s %= kRandomModulus;
    return s == 0 ? 1 : static_cast<int32_t>(s);
}

qlong generate(int32_t *seed, int32_t *table, int32_t *last) {
    // A last output of 0 or below marks a table never filled; a caller's
    // garbage there must not index outside the table.
    if (*seed <= 0 || *seed == kRandomModulus || *last <= 0) {
        int32_t s = starting_seed(*seed);
        for (int k = kTableSize + 7; k >= 0; --k) {
            s = random_step(s);
            if (k < kTableSize)
                table[k] = s;
        }
        *seed = s;
        *last = table[0];
    }
    *seed = random_step(*seed);
    int32_t j = *last / kTableDivisor;
    assert(j >= 0 && j < kTableSize);
    *last = table[j];
    table[j] = *seed;
    return *last;
}

uint32_t tick_count() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms);
}

} // namespace

int32_t random_step(int32_t seed) {
    int32_t k = seed / kQuotient;
    int32_t s = kMultiplier * (seed - k * kQuotient) - kRemainder * k;
    return s < 0 ? s + kRandomModulus : s;
}

} // namespace qor

extern "C" {

void rand_setseed(qlong seed) {
    uint32_t low = seed ? static_cast<uint32_t>(seed) : qor::tick_count();
    qor::g_shared.seed = static_cast<int32_t>(low);
    // The next number refills the table from this seed, so that seeding
    // alike gives the same sequence whatever ran before.
    qor::g_shared.last = 0;
}

qlong rerand(void) {
    return qor::generate(&qor::g_shared.seed, qor::g_shared.table, &qor::g_shared.last);
}

qlong ran1(int32_t *seed) {
    if (!seed)
        return 0;
    return qor::generate(seed, qor::g_shared.table, &qor::g_shared.last);
}

void ran1s(int32_t *seed, int32_t table[32], int32_t *last) {
    if (!seed || !table || !last)
        return;
    qor::generate(seed, table, last);
}

} // extern "C"
