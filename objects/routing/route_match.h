/*
** objects/routing/route_match.h
** How "route" compares the first atom of a list with one of its entries.
*/
#pragma once

#include "qor/atom.h"

/* Whether the atom matches the entry. Numbers of the two kinds meet in
   single precision, as the values were once kept; the entry "list"
   catches any number and says so through *listflag, so that the whole
   list is sent. */
bool route_matchatom(qlong entrytype, const atomword *entry, qlong atomtype, const atomword *value,
                     bool *listflag);
