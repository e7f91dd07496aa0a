/*
** boxes/base/jbox_legacydefaults.cpp
** Documents saved before the modern look keep the values they were made
** with: the class's older defaults fill in what such a box dictionary
** lacks, before the class's newer defaults could apply.
*/
#include "boxes/base/box_record.h"

#include "patcher/patcher_modernui.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

bool has_legacydefault(jbox *b, symbol *attr) {
    return object_attr_get(b, attr) && object_attr_attr_get(b, attr, gensym("legacydefault")) &&
           !object_attr_attr_get(b, attr, gensym("legacyexception"));
}

// Some key of the dictionary names an attribute with a legacy default.
bool names_legacy_attribute(jbox *b, dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys) != QERR_NONE)
        return false;
    bool found = false;
    for (qlong i = 0; i < n && !found; i++)
        found = has_legacydefault(b, keys[i]);
    dictionary_freekeys(d, n, keys);
    return found;
}

// One entry of the class's table: attribute name -> dictionary key.
void fill_missing(jbox *b, dictionary *d, symbol *attr, symbol *key) {
    if (!key || dictionary_hasentry(d, key))
        return;
    qlong n = 0;
    atom *v = nullptr;
    // One value is kept as one value, as the document itself keeps it.
    if (object_attr_attr_getvalueof(b, attr, gensym("legacydefault"), &n, &v) == QERR_NONE &&
        n > 0) {
        if (n == 1)
            dictionary_appendatom(d, key, v);
        else
            dictionary_appendatoms(d, key, n, v);
    }
    sysmem_freeptr(v);
}

} // namespace

extern "C" {

void jbox_processlegacydefaults(jbox *b, dictionary *d, qlong force) {
    if (!b || !d || jpatcher_dictionary_modernui(nullptr))
        return;
    if (!force && !names_legacy_attribute(b, d))
        return;
    auto *table = static_cast<dictionary *>(
        class_extra_lookup(object_class(&b->b_ob), gensym("legacydefaults")));
    qlong n = 0;
    symbol **attrs = nullptr;
    if (!table || dictionary_getkeys_ordered(table, &n, &attrs) != QERR_NONE)
        return;
    for (qlong i = 0; i < n; i++) {
        symbol *key = nullptr;
        dictionary_getsym(table, attrs[i], &key);
        fill_missing(b, d, attrs[i], key);
    }
    dictionary_freekeys(table, n, attrs);
}

} // extern "C"
