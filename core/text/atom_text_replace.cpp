/*
** core/text/atom_text_replace.cpp
** Argument placeholders inside atoms: "#1" in box text and "$1" in
** message text stand for the arguments a patcher or a message is given;
** "#1-name" and "$1-name" splice the argument's text into a symbol.
*/
#include "core/text/atom_text.h"
#include "core/utilities/c_edge.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <string>

namespace qor {
namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text a placeholder may hold: a symbol's, or a string object's.
const char *placeholder_text(const atom &a, bool &is_string) {
    is_string = false;
    if (a.a_type == ATOM_SYM)
        return a.a_w.w_sym ? a.a_w.w_sym->name : nullptr;
    if (atomisstring(&a)) {
        is_string = true;
        return string_getptr(reinterpret_cast<stringobj *>(a.a_w.w_obj));
    }
    return nullptr;
}

std::string missing_text(qlong n) { return "#" + std::to_string(n); }

// What argument n stands for when it replaces a whole atom.
atom whole_argument(qlong n, qlong argc, const atom *argv, bool keep) {
    atom out{};
    if (n >= 0 && n < argc)
        out = argv[n];
    else if (keep)
        atom_setsym(&out, gensym(missing_text(n).c_str()));
    else
        atom_setlong(&out, 0);
    return out;
}

// Argument n's text followed by the rest of the placeholder's text.
std::string spliced(qlong n, qlong argc, const atom *argv, bool keep, const char *rest) {
    std::string text;
    if (n >= 0 && n < argc) {
        char shown[kAtomDisplayMax];
        text = atom_display(&argv[n], shown, sizeof shown);
    } else {
        text = keep ? missing_text(n) : "0";
    }
    return text + rest;
}

bool replace_text(atom *a, qlong argc, const atom *argv, char marker, bool keep, bool keepstring) {
    bool is_string;
    const char *text = placeholder_text(*a, is_string);
    if (!text || text[0] != marker || !is_digit(text[1]))
        return false;
    qlong n = text[1] - '0';
    object *old_string = is_string ? a->a_w.w_obj : nullptr;
    if (!text[2]) {
        *a = whole_argument(n, argc, argv, keep);
    } else {
        std::string replaced = spliced(n, argc, argv, keep, text + 2);
        if (is_string)
            atom_setobj(a, string_new(replaced.c_str()));
        else
            atom_setsym(a, gensym(replaced.c_str()));
    }
    if (old_string && !keepstring)
        object_free(old_string);
    return true;
}

bool replace_dollar(atom *a, qlong argc, const atom *argv, bool keep) {
    if (a->a_type == ATOM_DOLLAR) {
        *a = whole_argument(a->a_w.w_long, argc, argv, keep);
        return true;
    }
    if (a->a_type != ATOM_DOLLSYM || !a->a_w.w_sym || !a->a_w.w_sym->name)
        return false;
    const char *text = a->a_w.w_sym->name;
    if (!is_digit(text[0]))
        return false;
    atom_setsym(a, gensym(spliced(text[0] - '0', argc, argv, keep, text + 1).c_str()));
    return true;
}

} // namespace
} // namespace qor

extern "C" {

qlong atom_replacearg(atom *a, qlong argc, const atom *argv, char marker, qlong keep,
                      qlong keepstring) {
    if (!a)
        return 0;
    if (argc < 0 || !argv)
        argc = 0;
    return qor::edge(0, [&]() -> qlong {
        if (qor::replace_text(a, argc, argv, marker, keep != 0, keepstring != 0))
            return 1;
        if (marker == '$' && qor::replace_dollar(a, argc, argv, keep != 0))
            return 1;
        return 0;
    });
}

qlong ispound(const atom *a) {
    if (!a || a->a_type != ATOM_SYM || !a->a_w.w_sym || !a->a_w.w_sym->name)
        return 0;
    const char *text = a->a_w.w_sym->name;
    return text[0] == '#' && qor::is_digit(text[1]) && !text[2];
}

} // extern "C"
