/*
** objects/dictionary/dictobj_atoms.cpp
** Atoms that carry dictionaries: copies for storing, type names, the
** symbols an object becomes when it must travel through a patch line,
** and sending such atoms out of an outlet.
*/
#include "objects/dictionary/dictobj_record.h"

#include "qor/atom.h"
#include "qor/dictobj.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cassert>
#include <string>
#include <vector>

namespace qor::dictobj {

namespace {

// Turns atoms that hold object pointers into something that can be stored or sent.
// dictobj_convertatoms puts clones in place of dictionaries for storing, while
// dictobj_atom_safety_flags goes the other way and replaces an object with a symbol. The outlet
// functions build on the second: they look up or register a name for a dictionary, send the name,
// and hold a reference until the send returns. All of them compare class symbols by pointer
// against the one set that names() keeps.
struct Names {
    symbol *dictionary = gensym("dictionary");
    symbol *dictwrap = gensym("dictwrap");
    symbol *string = gensym("string");
    symbol *atomarray = gensym("atomarray");
    symbol *list = gensym("list");
    symbol *empty = gensym("");
};

// Built on the first call, not at load time, so no gensym runs during static initialisation.
const Names &names() {
    static const Names n;
    return n;
}

// The null test must come before object_classname, as an atom of type ATOM_OBJ may carry no
// object.
bool is_class(const atom *a, symbol *cls) {
    return a->a_type == ATOM_OBJ && a->a_w.w_obj && object_classname(a->a_w.w_obj) == cls;
}

dictionary *as_dictionary(const atom *a) {
    return is_class(a, names().dictionary) ? reinterpret_cast<dictionary *>(a->a_w.w_obj)
                                           : nullptr;
}

// Falls back to building the symbol by hand, so the caller gets one even when the registry gives
// none: a dictionary named "foo" becomes "obj:dictionary:foo".
symbol *single_symbol(symbol *name) {
    if (symbol *s = reg_object_singlesym(names().dictionary, name))
        return s;
    error("could not create registered object single symbol for %s", name->name);
    return gensym((std::string("obj:dictionary:") + name->name).c_str());
}

// Takes no reference of its own; the atom simply carries the one the caller passes in.
void atom_setobject(atom *a, void *o) {
    a->a_type = ATOM_OBJ;
    a->a_w.w_obj = static_cast<object *>(o);
}

} // namespace

// The results are dropped because the calls serve only to enter these words in the symbol table.
void make_placeholder_symbols() {
    gensym("<dictionary-object>");
    gensym("<atomarray-object>");
    gensym("<string-object>");
    gensym("<other-object>");
}

// The first atom picks the message. 1 2 3 goes out as a list, foo 1 2 as the message foo with two
// arguments, and no atoms as a list of length 0. When the first atom is an object, nothing is
// sent.
void outlet_atomarray(outlet *out, qlong count, const atom *atoms) {
    std::vector<atom> copy(atoms, atoms + count);
    if (copy.empty() || copy[0].a_type == ATOM_LONG || copy[0].a_type == ATOM_FLOAT)
        outlet_list(out, names().list, count, copy.data());
    else if (copy[0].a_type == ATOM_SYM)
        outlet_anything(out, copy[0].a_w.w_sym, count - 1, copy.data() + 1);
}

} // namespace qor::dictobj

using namespace qor::dictobj;

