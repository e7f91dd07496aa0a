/*
** core/dictionaries/dictionary_read.cpp — reading values: the atom getters (which turn
** string values into symbols first), the text getter (which does not), the
** getters with defaults and the tests of what an entry holds.
*/
#include "core/dictionaries/dictionary_index.h"
#include "core/dictionaries/dictionary_internal.h"

#include "core/utilities/c_edge.h"
#include "qor/atom.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <string>

namespace qor {
namespace {

// A copy of the key's value after conversion; false when absent. Plain
// values come from the index; the rest, and every read that meets a
// writer, go through the table under its locks.
bool value_of(dictionary *d, symbol *key, atom *out) {
    switch (d ? dictionary_index_read(d->d_table, key, out) : IndexAnswer::ask_table) {
    case IndexAnswer::found:
        return true;
    case IndexAnswer::absent:
        return false;
    case IndexAnswer::ask_table:
        break;
    }
    return dictionary_visit(d, key, true, [&](dictionary_entry *e) { *out = e->e_value; });
}

bool is_array(const atom &value, qlong flags) {
    return entry_value_is_object(value, flags) &&
           object_is_named(value.a_w.w_obj, dictionary_symbols().atomarray);
}

// The atoms a value stands for: an atom array's storage, else the atom.
void atoms_of(dictionary_entry *e, qlong *count, atom **atoms) {
    if (is_array(e->e_value, e->e_flags)) {
        auto *array = reinterpret_cast<atomarray *>(e->e_value.a_w.w_obj);
        *count = array->a_count;
        *atoms = array->a_atoms;
    } else {
        *count = 1;
        *atoms = &e->e_value;
    }
}

// The object of a value when it is one of that class: 0; -1 (with *out set
// anyway) for another class; -1 (untouched) for a value that is no object.
qerr object_of_class(dictionary *d, symbol *key, object **out, symbol *classname) {
    if (!out)
        return QERR_GENERIC;
    qerr result = -1;
    dictionary_visit(d, key, true, [&](dictionary_entry *e) {
        if (e->e_value.a_type != ATOM_OBJ)
            return;
        *out = e->e_value.a_w.w_obj;
        if (entry_value_is_object(e->e_value, e->e_flags) &&
            object_is_named(e->e_value.a_w.w_obj, classname))
            result = 0;
    });
    return result;
}

// The text of "$n" for a dollar argument 0 to 9; others read "$0".
const char *dollar_text(qlong n) {
    static const char *const texts[] = {"$0", "$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9"};
    return n >= 0 && n <= 9 ? texts[n] : texts[0];
}

const char *text_of(const atom &value, qlong flags) {
    switch (value.a_type) {
    case ATOM_SYM:
        return value.a_w.w_sym ? value.a_w.w_sym->name : "";
    case ATOM_SEMI:
        return ";";
    case ATOM_COMMA:
        return ",";
    case ATOM_DOLLAR:
        return dollar_text(value.a_w.w_long);
    case ATOM_DOLLSYM:
        // Interned, so the text outlives the call like every other answer.
        // Read under the entry's lock, so a failure must not leave: it reads
        // as no text.
        return edge("", [&] {
            std::string text = "$";
            text += value.a_w.w_sym ? value.a_w.w_sym->name : "";
            return gensym(text.c_str())->name;
        });
    case ATOM_OBJ:
        if (entry_value_is_object(value, flags) &&
            object_is_named(value.a_w.w_obj, dictionary_symbols().string)) {
            const char *text = string_getptr(reinterpret_cast<stringobj *>(value.a_w.w_obj));
            return text ? text : "";
        }
        return "";
    default:
        return "";
    }
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr dictionary_getatom(dictionary *d, symbol *key, atom *value) {
    if (!value)
        return QERR_GENERIC;
    return value_of(d, key, value) ? 0 : -1;
}

qerr dictionary_getlong(dictionary *d, symbol *key, qlong *value) {
    atom a;
    if (!value || !value_of(d, key, &a))
        return QERR_GENERIC;
    *value = a.a_type == ATOM_LONG ? a.a_w.w_long : atom_getlong(&a); // the common case inline
    return 0;
}

qerr dictionary_getfloat(dictionary *d, symbol *key, double *value) {
    atom a;
    if (!value || !value_of(d, key, &a))
        return QERR_GENERIC;
    *value = atom_getfloat(&a);
    return 0;
}

qerr dictionary_getsym(dictionary *d, symbol *key, symbol **value) {
    atom a;
    if (!value || !value_of(d, key, &a))
        return QERR_GENERIC;
    if (a.a_type == ATOM_SYM && a.a_w.w_sym) {
        *value = a.a_w.w_sym;
        return 0;
    }
    *value = dictionary_symbols().empty;
    return QERR_GENERIC;
}

qerr dictionary_getobject(dictionary *d, symbol *key, object **value) {
    if (!value)
        return QERR_GENERIC;
    *value = nullptr;
    atom a;
    if (!value_of(d, key, &a) || a.a_type != ATOM_OBJ)
        return QERR_GENERIC;
    *value = a.a_w.w_obj;
    return 0;
}

qerr dictionary_getdictionary(dictionary *d, symbol *key, object **value) {
    return object_of_class(d, key, value, dictionary_symbols().dictionary);
}

qerr dictionary_getatomarray(dictionary *d, symbol *key, object **value) {
    return object_of_class(d, key, value, dictionary_symbols().atomarray);
}

qerr dictionary_getatoms(dictionary *d, symbol *key, qlong *count, atom **atoms) {
    return dictionary_getatoms_ext(d, key, 1, count, atoms);
}

qerr dictionary_getatoms_ext(dictionary *d, symbol *key, qlong stringstosymbols, qlong *count,
                             atom **atoms) {
    if (!d || !count || !atoms)
        return QERR_GENERIC;
    bool inside = false;
    bool found = dictionary_visit(d, key, stringstosymbols != 0, [&](dictionary_entry *e) {
        atoms_of(e, count, atoms);
        inside = *atoms == &e->e_value;
    });
    // The caller holds the entry's own atom now and may change it through
    // the pointer, past the index: the index leaves this key to the table.
    if (inside && !dictionary_index_pinned(d->d_table, key)) {
        DictionaryEdit edit(d);
        IndexWrite index(d->d_table);
        index.pin(key);
    }
    return found ? 0 : -1;
}

qerr dictionary_copyatoms(dictionary *d, symbol *key, qlong *count, atom **atoms) {
    if (!d || !count || !atoms)
        return QERR_GENERIC;
    qerr result = -1;
    dictionary_visit(d, key, true, [&](dictionary_entry *e) {
        qlong n;
        atom *own;
        atoms_of(e, &n, &own);
        result = copyatoms(n, own, count, atoms);
    });
    return result;
}

qerr dictionary_getstring(dictionary *d, symbol *key, const char **value) {
    if (!value)
        return QERR_GENERIC;
    bool found = dictionary_visit(
        d, key, false, [&](dictionary_entry *e) { *value = text_of(e->e_value, e->e_flags); });
    return found ? 0 : -1;
}

qerr dictionary_getdeflong(dictionary *d, symbol *key, qlong *value, qlong def) {
    qerr r = dictionary_getlong(d, key, value);
    if (r != 0 && value)
        *value = def;
    return r;
}

qerr dictionary_getdeffloat(dictionary *d, symbol *key, double *value, double def) {
    qerr r = dictionary_getfloat(d, key, value);
    if (r != 0 && value)
        *value = def;
    return r;
}

qerr dictionary_getdefsym(dictionary *d, symbol *key, symbol **value, symbol *def) {
    qerr r = dictionary_getsym(d, key, value);
    if (r != 0 && value)
        *value = def;
    return r;
}

qerr dictionary_getdefstring(dictionary *d, symbol *key, const char **value, const char *def) {
    qerr r = dictionary_getstring(d, key, value);
    if (r != 0 && value)
        *value = def;
    return r;
}

qerr dictionary_getdefatom(dictionary *d, symbol *key, atom *value, const atom *def) {
    qerr r = dictionary_getatom(d, key, value);
    if (r != 0 && value && def)
        *value = *def;
    return r;
}

qerr dictionary_getdefatoms(dictionary *d, symbol *key, qlong *count, atom **atoms, atom *def) {
    qerr r = dictionary_getatoms(d, key, count, atoms);
    if (r != 0 && count && atoms) {
        *count = def ? 1 : 0;
        *atoms = def;
    }
    return r;
}

qerr dictionary_copydefatoms(dictionary *d, symbol *key, qlong *count, atom **atoms, atom *def) {
    return dictionary_getdefatoms(d, key, count, atoms, def);
}

qlong dictionary_hasentry(dictionary *d, symbol *key) {
    atom unused;
    switch (d ? dictionary_index_read(d->d_table, key, &unused) : IndexAnswer::ask_table) {
    case IndexAnswer::found:
        return 1;
    case IndexAnswer::absent:
        return 0;
    case IndexAnswer::ask_table:
        break;
    }
    return dictionary_visit(d, key, false, [](dictionary_entry *) {}) ? 1 : 0;
}

qlong dictionary_entryisatomarray(dictionary *d, symbol *key) {
    bool yes = false;
    dictionary_visit(d, key, false,
                     [&](dictionary_entry *e) { yes = is_array(e->e_value, e->e_flags); });
    return yes;
}

qlong dictionary_entryisdictionary(dictionary *d, symbol *key) {
    bool yes = false;
    dictionary_visit(d, key, false, [&](dictionary_entry *e) {
        yes = entry_value_is_object(e->e_value, e->e_flags) &&
              object_is_named(e->e_value.a_w.w_obj, dictionary_symbols().dictionary);
    });
    return yes;
}

qlong dictionary_entryisstring(dictionary *d, symbol *key) {
    bool yes = false;
    dictionary_visit(d, key, false, [&](dictionary_entry *e) {
        yes = entry_value_is_object(e->e_value, e->e_flags) &&
              object_is_named(e->e_value.a_w.w_obj, dictionary_symbols().string);
    });
    return yes;
}

} // extern "C"
