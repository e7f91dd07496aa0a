/*
** styles/fills/fill_flat.cpp
** The flat form of a fill in box and patcher dictionaries: each entry of
** the fill under "<attr>_<key>". Reading it back only sets keys the
** current fill has, so stray flat keys in a document change nothing.
*/
#include "styles/fills/fill_access.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/styles.h"
#include "qor/symbol.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The factory default gradient of earlier documents, as six-digit decimals.
const double factory_color1[4] = {0.376471, 0.384314, 0.4, 1};
const double factory_color2[4] = {0.290196, 0.309804, 0.301961, 1};

symbol *flat_key(symbol *attrname, symbol *key) {
    char name[256];
    std::snprintf(name, sizeof name, "%s_%s", attrname->name, key->name);
    return gensym(name);
}

bool is_number(const atom *a) {
    return atom_gettype(a) == ATOM_LONG || atom_gettype(a) == ATOM_FLOAT;
}

// Missing numbers of a short colour never match, so no atom past the
// stored ones is read.
bool matches_color(dictionary *d, const char *key, const double *ref) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, gensym(key), &count, &atoms) != QERR_NONE || count < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!is_number(atoms + i) || std::fabs(atom_getfloat(atoms + i) - ref[i]) > 0.001)
            return false;
    return true;
}

double number_or_zero(dictionary *d, const char *key) {
    atom a;
    if (dictionary_getatom(d, gensym(key), &a) != QERR_NONE || !is_number(&a))
        return 0;
    return atom_getfloat(&a);
}

bool is_template(dictionary *d) {
    symbol *name = nullptr;
    return dictionary_getsym(d, gensym("subpatcher_template"), &name) == QERR_NONE && name &&
           name != gensym("");
}

std::vector<symbol *> fill_keys(dictionary *fill) {
    qlong count = 0;
    symbol **keys = nullptr;
    std::vector<symbol *> out;
    if (dictionary_getkeys_ordered(fill, &count, &keys) == QERR_NONE && keys) {
        out.assign(keys, keys + count);
        dictionary_freekeys(fill, count, keys);
    }
    return out;
}

} // namespace

extern "C" {

qerr fill_appendtodictionary(dictionary *fill, symbol *attrname, dictionary *dest) {
    if (!fill || !attrname || !dest)
        return QERR_BADARG;
    for (symbol *key : fill_keys(fill)) {
        qlong count = 0;
        atom *atoms = nullptr;
        if (dictionary_getatoms(fill, key, &count, &atoms) != QERR_NONE || count < 1)
            continue;
        if (count == 1)
            dictionary_appendatom(dest, flat_key(attrname, key), atoms);
        else
            dictionary_appendatoms(dest, flat_key(attrname, key), count, atoms);
    }
    return QERR_NONE;
}

qlong fill_isfactorydefault(dictionary *d) {
    symbol *type = nullptr;
    if (!d || dictionary_getsym(d, gensym("bgfillcolor_type"), &type) != QERR_NONE ||
        type != gensym("gradient"))
        return 0;
    return matches_color(d, "bgfillcolor_color1", factory_color1) &&
           matches_color(d, "bgfillcolor_color2", factory_color2) &&
           number_or_zero(d, "bgfillcolor_angle") == 270.0 &&
           std::fabs(number_or_zero(d, "bgfillcolor_proportion") - 0.39) <= 0.01;
}

qerr fill_fromdictionary(void *x, symbol *attrname, dictionary *d, qlong checkdefaults) {
    if (object_isnogood(x) || !attrname || !d)
        return QERR_BADARG;
    if (checkdefaults && attrname == gensym("bgfillcolor") && is_template(d) &&
        fill_isfactorydefault(d))
        return QERR_NONE;
    object_attr_lock(x);
    dictionary *current = fill_getdictionary_locked(x, attrname);
    // The keys as the read begins: each write below replaces the fill.
    const std::vector<symbol *> keys = current ? fill_keys(current) : std::vector<symbol *>();
    bool read = false;
    for (symbol *key : keys) {
        qlong count = 0;
        atom *atoms = nullptr;
        if (dictionary_getatoms(d, flat_key(attrname, key), &count, &atoms) == QERR_NONE &&
            count > 0)
            read |= object_style_setfillattribute(x, attrname, key, count, atoms) == QERR_NONE;
    }
    // A document's fill is the object's own even where it matches the
    // inherited one, so that it is written back.
    if (read)
        object_attr_setinherited(static_cast<object *>(x), attrname, 0, 0);
    object_attr_unlock(x);
    return current ? QERR_NONE : QERR_GENERIC;
}

} // extern "C"
