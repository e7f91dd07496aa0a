/*
** objects/routing/route_match.cpp
** The comparison "route" makes between an entry and the first atom of a
** list.
*/
#include "objects/routing/route_match.h"

#include "qor/symbol.h"

namespace {

// A float holds 24 significant bits, so 16777217 comes back as 16777216.
double single_precision(double value) { return static_cast<double>(static_cast<float>(value)); }

} // namespace

bool route_matchatom(qlong entrytype, const atomword *entry, qlong atomtype, const atomword *value,
                     bool *listflag) {
    if (!entry || !value)
        return false;
    switch (entrytype) {
    case ATOM_LONG:
        if (atomtype == ATOM_LONG)
            return value->w_long == entry->w_long;
        // Only the integer side is rounded: an entry 16777217 matches the float 16777216.0 and not
        // 16777217.0.
        return atomtype == ATOM_FLOAT &&
               value->w_float == single_precision(static_cast<double>(entry->w_long));
    case ATOM_FLOAT:
        if (atomtype == ATOM_FLOAT)
            return value->w_float == entry->w_float;
        return atomtype == ATOM_LONG &&
               single_precision(static_cast<double>(value->w_long)) == entry->w_float;
    case ATOM_SYM:
        // *listflag is never cleared here, so the caller starts it at false. A list whose first
        // atom is the symbol list itself falls through to the plain comparison and leaves the flag
        // alone.
        if (entry->w_sym == gensym("list")) {
            if (atomtype == ATOM_LONG || atomtype == ATOM_FLOAT) {
                if (listflag)
                    *listflag = true;
                return true;
            }
        }
        return atomtype == ATOM_SYM && value->w_sym == entry->w_sym;
    default:
        return false;
    }
}
