/*
** objects/expr/expr_flat.cpp
** Compiling the prefix sequence once more, into steps over a stack of
** bare words whose kinds are fixed before evaluation. Each step does
** what the tree walk does for the same kinds, in the same order, with
** the same messages, so the two give the same bits.
*/
#include "objects/expr/expr_flat.h"
#include "objects/expr/expr_eval.h"
#include "objects/operators/int_math.h"

#include "core/messaging/dispatch.h"
#include "qor/sysmem.h"

#include <cstring>
#include <vector>

namespace qor::expr {

using namespace qor::objects;

namespace {

// Deeper expressions keep the tree walk.
constexpr int kFlatDepth = 32;

enum class Step : uint8_t {
    Push,          // a constant word
    Slot,          // an argument's word
    ToFloat,       // the top integer becomes a float
    ToFloatBelow,  // the integer under the top becomes a float
    ToInt,         // the top float is truncated
    ToIntBelow,    // the float under the top is truncated
    AddI, SubI, MulI, DivI, ModI, ShlI, ShrI, AndI, XorI, OrI, LAndI, LOrI,
    EqI, NeI, LtI, LeI, GtI, GeI,
    AddF, SubF, MulF,
    DivF,          // a zero divisor becomes 1 silently (float left operand)
    DivFPosting,   // a zero divisor becomes 1 after posting (integer left operand)
    EqF, NeF, LtF, LeF, GtF, GeF,
    NegI, NegF, NotI, LNotI, LNotF,
    Math,          // a one-argument float function, called plainly
    Call,          // any other function, with its arguments as tokens
    End,
};

// Where a step's top operand comes from: the stack, or, folded into the
// step to save one, the argument or constant that would have been pushed.
enum class Operand : uint8_t { Stack, Slot, Constant };

struct FlatStep {
    Step op;
    Operand operand;
    uint8_t count;       // Call: the number of arguments
    uint16_t float_args; // Call: bit i set when argument i is a float
    int32_t slot;        // Slot: the argument's index
    union {
        int64_t i;
        double f;
        double (*math)(double);
        const FunctionEntry *function;
    } v;
};

union Word {
    int64_t i;
    double f;
};

enum class Kind : uint8_t { Int, Float };

struct Builder {
    std::vector<FlatStep> steps;
    int depth = 0;
    int deepest = 0;

    void emit(Step op, int change) {
        FlatStep s{};
        s.op = op;
        steps.push_back(s);
        depth += change;
        if (depth > deepest)
            deepest = depth;
    }

