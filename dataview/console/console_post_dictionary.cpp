/*
** dataview/console/console_post_dictionary.cpp
** A dictionary's text as the console shows it: one line per key in key
** order, "key: " and the value's atoms separated by spaces; a dictionary
** inside starts its own lines, three spaces deeper per level.
*/
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace {

constexpr int kDepthMax = 64; // a dictionary that holds itself ends here

// Null and invalid objects are ruled out before the class name is asked for.
bool is_dictionary(const atom &a) {
    return atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a) && !object_isnogood(atom_getobj(&a)) &&
           object_classname(atom_getobj(&a)) == gensym("dictionary");
}

// An atom that yields no text adds nothing; the text handed back is freed here once copied.
void append_atom(std::string &out, const atom &a) {
    qlong size = 0;
    char *text = nullptr;
    if (atom_gettext(1, &a, &size, &text, 0) == QERR_NONE && text) {
        out += text;
        sysmem_freeptr(text);
    }
}

// Every level appends to the same string, with '\r' as the line end. A key b holding a dictionary
// whose c is 3 gives "b: ", '\r', three spaces, "c: 3", '\r'. If the keys can't be had, nothing is
// added for this level.
void stringify(dictionary *d, int depth, std::string &out) {
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != QERR_NONE || !keys)
        return;
    for (qlong k = 0; k < count; ++k) {
        out.append(static_cast<size_t>(3 * depth), ' ');
        out += keys[k]->name;
        out += ": ";
        qlong n = 0;
        atom *atoms = nullptr;
        dictionary_getatoms_ext(d, keys[k], 0, &n, &atoms);
        // A key without a value still gets its line, ended here because the atom loop won't run.
        if (n == 0 || !atoms) {
            out += '\r';
            continue;
        }
        for (qlong i = 0; i < n; ++i) {
            if (is_dictionary(atoms[i])) {
                // The outer key's line ends first so that the inner keys start on lines of their
                // own. The inner call ends its own last line, hence no separator after it. At the
                // depth limit the contents are left out and only the line end remains.
                out += '\r';
                if (depth + 1 < kDepthMax)
                    stringify(reinterpret_cast<dictionary *>(atom_getobj(&atoms[i])), depth + 1,
                              out);
                continue;
            }
            append_atom(out, atoms[i]);
            if (i + 1 < n)
                out += ' ';
            else
                out += '\r';
        }
    }
    dictionary_freekeys(d, count, keys);
}

} // namespace

extern "C" {

qerr dictionary_stringify(struct _dictionary *d, char **text) {
    if (!text)
        return QERR_GENERIC;
    *text = nullptr;
    if (!d || object_isnogood(d))
        return QERR_GENERIC;
    std::string out;
    out.reserve(2048);
    stringify(d, 0, out);
    // This runs over the finished text, so carriage returns that came from names or values become
    // newlines as well.
    for (char &c : out)
        if (c == '\r')
            c = '\n';
    // The result has no trailing newline; an empty dictionary gives an empty string, not a null.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<qlong>(out.size()) + 1));
    if (!copy)
        return QERR_GENERIC;
    std::memcpy(copy, out.c_str(), out.size() + 1);
    *text = copy;
    return QERR_NONE;
}

} // extern "C"
