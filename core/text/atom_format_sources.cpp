/*
** core/text/atom_format_sources.cpp
** Atoms taken from other sources into a result array: parsed from message
** text, copied out of a message buffer, or read as an object's value or
** an attribute's value.
*/
#include "core/text/atom_format.h"
#include "core/text/atom_parse.h"
#include "qor/binbuf.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor {
namespace {

// Fills a count-and-pointer pair with atoms from message text, a binbuf or an object. The text and
// binbuf paths share one rule: a nonzero count with a non-null pointer means the caller's own
// array, filled up to that count; otherwise a block is allocated with sysmem_newptr and handed
// back. The object and attribute paths pass the pair straight on.
bool caller_array(const qlong *count, atom *const *atoms) { return *count && *atoms; }

// Parses at most `capacity` atoms into `out`; the number parsed.
qlong parse_into(const char *text, size_t len, atom *out, qlong capacity, char *token) {
    size_t pos = 0;
    qlong n = 0;
    while (n < capacity && lex_atom_selected(text, len, pos, out[n], 0, token, ATOMTEXT_TOKEN_SIZE))
        ++n;
    return n;
}

qlong count_atoms(const char *text, size_t len, qlong limit, char *token) {
    size_t pos = 0;
    qlong n = 0;
    while (n < limit && lex_skip(text, len, pos, 0, token, ATOMTEXT_TOKEN_SIZE))
        ++n;
    return n;
}

} // namespace
} // namespace qor

extern "C" {

qerr atom_setparse(qlong *count, atom **atoms, const char *text) {
    if (!count || !atoms)
        return QERR_NONE;
    bool caller = qor::caller_array(count, atoms);
    // Capacity is saved before the count is zeroed, so the early returns below report no atoms. A
    // negative count gives a negative capacity, and parse_into then stores nothing.
    qlong capacity = caller ? *count : 0;
    *count = 0;
    if (!text || !*text)
        return QERR_NONE;
    char token[ATOMTEXT_TOKEN_SIZE];
    size_t len = std::strlen(text);
    if (caller) {
        *count = qor::parse_into(text, len, *atoms, capacity, token);
        return QERR_NONE;
    }
    // Counting first sizes the block; both passes start at position 0 with the same flags. Passing
    // n as the capacity keeps the second pass inside the block.
    qlong n = qor::count_atoms(text, len, qor::kParseMaxAtoms, token);
    if (n == 0)
        return QERR_NONE;
    auto fresh = static_cast<atom *>(sysmem_newptr(n * static_cast<qlong>(sizeof(atom))));
    if (!fresh)
        return QERR_OUTOFMEM;
    *atoms = fresh;
    *count = qor::parse_into(text, len, fresh, n, token);
    return QERR_NONE;
}

qerr atom_setbinbuf(qlong *count, atom **atoms, struct binbuf *b) {
    if (!count || !atoms)
        return QERR_BADARG;
    bool caller = qor::caller_array(count, atoms);
    qlong capacity = caller ? *count : 0;
    *count = 0;
    qlong n = b ? binbuf_countatoms(b) : 0;
    if (caller && n > capacity)
        n = capacity;
    if (n <= 0)
        return QERR_NONE;
    atom *out = *atoms;
    if (!caller) {
        out = static_cast<atom *>(sysmem_newptr(n * static_cast<qlong>(sizeof(atom))));
        if (!out)
            return QERR_GENERIC;
        *atoms = out;
    }
    // Both cursors start at zero and are handed to each call in turn. A nonzero result ends the
    // loop early, and the count then covers only the atoms read.
    qlong typeindex = 0, valueoffset = 0, got = 0;
    while (got < n && binbuf_getatom(b, &typeindex, &valueoffset, &out[got]) == 0)
        ++got;
    *count = got;
    return QERR_NONE;
}

qerr atom_setattrval(qlong *count, atom **atoms, symbol *attrname, object *obj) {
    return object_attr_getvalueof(obj, attrname, count, atoms);
}

qerr atom_setobjval(qlong *count, atom **atoms, object *obj) {
    return object_getvalueof(obj, count, atoms);
}

} // extern "C"
