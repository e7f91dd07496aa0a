/*
** files/xml/xmltree_values.cpp
** Node values: held as atoms or as text, each read back as the other;
** atoms become text with floats trimmed of trailing zeros.
*/
#include "files/xml/xmltree_internal.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace qor {
namespace {

// Stores a node's value in one of two forms and converts when the other is asked for. n_mode says
// which form is current: n_atoms with n_count, or n_text. Both setters clear the old value and
// then copy the new one into memory the node owns, while the getters hand out copies, so callers
// never hold the node's own buffers. The getters share a convention: a positive size with a
// non-null pointer means the caller's buffer is filled, otherwise a new block is made that the
// caller must free.
char *copy_text(const std::string &text) {
    auto *block = static_cast<char *>(sysmem_newptr(static_cast<qlong>(text.size() + 1)));
    if (block)
        std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

// Numbers, symbols and objects are followed by a space as separator; xmltree_atoms_totext takes
// off the last one at the end.
void append_atom(std::string &out, const atom &a) {
    char buffer[128];
    switch (a.a_type) {
    case ATOM_LONG:
        std::snprintf(buffer, sizeof buffer, "%" PRId64 " ", static_cast<int64_t>(a.a_w.w_long));
        out += buffer;
        break;
    case ATOM_FLOAT: {
        std::snprintf(buffer, sizeof buffer, "%f", a.a_w.w_float);
        size_t n = std::strlen(buffer);
        // Six decimals are printed and the zeros at the end cut: 0.5 goes from "0.500000" to
        // "0.5", and 2 becomes "2.", where the point that stays still marks it as a float. The
        // test for a point keeps the zeros of a whole number from being cut.
        if (std::strchr(buffer, '.'))
            while (n > 0 && buffer[n - 1] == '0')
                n--;
        out.append(buffer, n);
        out += ' ';
        break;
    }
    case ATOM_SYM:
        out += a.a_w.w_sym ? a.a_w.w_sym->name : "";
        out += ' ';
        break;
    case ATOM_OBJ: {
        auto *o = static_cast<object *>(a.a_w.w_obj);
        if (o && o->o_magic == OBJECT_MAGIC && object_classname(o))
            out += object_classname(o)->name;
        else
            out += "pointer";
        out += ' ';
        break;
    }
    case ATOM_COMMA:
        // Takes back the separator so that the comma sits against the item before it: 1, comma, 2
        // gives "1 ", then "1, ", then "1, 2 ". A leading comma has nothing to take back, and
        // pop_back on an empty string is undefined.
        if (!out.empty())
            out.pop_back();
        out += ", ";
        break;
    case ATOM_DOLLAR:
        std::snprintf(buffer, sizeof buffer, "$%" PRId64 " ", static_cast<int64_t>(a.a_w.w_long));
        out += buffer;
        break;
    case ATOM_DOLLSYM:
        out += '$';
        out += a.a_w.w_sym ? a.a_w.w_sym->name : "";
        break;
    default:
        break;
    }
}

// Either into the caller's array or a new one.
qerr hand_atoms(qlong have, const atom *from, qlong *count, atom **atoms) {
    // Here *count is the room in the caller's array on entry and the number copied on return. With
    // room for 3, five atoms give 3 and two atoms give 2; the cut is not reported as an error.
    if (*count > 0 && *atoms) {
        if (have < *count)
            *count = have;
        if (*count > 0)
            std::memcpy(*atoms, from, static_cast<size_t>(*count) * sizeof(atom));
        return QERR_NONE;
    }
    *count = have;
    *atoms = nullptr;
    // No atoms is a success with a null array, so callers have to test the pointer as well as the
    // result.
    if (have == 0)
        return QERR_NONE;
    *atoms = static_cast<atom *>(sysmem_newptr(have * static_cast<qlong>(sizeof(atom))));
    if (!*atoms) {
        *count = 0;
        return QERR_OUTOFMEM;
    }
    std::memcpy(*atoms, from, static_cast<size_t>(have) * sizeof(atom));
    return QERR_NONE;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// The result is a new block for the caller to free. Null atoms or a zero count give an empty
// string; null is returned just when the allocation fails.
char *xmltree_atoms_totext(qlong count, const atom *atoms) {
    std::string out;
    for (qlong i = 0; atoms && i < count; i++)
        append_atom(out, atoms[i]);
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return copy_text(out);
}

void xmltree_node_nodevalue_clear(xmltree_node *x) {
    if (!x)
        return;
    if (x->n_atoms)
        sysmem_freeptr(x->n_atoms);
    if (x->n_text)
        sysmem_freeptr(x->n_text);
    x->n_atoms = nullptr;
    x->n_text = nullptr;
    x->n_count = 0;
    x->n_mode = XMLTREE_VALUE_NONE;
}

qerr xmltree_node_nodevalue(xmltree_node *x, qlong count, atom *atoms) {
    if (!x)
        return QERR_GENERIC;
    // The old value is freed before the new one is copied, so atoms must not point into this
    // node's own n_atoms. Setting the mode at once makes an empty list a valid value that reads
    // back as "".
    xmltree_node_nodevalue_clear(x);
    x->n_mode = XMLTREE_VALUE_ATOMS;
    if (count <= 0 || !atoms)
        return QERR_NONE;
    x->n_atoms = static_cast<atom *>(sysmem_newptr(count * static_cast<qlong>(sizeof(atom))));
    if (!x->n_atoms)
        return QERR_OUTOFMEM;
    std::memcpy(x->n_atoms, atoms, static_cast<size_t>(count) * sizeof(atom));
    x->n_count = count;
    return QERR_NONE;
}

qerr xmltree_node_setnodevalasstring(xmltree_node *x, const char *text) {
    if (!x)
        return QERR_GENERIC;
    xmltree_node_nodevalue_clear(x);
    x->n_text = copy_text(text ? text : "");
    x->n_mode = XMLTREE_VALUE_TEXT;
    return x->n_text ? QERR_NONE : QERR_OUTOFMEM;
}

qerr xmltree_node_getnodevalue(xmltree_node *x, qlong *count, atom **atoms) {
    if (!x || !count || !atoms)
        return QERR_GENERIC;
    if (x->n_mode == XMLTREE_VALUE_ATOMS)
        return hand_atoms(x->n_count, x->n_atoms, count, atoms);
    if (x->n_mode == XMLTREE_VALUE_TEXT && x->n_text) {
        // Parsed whole, however many atoms the text holds.
        qlong parsed = 0;
        atom *all = nullptr;
        if (atom_setparse(&parsed, &all, x->n_text) != 0)
            return QERR_OUTOFMEM;
        // hand_atoms copies, so the parsed array is a temporary to free whether or not the copy
        // succeeded.
        qerr r = hand_atoms(parsed, all, count, atoms);
        if (all)
            sysmem_freeptr(all);
        return r;
    }
    return hand_atoms(0, nullptr, count, atoms);
}

qerr xmltree_node_getnodevalasstring(xmltree_node *x, qlong *size, char **text) {
    if (!x || !size || !text)
        return QERR_GENERIC;
    char *made = nullptr;
    const char *value = "";
    if (x->n_mode == XMLTREE_VALUE_TEXT && x->n_text)
        value = x->n_text;
    else if (x->n_mode == XMLTREE_VALUE_ATOMS)
        value = made = xmltree_atoms_totext(x->n_count, x->n_atoms);
    if (!value)
        return QERR_OUTOFMEM;
    const size_t length = std::strlen(value);
    qerr r = QERR_NONE;
    // The size counts the terminator: "abc" gives 4. In a caller's buffer of 3 bytes it is cut to
    // "ab" and the size stays 3.
    if (*size > 0 && *text) {
        const size_t n = length < static_cast<size_t>(*size - 1) ? length : static_cast<size_t>(*size - 1);
        std::memcpy(*text, value, n);
        (*text)[n] = 0;
        *size = static_cast<qlong>(n + 1);
    } else {
        *text = copy_text(value);
        *size = *text ? static_cast<qlong>(length + 1) : 0;
        r = *text ? QERR_NONE : QERR_OUTOFMEM;
    }
    // value may point into made, so this has to wait until the copying is done.
    if (made)
        sysmem_freeptr(made);
    return r;
}

} // extern "C"
