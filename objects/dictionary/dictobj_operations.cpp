/*
** objects/dictionary/dictobj_operations.cpp
** What a dict object and a wrapper do to their dictionary: clone, set,
** replace, append, parse, remove and clear, and the lists of keys and of
** names. A failed operation leaves the dictionary as it was.
*/
#include "objects/dictionary/dictobj_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictobj.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace qor::dictobj {

namespace {

symbol *sym(const char *s) { return gensym(s); }

std::string key_text(const atom *a) {
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym->name;
    if (a->a_type == ATOM_LONG)
        return std::to_string(static_cast<long long>(a->a_w.w_long));
    return "";
}

bool is_dictionary_object(const atom &a) {
    return a.a_type == ATOM_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == sym("dictionary");
}

// Gives one output atom per input in the same order, which free_copies relies on when it compares
// positions. A count of zero or less gives an empty vector.
std::vector<atom> converted(qlong argc, const atom *argv) {
    std::vector<atom> out(size_t(std::max<qlong>(argc, 0)));
    if (argc > 0)
        dictobj_convertatoms(argc, argv, 0, out.data());
    return out;
}

// Copies made for storing that end up not stored.
void free_copies(const std::vector<atom> &copies, const atom *originals) {
    // An object is freed only where it differs from the caller's at the same position; a pointer
    // passed through unchanged still belongs to the caller.
    for (size_t i = 0; i < copies.size(); i++)
        if (copies[i].a_type == ATOM_OBJ && copies[i].a_w.w_obj &&
            !(originals[i].a_type == ATOM_OBJ && originals[i].a_w.w_obj == copies[i].a_w.w_obj))
            object_free(copies[i].a_w.w_obj);
}

// Reports whether the dictionary took the value. On false the value stays with the caller, which
// runs free_copies on it.
bool store_one(DictObject *x, dictionary *at, symbol *key, const atom &v) {
    switch (v.a_type) {
    case ATOM_LONG:
    case ATOM_FLOAT:
    case ATOM_SYM:
        return dictionary_appendatom(at, key, &v) == QERR_NONE;
    case ATOM_OBJ:
        return v.a_w.w_obj && dictionary_appendobject(at, key, v.a_w.w_obj) == QERR_NONE;
    default:
        object_error(&x->ob, "can't set key with this data type");
        return false;
    }
}

// Replaces one member of an existing entry, counting from 0: with three stored values, index 2 is
// the last and 3 is out of range. A missing or empty entry fails without being created.
bool set_element(DictObject *x, dictionary *at, symbol *key, const std::string &path, qlong index,
                 qlong nv, atom *values) {
    if (nv != 1) {
        object_error(&x->ob, "wrong number of values for setting array member %s", path.c_str());
        return false;
    }
    qlong n = 0;
    atom *stored = nullptr;
    if (dictionary_getatoms_ext(at, key, 0, &n, &stored) != QERR_NONE || n < 1)
        return false;
    if (index >= n) {
        if (!x->quiet)
            object_error(&x->ob, "index out of range for key %s", path.c_str());
        return false;
    }
    std::vector<atom> v = converted(1, values);
    if (dictionary_entryisatomarray(at, key)) {
        object *array = nullptr;
        dictionary_getatomarray(at, key, &array);
        auto *a = reinterpret_cast<atomarray *>(array);
        atom old;
        // The old atom is read before it is overwritten, and its object is freed only once the new
        // value is in place, and only if the array owns its objects.
        atomarray_getindex(a, index, &old);
        atomarray_setindex(a, index, &v[0]);
        if (old.a_type == ATOM_OBJ && old.a_w.w_obj && (atomarray_getflags(a) & ATOMARRAY_OWNS_OBJECTS))
            object_free(old.a_w.w_obj);
        return true;
    }
    if (!store_one(x, at, key, v[0])) {
        free_copies(v, values);
        return false;
    }
    return true;
}

} // namespace

