/*
** objects/expr/expr_tables.cpp
** Reading an element of a named table: by an integer index, or between
** two elements by a fractional one. The tables belong to whoever made
** them; they are found by name on every access.
*/
#include "objects/expr/expr_eval.h"
#include "objects/operators/int_math.h"

#include "core/messaging/dispatch.h"
#include "qor/symbol.h"
#include "qor/table.h"

#include <cmath>

namespace qor::expr {
namespace {

// The name of the table a token reads: the name it was written with, or
// the symbol its argument holds (null when it holds none).
symbol *table_name(Expr *x, const expr_token *t) {
    if (t->kind == EXPR_TABLE)
        return t->value.v_sym;
    symbol *name = x->slots[t->value.v_int].value.v_sym;
    if (!name)
        run_err(x, "no string for inlet %ld", long(t->value.v_int));
    return name;
}

int64_t interpolated(const qlong *values, int64_t size, double index) {
    const int64_t whole = truncate_float(index);
    const int64_t i = wrap_index(whole, size);
    if (i == size - 1)
        return values[i];
    const float step = float(objects::wrap_sub(values[i + 1], values[i]));
    return objects::wrap_add(values[i], truncate_float(double(step) * (index - double(whole))));
}

} // namespace

const expr_token *eval_tab(Expr *x, const expr_token *t, expr_token *result) {
    expr_token index{};
    const expr_token *next = ex_eval(x, t + 1, &index);
    if (!next)
        return nullptr;
    symbol *name = table_name(x, t);
    if (!name)
        return nullptr;
    qlong **values = nullptr;
    qlong size = 0;
    if (table_get(name, &values, &size) != 0) {
        set_int(result, 0);
        run_err(x, "no such table \"%s\"", name->name);
        return nullptr;
    }
    if (size <= 0 || !values || !*values) {
        set_int(result, 0);
        return next;
    }
    if (index.kind == EXPR_INT) {
        if (index.value.v_int == -1) {
            result->kind = EXPR_SYMBOL;
            result->value.v_sym = name;
        } else
            set_int(result, (*values)[wrap_index(index.value.v_int, size)]);
        return next;
    }
    if (index.kind == EXPR_FLOAT && std::isfinite(index.value.v_float)) {
        set_int(result, interpolated(*values, size, index.value.v_float));
        return next;
    }
    run_err(x, "bad argument for table \"%s\"", name->name);
    return nullptr;
}

} // namespace qor::expr