extern "C" {

// Each output atom starts as a plain copy and is replaced only if a clone could be made, so an
// object of another class, such as an atomarray, stays the same shared pointer. The clones belong
// to whoever receives the output.
qerr dictobj_convertatoms(qlong count, const atom *in, qlong, atom *out) {
    if (count <= 0)
        return QERR_NONE;
    if (!in || !out)
        return QERR_BADARG;
    for (qlong i = 0; i < count; i++) {
        const atom *a = in + i;
        out[i] = *a;
        if (a->a_type == ATOM_OBJ && a->a_w.w_obj) {
            symbol *cls = object_classname(a->a_w.w_obj);
            if (cls == names().dictwrap) {
                // The wrapper itself is not copied: the output holds a clone of the dictionary
                // inside it.
                if (DictObject *w = as_dict_object(a->a_w.w_obj); w && w->dict)
                    atom_setobject(out + i, dictionary_clone(w->dict));
            } else if (cls == names().dictionary || cls == names().string) {
                if (void *copy = object_clone(a->a_w.w_obj))
                    atom_setobject(out + i, copy);
            }
        } else if (a->a_type == ATOM_SYM) {
            symbol *ns = nullptr, *name = nullptr;
            // A symbol that names a registered dictionary, as single_symbol makes them, is turned
            // back into a dictionary. Other symbols pass through unchanged.
            if (reg_object_singlesym_split(a->a_w.w_sym, &ns, &name) == QERR_NONE &&
                ns == names().dictionary)
                if (dictionary *copy = dictobj_findregistered_clone(name))
                    atom_setobject(out + i, copy);
        }
    }
    return QERR_NONE;
}

symbol *dictobj_atomtotype(const atom *a) {
    if (!a)
        return names().empty;
    switch (a->a_type) {
    case ATOM_NONE:
        return gensym("null");
    case ATOM_LONG:
        return gensym("int");
    case ATOM_FLOAT:
        return gensym("float");
    case ATOM_SYM:
        return gensym("symbol");
    case ATOM_OBJ: {
        if (!a->a_w.w_obj)
            return names().empty;
        symbol *cls = object_classname(a->a_w.w_obj);
        // Only atomarray is renamed; the other classes report their own class name.
        return cls == names().atomarray ? gensym("array") : cls;
    }
    default:
        return names().empty;
    }
}

// Rewrites the atom in place and returns 1 if it was an object, 0 if it was left alone. With bit 1
// of the flags set, a dictionary also gains a reference that the caller must release, and an
// unnamed one is registered first. Without it, an unnamed dictionary becomes a placeholder word.
qlong dictobj_atom_safety_flags(atom *a, qlong flags) {
    if (!a || a->a_type != ATOM_OBJ)
        return 0;
    object *o = a->a_w.w_obj;
    symbol *cls = o ? object_classname(o) : nullptr;
    if (cls == names().dictionary) {
        auto *d = reinterpret_cast<dictionary *>(o);
        symbol *name = dictobj_namefromptr(d);
        if (!name && !(flags & 1)) {
            atom_setsym(a, gensym("<dictionary-object>"));
            return 1;
        }
        if (!name) {
            dictionary *held = dictobj_register(d, &name);
            assert(held == d); // an unregistered dictionary under a fresh name
            (void)held;
        }
        if (flags & 1)
            object_retain(d);
        atom_setsym(a, single_symbol(name));
        return 1;
    }
    if (cls == names().atomarray)
        atom_setsym(a, gensym("<atomarray-object>"));
    else if (cls == names().string)
        atom_setsym(a, gensym("<string-object>"));
    else
        atom_setsym(a, gensym("<other-object>"));
    return 1;
}

qlong dictobj_atom_safety(atom *a) { return dictobj_atom_safety_flags(a, 0); }

qerr dictobj_atom_release(atom *a) {
    dictionary *d = a ? as_dictionary(a) : nullptr;
    return d ? object_release(d) : QERR_NONE;
}

// One object, several atoms led by an object, and everything else take separate paths. A single
// dictionary named "foo" goes out as the two atoms dictionary foo, after the prefix if there is
// one.
qerr dictobj_outlet_atoms_prefix(void *out, symbol *prefix, qlong count, atom *atoms) {
    if (!out || count < 0 || (count > 0 && !atoms))
        return QERR_BADARG;
    auto *o = static_cast<outlet *>(out);
    const bool prefixed = prefix && prefix->name[0];
    auto send = [&](qlong n, atom *v) {
        if (prefixed)
            outlet_anything(o, prefix, n, v);
        else
            outlet_atoms(o, n, v);
    };
    if (count == 1 && atoms[0].a_type == ATOM_OBJ) {
        if (is_class(atoms, names().dictionary)) {
            auto *d = reinterpret_cast<dictionary *>(atoms[0].a_w.w_obj);
            // Held across the send, since what receives the message may drop other references to
            // the dictionary before send returns.
            object_retain(d);
            symbol *name = dictobj_namefromptr(d);
            if (!name) {
                dictionary *held = dictobj_register(d, &name);
                assert(held == d);
                (void)held;
            }
            atom message[2];
            atom_setsym(message, names().dictionary);
            atom_setsym(message + 1, name);
            send(2, message);
            object_release(d);
            return QERR_NONE;
        }
        if (!atoms[0].a_w.w_obj)
            return QERR_NONE;
        // Works on a copy so the caller's atom keeps its object.
        atom safe = atoms[0];
        dictobj_atom_safety_flags(&safe, 0);
        send(1, &safe);
        return QERR_NONE;
    }
    if (count > 1 && atoms[0].a_type == ATOM_OBJ) {
        std::vector<atom> safe(atoms, atoms + count);
        std::vector<dictionary *> retained;
        for (qlong i = 0; i < count; i++) {
            // Asks the original atom, because the next step turns its copy into a symbol. The list
            // gathered here pairs each retain made under flag 1 with one release after the send.
            if (dictionary *d = as_dictionary(atoms + i))
                retained.push_back(d);
            dictobj_atom_safety_flags(&safe[size_t(i)], 1);
        }
        send(count, safe.data());
        for (dictionary *d : retained)
            object_release(d);
        return QERR_NONE;
    }
    send(count, atoms);
    return QERR_NONE;
}

qerr dictobj_outlet_atoms(void *out, qlong count, atom *atoms) {
    return dictobj_outlet_atoms_prefix(out, nullptr, count, atoms);
}

} // extern "C"
