#pragma once

// Atoms written the short way tests read best: L(3), F(2.5), S("foo").
#include "qor/atom.h"
#include "qor/symbol.h"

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

} // namespace qor::test
