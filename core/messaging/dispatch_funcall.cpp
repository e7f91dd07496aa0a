/*
** core/messaging/dispatch_funcall.cpp
** Calling a C function with atoms as its arguments, by signature: every
** mix of words (long, symbol, object) and doubles up to four arguments,
** and five to eight words. Values go straight into the call, in registers
** where the platform puts them; no argument list is built.
*/
#include "core/messaging/dispatch.h"
#include "qor/message.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

namespace qor {
namespace {

// Bit i of a mask is set when argument i is a double.
template <unsigned Mask, size_t I>
using arg_t = std::conditional_t<((Mask >> I) & 1u) != 0, double, void *>;

template <typename T> T arg_of(const atom &a) {
    if constexpr (std::is_same_v<T, double>) {
        return a.a_w.w_float;
    } else {
        void *word;
        std::memcpy(&word, &a.a_w, sizeof word);
        return word;
    }
}

template <unsigned Mask, size_t... I>
void *call_with(method f, void *x, bool receiver, const atom *av, std::index_sequence<I...>) {
    if (receiver) {
        using F = void *(*)(void *, arg_t<Mask, I>...);
        return function_cast<F>(f)(x, arg_of<arg_t<Mask, I>>(av[I])...);
    }
    using F = void *(*)(arg_t<Mask, I>...);
    return function_cast<F>(f)(arg_of<arg_t<Mask, I>>(av[I])...);
}

using Caller = void *(*)(method, void *, bool, const atom *);

template <size_t N, unsigned Mask> void *caller(method f, void *x, bool receiver, const atom *av) {
    return call_with<Mask>(f, x, receiver, av, std::make_index_sequence<N>{});
}

template <size_t N, unsigned... M>
constexpr std::array<Caller, sizeof...(M)> callers(std::integer_sequence<unsigned, M...>) {
    return {&caller<N, M>...};
}

constexpr auto kCallers1 = callers<1>(std::make_integer_sequence<unsigned, 2>{});
constexpr auto kCallers2 = callers<2>(std::make_integer_sequence<unsigned, 4>{});
constexpr auto kCallers3 = callers<3>(std::make_integer_sequence<unsigned, 8>{});
constexpr auto kCallers4 = callers<4>(std::make_integer_sequence<unsigned, 16>{});
constexpr Caller kWordCallers[] = {&caller<5, 0>, &caller<6, 0>, &caller<7, 0>, &caller<8, 0>};

Caller find_caller(qlong argc, unsigned floats) {
    switch (argc) {
    case 1:
        return kCallers1[floats];
    case 2:
        return kCallers2[floats];
    case 3:
        return kCallers3[floats];
    case 4:
        return kCallers4[floats];
    default:
        return argc <= 8 && floats == 0 ? kWordCallers[argc - 5] : nullptr;
    }
}

void *signature_call(method f, void *x, bool receiver, symbol *s, qlong argc, const atom *av) {
    if (argc <= 0 || !av) {
        if (receiver)
            return function_cast<void *(*)(void *)>(f)(x);
        return function_cast<void *(*)()>(f)();
    }
    unsigned floats = 0;
    uint64_t code = 0;
    for (qlong i = argc - 1; i >= 0; i--) {
        bool isfloat = av[i].a_type == ATOM_FLOAT;
        code = (code << 4) | (isfloat ? 2u : 1u);
        if (i < 32)
            floats |= (isfloat ? 1u : 0u) << i;
    }
    if (Caller call = find_caller(argc, floats))
        return call(f, x, receiver, av);
    dispatch_post(POST_KIND_ERROR, nullptr, "%s: %d: unknown argument combination",
                  selector_text(s), static_cast<int>(code));
    return nullptr;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void *ob_funcall(method f, void *x, symbol *s, qlong argc, atom *argv) {
    return f ? signature_call(f, x, true, s, argc, argv) : nullptr;
}

void *funcall(method f, symbol *s, qlong argc, atom *argv) {
    return f ? signature_call(f, nullptr, false, s, argc, argv) : nullptr;
}

} // extern "C"
