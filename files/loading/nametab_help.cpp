/*
** files/loading/nametab_help.cpp
** The help categories: class names, first words of box text, patcher tags
** and general help names each lead to categories, and a category to the
** help files and items it offers.
*/
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/nametab.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

// Tables of categories are made on first use with this many slots.
constexpr qlong kSlots = 9;

enum Table { kClassname, kText, kTag, kGeneral, kHelpfiles, kHelpitems, kTables };
hashtab *g_help[kTables] = {};

hashtab *table(Table t) {
    if (!g_help[t])
        g_help[t] = hashtab_new(kSlots);
    return g_help[t];
}

void appendsym(hashtab *t, symbol *key, symbol *value) {
    if (!t || !key || !value)
        return;
    atom a;
    atom_setsym(&a, value);
    void *found = nullptr;
    if (hashtab_lookup(t, key, &found) == QERR_NONE && found) {
        auto *array = static_cast<atomarray *>(found);
        qlong n = 0;
        atom *atoms = nullptr;
        if (atomarray_copyatoms(array, &n, &atoms) != QERR_NONE)
            return;
        auto grown = static_cast<atom *>(sysmem_newptr((n + 1) * qlong(sizeof(atom))));
        if (grown) {
            for (qlong i = 0; i < n; i++)
                grown[i] = atoms[i];
            grown[n] = a;
            atomarray_setatoms(array, n + 1, grown);
            sysmem_freeptr(grown);
        }
        sysmem_freeptr(atoms);
        return;
    }
    if (atomarray *array = atomarray_new(1, &a))
        hashtab_store(t, key, array);
}

void append_all(Table t, symbol *key, linklist *out) {
    void *found = nullptr;
    if (!out || !g_help[t] || hashtab_lookup(g_help[t], key, &found) != QERR_NONE || !found)
        return;
    auto *array = static_cast<atomarray *>(found);
    for (qlong i = 0, n = atomarray_getsize(array); i < n; i++) {
        atom a;
        if (atomarray_getindex(array, i, &a) == QERR_NONE)
            linklist_append(out, atom_getsym(&a));
    }
}

} // namespace

extern "C" {

void nametab_defineclassnamehelpcategory(symbol *classname, symbol *category) {
    appendsym(table(kClassname), classname, category);
}

void nametab_definetexthelpcategory(symbol *word, symbol *category) {
    appendsym(table(kText), word, category);
}

void nametab_definetaghelpcategory(symbol *tag, symbol *category) {
    appendsym(table(kTag), tag, category);
}

void nametab_definegeneralhelpcategory(symbol *helpname, symbol *category) {
    appendsym(table(kGeneral), helpname, category);
}

void nametab_definehelpnameforcategory(symbol *category, symbol *helpfile, symbol *helpitem) {
    if (!category || !helpfile || !helpitem)
        return;
    // The two tables are filled in step, so the n-th file goes with the
    // n-th item.
    appendsym(table(kHelpfiles), category, helpfile);
    appendsym(table(kHelpitems), category, helpitem);
}

void nametab_entriesforcategory(symbol *category, linklist *a, linklist *b) {
    append_all(kHelpfiles, category, a);
    append_all(kHelpitems, category, b);
}

} // extern "C"
