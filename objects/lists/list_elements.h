/*
** objects/lists/list_elements.h
** The typed elements "pack" and "unpack" keep: made from creation
** arguments, each keeps the type it was made with, and what is stored
** into it is converted to that type.
*/
#pragma once

#include "core/messaging/dispatch.h"

#include "qor/atom.h"
#include "qor/symbol.h"
#include "qor/types.h"

#include <memory>
#include <new>

namespace qor::objects {

// One element per argument: a number keeps its type and value, "i" and
// "f" make a 0 of their type, any other symbol a symbol element holding
// it. Without arguments, two int elements. Null when memory runs out.
inline std::unique_ptr<atom[]> elements_from_arguments(qlong argc, const atom *argv,
                                                       qlong &count) {
    count = argc > 0 ? argc : 2;
    std::unique_ptr<atom[]> made(new (std::nothrow) atom[size_t(count)]);
    if (!made)
        return made;
    for (qlong i = 0; i < count; i++) {
        atom &e = made[size_t(i)];
        atom_setlong(&e, 0);
        if (i >= argc)
            continue;
        const atom &a = argv[i];
        if (a.a_type == ATOM_LONG)
            atom_setlong(&e, a.a_w.w_long);
        else if (a.a_type == ATOM_FLOAT)
            atom_setfloat(&e, a.a_w.w_float);
        else if (a.a_type == ATOM_SYM && a.a_w.w_sym == gensym("f"))
            atom_setfloat(&e, 0.0);
        else if (a.a_type == ATOM_SYM && a.a_w.w_sym != gensym("i"))
            atom_setsym(&e, a.a_w.w_sym);
    }
    return made;
}

// Stores the input into the element as the element's type: a float into
// an int truncated, a symbol into a number 0, a number into a symbol the
// empty symbol.
inline void element_store(atom &element, const atom &in) {
    switch (element.a_type) {
    case ATOM_LONG:
        atom_setlong(&element, in.a_type == ATOM_LONG    ? in.a_w.w_long
                               : in.a_type == ATOM_FLOAT ? truncate_float(in.a_w.w_float)
                                                         : 0);
        break;
    case ATOM_FLOAT:
        atom_setfloat(&element, in.a_type == ATOM_FLOAT  ? in.a_w.w_float
                                : in.a_type == ATOM_LONG ? double(in.a_w.w_long)
                                                         : 0.0);
        break;
    default:
        atom_setsym(&element, in.a_type == ATOM_SYM && in.a_w.w_sym ? in.a_w.w_sym : gensym(""));
        break;
    }
}

// The name assistance gives an element's type.
inline const char *element_type_name(const atom &element) {
    switch (element.a_type) {
    case ATOM_LONG:
        return "int";
    case ATOM_FLOAT:
        return "float";
    case ATOM_SYM:
        return "symbol";
    default:
        return "???";
    }
}

} // namespace qor::objects
