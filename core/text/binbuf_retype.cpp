/*
** core/text/binbuf_retype.cpp
** Re-typing symbols that stand for message-text atoms: the editing rule of
** message-box contents ("$1", ";", ",", escaping backslashes) and the pound
** rule of inserted messages ("#1" as a "$" argument).
*/
#include "core/text/binbuf_internal.h"
#include "qor/atom.h"
#include "qor/symbol.h"

namespace qor {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_nonzero_digit(char c) { return c >= '1' && c <= '9'; }

void set_dollar(atom *a, qlong n) {
    a->a_type = ATOM_DOLLAR;
    a->a_w.w_long = n;
}

void set_dollsym(atom *a, const char *text) {
    a->a_type = ATOM_DOLLSYM;
    a->a_w.w_sym = gensym(text);
}

} // namespace

void atom_retype_edited(atom *a) {
    if (!a || a->a_type != ATOM_SYM || !a->a_w.w_sym || !a->a_w.w_sym->name)
        return;
    const char *t = a->a_w.w_sym->name;
    switch (t[0]) {
    case '$':
        // A lone digit carries its value, so "$3" stores 3. "$0" fails the nonzero test and stays
        // a symbol.
        if (is_nonzero_digit(t[1]) && t[2] == 0) {
            set_dollar(a, t[1] - '0');
            return;
        }
        // "$1abc" becomes a dollar symbol holding "1abc", without the "$". "$10" also comes here,
        // since '0' is not a nonzero digit, while "$12" falls through and stays a symbol.
        if (is_nonzero_digit(t[1]) && !is_nonzero_digit(t[2])) {
            set_dollsym(a, t + 1);
            unslash(&a->a_w.w_sym);
            return;
        }
        break;
    case ',':
        a->a_type = ATOM_COMMA;
        a->a_w.w_long = 0;
        return;
    case ';':
        a->a_type = ATOM_SEMI;
        a->a_w.w_long = 0;
        return;
    default:
        break;
    }
    // Backslashes go only after the switch has looked at the text as typed, so "\$1" starts with a
    // backslash there and ends as the plain symbol "$1".
    unslash(&a->a_w.w_sym);
}

void atom_retype_pound(atom *a) {
    if (!a || a->a_type != ATOM_SYM || !a->a_w.w_sym || !a->a_w.w_sym->name)
        return;
    const char *t = a->a_w.w_sym->name;
    // Unlike the "$" rule, zero counts here: "#0" gives 0, "#1x" gives "1x", and "#12" is left
    // alone.
    if (t[0] != '#' || !is_digit(t[1]))
        return;
    if (t[2] == 0)
        set_dollar(a, t[1] - '0');
    else if (!is_digit(t[2]))
        set_dollsym(a, t + 1);
}

} // namespace qor