// Fills x's dictionary from the one registered under name. The lookup retains what it finds, so it
// is released once the contents are copied; an unknown name returns false without a message.
bool clone_from(DictObject *x, symbol *name) {
    if (!name)
        return false;
    if (name == x->name) {
        object_warn(&x->ob, "cannot clone dictionary '%s' to itself.", name->name);
        return false;
    }
    dictionary *d = dictobj_findregistered_retain(name);
    if (!d)
        return false;
    dictionary_clone_to_existing(d, x->dict);
    dictobj_release(d);
    dictobj_modify(&x->ob, x->dict);
    return true;
}

bool clear_all(DictObject *x) {
    dictionary_clear(x->dict);
    dictobj_modify(&x->ob, x->dict);
    return true;
}

// Resolves the path, then picks the storage by index and value count. For a::b[1] the target is
// a's dictionary, the key is b and the index 1, so set_element does the work; without an index the
// whole entry b is written. With create false, a missing dictionary along the path makes the call
// fail.
bool set_key(DictObject *x, qlong argc, atom *argv, bool create) {
    if (argc < 1 || !argv)
        return false;
    dictionary *at = nullptr;
    symbol *key = nullptr;
    qlong index = -1;
    if (key_parse(&x->ob, x->dict, argv, create, &at, &key, &index, false) != QERR_NONE)
        return false;
    const qlong nv = argc - 1;
    atom *values = argv + 1;
    bool stored = false;
    if (index >= 0) {
        stored = set_element(x, at, key, key_text(argv), index, nv, values);
    } else if (nv == 0) {
        stored = dictionary_appendsym(at, key, sym("")) == QERR_NONE;
    } else if (nv == 1) {
        std::vector<atom> v = converted(1, values);
        stored = store_one(x, at, key, v[0]);
        if (!stored)
            free_copies(v, values);
    } else if (values[0].a_type == ATOM_SYM && values[0].a_w.w_sym == sym("dictionary") &&
               values[1].a_type == ATOM_SYM) {
        // The values dictionary foo store a copy of the dictionary registered as foo, so later
        // changes to foo do not reach this entry. If that does not succeed, the block below stores
        // the words as an ordinary array.
        dictionary *copy = dictobj_findregistered_clone(values[1].a_w.w_sym);
        stored = copy && dictionary_appenddictionary(at, key, &copy->d_ob) == QERR_NONE;
    }
    // The index test stops a failed member assignment here: without it, a[9] given two values
    // would be refused by set_element and then overwrite the whole of a.
    if (!stored && index < 0 && nv > 1) {
        std::vector<atom> v = converted(nv, values);
        stored = dictionary_appendatoms(at, key, nv, v.data()) == QERR_NONE;
        if (!stored)
            free_copies(v, values);
    }
    if (stored)
        dictobj_modify(&x->ob, at);
    return stored;
}

// Adds values behind what the key holds: a single 5 with 6 and 7 appended becomes the array 5 6 7.
// Missing dictionaries along the path are made.
bool append_key(DictObject *x, qlong argc, atom *argv) {
    if (argc < 1 || !argv || (argv->a_type != ATOM_SYM && !(argv->a_type == ATOM_OBJ && argv->a_w.w_obj &&
                                                            object_classname(argv->a_w.w_obj) == sym("string"))))
        return false;
    dictionary *at = nullptr;
    symbol *key = nullptr;
    if (key_parse(&x->ob, x->dict, argv, true, &at, &key, nullptr, false) != QERR_NONE)
        return false;
    // A key not there yet is a plain set, so dictionary foo stores a copy of foo; on an existing
    // entry the same two words are added as values.
    if (!dictionary_hasentry(at, key))
        return set_key(x, argc, argv, true);
    std::vector<atom> v = converted(argc - 1, argv + 1);
    if (dictionary_entryisatomarray(at, key)) {
        object *array = nullptr;
        dictionary_getatomarray(at, key, &array);
        if (!v.empty())
            atomarray_appendatoms(reinterpret_cast<atomarray *>(array), qlong(v.size()), v.data());
    } else {
        // The old value moves into the array, its objects as copies: storing
        // the array frees the entry's own.
        qlong n = 0;
        atom *old = nullptr;
        dictionary_getatoms_ext(at, key, 0, &n, &old);
        std::vector<atom> all(old, old + n);
        for (atom &a : all)
            if (a.a_type == ATOM_OBJ && a.a_w.w_obj)
                a.a_w.w_obj = static_cast<object *>(object_clone(a.a_w.w_obj));
        all.insert(all.end(), v.begin(), v.end());
        dictionary_appendatoms(at, key, qlong(all.size()), all.data());
    }
    dictobj_modify(&x->ob, at);
    return true;
}

