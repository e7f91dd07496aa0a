/*
** objects/expr/if.cpp
** The "if" object: a condition compiled as an expression, a message after
** "then" and one after "else", chosen by the condition's truth and
** evaluated with the current arguments ("$i1" .. "$s9"). A message that
** starts with "send" goes to the receiver it names, one that starts with
** "out2" out of the second outlet.
*/
#include "objects/expr/expr_record.h"
#include "objects/expr/numbered_methods.h"
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/expr.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

using qor::expr::kMaxArgs;

// Creation splits the arguments at "then" and "else": the condition goes to the expression
// compiler, and each message becomes a binbuf whose "$" symbols are dollar atoms. Both parts add
// to one table of argument kinds, which fixes the inlets, the conversions and how many arguments
// are in use. Input is stored by kind in the shared argument array; what arrives at the left
// inlet, except "set", also evaluates. Evaluation runs the condition on that array, then sends the
// chosen message with the same values filled in. The kinds must be complete before the inlets are
// made.
struct Message {
    binbuf *text;  // null: no message
    // The address of the field in If, not the outlet: prepare() runs before if_new() makes the
    // outlets, so the field is read at each send.
    outlet **to;   // the outlet it leaves by; null for a named receiver
    bool empty;
};

// The messages point at out1 and out2 inside this same object, so it must stay where it was
// allocated.
struct If {
    object ob;
    void *condition;
    Message then_msg;
    Message else_msg;
    outlet *out1;
    outlet *out2;
    atom result;
    qlong count; // arguments in use, at least 1
    // One EXPR_ARG_ code per argument, set during creation and constant afterwards.
    char kinds[kMaxArgs];
    atom args[kMaxArgs];
};

qorclass *s_if_class = nullptr;

// Gives the argument the zero of its kind, so a bang before any input finds values of the right
// type. An unused argument gets an int 0, which is why prepare() calls this again when a message
// claims one.
void clear_argument(If *x, int i) {
    if (x->kinds[i] == EXPR_ARG_FLOAT)
        atom_setfloat(&x->args[i], 0.0);
    else if (x->kinds[i] == EXPR_ARG_SYMBOL)
        atom_setsym(&x->args[i], gensym(""));
    else
        atom_setlong(&x->args[i], 0);
}

// Atoms from `first` on, each to the next argument while any remain.
void ifthen_lst(If *x, int first, qlong argc, const atom *argv) {
    // Atoms past the last argument are dropped silently. A type conflict posts an error and leaves
    // that argument as it was, but the atoms after it are still stored.
    for (qlong i = 0; i < argc && first + i < kMaxArgs; i++) {
        const int index = int(first + i);
        const atom &a = argv[i];
        const int kind = x->kinds[index];
        // An unused argument takes an atom of whatever type. The second test relies on the
        // argument kinds and the atom types sharing their codes.
        if (kind == EXPR_ARG_UNUSED || kind == a.a_type)
            x->args[index] = a;
        else if (kind == EXPR_ARG_INT && a.a_type == ATOM_FLOAT)
            atom_setlong(&x->args[index], qor::truncate_float(a.a_w.w_float));
        else if (kind == EXPR_ARG_FLOAT && a.a_type == ATOM_LONG)
            atom_setfloat(&x->args[index], double(a.a_w.w_long));
        else
            object_error(x, "type conflict, %d, if %d, in %d", index, kind, int(a.a_type));
    }
}

void send_message(If *x, const Message &m) {
    if (!m.text || m.empty)
        return;
    void *receiver = m.to ? static_cast<void *>(*m.to) : nullptr;
    // Without its outlet the message is dropped: going on with a null receiver would treat it as
    // one that names its own receiver.
    if (m.to && !receiver)
        return;
    // The dollar atoms are filled in here, at each send, so the stored text stays reusable and the
    // message sees the values the condition was just tested with.
    binbuf_eval_dynamic(m.text, kMaxArgs, x->args, receiver, 0);
}

// When the condition gives no result, neither message is sent. The result is not truncated before
// the test, so 0.5 chooses "then".
void if_evaluate(If *x) {
    if (!expr_eval(x->condition, x->count, x->args, &x->result))
        return;
    // A float is tested as a float, so -0.0 is false as 0.0 is.
    const bool truth = x->result.a_type == ATOM_FLOAT ? x->result.a_w.w_float != 0.0 : x->result.a_w.w_long != 0;
    send_message(x, truth ? x->then_msg : x->else_msg);
}

void if_bang(If *x) { if_evaluate(x); }

// For a symbol or signal argument the number is not stored, and unlike in ifthen_lst() no error is
// posted; the evaluation still runs with the old value.
void if_int(If *x, qlong n) {
    const int kind = x->kinds[0];
    if (kind == EXPR_ARG_FLOAT)
        atom_setfloat(&x->args[0], double(n));
    else if (kind != EXPR_ARG_SYMBOL && kind != EXPR_ARG_SIGNAL)
        atom_setlong(&x->args[0], n);
    if_evaluate(x);
}

