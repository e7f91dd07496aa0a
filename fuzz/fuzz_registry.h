#pragma once

// What the targets that make boxes and patchers share: the registry warmed
// once before the first input. Generated names wait in a pool of ten
// thousand before any is handed out again, and a registry table keeps the
// bucket of every slot it once used. Until both have filled, every input
// that registers a box or a patcher ends with more allocations than frees,
// and libFuzzer answers each such input with a leak check over the whole
// heap, which costs a hundred times the input. Cycling the names through
// both tables with a bare dictionary fills them at the cost of a few
// hundred patchers.
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstdlib>

namespace qor::fuzz {

inline void warm_registry() {
    constexpr int kPoolReserve = 10000;
    symbol *const spaces[] = {gensym("box"), gensym("nobox")};
    for (int i = 0; i <= kPoolReserve + 64; i++) {
        symbol *name = symbol_unique();
        for (symbol *space : spaces) {
            dictionary *d = dictionary_new();
            if (object_register(space, name, d) != d)
                std::abort();
            object_free(d);
        }
    }
}

} // namespace qor::fuzz
