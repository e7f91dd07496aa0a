// Source names as documents, mapping files and the mappings window hand
// them over: the first byte chooses the source type and the split between
// two texts, the rest are the texts (any bytes, any length). Each goes
// through both types' readable and typed names and the comparison used
// while learning. Nothing may read or write past a buffer, and a name
// that reads as nothing must come back unchanged.
#include "parameters/mapping/parameter_map.h"
#include "support/boot.h"

#include "qor/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    parameter_map_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const size_t split = 1 + (size > 1 ? data[0] % size : 0);
    std::string first(reinterpret_cast<const char *>(data + 1), split - 1 < size - 1 ? split - 1 : size - 1);
    std::string second(reinterpret_cast<const char *>(data + (split < size ? split : size)),
                       size - (split < size ? split : size));
    for (std::string *s : {&first, &second})
        s->resize(std::string(s->c_str()).size()); // symbols end at the first zero byte
    symbol *a = gensym(first.c_str()), *b = gensym(second.c_str());
    for (const char *type : {"midi", "key"}) {
        symbol *t = gensym(type);
        symbol *readable = parameter_map_readablesrcname_fromsrcname(t, a);
        if (!readable)
            std::abort();
        if (symbol *typed = parameter_map_setreadablename(t, b)) {
            // What a typed name gives is a name the type reads again.
            if (!parameter_map_readablesrcname_fromsrcname(t, typed))
                std::abort();
        }
        parameter_map_isequal(t, a, b);
        parameter_map_isequal(t, b, a);
    }
    return 0;
}