// The counterpart of if_int(): 2.7 into an int argument is stored as 2, while an unused argument
// keeps the float.
void if_float(If *x, double f) {
    const int kind = x->kinds[0];
    if (kind == EXPR_ARG_INT)
        atom_setlong(&x->args[0], qor::truncate_float(f));
    else if (kind != EXPR_ARG_SYMBOL && kind != EXPR_ARG_SIGNAL)
        atom_setfloat(&x->args[0], f);
    if_evaluate(x);
}

// Evaluates even when some atoms were refused for their type.
void if_symbol(If *x, symbol *, qlong argc, atom *argv) {
    ifthen_lst(x, 0, argc, argv);
    if_evaluate(x);
}

void if_set(If *x, symbol *, qlong argc, atom *argv) { ifthen_lst(x, 0, argc, argv); }

// N counts from 0, so "in1" writes args[1], which is "$i2". The methods are made for N up to
// kMaxArgs, and the test drops that last one, which has no argument. Nothing is evaluated until
// the left inlet is used.
template <int N> void if_in(If *x, qlong n) {
    if (N < kMaxArgs) {
        atom a;
        atom_setlong(&a, n);
        ifthen_lst(x, N, 1, &a);
    }
}

template <int N> void if_ft(If *x, double f) {
    if (N < kMaxArgs) {
        atom a;
        atom_setfloat(&a, f);
        ifthen_lst(x, N, 1, &a);
    }
}

// Several atoms run on into the arguments after N.
template <int N> void if_sm(If *x, symbol *, qlong argc, atom *argv) {
    if (N < kMaxArgs)
        ifthen_lst(x, N, argc, argv);
}

void if_assist(If *x, void *, qlong io, qlong n, char *s) {
    if (!s || n < 0 || (io == qor::objects::kAssistInlet && n >= inlet_count(x)))
        return;
    if (io == qor::objects::kAssistInlet)
        std::snprintf(s, 512, "int = $i%ld, float = $f%ld", long(n + 1), long(n + 1));
    else if (io == qor::objects::kAssistOutlet && n == 0)
        std::snprintf(s, 512, " Message Following \"then\" or \"else\"");
    else if (io == qor::objects::kAssistOutlet && n == 1)
        std::snprintf(s, 512, " Message if \"out2\" Follows then or else");
}

// "$i3", "$f1x" ...: the argument number, or 0 for any other symbol.
int dollar_number(const atom &a, char *letter) {
    if (a.a_type != ATOM_SYM)
        return 0;
    const char *t = a.a_w.w_sym->name;
    // The tests run from the left and stop at the first mismatch, so a shorter symbol is never
    // read past its end. What follows the digit is ignored: "$i12" gives argument 1.
    if (t[0] != '$' || (t[1] != 'i' && t[1] != 'f' && t[1] != 's') || t[2] < '1' || t[2] > '9')
        return 0;
    *letter = t[1];
    return t[2] - '0';
}

// Where the message goes, and its "$" arguments as dollar atoms that
// give their arguments kinds.
void prepare(If *x, std::vector<atom> atoms, Message *m, bool *uses_out2) {
    m->to = &x->out1;
    if (!atoms.empty() && atoms[0].a_type == ATOM_SYM && atoms[0].a_w.w_sym == gensym("send")) {
        // The semicolon atom in place of "send" makes the atom after it the receiver's name when
        // the binbuf is evaluated.
        atoms[0].a_type = ATOM_SEMI;
        atoms[0].a_w.w_long = 0;
        m->to = nullptr;
    } else if (!atoms.empty() && atoms[0].a_type == ATOM_SYM && atoms[0].a_w.w_sym == gensym("out2")) {
        // "out2" only selects the outlet and is not part of what is sent.
        atoms.erase(atoms.begin());
        m->to = &x->out2;
        *uses_out2 = true;
    }
    for (atom &a : atoms) {
        char letter = 0;
        const int n = dollar_number(a, &letter);
        if (!n)
            continue;
        a.a_type = ATOM_DOLLAR;
        a.a_w.w_long = n;
        // The first use decides the kind: after "$f1" in the condition, "$i1" in a message still
        // reads a float. The "then" message is prepared before the "else" one and wins over it in
        // the same way.
        if (x->kinds[n - 1] == EXPR_ARG_UNUSED) {
            x->kinds[n - 1] = char(letter == 'i' ? EXPR_ARG_INT : letter == 'f' ? EXPR_ARG_FLOAT : EXPR_ARG_SYMBOL);
            clear_argument(x, n - 1);
        }
        // An argument used only in a message needs its inlet too.
        if (n > x->count)
            x->count = n;
    }
    // Measured after "out2" is gone, so a message of that word alone counts as empty.
    m->empty = atoms.empty();
    m->text = binbuf_new();
    if (m->text && !atoms.empty())
        binbuf_insq(m->text, qlong(atoms.size()), atoms.data(), 0, 0);
}

