/*
** objects/expr/expr_compile.cpp
** One compilation: read, match, parse. The state lives in this call, so
** threads compile at once; a failure keeps nothing of what was built.
*/
#include "objects/expr/expr_compile.h"
#include "objects/expr/expr_flat.h"

#include "qor/post.h"
#include "qor/sysmem.h"

#include <new>

namespace qor::expr {

int ex_new(Expr *x, const char *text) {
    if (!x || !text)
        return 1;
    Compile c{x, text, text};
    std::vector<expr_token> tokens;
    const bool read = ex_lex(c, tokens);
    c.pos = nullptr;
    if (!read || tokens.size() < 2)
        return 1;
    // Prefix order never needs more tokens than were read.
    auto *out = static_cast<expr_token *>(sysmem_newptr(qlong(tokens.size() * sizeof(expr_token))));
    if (!out) {
        object_error(x, "out of memory");
        return 1;
    }
    expr_token *last = nullptr;
    if (ex_match(c, tokens.data(), 0))
        last = ex_parse(c, tokens.data(), &tokens.back(), out, nullptr);
    if (!last) {
        sysmem_freeptr(out);
        return 1;
    }
    last->kind = EXPR_END;
    last->value.v_int = 0;
    x->compiled = out;
    x->flat = flatten(out);
    x->used_slots = 0;
    for (int i = 0; i < kMaxArgs; i++) {
        if (x->slots[i].kind != EXPR_END)
            x->used_slots = i + 1;
        x->slot_atoms[i] = atom_taken_by(x->slots[i].kind);
    }
    return 0;
}

} // namespace qor::expr
