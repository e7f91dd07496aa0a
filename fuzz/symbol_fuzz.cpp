// gensym over arbitrary bytes: the text up to the first zero byte interns to
// one symbol, whose name is that text cut to the longest symbol text.
#include "qor/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    mess_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text.resize(std::strlen(text.c_str()));
    symbol *s = gensym(text.c_str());
    if (!s)
        std::abort();
    std::string expected = text.substr(0, SYMBOL_TEXT_MAX);
    if (s->name != expected || gensym(text.c_str()) != s || gensym(expected.c_str()) != s)
        std::abort();
    if (lookupsym(text.c_str(), nullptr) != s)
        std::abort();
    return 0;
}
