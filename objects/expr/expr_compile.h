/*
** objects/expr/expr_compile.h
** What one compilation carries from pass to pass. Each call of ex_new
** has its own, so expressions compile on several threads at once.
*/
#pragma once

#include "objects/expr/expr_record.h"

#include <vector>

namespace qor::expr {

struct Compile {
    Expr *x;
    const char *text; // the whole text, for messages
    const char *pos;  // the read position
};

// Reads the text into tokens ended by an end token: false after posting.
bool ex_lex(Compile &c, std::vector<expr_token> &tokens);
// One token at the read position, which moves past it: 0, or 1 after
// posting.
int getoken(Compile &c, expr_token *t);
// Stores the interned symbol of the text in t's value: nonzero only
// when interning failed.
int ex_getsym(const char *text, expr_token *t);
// Reads a number: the position after it, or null after posting.
const char *atoif(const char *text, expr_token *t);
// Groups, functions, tables and unary minus over one level: where the
// level ends, or null after posting.
expr_token *ex_match(Compile &c, expr_token *t, int64_t closer);
// Emits the range [begin, end) in prefix order at out: the next free
// position, or null after posting. argcount counts the commas of a
// function's argument list; null outside one.
expr_token *ex_parse(Compile &c, expr_token *begin, expr_token *end, expr_token *out,
                     long *argcount);

} // namespace qor::expr
