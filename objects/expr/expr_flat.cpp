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

#include <array>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>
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

// The float tree. Each node's function is instantiated for its operator
// and for how each operand is read, so a node reads arguments and
// constants in place and calls only into the nodes beneath it. An
// arithmetic node also reads, without calling them, the nodes beneath it
// that combine two arguments or constants, or pass one to a function:
// the shapes most expressions of floats are made of.

// Deeper trees keep the steps, whose stack is their own.
constexpr int kTreeDepth = 64;

// The same arithmetic as the steps of the same names.
struct AddF { static double apply(double l, double r) { return l + r; } };
struct SubF { static double apply(double l, double r) { return l - r; } };
struct MulF { static double apply(double l, double r) { return l * r; } };
struct DivF { static double apply(double l, double r) { return l / (r == 0.0 ? 1.0 : r); } };
struct EqF { static double apply(double l, double r) { return l == r ? 1.0 : 0.0; } };
struct NeF { static double apply(double l, double r) { return l != r ? 1.0 : 0.0; } };
struct LtF { static double apply(double l, double r) { return l < r ? 1.0 : 0.0; } };
struct LeF { static double apply(double l, double r) { return l <= r ? 1.0 : 0.0; } };
struct GtF { static double apply(double l, double r) { return l > r ? 1.0 : 0.0; } };
struct GeF { static double apply(double l, double r) { return l >= r ? 1.0 : 0.0; } };

// An argument or a constant: a constant's slot is negative.
inline double leaf(const FloatNode::Operand &in, const Expr *x) {
    return in.slot >= 0 ? x->slots[in.slot].value.v_float : in.constant;
}

// How a node reads an operand, by the reader's index in kReaders.
struct SlotIn {
    static double get(const FloatNode::Operand &in, const Expr *x) { return x->slots[in.slot].value.v_float; }
};
struct ConstantIn {
    static double get(const FloatNode::Operand &in, const Expr *) { return in.constant; }
};
struct NodeIn {
    static double get(const FloatNode::Operand &in, const Expr *x) { return in.node->run(in.node, x); }
};
template <class Op> struct PairIn {
    static double get(const FloatNode::Operand &in, const Expr *x) {
        const FloatNode *n = in.node;
        const double l = leaf(n->in[0], x);
        return Op::apply(l, leaf(n->in[1], x));
    }
};
struct MathIn {
    static double get(const FloatNode::Operand &in, const Expr *x) {
        const FloatNode *n = in.node;
        return n->math(leaf(n->in[0], x));
    }
};

using Readers = std::tuple<SlotIn, ConstantIn, NodeIn, PairIn<AddF>, PairIn<SubF>, PairIn<MulF>, PairIn<DivF>, MathIn>;
enum Reader : int { kSlot, kConstant, kNode, kPairAdd, kPairSub, kPairMul, kPairDiv, kMath, kReaders };
// Comparisons and the unary forms read their operands in the first three ways only.
constexpr int kPlainReaders = kPairAdd;

template <class Op, class A, class B> double binary_node(const FloatNode *n, const Expr *x) {
    const double l = A::get(n->in[0], x);
    return Op::apply(l, B::get(n->in[1], x));
}
template <class A> double math_node(const FloatNode *n, const Expr *x) { return n->math(A::get(n->in[0], x)); }
template <class A> double neg_node(const FloatNode *n, const Expr *x) { return -A::get(n->in[0], x); }
template <class A> double leaf_node(const FloatNode *n, const Expr *x) { return A::get(n->in[0], x); }

template <int I> using ReaderAt = std::tuple_element_t<I, Readers>;

template <class Op, int N, size_t... I> constexpr std::array<FloatNodeRun, N * N> binary_forms(std::index_sequence<I...>) {
    return {binary_node<Op, ReaderAt<int(I) / N>, ReaderAt<int(I) % N>>...};
}
template <class Op, int N> FloatNodeRun binary_run(int a, int b) {
    static constexpr auto forms = binary_forms<Op, N>(std::make_index_sequence<N * N>{});
    return a < N && b < N ? forms[size_t(a * N + b)] : nullptr;
}

template <template <class> class Form, size_t... I> constexpr std::array<FloatNodeRun, sizeof...(I)> unary_forms(std::index_sequence<I...>) {
    return {Form<ReaderAt<int(I)>>::run...};
}
template <template <class> class Form> FloatNodeRun unary_run(int a) {
    static constexpr auto forms = unary_forms<Form>(std::make_index_sequence<kReaders>{});
    return forms[size_t(a)];
}
template <class A> struct MathForm { static constexpr FloatNodeRun run = math_node<A>; };
template <class A> struct NegForm { static constexpr FloatNodeRun run = neg_node<A>; };
template <class A> struct LeafForm { static constexpr FloatNodeRun run = leaf_node<A>; };

struct FloatForm {
    int64_t op;
    FloatNodeRun (*run)(int, int);
    Reader pair; // how a node above reads this one over two leaves; kNode: by calling it
};

constexpr FloatForm kFloatForms[] = {
    {OP_ADD, binary_run<AddF, kReaders>, kPairAdd},    {OP_SUB, binary_run<SubF, kReaders>, kPairSub},
    {OP_MUL, binary_run<MulF, kReaders>, kPairMul},    {OP_DIV, binary_run<DivF, kReaders>, kPairDiv},
    {OP_EQ, binary_run<EqF, kPlainReaders>, kNode},   {OP_NE, binary_run<NeF, kPlainReaders>, kNode},
    {OP_LT, binary_run<LtF, kPlainReaders>, kNode},   {OP_LE, binary_run<LeF, kPlainReaders>, kNode},
    {OP_GT, binary_run<GtF, kPlainReaders>, kNode},   {OP_GE, binary_run<GeF, kPlainReaders>, kNode},
};

