/*
** objects/expr/expr_lexer.cpp
** Text to tokens: operators, numbers, argument references, quoted
** symbols and names. An argument number takes its kind on first use and
** keeps it for the whole expression.
*/
#include "objects/expr/expr_compile.h"

#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace qor::expr {
namespace {

// Turns expression text into a flat array of tokens that ends in EXPR_END. ex_lex calls getoken in
// a loop; getoken skips blanks, looks at the next character and hands over to the reader for that
// sort of token. The readers share the cursor c.pos, which a successful one leaves just past its
// token, and an error is posted where it is found and passed up. Argument references also write
// c.x->slots, so lexing settles the kinds that later decide the inlets. A minus is lexed as OP_SUB
// every time; ex_match decides whether it is unary.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '#';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_letter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void set_op(expr_token *t, int64_t code) {
    t->kind = EXPR_OPERATOR;
    t->value.v_int = code;
}

// One or two characters of operator; false when the character starts none.
bool read_operator(Compile &c, expr_token *t) {
    const char first = *c.pos;
    // This stays inside the string: getoken has already returned if the character at the cursor is
    // the terminator.
    const char next = c.pos[1];
    int64_t code = 0;
    int length = 1;
    switch (first) {
    // The comma expression sets length before yielding the code, so "!=" moves the cursor by 2 and
    // a lone "!" by 1.
    case '!': code = next == '=' ? (length = 2, OP_NE) : OP_LNOT; break;
    case '%': code = OP_MOD; break;
    case '&': code = next == '&' ? (length = 2, OP_LAND) : OP_AND; break;
    case '(': code = OP_LP; break;
    case ')': code = OP_RP; break;
    case '*': code = OP_MUL; break;
    case '+': code = OP_ADD; break;
    case ',': code = OP_COMMA; break;
    case '-': code = OP_SUB; break;
    case '/': code = OP_DIV; break;
    case '<':
        code = next == '=' ? (length = 2, OP_LE) : next == '<' ? (length = 2, OP_SL) : OP_LT;
        break;
    case '>':
        code = next == '=' ? (length = 2, OP_GE) : next == '>' ? (length = 2, OP_SR) : OP_GT;
        break;
    case '[': code = OP_LB; break;
    case ']': code = OP_RB; break;
    case '^': code = OP_XOR; break;
    case '|': code = next == '|' ? (length = 2, OP_LOR) : OP_OR; break;
    case '~': code = OP_NOT; break;
    // The token and the cursor are untouched here, so getoken can go on testing the same
    // character.
    default: return false;
    }
    set_op(t, code);
    c.pos += length;
    return true;
}

// EXPR_END doubles as "no such letter"; it is also the kind of a slot that no reference has
// claimed.
int64_t inlet_kind(char letter) {
    switch (letter) {
    case 'i':
    case 'I': return EXPR_INLET_INT;
    case 'f':
    case 'F': return EXPR_INLET_FLOAT;
    case 's':
    case 'S': return EXPR_INLET_SYMBOL;
    case '~': return EXPR_INLET_SIGNAL;
    default: return EXPR_END;
    }
}

// "$" and what follows: an argument reference, its slot taking the kind.
int read_inlet(Compile &c, expr_token *t) {
    const char *start = c.pos;
    const int64_t kind = inlet_kind(c.pos[1]);
    if (kind == EXPR_END) {
        object_error(c.x, "syntax error %s", start);
        return 1;
    }
    expr_token number{};
    // atoif also accepts fractions and empty input, so its result is checked below: "$i" leaves
    // the pointer unmoved and "$i1.5" comes back as EXPR_FLOAT. Both are refused.
    const char *after = atoif(c.pos + 2, &number);
    if (!after)
        return 1;
    if (after == c.pos + 2 || number.kind != EXPR_INT) {
        object_error(c.x, "syntax error %s", start);
        return 1;
    }
    // This must come before the slot is indexed: "$i0" would otherwise reach slots[-1].
    if (number.value.v_int < 1 || number.value.v_int > kMaxArgs) {
        object_error(c.x, "inlet out of range: %s", start);
        return 1;
    }
    expr_token &slot = c.x->slots[number.value.v_int - 1];
    if (slot.kind == EXPR_END)
        slot.kind = kind;
    else if (slot.kind != kind) {
        object_error(c.x, "inlets can only have one type: %s", start);
        return 1;
    }
    t->kind = kind;
    // Stored 0-based, as the index into slots: "$f3" gives 2. The printer's slot_number adds the 1
    // back.
    t->value.v_int = number.value.v_int - 1;
    c.pos = after;
    return 0;
}

} // namespace

// Fills in only the symbol; the caller sets the kind. A null symbol gives 1 with nothing posted,
// so the message is also the caller's job.
int ex_getsym(const char *text, expr_token *t) {
    symbol *s = gensym(text);
    if (!s)
        return 1;
    t->value.v_sym = s;
    return 0;
}

