/*
** objects/expr/expr_object.cpp
** The expression object: the class every compiled expression belongs
** to, and the "expr" box over it, which evaluates on every value at its
** left inlet and sends the result. Its other inlets only store, each
** renaming what it takes so the object knows which argument it is for.
*/
#include "objects/expr/expr_compile.h"
#include "objects/expr/numbered_methods.h"
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace qor::expr {

// Registers the "expr" class, builds boxes from their text and runs them. A box is allocated with
// its slots unclaimed, compiled by ex_new, then given inlets by the kinds found in its slots, so
// that order matters. Incoming values pass through integer_rule, float_rule or list_rule, which
// fit them to the slot's kind; the left inlet's handlers then go on to expr_output. This pointer
// is set by make_expr_class under call_once and stays null if the class could not be made.
std::atomic<qorclass *> g_expr_class{nullptr};

namespace {

expr_token &slot(Expr *x, int index) { return x->slots[index]; }

// An int for argument `index` (0-based).
void integer_rule(Expr *x, int index, qlong n) {
    expr_token &s = slot(x, index);
    // The slot keeps the kind the expression gave it and the value is converted: int 3 for $f2 is
    // stored as 3.0. A mismatch is posted, except at index 0 or in an unclaimed slot, where the
    // value is silently dropped.
    if (s.kind == EXPR_INLET_FLOAT)
        s.value.v_float = double(n);
    else if (s.kind == EXPR_INLET_INT)
        s.value.v_int = n;
    else if (s.kind != EXPR_END && index != 0)
        object_error(x, "expr_integer: bad type for inlet %d", index + 1);
}

// The counterpart of integer_rule: a float for a $i goes through truncate_float, and the same two
// cases stay silent.
void float_rule(Expr *x, int index, double f) {
    expr_token &s = slot(x, index);
    if (s.kind == EXPR_INLET_INT)
        s.value.v_int = truncate_float(f);
    else if (s.kind == EXPR_INLET_FLOAT)
        s.value.v_float = f;
    else if (s.kind != EXPR_END && index != 0)
        object_error(x, "expr_flt: bad type for inlet %d", index + 1);
}

// Only the first atom is used. A symbol slot accepts a symbol at any index, but a numeric slot is
// filled from here only at index 0; for $f2 the number has to come through integer_rule or
// float_rule.
void list_rule(Expr *x, int index, qlong argc, const atom *argv) {
    if (argc < 1)
        return;
    expr_token &s = slot(x, index);
    const atom &a = argv[0];
    if (s.kind == EXPR_INLET_SYMBOL) {
        if (a.a_type == ATOM_SYM)
            s.value.v_sym = a.a_w.w_sym;
        else
            object_error(x, "list: inlet %d expects a symbol", index + 1);
    } else if (index == 0 && (s.kind == EXPR_INLET_FLOAT || s.kind == EXPR_INLET_INT)) {
        if (a.a_type == ATOM_SYM)
            object_error(x, "set: bad type for inlet %d", index + 1);
        else if (s.kind == EXPR_INLET_FLOAT)
            s.value.v_float = atom_getfloat(&a);
        else
            s.value.v_int = a.a_type == ATOM_FLOAT ? truncate_float(a.a_w.w_float) : a.a_w.w_long;
    } else if (s.kind != EXPR_END)
        object_error(x, "list: bad type for inlet %d", index + 1);
}

// The kind of the result, not of the arguments, picks the outlet call. Nothing is sent when
// ex_evaluate returns false.
void expr_output(Expr *x) {
    if (!ex_evaluate(x))
        return;
    if (x->result.kind == EXPR_FLOAT)
        outlet_float(static_cast<outlet *>(x->out), x->result.value.v_float);
    else if (x->result.kind == EXPR_INT)
        outlet_int(static_cast<outlet *>(x->out), x->result.value.v_int);
    else
        object_error(x, "bang: unrecognized result %ld", long(x->result.kind));
}

void expr_bang(Expr *x) { expr_output(x); }

// The value is stored first so that the result uses it. If slot 0 cannot take an int, the
// expression is still evaluated with what the slots already hold.
void expr_int(Expr *x, qlong n) {
    integer_rule(x, 0, n);
    expr_output(x);
}

void expr_float(Expr *x, double f) {
    float_rule(x, 0, f);
    expr_output(x);
}

// The symbol is read from argv[0]. With no arguments nothing is stored, yet the expression is
// evaluated.
void expr_symbol(Expr *x, symbol *, qlong argc, atom *argv) {
    list_rule(x, 0, argc, argv);
    expr_output(x);
}

// "in1" .. "in9" and their kin store into argument N + 1; there are
// only nine, so the tenth is always refused.
template <int N> void expr_in(Expr *x, qlong n) {
    if (N >= kMaxArgs)
        object_error(x, "expr_integer: inlet out of range %d", N + 1);
    else
        integer_rule(x, N, n);
}

template <int N> void expr_ft(Expr *x, double f) {
    if (N >= kMaxArgs)
        object_error(x, "expr_flt: inlet out of range %d", N + 1);
    else
        float_rule(x, N, f);
}

template <int N> void expr_sm(Expr *x, symbol *, qlong argc, atom *argv) {
    if (N >= kMaxArgs)
        object_error(x, "list: inlet out of range %d", N + 1);
    else
        list_rule(x, N, argc, argv);
}

// Stores atom i in slot i without evaluating, working right to left so that slot 0 is written
// last. "set 4 2.5" runs float_rule for index 1, then integer_rule for index 0. Atoms of other
// types are passed over, and an empty message changes nothing.
void expr_set(Expr *x, symbol *, qlong argc, atom *argv) {
    for (qlong i = argc - 1; i >= 0; i--) {
        const atom &a = argv[i];
        // Decided before a rule is called, because the rules index slots without a check of their
        // own.
        const bool inside = i < kMaxArgs;
        const int index = int(i);
        if (a.a_type == ATOM_LONG) {
            if (inside)
                integer_rule(x, index, a.a_w.w_long);
            else
                object_error(x, "expr_integer: inlet out of range %d", index + 1);
        } else if (a.a_type == ATOM_FLOAT) {
            if (inside)
                float_rule(x, index, a.a_w.w_float);
            else
                object_error(x, "expr_flt: inlet out of range %d", index + 1);
        } else if (a.a_type == ATOM_SYM) {
            if (inside)
                list_rule(x, index, 1, &a);
            else
                object_error(x, "list: inlet out of range %d", index + 1);
        }
    }
}

// Inlets count from 0 and arguments from 1, so inlet 1 is described as $i2, $f2 and $s2. For an
// inlet or outlet that does not exist, s is left as it was.
void expr_assist(Expr *x, void *, qlong io, qlong n, char *s) {
    if (!s || (io == objects::kAssistInlet && n >= inlet_count(x)))
        return;
    if (io == objects::kAssistOutlet && n == 0)
        std::snprintf(s, 512, " Expression Result");
    else if (io == objects::kAssistInlet && n == 0)
        std::snprintf(s, 512, " Evaluate Expression, int $i1, float $f1, table $s1");
    else if (io == objects::kAssistInlet && n > 0)
        std::snprintf(s, 512, "int $i%ld, float $f%ld, table $s%ld", long(n + 1), long(n + 1), long(n + 1));
}

// The highest argument an inlet is made for: the highest $i, $f or $s.
int highest_argument(const Expr *x) {
    // Gaps do not lower the count: "$i1 + $f3" gives 3 although argument 2 is unused. A $~
    // reference does not raise it.
    int highest = 0;
    for (int i = 0; i < kMaxArgs; i++) {
        const int64_t k = x->slots[i].kind;
        if (k == EXPR_INLET_INT || k == EXPR_INLET_FLOAT || k == EXPR_INLET_SYMBOL)
            highest = i + 1;
    }
    return highest;
}

// Made right to left: each new inlet goes first in the chain.
void make_inlets(Expr *x) {
    // Stops at 2 because argument 1 arrives at the box's own left inlet. For "$i1 + $f3" this
    // makes floatin(x, 2), then intin(x, 1) for the unused argument 2, so inlet positions keep
    // matching argument numbers.
    for (int n = kMaxArgs; n >= 2; n--) {
        if (n > highest_argument(x))
            continue;
        const int64_t kind = x->slots[n - 1].kind;
        char name[8];
        // Inlet n - 1 carries argument n: a symbol for $s3 is renamed "sm2", and expr_sm<2> stores
        // it in slots[2].
        std::snprintf(name, sizeof name, "sm%d", n - 1);
        if (kind == EXPR_INLET_FLOAT)
            floatin(x, n - 1);
        else if (kind == EXPR_INLET_SYMBOL)
            inlet4(x, x, "symbol", name);
        else if (kind == EXPR_INLET_SIGNAL)
            object_error(x, "bad type (%lx) inlet = %d\n", static_cast<unsigned long>(kind), n - 1);
        else
            intin(x, n - 1);
    }
}

void *expr_box_new(symbol *, qlong argc, atom *argv) {
    if (argc < 1) {
        object_error(gensym("#B")->thing, "missing an expression");
        return nullptr;
    }
    char text[kTextSize];
    argstostr(argc, argv, text, kTextSize);
    Expr *x = expr_alloc();
    if (!x)
        return nullptr;
    // Nonzero means the text did not compile. Freeing the object is possible at any stage of that,
    // since expr_alloc set both buffer pointers to null.
    if (ex_new(x, text)) {
        object_free(x);
        return nullptr;
    }
    // Must follow ex_new: until the text is compiled each slot is still EXPR_END and no right
    // inlet would be made.
    make_inlets(x);
    x->out = outlet_new(x, nullptr);
    return x;
}

// Either buffer may be missing after a failed compile. The pointers are cleared so that a second
// call finds nothing to release.
void expr_free(Expr *x) {
    if (x->compiled)
        sysmem_freeptr(x->compiled);
    x->compiled = nullptr;
    if (x->flat)
        sysmem_freeptr(x->flat);
    x->flat = nullptr;
}

// N runs from 0 but the handlers from 1, so in[0] is expr_in<1>, which stores into slots[1]. The
// arrays are locals, so add_numbered_methods has to be done with them when it returns.
template <int... N> void add_all_numbered(qorclass *c, std::integer_sequence<int, N...>) {
    const method in[] = {qor::as_method(expr_in<N + 1>)...};
    const method ft[] = {qor::as_method(expr_ft<N + 1>)...};
    const method sm[] = {qor::as_method(expr_sm<N + 1>)...};
    qor::expr::add_numbered_methods(c, in, ft, sm);
}

void make_expr_class() {
    qorclass *c = class_new("expr", qor::as_method(expr_box_new), qor::as_method(expr_free), sizeof(Expr),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(expr_bang), "bang", 0);
    class_addmethod(c, qor::as_method(expr_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(expr_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(expr_symbol), "symbol", ATOM_GIMME, 0);
    add_all_numbered(c, std::make_integer_sequence<int, kMaxArgs>{});
    class_addmethod(c, qor::as_method(expr_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(expr_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    // Stored last, with release order, so a thread that loads the pointer with acquire sees the
    // class with its methods added.
    g_expr_class.store(c, std::memory_order_release);
}

} // namespace

// The first caller builds the class while others wait. A failed class_new also uses up the
// once_flag, so the result is then null for good and no retry happens.
qorclass *expr_class() {
    static std::once_flag once;
    std::call_once(once, make_expr_class);
    return g_expr_class.load(std::memory_order_acquire);
}

// Returns null if there is no class or no memory. The fields are set here so that expr_free can
// handle an object that was never compiled.
Expr *expr_alloc() {
    qorclass *c = expr_class();
    if (!c)
        return nullptr;
    auto *x = static_cast<Expr *>(object_alloc(c));
    if (!x)
        return nullptr;
    x->out = nullptr;
    x->compiled = nullptr;
    x->flat = nullptr;
    x->used_slots = 0;
    // EXPR_END marks a slot as unclaimed, which read_inlet tests before giving it a kind.
    for (int i = 0; i < kMaxArgs; i++) {
        x->slots[i] = expr_token{};
        x->slot_atoms[i] = atom_taken_by(EXPR_END);
    }
    x->result = expr_token{};
    return x;
}

} // namespace qor::expr

// Called for its side effect of building the class; if expr_alloc has already done that, nothing
// more happens.
void expr_initclass() { qor::expr::expr_class(); }
