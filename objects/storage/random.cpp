/*
** objects/storage/random.cpp
** The "random" object: on "bang", a number from 0 up to its range, drawn
** from a generator of its own, so that one seed always gives one
** sequence whatever other objects draw.
*/
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstdint>
#include <mutex>

namespace {

struct Random {
    object ob;
    outlet *out;
    qlong range;
    int32_t seed;
    int32_t table[32];
    int32_t last;
};

qorclass *s_random_class = nullptr;

// Up to this range a draw is scaled from 15 bits; above it, reduced.
constexpr qlong kScaledRangeMax = 32766;

qlong usable_range(qlong n) { return n < 2 ? 1 : n; }

// The seed is kept negated with no last output, which makes the next draw
// refill the table from it; 0 asks for the time as the seed. Only its low
// 32 bits count.
void random_seed(Random *x, qlong n) {
    const uint32_t word = n ? static_cast<uint32_t>(n) : static_cast<uint32_t>(UniqueTickCount());
    x->seed = static_cast<int32_t>(0u - word);
    x->last = 0;
}

void random_bang(Random *x) {
    ran1s(&x->seed, x->table, &x->last);
    const qlong r = x->last;
    if (x->range > kScaledRangeMax)
        outlet_int(x->out, r % x->range);
    else
        outlet_int(x->out, (x->range * (r % 32767)) >> 15);
}

void random_in1(Random *x, qlong n) { x->range = usable_range(n); }

void random_assist(Random *, void *, qlong io, qlong n, char *s) {
    qor::objects::assist_from(s, io, n,
                              {" Causes Random Number Output", " Set the Random Number Range"},
                              {" Random Number Output"});
}

void *random_new(qlong range, qlong seed) {
    auto *x = static_cast<Random *>(object_alloc(s_random_class));
    if (!x)
        return nullptr;
    x->range = usable_range(range);
    random_seed(x, seed);
    intin(x, 1);
    x->out = intout(x);
    return x;
}

void make_random_class() {
    qorclass *c = class_new("random", qor::as_method(random_new), nullptr, sizeof(Random), nullptr,
                            ATOM_DEFLONG, ATOM_DEFLONG, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(random_bang), "bang", 0);
    class_addmethod(c, qor::as_method(random_in1), "in1", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(random_seed), "seed", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(random_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_random_class = c;
}

} // namespace

void random_initclass() {
    static std::once_flag once;
    std::call_once(once, make_random_class);
}