namespace {

// Takes the longest run of name characters. As getoken's last resort it also receives characters
// that start no token, such as '@' or a newline; the run is then empty and is reported as a syntax
// error.
int read_name(Compile &c, expr_token *t) {
    const char *start = c.pos;
    while (is_name_char(*c.pos))
        c.pos++;
    const size_t length = size_t(c.pos - start);
    if (length == 0) {
        object_error(c.x, "syntax error %s", start);
        return 1;
    }
    char name[256];
    // The comparison leaves room for the terminator: 255 characters fit, 256 are refused.
    if (length >= sizeof name) {
        object_error(c.x, "syntax error %s", start);
        return 1;
    }
    std::memcpy(name, start, length);
    name[length] = '\0';
    t->kind = EXPR_NAME;
    if (ex_getsym(name, t)) {
        object_error(c.x, "out of memory");
        return 1;
    }
    return 0;
}

// A double quote, then a name or a $s argument, then a double quote.
int read_quoted(Compile &c, expr_token *t) {
    const char *start = c.pos;
    c.pos++;
    if (*c.pos == '"' || *c.pos == '\0') {
        object_error(c.x, "empty symbol: %s", start);
        return 1;
    }
    expr_token inside{};
    // The nested call can return any token, so its kind is tested afterwards. A $s in quotes
    // claims its slot just as an unquoted one does.
    if (getoken(c, &inside))
        return 1;
    if (inside.kind == EXPR_NAME)
        t->kind = EXPR_SYMBOL;
    else if (inside.kind == EXPR_INLET_SYMBOL)
        t->kind = EXPR_SYMBOL_VALUE;
    else {
        object_error(c.x, "bad symbol name: %s", start);
        return 1;
    }
    t->value = inside.value;
    // No blanks are skipped here, so "abc " fails on its trailing blank, while " abc" passes
    // because getoken skipped the leading one.
    if (*c.pos != '"') {
        object_error(c.x, "missing '\"'");
        return 1;
    }
    c.pos++;
    return 0;
}

} // namespace

// Reads an unsigned number and returns the first character after it, or null once an error is
// posted. Finding no digits is not always an error: at a blank, for example, the result is int 0
// and the pointer equals text, which read_inlet checks for.
const char *atoif(const char *text, expr_token *t) {
    const char *p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        uint64_t value = 0;
        for (p += 2;; p++) {
            // 0x1F gives 1 * 16 + 15 = 31. Setting bit 0x20 lowers a capital, so 'F' and 'f' both
            // come to 15.
            if (is_digit(*p))
                value = value * 16 + uint64_t(*p - '0');
            else if (is_hex_letter(*p))
                value = value * 16 + uint64_t((*p | 0x20) - 'a' + 10);
            else if (*p == '.') {
                error("expr: syntax error %s", text);
                return nullptr;
            } else
                break;
        }
        t->kind = EXPR_INT;
        t->value.v_int = int64_t(value);
        return p;
    }
    uint64_t value = 0;
    bool fraction = false;
    for (;; p++) {
        if (is_digit(*p))
            value = value * 10 + uint64_t(*p - '0');
        else if (*p == '.' && !fraction)
            fraction = true;
        else if (*p == '.' || is_hex_letter(*p)) {
            // A second point or a hex letter right after the digits is refused instead of ending
            // the number. That rules out "12ab" and also "1e5", since 'e' is a hex letter.
            error("expr: syntax error %s", text);
            return nullptr;
        } else
            break;
    }
    if (!fraction) {
        t->kind = EXPR_INT;
        t->value.v_int = int64_t(value);
        return p;
    }
    // Only the number's own characters reach the conversion.
    char scratch[1024];
    const size_t length = size_t(p - text);
    if (length >= sizeof scratch) {
        error("expr: syntax error %s", text);
        return nullptr;
    }
    std::memcpy(scratch, text, length);
    scratch[length] = '\0';
    // Keeps its 0 when sscanf finds no number, as with a lone ".".
    double d = 0;
    std::sscanf(scratch, "%lf", &d);
    t->kind = EXPR_FLOAT;
    t->value.v_float = d;
    return p;
}

// Returns 0 with one token read, or 1 on error. The end of the text counts as success: it gives
// EXPR_END and leaves the cursor on the terminator, so a further call gives the same.
int getoken(Compile &c, expr_token *t) {
    if (!c.pos) {
        object_error(c.x, "getoken: expression string not set\n");
        return 1;
    }
    while (*c.pos == ' ' || *c.pos == '\t')
        c.pos++;
    t->value.v_int = 0;
    t->kind = EXPR_END;
    const char ch = *c.pos;
    if (ch == '\0')
        return 0;
    if (read_operator(c, t))
        return 0;
    if (ch == '=') {
        if (c.pos[1] == '=') {
            set_op(t, OP_EQ);
            c.pos += 2;
            return 0;
        }
        object_error(c.x, " =");
        return 1;
    }
    if (ch == ';') {
        object_error(c.x, "expr: ';' not implemented\n");
        return 1;
    }
    if (is_digit(ch) || ch == '.') {
        const char *after = atoif(c.pos, t);
        if (!after)
            return 1;
        c.pos = after;
        return 0;
    }
    if (ch == '$')
        return read_inlet(c, t);
    if (ch == '"')
        return read_quoted(c, t);
    return read_name(c, t);
}

// The EXPR_END token is stored too: ex_match stops on it, and bind_name can read the token after a
// name without running off the array. On false, tokens still holds what was read before the error.
bool ex_lex(Compile &c, std::vector<expr_token> &tokens) {
    try {
        tokens.reserve(200);
        for (;;) {
            if (tokens.size() == tokens.capacity())
                tokens.reserve(tokens.size() + 200);
            expr_token t{};
            if (getoken(c, &t))
                return false;
            tokens.push_back(t);
            if (t.kind == EXPR_END)
                return true;
        }
    } catch (const std::bad_alloc &) {
        object_error(c.x, "out of memory");
        return false;
    }
}

} // namespace qor::expr
