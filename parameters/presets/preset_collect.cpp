/*
** parameters/presets/preset_collect.cpp
** The collecting buffer of a preset store and the calls objects answer
** "preset" with.
*/
#include "parameters/presets/preset_collect.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/preset.h"
#include "qor/symbol.h"

#include <cstdarg>
#include <cstdint>
#include <new>
#include <vector>

namespace {

thread_local binbuf *t_collecting = nullptr;

// What a message buffer keeps of a long handed over as a C long of old.
int low_word(qlong value) { return static_cast<int>(static_cast<int32_t>(value)); }

void append_selector_value(object *x, const char *selector, qlong value) {
    if (!t_collecting || !x)
        return;
    atom a;
    atom_setlong(&a, low_word(value));
    qor::preset_append(x, gensym(selector), 1, &a);
}

} // namespace

namespace qor {

binbuf *preset_collecting() { return t_collecting; }

binbuf *preset_set_collecting(binbuf *b) {
    binbuf *previous = t_collecting;
    t_collecting = b;
    return previous;
}

void preset_append(object *x, symbol *selector, qlong argc, const atom *argv) {
    if (!t_collecting || !x || !selector || argc < 0 || (argc > 0 && !argv))
        return;
    // The buffer re-types "#n" symbols of the array it is given: it gets
    // a copy, so the object's own atoms stay as they are.
    std::vector<atom> message;
    try {
        message.resize(size_t(argc) + 3);
    } catch (const std::bad_alloc &) {
        object_error(x, "out of memory");
        return;
    }
    atom_setobj(&message[0], x);
    atom_setsym(&message[1], object_classname(x));
    atom_setsym(&message[2], selector);
    for (qlong i = 0; i < argc; i++)
        message[size_t(i) + 3] = argv[i];
    binbuf_insert(t_collecting, nullptr, qlong(message.size()), message.data());
}

} // namespace qor

extern "C" {

void preset_store(const char *types, ...) {
    if (!t_collecting || !types)
        return;
    va_list args;
    va_start(args, types);
    binbuf_valistinsert(t_collecting, types, args);
    va_end(args);
}

void preset_set(object *x, qlong value) { append_selector_value(x, "set", value); }

void preset_int(object *x, qlong value) { append_selector_value(x, "int", value); }

} // extern "C"