    // A binary step whose right operand was pushed just before takes it
    // directly instead.
    void emit_binary(Step op) {
        const size_t n = steps.size();
        if (n > 0 && (steps[n - 1].op == Step::Slot || steps[n - 1].op == Step::Push)) {
            FlatStep folded = steps[n - 1];
            folded.operand = folded.op == Step::Slot ? Operand::Slot : Operand::Constant;
            folded.op = op;
            steps[n - 1] = folded;
            depth -= 1;
            return;
        }
        emit(op, -1);
    }
};

const expr_token *subtree(Builder &b, const expr_token *t, Kind *kind);

Kind kind_of_result(const FunctionEntry &f, const Kind *args, bool *known) {
    *known = true;
    switch (f.gives) {
    case Gives::Float: return Kind::Float;
    case Gives::Int: return Kind::Int;
    case Gives::FirstKind: return args[0];
    case Gives::SharedKind:
        *known = args[0] == args[1];
        return args[0];
    case Gives::IntsGiveInt:
        for (int i = 0; i < f.arity; i++)
            if (args[i] == Kind::Float)
                return Kind::Float;
        return Kind::Int;
    }
    *known = false;
    return Kind::Int;
}

const expr_token *function_call(Builder &b, const expr_token *t, Kind *kind) {
    const auto *f = static_cast<const FunctionEntry *>(t->value.v_ptr);
    if (!f || f->arity < 1 || f->arity > kMaxCallArgs)
        return nullptr;
    Kind args[kMaxCallArgs];
    const expr_token *next = t + 1;
    for (int i = 0; i < f->arity && next; i++)
        next = subtree(b, next, &args[i]);
    if (!next)
        return nullptr;
    if (f->math && f->arity == 1) {
        if (args[0] == Kind::Int)
            b.emit(Step::ToFloat, 0);
        b.emit(Step::Math, 0);
        b.steps.back().v.math = f->math;
        *kind = Kind::Float;
        return next;
    }
    bool known = false;
    *kind = kind_of_result(*f, args, &known);
    if (!known)
        return nullptr;
    b.emit(Step::Call, 1 - f->arity);
    FlatStep &s = b.steps.back();
    s.count = uint8_t(f->arity);
    for (int i = 0; i < f->arity; i++)
        if (args[i] == Kind::Float)
            s.float_args = uint16_t(s.float_args | (1u << i));
    s.v.function = f;
    return next;
}

void unary(Builder &b, int64_t op, Kind a, Kind *kind) {
    if (op == OP_NEG) {
        b.emit(a == Kind::Int ? Step::NegI : Step::NegF, 0);
        *kind = a;
        return;
    }
    if (op == OP_NOT) {
        if (a == Kind::Float)
            b.emit(Step::ToInt, 0);
        b.emit(Step::NotI, 0);
    } else
        b.emit(a == Kind::Int ? Step::LNotI : Step::LNotF, 0);
    *kind = Kind::Int;
}

void both_float(Builder &b, Kind l, Kind r) {
    if (l == Kind::Int)
        b.emit(Step::ToFloatBelow, 0);
    if (r == Kind::Int)
        b.emit(Step::ToFloat, 0);
}

void both_int(Builder &b, Kind l, Kind r) {
    if (l == Kind::Float)
        b.emit(Step::ToIntBelow, 0);
    if (r == Kind::Float)
        b.emit(Step::ToInt, 0);
}

// The integer and float forms of the operators whose kind follows the
// operands'; the integer-only ones take their float operands truncated.
struct Forms {
    int64_t op;
    Step ints;
    Step floats; // Step::End: the operator works on integers only
};

constexpr Forms kForms[] = {
    {OP_ADD, Step::AddI, Step::AddF}, {OP_SUB, Step::SubI, Step::SubF}, {OP_MUL, Step::MulI, Step::MulF},
    {OP_EQ, Step::EqI, Step::EqF},    {OP_NE, Step::NeI, Step::NeF},    {OP_LT, Step::LtI, Step::LtF},
    {OP_LE, Step::LeI, Step::LeF},    {OP_GT, Step::GtI, Step::GtF},    {OP_GE, Step::GeI, Step::GeF},
    {OP_MOD, Step::ModI, Step::End},  {OP_SL, Step::ShlI, Step::End},   {OP_SR, Step::ShrI, Step::End},
    {OP_AND, Step::AndI, Step::End},  {OP_XOR, Step::XorI, Step::End},  {OP_OR, Step::OrI, Step::End},
    {OP_LAND, Step::LAndI, Step::End}, {OP_LOR, Step::LOrI, Step::End},
};

bool binary(Builder &b, int64_t op, Kind l, Kind r, Kind *kind) {
    if (op == OP_DIV) {
        if (l == Kind::Int && r == Kind::Int) {
            b.emit_binary(Step::DivI);
            *kind = Kind::Int;
        } else {
            both_float(b, l, r);
            b.emit_binary(l == Kind::Int ? Step::DivFPosting : Step::DivF);
            *kind = Kind::Float;
        }
        return true;
    }
    for (const Forms &f : kForms) {
        if (f.op != op)
            continue;
        if (f.floats == Step::End || (l == Kind::Int && r == Kind::Int)) {
            both_int(b, l, r);
            b.emit_binary(f.ints);
            *kind = Kind::Int;
        } else {
            both_float(b, l, r);
            b.emit_binary(f.floats);
            *kind = Kind::Float;
        }
        return true;
    }
    return false;
}

const expr_token *operation(Builder &b, const expr_token *t, Kind *kind) {
    const int64_t op = t->value.v_int;
    Kind left = Kind::Int;
    const expr_token *next = t[1].kind == EXPR_END ? nullptr : subtree(b, t + 1, &left);
    if (!next)
        return nullptr;
    if (is_unary(op)) {
        unary(b, op, left, kind);
        return next;
    }
    Kind right = Kind::Int;
    next = next->kind == EXPR_END ? nullptr : subtree(b, next, &right);
    if (!next || !binary(b, op, left, right, kind))
        return nullptr;
    return next;
}

const expr_token *subtree(Builder &b, const expr_token *t, Kind *kind) {
    switch (t->kind) {
    case EXPR_INT:
    case EXPR_FLOAT:
        b.emit(Step::Push, 1);
        b.steps.back().v.i = t->value.v_int;
        *kind = t->kind == EXPR_INT ? Kind::Int : Kind::Float;
        return t + 1;
    case EXPR_INLET_INT:
    case EXPR_INLET_FLOAT:
        if (t->value.v_int < 0 || t->value.v_int >= kMaxArgs)
            return nullptr;
        b.emit(Step::Slot, 1);
        b.steps.back().slot = int32_t(t->value.v_int);
        *kind = t->kind == EXPR_INLET_INT ? Kind::Int : Kind::Float;
        return t + 1;
    case EXPR_FUNCTION: return function_call(b, t, kind);
    case EXPR_OPERATOR: return operation(b, t, kind);
    default: return nullptr; // symbols and tables: the tree walk's
    }
}

} // namespace

// The steps follow the record in the same block.
struct FlatProgram {
    int64_t result_kind;
};

namespace {

const FlatStep *steps_of(const FlatProgram *program) { return reinterpret_cast<const FlatStep *>(program + 1); }

} // namespace

FlatProgram *flatten(const expr_token *compiled) {
    if (!compiled || compiled->kind == EXPR_END)
        return nullptr;
    Builder b;
    Kind kind = Kind::Int;
    const expr_token *end = subtree(b, compiled, &kind);
    if (!end || end->kind != EXPR_END || b.deepest > kFlatDepth)
        return nullptr;
    b.emit(Step::End, 0);
    const size_t bytes = sizeof(FlatProgram) + b.steps.size() * sizeof(FlatStep);
    auto *program = static_cast<FlatProgram *>(sysmem_newptr(qlong(bytes)));
    if (!program)
        return nullptr;
    auto *steps = reinterpret_cast<FlatStep *>(program + 1);
    std::memcpy(steps, b.steps.data(), b.steps.size() * sizeof(FlatStep));
    program->result_kind = kind == Kind::Int ? EXPR_INT : EXPR_FLOAT;
    return program;
}

namespace {

int64_t divisor(Expr *x, int64_t d) {
    if (d != 0)
        return d;
    run_err(x, "divide by zero detected");
    return 1;
}

// Kept out of the loop: its token array would widen every evaluation's frame.
[[gnu::noinline]] void call(Expr *x, const FlatStep &s, Word *args) {
    expr_token tokens[kMaxCallArgs];
    for (int i = 0; i < s.count; i++) {
        tokens[i].value.v_int = args[i].i;
        tokens[i].kind = (s.float_args >> i) & 1 ? EXPR_FLOAT : EXPR_INT;
    }
    expr_token r{};
    s.v.function->function(x, s.count, tokens, &r);
    args[0].i = r.value.v_int;
}

} // namespace

// The operands of a step: the word under the top and the top. A binary
// step leaves its result in place of the left one.
#define LEFT (sp[-2])
#define TOP (sp[-1])

void run_flat(Expr *x, const FlatProgram *program, expr_token *result) {
    Word stack[kFlatDepth];
    Word *sp = stack; // the next free word
    for (const FlatStep *s = steps_of(program);; s++) {
        if (s->operand == Operand::Slot)
            (sp++)->i = x->slots[s->slot].value.v_int;
        else if (s->operand == Operand::Constant)
            (sp++)->i = s->v.i;
        switch (s->op) {
        case Step::Push: (sp++)->i = s->v.i; break;
        case Step::Slot: (sp++)->i = x->slots[s->slot].value.v_int; break;
        case Step::ToFloat: TOP.f = double(TOP.i); break;
        case Step::ToFloatBelow: LEFT.f = double(LEFT.i); break;
        case Step::ToInt: TOP.i = truncate_float(TOP.f); break;
        case Step::ToIntBelow: LEFT.i = truncate_float(LEFT.f); break;
        case Step::AddI: LEFT.i = wrap_add(LEFT.i, TOP.i), sp--; break;
        case Step::SubI: LEFT.i = wrap_sub(LEFT.i, TOP.i), sp--; break;
        case Step::MulI: LEFT.i = wrap_mul(LEFT.i, TOP.i), sp--; break;
        case Step::DivI: LEFT.i = quotient(LEFT.i, divisor(x, TOP.i)), sp--; break;
        case Step::ModI: LEFT.i = remainder(LEFT.i, divisor(x, TOP.i)), sp--; break;
        case Step::ShlI: LEFT.i = shift_left(LEFT.i, TOP.i), sp--; break;
        case Step::ShrI: LEFT.i = shift_right(LEFT.i, TOP.i), sp--; break;
        case Step::AndI: LEFT.i = LEFT.i & TOP.i, sp--; break;
        case Step::XorI: LEFT.i = LEFT.i ^ TOP.i, sp--; break;
        case Step::OrI: LEFT.i = LEFT.i | TOP.i, sp--; break;
        case Step::LAndI: LEFT.i = LEFT.i && TOP.i, sp--; break;
        case Step::LOrI: LEFT.i = LEFT.i || TOP.i, sp--; break;
        case Step::EqI: LEFT.i = LEFT.i == TOP.i, sp--; break;
        case Step::NeI: LEFT.i = LEFT.i != TOP.i, sp--; break;
        case Step::LtI: LEFT.i = LEFT.i < TOP.i, sp--; break;
        case Step::LeI: LEFT.i = LEFT.i <= TOP.i, sp--; break;
        case Step::GtI: LEFT.i = LEFT.i > TOP.i, sp--; break;
        case Step::GeI: LEFT.i = LEFT.i >= TOP.i, sp--; break;
        case Step::AddF: LEFT.f = LEFT.f + TOP.f, sp--; break;
        case Step::SubF: LEFT.f = LEFT.f - TOP.f, sp--; break;
        case Step::MulF: LEFT.f = LEFT.f * TOP.f, sp--; break;
        case Step::DivF: LEFT.f = LEFT.f / (TOP.f == 0.0 ? 1.0 : TOP.f), sp--; break;
        case Step::DivFPosting:
            if (TOP.f == 0.0) {
                run_err(x, "divide by zero detected");
                TOP.f = 1.0;
            }
            LEFT.f = LEFT.f / TOP.f, sp--;
            break;
        case Step::EqF: LEFT.f = LEFT.f == TOP.f ? 1.0 : 0.0, sp--; break;
        case Step::NeF: LEFT.f = LEFT.f != TOP.f ? 1.0 : 0.0, sp--; break;
        case Step::LtF: LEFT.f = LEFT.f < TOP.f ? 1.0 : 0.0, sp--; break;
        case Step::LeF: LEFT.f = LEFT.f <= TOP.f ? 1.0 : 0.0, sp--; break;
        case Step::GtF: LEFT.f = LEFT.f > TOP.f ? 1.0 : 0.0, sp--; break;
        case Step::GeF: LEFT.f = LEFT.f >= TOP.f ? 1.0 : 0.0, sp--; break;
        case Step::NegI: TOP.i = wrap_neg(TOP.i); break;
        case Step::NegF: TOP.f = -TOP.f; break;
        case Step::NotI: TOP.i = ~TOP.i; break;
        case Step::LNotI: TOP.i = TOP.i == 0; break;
        case Step::LNotF: TOP.i = TOP.f == 0.0; break;
        case Step::Math: TOP.f = s->v.math(TOP.f); break;
        case Step::Call:
            sp -= s->count;
            call(x, *s, sp);
            sp++;
            break;
        case Step::End:
            result->value.v_int = TOP.i;
            result->kind = program->result_kind;
            return;
        }
    }
}

#undef LEFT
#undef TOP

} // namespace qor::expr
