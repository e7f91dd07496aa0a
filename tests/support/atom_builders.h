#pragma once

// Atoms written the short way tests read best: L(3), F(2.5), S("foo");
// and atoms read back as the program prints them.
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <string>

namespace qor::test {

inline atom L(qlong v) {
    atom a{};
    atom_setlong(&a, v);
    return a;
}

inline atom F(double v) {
    atom a{};
    atom_setfloat(&a, v);
    return a;
}

inline atom S(const char *text) {
    atom a{};
    atom_setsym(&a, gensym(text));
    return a;
}

// An atom of any type code with a symbol (dollar-symbols, say) or a word
// (semicolons, commas, dollars).
inline atom TS(const char *text, int16_t type = ATOM_SYM) {
    atom a{};
    a.a_type = type;
    a.a_w.w_sym = gensym(text);
    return a;
}

inline atom W(int16_t type, qlong word) {
    atom a{};
    a.a_type = type;
    a.a_w.w_long = word;
    return a;
}

// The atoms as text, the way the program prints them.
inline std::string atoms_as_text(qlong argc, const atom *argv) {
    char *text = nullptr;
    qlong size = 0;
    atom_gettext(argc, argv, &size, &text, 0);
    std::string out = text ? text : "";
    sysmem_freeptr(text);
    return out;
}

// A message buffer's messages as the buffer writes them out as text.
inline std::string binbuf_as_text(binbuf *b) {
    handle h = sysmem_newhandle(0);
    qlong size = 0;
    std::string text;
    if (h && binbuf_totext(b, h, &size) == QERR_NONE && size > 0)
        text.assign(*h, size_t(size));
    sysmem_freehandle(h);
    return text;
}

} // namespace qor::test
