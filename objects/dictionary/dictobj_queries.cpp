/*
** objects/dictionary/dictobj_queries.cpp
** What a dict object or a wrapper asks of a key path: the size, the type
** name and whether the key is there, sent from the owner's outlets when
** it has them.
*/
#include "objects/dictionary/dictobj_record.h"

#include "qor/atom.h"
#include "qor/dictobj.h"
#include "qor/inout.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor::dictobj {

namespace {

// Finds the entry a key path leads to in an object's dictionary and reports its size, its type or
// whether it exists. The path is first resolved to the dictionary, last key and index that hold
// the entry; size and type are then worked out from the atoms stored there. Both leave the value
// outlet with the key as selector, while presence leaves the keys outlet as an int. An outlet that
// is null is skipped, and the result is returned either way.
bool resolve(DictObject *x, symbol *key, dictionary **at, symbol **last, qlong *index) {
    if (!x || !x->dict || !key)
        return false;
    atom k;
    atom_setsym(&k, key);
    *index = -1;
    return key_parse(&x->ob, x->dict, &k, false, at, last, index, false) == QERR_NONE;
}

void send_value(DictObject *x, symbol *key, atom *value) {
    if (x->out_value)
        outlet_anything(x->out_value, key, 1, value);
}

} // namespace

qlong getsize(DictObject *x, symbol *key) {
    dictionary *at = nullptr;
    symbol *last = nullptr;
    qlong index = -1;
    if (!resolve(x, key, &at, &last, &index))
        return 0;
    qlong count = 0;
    atom *atoms = nullptr;
    dictionary_getatoms(at, last, &count, &atoms);
    qlong size = count;
    // With an index, the size is that of one element: the entry count if it is a dictionary, else
    // 0. Of 3 atoms whose second is a dictionary of 5 entries, index 1 gives 5 and index 3, past
    // the end, gives 0.
    if (index >= 0) {
        size = 0;
        if (index < count && atoms && atoms[index].a_type == ATOM_OBJ && atoms[index].a_w.w_obj &&
            object_classname(atoms[index].a_w.w_obj) == gensym("dictionary"))
            size = dictionary_getentrycount(reinterpret_cast<dictionary *>(atoms[index].a_w.w_obj));
    }
    atom a;
    atom_setlong(&a, size);
    send_value(x, key, &a);
    return size;
}

atom gettype(DictObject *x, symbol *key) {
    atom type;
    atom_setlong(&type, 0);
    dictionary *at = nullptr;
    symbol *last = nullptr;
    qlong index = -1;
    if (!resolve(x, key, &at, &last, &index))
        return type;
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(at, last, &count, &atoms) != QERR_NONE || count < 1 || !atoms)
        return type;
    if (index >= 0) {
        // Past the end the long 0 set at the start is returned and nothing is sent, as for a key
        // that does not resolve.
        if (index >= count)
            return type;
        atom_setsym(&type, dictobj_atomtotype(atoms + index));
    } else {
        atom_setsym(&type, count > 1 ? gensym("array") : dictobj_atomtotype(atoms));
    }
    send_value(x, key, &type);
    return type;
}

qlong contains(DictObject *x, symbol *key) {
    dictionary *at = nullptr;
    symbol *last = nullptr;
    atom k;
    atom_setsym(&k, key);
    // The && chain tests x, its dictionary and the key before the path is parsed, and looks for
    // the entry only once at and last are set. Parsing is silent here, since a missing key is an
    // ordinary answer.
    const qlong found = x && x->dict && key &&
                                key_parse(&x->ob, x->dict, &k, false, &at, &last, nullptr, true) ==
                                    QERR_NONE &&
                                dictionary_hasentry(at, last)
                            ? 1
                            : 0;
    if (x && x->out_keys)
        outlet_int(x->out_keys, found);
    return found;
}

} // namespace qor::dictobj
