/*
** objects/expr/expr_printer.cpp
** Tokens as console lines, one each: what a failed parse had left to
** read, and a way to see the prefix order a text compiles to.
*/
#include "objects/expr/expr_record.h"

#include "qor/post.h"
#include "qor/symbol.h"

namespace qor::expr {

// Writes a token array to the console, one post per token. ex_print walks from the given token up
// to EXPR_END, print_one chooses the format by the token's kind, and operator_text supplies the
// spelling of operators, or null for an unknown code. Subtraction and unary minus share "-", so
// the output does not tell them apart.
const char *operator_text(int64_t code) {
    switch (code) {
    case OP_SEMI: return ";";
    case OP_COMMA: return ",";
    case OP_LOR: return "||";
    case OP_LAND: return "&&";
    case OP_OR: return "|";
    case OP_XOR: return "^";
    case OP_AND: return "&";
    case OP_NE: return "!=";
    case OP_EQ: return "==";
    case OP_GE: return ">=";
    case OP_GT: return ">";
    case OP_LE: return "<=";
    case OP_LT: return "<";
    case OP_SR: return ">>";
    case OP_SL: return "<<";
    case OP_SUB: return "-";
    case OP_ADD: return "+";
    case OP_MOD: return "%";
    case OP_DIV: return "/";
    case OP_MUL: return "*";
    case OP_NEG: return "-";
    case OP_NOT: return "~";
    case OP_LNOT: return "!";
    case OP_RB: return "]";
    case OP_LB: return "[";
    case OP_RP: return ")";
    case OP_LP: return "(";
    default: return nullptr;
    }
}

namespace {

// Undoes the 0-based storage of read_inlet: a stored 2 prints as 3, as in "$f3".
long slot_number(const expr_token *t) { return long(t->value.v_int + 1); }

// The kind decides which member of value is read, so the two must change together, as bind_name
// does for functions. ex_match turns openers into groups but leaves closers as operators, so ")"
// and "]" are printed through operator_text.
void print_one(const expr_token *t) {
    switch (t->kind) {
    case EXPR_INT: post("%ld ", long(t->value.v_int)); break;
    case EXPR_FLOAT: post("%f ", t->value.v_float); break;
    case EXPR_OPERATOR:
        if (const char *text = operator_text(t->value.v_int))
            post("%s", text);
        else
            post("ex_print: bad op 0x%lx", static_cast<unsigned long>(t->value.v_int));
        break;
    case EXPR_NAME:
    case EXPR_TABLE: post("%s ", t->value.v_sym->name); break;
    case EXPR_FUNCTION: post("%s ", static_cast<const FunctionEntry *>(t->value.v_ptr)->name); break;
    case EXPR_SYMBOL: post("\"%s\" ", t->value.v_sym->name); break;
    case EXPR_SYMBOL_VALUE: post("\"$s%ld\" ", slot_number(t)); break;
    case EXPR_PAREN_GROUP: post("("); break;
    case EXPR_BRACKET_GROUP: post("["); break;
    case EXPR_INLET_INT: post("$i%ld ", slot_number(t)); break;
    case EXPR_INLET_FLOAT: post("$f%ld ", slot_number(t)); break;
    case EXPR_INLET_SYMBOL: post("$s%ld ", slot_number(t)); break;
    case EXPR_INLET_SIGNAL: post("$~%ld ", slot_number(t)); break;
    default: post("ex_print: bad type 0x%lx", static_cast<unsigned long>(t->kind)); break;
    }
}

} // namespace

// The array must end in EXPR_END, as there is no length to stop at. A null pointer is accepted and
// skips the loop.
void ex_print(const expr_token *t) {
    for (; t && t->kind != EXPR_END; t++)
        print_one(t);
    post("%s", "");
}

} // namespace qor::expr
