/*
** objects/expr/expr_argstostr.cpp
** A box's atoms as the text the compiler reads: each atom and a blank.
** Texts are at most 255 characters; a longer one is cut, and says so.
*/
#include "objects/expr/expr_record.h"

#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>

namespace qor::expr {

void argstostr(qlong argc, const atom *argv, char *buffer, qlong size) {
    if (size <= 0 || !buffer) {
        error("argstostr: bad size");
        return;
    }
    buffer[0] = '\0';
    size_t used = 0;
    const size_t room = size_t(size) - 1;
    for (qlong i = 0; i < argc; i++) {
        char word[1100];
        const atom &a = argv[i];
        switch (a.a_type) {
        case ATOM_LONG: std::snprintf(word, sizeof word, "%lld ", static_cast<long long>(a.a_w.w_long)); break;
        case ATOM_FLOAT: std::snprintf(word, sizeof word, "%f ", a.a_w.w_float); break;
        case ATOM_SYM: std::snprintf(word, sizeof word, "%s ", a.a_w.w_sym ? a.a_w.w_sym->name : ""); break;
        case ATOM_SEMI: std::snprintf(word, sizeof word, "; "); break;
        case ATOM_COMMA: std::snprintf(word, sizeof word, ", "); break;
        case ATOM_DOLLAR:
        case ATOM_DOLLSYM: std::snprintf(word, sizeof word, "$ "); break;
        default: error("argstostr: wrong type %ld", long(a.a_type)); continue;
        }
        const size_t length = std::strlen(word);
        if (used + length > room) {
            std::memcpy(buffer + used, word, room - used);
            buffer[room] = '\0';
            error("expr: args truncated");
            return;
        }
        std::memcpy(buffer + used, word, length + 1);
        used += length;
    }
}

} // namespace qor::expr
