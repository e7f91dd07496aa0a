/*
** boxes/messagebox/jmessage_send.cpp
** What a message box does with what it is sent and with a click: keeps
** the last message's atoms, sends its text through the evaluator of
** message-box contents with them, replaces its text on "set".
*/
#include "boxes/messagebox/jmessage.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/jbox.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>

namespace {

// "$1" to "$9" always have a value: what the last message did not reach
// is the number 0.
constexpr qlong kPaddedArgs = 9;

// The text is evaluated from a copy: a receiver may "set" this box, or
// another thread may, while the message is on its way.
void send(jmessage *x) {
    atom args[ATOMBUF_EVAL_ARGS_MAX];
    const qlong kept = std::min<qlong>(x->argc, ATOMBUF_EVAL_ARGS_MAX);
    atom_copy(kept, x->args, args);
    for (qlong i = kept; i < kPaddedArgs; i++)
        atom_setlong(args + i, 0);
    atombuf *copy = qor::jmessage_copyatoms(x);
    if (copy && copy->a_argc > 0)
        atombuf_eval(copy, std::max(kept, kPaddedArgs), args, x->out);
    atombuf_free(copy);
}

// Keeps the atoms (at most as many as the evaluator takes), with the
// selector first when one is given, then sends.
void keep_and_send(jmessage *x, symbol *selector, qlong argc, const atom *argv) {
    qlong n = 0;
    if (selector)
        atom_setsym(x->args + n++, selector);
    const qlong room = ATOMBUF_EVAL_ARGS_MAX - n;
    const qlong taken = argv ? std::min(std::max<qlong>(argc, 0), room) : 0;
    atom_copy(taken, argv, x->args + n);
    x->argc = n + taken;
    send(x);
}

} // namespace

extern "C" {

void jmessage_bang(jmessage *x) { send(x); }

void jmessage_int(jmessage *x, qlong n) {
    atom a;
    atom_setlong(&a, n);
    keep_and_send(x, nullptr, 1, &a);
}

void jmessage_float(jmessage *x, double f) {
    atom a;
    atom_setfloat(&a, f);
    keep_and_send(x, nullptr, 1, &a);
}

void jmessage_list(jmessage *x, symbol *, qlong argc, atom *argv) {
    keep_and_send(x, nullptr, argc, argv);
}

void jmessage_anything(jmessage *x, symbol *s, qlong argc, atom *argv) {
    keep_and_send(x, s == gensym("symbol") ? nullptr : s, argc, argv);
}

void jmessage_set(jmessage *x, symbol *, qlong argc, atom *argv) {
    for (qlong i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_OBJ) {
            object_error(&x->b.b_ob, "set: atom %lld is an object, not text: the text stays",
                         static_cast<long long>(i + 1));
            return;
        }
    atombuf *made = atombuf_new(argc, argv);
    if (!made) {
        object_error(&x->b.b_ob, "set: out of memory: the text stays as it was");
        return;
    }
    atombuf_set(made, 0, 0);
    qor::jmessage_replace(x, made);
}

void jmessage_mousedown(jmessage *x, object *, qpt, qlong) {
    x->pressed = 1;
    jbox_redraw(&x->b);
    send(x);
}

void jmessage_mouseup(jmessage *x, object *, qpt, qlong) {
    x->pressed = 0;
    jbox_redraw(&x->b);
}

} // extern "C"