// Nodes refer to each other by index until they reach their block.
struct TreeBuilder {
    std::vector<FloatNode> nodes;
    std::vector<std::array<int32_t, 2>> links; // -1: no node there
    std::vector<Reader> readers;               // how a node above may read each node
};

bool is_leaf(Reader r) { return r == kSlot || r == kConstant; }

const expr_token *float_node(TreeBuilder &b, const expr_token *t, int depth, int32_t *index);

// A leaf is read in place; anything else becomes a node of its own.
const expr_token *float_operand(TreeBuilder &b, const expr_token *t, int depth, FloatNode::Operand *in, int32_t *link,
                                Reader *reader) {
    in->slot = -1;
    if (t->kind == EXPR_FLOAT) {
        in->constant = t->value.v_float;
        *reader = kConstant;
        return t + 1;
    }
    if (t->kind == EXPR_INLET_FLOAT && t->value.v_int >= 0 && t->value.v_int < kMaxArgs) {
        in->slot = int32_t(t->value.v_int);
        *reader = kSlot;
        return t + 1;
    }
    const expr_token *next = float_node(b, t, depth + 1, link);
    *reader = next ? b.readers[size_t(*link)] : kNode;
    return next;
}

// Only what gives a float from floats without posting has a node.
const expr_token *float_node(TreeBuilder &b, const expr_token *t, int depth, int32_t *index) {
    if (depth > kTreeDepth || t->kind == EXPR_END)
        return nullptr;
    FloatNode n{};
    std::array<int32_t, 2> link{-1, -1};
    Reader a = kConstant, c = kConstant, read_as = kNode;
    const expr_token *next = nullptr;
    if (t->kind == EXPR_FUNCTION) {
        const auto *f = static_cast<const FunctionEntry *>(t->value.v_ptr);
        if (!f || !f->math || f->arity != 1 || !(next = float_operand(b, t + 1, depth, &n.in[0], &link[0], &a)))
            return nullptr;
        n.math = f->math;
        n.run = unary_run<MathForm>(a);
        read_as = is_leaf(a) ? kMath : kNode;
    } else if (t->kind == EXPR_OPERATOR) {
        const int64_t op = t->value.v_int;
        if (t[1].kind == EXPR_END || !(next = float_operand(b, t + 1, depth, &n.in[0], &link[0], &a)))
            return nullptr;
        if (op == OP_NEG)
            n.run = unary_run<NegForm>(a);
        else {
            const FloatForm *form = nullptr;
            for (const FloatForm &f : kFloatForms)
                if (f.op == op)
                    form = &f;
            if (!form || next->kind == EXPR_END || !(next = float_operand(b, next, depth, &n.in[1], &link[1], &c)))
                return nullptr;
            // Past the plain readers a comparison calls the nodes beneath it.
            n.run = form->run(a, c);
            if (!n.run)
                n.run = form->run(a < kPlainReaders ? a : kNode, c < kPlainReaders ? c : kNode);
            read_as = is_leaf(a) && is_leaf(c) ? form->pair : kNode;
        }
    } else
        return nullptr;
    *index = int32_t(b.nodes.size());
    b.nodes.push_back(n);
    b.links.push_back(link);
    b.readers.push_back(read_as);
    return next;
}

// The tree of the whole sequence, into b; false where it has none.
bool float_tree(TreeBuilder &b, const expr_token *compiled) {
    FloatNode root{};
    std::array<int32_t, 2> link{-1, -1};
    Reader a = kConstant;
    const expr_token *end = float_operand(b, compiled, 0, &root.in[0], &link[0], &a);
    if (!end || end->kind != EXPR_END)
        return false;
    if (is_leaf(a)) {
        root.run = unary_run<LeafForm>(a);
        b.nodes.push_back(root);
        b.links.push_back(link);
        b.readers.push_back(kNode);
    }
    return true; // the root is the last node made
}

const FlatStep *steps_of(const FlatProgram *program) { return reinterpret_cast<const FlatStep *>(program + 1); }

// Where the tree goes in the program's block, once the steps are known.
FloatNode *place_tree(FlatProgram *program, size_t steps, const TreeBuilder &b) {
    auto *nodes = reinterpret_cast<FloatNode *>(reinterpret_cast<FlatStep *>(program + 1) + steps);
    for (size_t i = 0; i < b.nodes.size(); i++) {
        nodes[i] = b.nodes[i];
        for (int k = 0; k < 2; k++)
            nodes[i].in[k].node = b.links[i][k] < 0 ? nullptr : nodes + b.links[i][k];
    }
    return nodes + b.nodes.size() - 1;
}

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
    TreeBuilder tree;
    if (kind != Kind::Float || !float_tree(tree, compiled))
        tree.nodes.clear();
    const size_t bytes =
        sizeof(FlatProgram) + b.steps.size() * sizeof(FlatStep) + tree.nodes.size() * sizeof(FloatNode);
    auto *program = static_cast<FlatProgram *>(sysmem_newptr(qlong(bytes)));
    if (!program)
        return nullptr;
    auto *steps = reinterpret_cast<FlatStep *>(program + 1);
    std::memcpy(steps, b.steps.data(), b.steps.size() * sizeof(FlatStep));
    program->result_kind = kind == Kind::Int ? EXPR_INT : EXPR_FLOAT;
    program->root = tree.nodes.empty() ? nullptr : place_tree(program, b.steps.size(), tree);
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
    if (program->root) {
        const double value = run_float_tree(x, program);
        if (!std::isnan(value)) {
            result->value.v_float = value;
            result->kind = EXPR_FLOAT;
            return;
        }
    }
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
