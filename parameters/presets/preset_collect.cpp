/*
** parameters/presets/preset_collect.cpp
** The collecting buffer of a preset store and the calls objects answer
** "preset" with.
*/
#include "parameters/presets/preset_collect.h"

#include "core/text/binbuf_run.h"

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
thread_local qor::PresetSink *t_sink = nullptr;

// The sink that takes a message now: the one whose buffer collects, while
// everything that reached the buffer was taken.
qor::PresetSink *taking_sink() {
    qor::PresetSink *sink = t_sink;
    if (sink && sink->buffer == t_collecting && t_collecting->b_count == sink->read.type)
        return sink;
    return nullptr;
}

// One message into the sink as the buffer would have kept it and given it
// back: the head atoms, then the arguments.
void take_message(qor::PresetSink *sink, const atom *head, qlong heads, const atom *args, qlong argc) {
    qlong total = heads + argc;
    if (total <= 0)
        return;
    if (total > BINBUF_MESSAGE_MAX) {
        warn("message too long");
        total = BINBUF_MESSAGE_MAX;
    }
    std::vector<atom> &out = *sink->out;
    const size_t start = out.size();
    try {
        qor::StateMessageWriter writer(out);
        for (qlong i = 0; i < total; i++) {
            atom kept;
            if (!qor::binbuf_kept_atom(i < heads ? head[i] : args[i - heads], kept))
                continue;
            if (kept.a_type == ATOM_SEMI)
                writer.end();
            else
                writer.add(kept);
        }
        writer.end();
    } catch (const std::bad_alloc &) {
        // Lost whole, as a buffer that cannot grow loses it: a part kept
        // would leave a length atom unfilled.
        out.resize(start);
        if (heads > 0 && head[0].a_type == ATOM_OBJ)
            object_error(head[0].a_w.w_obj, "out of memory");
        else
            error("preset: out of memory");
    }
}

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

PresetSink *preset_set_sink(PresetSink *sink) {
    PresetSink *previous = t_sink;
    t_sink = sink;
    return previous;
}

void preset_append(object *x, symbol *selector, qlong argc, const atom *argv) {
    if (!t_collecting || !x || !selector || argc < 0 || (argc > 0 && !argv))
        return;
    if (PresetSink *sink = taking_sink()) {
        atom head[3];
        atom_setobj(&head[0], x);
        atom_setsym(&head[1], object_classname(x));
        atom_setsym(&head[2], selector);
        take_message(sink, head, 3, argv, argc);
        return;
    }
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
    if (qor::PresetSink *sink = taking_sink()) {
        atom atoms[qor::kBinbufTypedMax];
        const qlong n = qor::binbuf_typed_atoms(types, args, atoms);
        take_message(sink, atoms, n, nullptr, 0);
    } else {
        binbuf_valistinsert(t_collecting, types, args);
    }
    va_end(args);
}

void preset_set(object *x, qlong value) { append_selector_value(x, "set", value); }

void preset_int(object *x, qlong value) { append_selector_value(x, "int", value); }

} // extern "C"