bool parse_into(DictObject *x, symbol *s, qlong argc, atom *argv) {
    dictionary *d = nullptr;
    dictobj_dictionaryfromatoms_extended(&d, s, argc, argv);
    if (!d)
        return false;
    dictionary_clone_to_existing(d, x->dict);
    // The parsed dictionary is only a carrier: its contents were copied, so x->dict stays the same
    // object for everyone holding it.
    object_free(d);
    dictobj_modify(&x->ob, x->dict);
    return true;
}

// The values are parsed before the path is walked, so input that gives no dictionary leaves x
// untouched. Parents must already exist, because nothing is created on the way. If the path or the
// append fails, the parsed dictionary is freed here.
bool setparse_key(DictObject *x, symbol *s, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return false;
    dictionary *d = nullptr;
    dictobj_dictionaryfromatoms_extended(&d, s, argc - 1, argv + 1);
    if (!d)
        return false;
    dictionary *at = nullptr;
    symbol *key = nullptr;
    if (key_parse(&x->ob, x->dict, argv, false, &at, &key, nullptr, false) != QERR_NONE ||
        dictionary_appenddictionary(at, key, &d->d_ob) != QERR_NONE) {
        object_free(d);
        return false;
    }
    dictobj_modify(&x->ob, at);
    return true;
}

// Walks to the dictionary holding the last key, so a::b deletes b from a. No index is asked for,
// so a trailing [2] counts as part of the key's name. The quiet flag silences only the failed
// deletion; key_parse still reports a missing parent.
bool remove_key(DictObject *x, symbol *key) {
    if (!key)
        return false;
    atom k;
    atom_setsym(&k, key);
    dictionary *at = nullptr;
    symbol *last = nullptr;
    if (key_parse(&x->ob, x->dict, &k, false, &at, &last, nullptr, false) != QERR_NONE)
        return false;
    if (dictionary_deleteentry(at, last) != QERR_NONE) {
        if (!x->quiet)
            object_error(&x->ob, "failed to remove key named '%s'", key->name);
        return false;
    }
    dictobj_modify(&x->ob, at);
    return true;
}

std::vector<atom> key_list(DictObject *x, bool sorted) {
    qlong n = 0;
    symbol **keys = nullptr;
    std::vector<atom> out;
    if (dictionary_getkeys_ordered(x->dict, &n, &keys) != QERR_NONE || !keys)
        return out;
    std::vector<symbol *> list(keys, keys + n);
    // The symbols were copied into list first, because the key array is given back here.
    dictionary_freekeys(x->dict, n, keys);
    if (sorted)
        std::sort(list.begin(), list.end(),
                  [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    out.resize(list.size());
    for (size_t i = 0; i < list.size(); i++)
        atom_setsym(&out[i], list[i]);
    return out;
}

std::vector<atom> name_list(bool with_unique) {
    qlong n = 0;
    symbol **names = nullptr;
    std::vector<atom> out;
    if (object_register_getnames(sym("dictionary"), &n, &names) != QERR_NONE || !names)
        return out;
    std::vector<symbol *> list;
    for (qlong i = 0; i < n; i++) {
        const char *s = names[i]->name;
        // A u followed by exactly nine digits, as in u123456789, counts as a unique name;
        // u12345678 is one character short and is listed either way.
        const bool unique = std::strlen(s) == 10 && s[0] == 'u' &&
                            std::strspn(s + 1, "0123456789") == 9;
        if (with_unique || !unique)
            list.push_back(names[i]);
    }
    sysmem_freeptr(names);
    std::sort(list.begin(), list.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    for (symbol *s : list) {
        atom a;
        atom_setsym(&a, s);
        out.push_back(a);
    }
    return out;
}

} // namespace qor::dictobj