bool starts_with_send(qlong argc, const atom *argv) {
    return argc > 0 && argv[0].a_type == ATOM_SYM && argv[0].a_w.w_sym == gensym("send");
}

// Runs from the right because each new inlet goes left of the earlier ones. With count 3 the calls
// are for n = 3, sending "in2" to args[2], then n = 2, sending "in1" to args[1]. An unused
// argument below the highest one gets an int inlet, which keeps inlet and argument numbers in
// step; a signal argument gets none here.
void make_inlets(If *x) {
    for (qlong n = x->count; n >= 2; n--) {
        const int kind = x->kinds[n - 1];
        if (kind == EXPR_ARG_FLOAT)
            floatin(x, n - 1);
        else if (kind == EXPR_ARG_SYMBOL) {
            char name[8];
            std::snprintf(name, sizeof name, "sm%ld", long(n - 1));
            inlet4(x, x, "symbol", name);
        } else if (kind != EXPR_ARG_SIGNAL)
            intin(x, n - 1);
    }
}

void if_free(If *x) {
    if (x->then_msg.text)
        freeobject(reinterpret_cast<object *>(x->then_msg.text));
    if (x->else_msg.text)
        freeobject(reinterpret_cast<object *>(x->else_msg.text));
    if (x->condition)
        object_free(x->condition);
}

// For "$i1 > 5 then 1 else 2" there are 7 atoms, then_at is 3 and else_at is 5: three atoms form
// the condition and one atom each message.
void *if_new(symbol *, qlong argc, atom *argv) {
    qlong then_at = 0;
    while (then_at < argc && !(argv[then_at].a_type == ATOM_SYM && argv[then_at].a_w.w_sym == gensym("then")))
        then_at++;
    if (then_at == argc) {
        object_error(gensym("#B")->thing, "if: missing then");
        return nullptr;
    }
    atom kinds[kMaxArgs] = {};
    void *condition = expr_new(then_at, argv, kinds);
    if (!condition)
        return nullptr;
    auto *x = static_cast<If *>(object_alloc(s_if_class));
    if (!x) {
        // No object owns the condition yet, so it is freed by hand; from the assignment below on,
        // if_free() does it.
        object_free(condition);
        return nullptr;
    }
    x->condition = condition;
    x->count = 1;
    for (int i = 0; i < kMaxArgs; i++) {
        x->kinds[i] = char(kinds[i].a_type);
        clear_argument(x, i);
        // The highest argument in use sets the count, gaps included: "$i1 + $i4" gives 4.
        if (x->kinds[i] != EXPR_ARG_UNUSED)
            x->count = i + 1 > x->count ? i + 1 : x->count;
    }
    qlong else_at = then_at + 1;
    while (else_at < argc && !(argv[else_at].a_type == ATOM_SYM && argv[else_at].a_w.w_sym == gensym("else")))
        else_at++;
    const atom *then_first = argv + then_at + 1;
    const qlong then_count = else_at - then_at - 1;
    const bool has_else = else_at < argc;
    bool uses_out2 = false;
    prepare(x, std::vector<atom>(then_first, then_first + then_count), &x->then_msg, &uses_out2);
    if (has_else)
        prepare(x, std::vector<atom>(argv + else_at + 1, argv + argc), &x->else_msg, &uses_out2);
    // The left outlet is left out only when each message present starts with "send". prepare()
    // worked on copies, so argv still holds that word.
    const bool no_first = starts_with_send(then_count, then_first) &&
                          (!has_else || starts_with_send(argc - else_at - 1, argv + else_at + 1));
    make_inlets(x);
    // Each new outlet goes left of those made before it.
    if (uses_out2)
        x->out2 = outlet_new(x, nullptr);
    if (!no_first)
        x->out1 = outlet_new(x, nullptr);
    return x;
}

// Entry n - 1 of each array holds the method for N = n, the order add_numbered_methods() expects,
// so "in3" calls if_in<3>.
template <int... N> void add_all_numbered(qorclass *c, std::integer_sequence<int, N...>) {
    const method in[] = {qor::as_method(if_in<N + 1>)...};
    const method ft[] = {qor::as_method(if_ft<N + 1>)...};
    const method sm[] = {qor::as_method(if_sm<N + 1>)...};
    qor::expr::add_numbered_methods(c, in, ft, sm);
}

void make_if_class() {
    // The expression class has to exist before an "if" box compiles its condition.
    qor::expr::expr_class();
    qorclass *c = class_new("if", qor::as_method(if_new), qor::as_method(if_free), sizeof(If), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(if_bang), "bang", 0);
    class_addmethod(c, qor::as_method(if_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(if_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(if_symbol), "symbol", ATOM_GIMME, 0);
    add_all_numbered(c, std::make_integer_sequence<int, kMaxArgs>{});
    class_addmethod(c, qor::as_method(if_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(if_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_if_class = c;
}

} // namespace

void if_initclass() {
    static std::once_flag once;
    std::call_once(once, make_if_class);
}
