/*
** objects/dictionary/dictwrap.cpp
** "dictwrap": a named dictionary for callers that call a method and want
** a value back. Every method takes (selector, count, atoms, result atom)
** and answers 0, or -1 when it failed or the wrapper holds no
** dictionary. Naming, files and freeing are the dict object's.
*/
#include "objects/dictionary/dictobj_record.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictobj.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

using qor::dictobj::DictObject;
namespace dictobj = qor::dictobj;

namespace {

// Defines the class "dictwrap", whose methods mostly hand their atoms on to the qor::dictobj
// functions. A call enters through guarded, which turns it away or clears the result atom and runs
// one wrap_ function. Functions that have an answer write it into that atom, and those that only
// act leave it cleared. The get and stringify methods do more of their own work, since they decide
// who owns the objects they hand out. make_class sets g_class, which wrap_new needs, so
// dictwrap_initclass must run before an instance is made.
qorclass *g_class = nullptr;

symbol *sym(const char *s) { return gensym(s); }

using Wrapped = qerr (*)(DictObject *, symbol *, qlong, atom *, atom *);

constexpr qerr kFailed = QERR_GENERIC;

atom object_atom(void *o) {
    atom a;
    atom_setobj(&a, o);
    return a;
}

qerr wrap_clear(DictObject *x, symbol *, qlong, atom *, atom *) {
    dictobj::clear_all(x);
    return QERR_NONE;
}

// Only a symbol names a key here: with no argument, or a number first, nothing is removed and the
// answer is still 0.
qerr wrap_remove(DictObject *x, symbol *, qlong argc, atom *argv, atom *) {
    if (argc > 0 && argv->a_type == ATOM_SYM)
        dictobj::remove_key(x, argv->a_w.w_sym);
    return QERR_NONE;
}

qerr wrap_clone(DictObject *x, symbol *, qlong argc, atom *argv, atom *) {
    if (argc > 0 && argv->a_type == ATOM_SYM)
        dictobj::clone_from(x, argv->a_w.w_sym);
    return QERR_NONE;
}

// A dictionary comes back as a new wrapper around a copy: the caller may
// change it without touching the one stored.
atom answer_for(const atom &a) {
    if (a.a_type == ATOM_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == sym("dictionary")) {
        auto *w = static_cast<DictObject *>(object_new(sym("nobox"), sym("dictwrap")));
        // The copy needs a dictionary to go into, so a wrapper that came up without one is freed
        // below instead of being handed out.
        if (w && w->dict) {
            dictionary_clone_to_existing(reinterpret_cast<dictionary *>(a.a_w.w_obj), w->dict);
            return object_atom(w);
        }
        if (w)
            object_free(w);
        atom none{};
        return none;
    }
    return a;
}

// Answers one value as a bare atom and several as an atomarray, so a caller has to look at the
// type of the result. The key may be a symbol or an integer.
qerr wrap_get(DictObject *x, symbol *, qlong argc, atom *argv, atom *rv) {
    if (argc < 1 || (argv->a_type != ATOM_SYM && argv->a_type != ATOM_LONG))
        return kFailed;
    dictionary *at = nullptr;
    symbol *key = nullptr;
    // Stays at -1 unless key_parse finds that the key picks out one element, which is how the code
    // below tells the two cases apart.
    qlong index = -1;
    if (dictobj::key_parse(&x->ob, x->dict, argv, false, &at, &key, &index, false) != QERR_NONE)
        return kFailed;
    qlong n = 0;
    atom *v = nullptr;
    // The lookup is made in the dictionary key_parse handed back, with the key it handed back, not
    // in x->dict with the raw argument. A key with no atoms counts as a failure.
    if (dictionary_getatoms(at, key, &n, &v) != QERR_NONE || n < 1 || !v)
        return kFailed;
    // With three atoms stored, index 2 moves v to the last one and sets n to 1, while index 3
    // fails because 3 >= 3.
    if (index >= 0) {
        if (index >= n)
            return kFailed;
        v += index;
        n = 1;
    }
    // A dictionary is wrapped as a copy by answer_for, but any other single object is the stored
    // one itself, so the caller must not free it.
    if (n == 1) {
        *rv = answer_for(v[0]);
        return QERR_NONE;
    }
    // The objects among the atoms are cloned because the array will own what it holds. Without the
    // clones, freeing the array would free objects the dictionary still refers to.
    std::vector<atom> copies(v, v + n);
    for (atom &a : copies)
        if (a.a_type == ATOM_OBJ && a.a_w.w_obj)
            a.a_w.w_obj = static_cast<object *>(object_clone(a.a_w.w_obj));
    atomarray *array = atomarray_new(n, copies.data());
    if (!array)
        return kFailed;
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    *rv = object_atom(array);
    return QERR_NONE;
}

// Differs from wrap_replace only in the last argument given to set_key.
qerr wrap_set(DictObject *x, symbol *, qlong argc, atom *argv, atom *) {
    dictobj::set_key(x, argc, argv, false);
    return QERR_NONE;
}

qerr wrap_replace(DictObject *x, symbol *, qlong argc, atom *argv, atom *) {
    dictobj::set_key(x, argc, argv, true);
    return QERR_NONE;
}

qerr wrap_append(DictObject *x, symbol *, qlong argc, atom *argv, atom *) {
    dictobj::append_key(x, argc, argv);
    return QERR_NONE;
}

qerr wrap_parse(DictObject *x, symbol *s, qlong argc, atom *argv, atom *) {
    dictobj::parse_into(x, s, argc, argv);
    return QERR_NONE;
}

qerr wrap_setparse(DictObject *x, symbol *s, qlong argc, atom *argv, atom *) {
    dictobj::setparse_key(x, s, argc, argv);
    return QERR_NONE;
}

// Starts from an empty array, so an empty list gives an array without atoms, and null means only
// that the array could not be made.
atomarray *array_of(const std::vector<atom> &atoms) {
    atomarray *a = atomarray_new(0, nullptr);
    if (a && !atoms.empty())
        atomarray_setatoms(a, qlong(atoms.size()), atoms.data());
    return a;
}

// A nonzero first atom is passed to key_list as true. A dictionary without keys answers -1, unlike
// wrap_getnames, which answers an empty array when there are no names.
qerr wrap_getkeys(DictObject *x, symbol *, qlong argc, atom *argv, atom *rv) {
    std::vector<atom> keys = dictobj::key_list(x, argc > 0 && atom_getlong(argv) != 0);
    if (keys.empty())
        return kFailed;
    atomarray *a = array_of(keys);
    if (!a)
        return kFailed;
    *rv = object_atom(a);
    return QERR_NONE;
}

qerr wrap_getnames(DictObject *, symbol *, qlong argc, atom *argv, atom *rv) {
    atomarray *a = array_of(dictobj::name_list(argc > 0 && atom_getlong(argv) != 0));
    if (!a)
        return kFailed;
    *rv = object_atom(a);
    return QERR_NONE;
}

// Gives null for a missing argument or one that is not a symbol; each caller decides what that
// means.
symbol *key_of(qlong argc, atom *argv) {
    return argc > 0 && argv->a_type == ATOM_SYM ? argv->a_w.w_sym : nullptr;
}

// Without a symbol key the answer is the number 0, the same as for a key that is not there, and
// the call itself still succeeds.
qerr wrap_contains(DictObject *x, symbol *, qlong argc, atom *argv, atom *rv) {
    atom_setlong(rv, key_of(argc, argv) ? dictobj::contains(x, key_of(argc, argv)) : 0);
    return QERR_NONE;
}

qerr wrap_getsize(DictObject *x, symbol *, qlong argc, atom *argv, atom *rv) {
    atom_setlong(rv, key_of(argc, argv) ? dictobj::getsize(x, key_of(argc, argv)) : 0);
    return QERR_NONE;
}

// The result is the atom dictobj::gettype makes, or the number 0 when no symbol key was given.
qerr wrap_gettype(DictObject *x, symbol *, qlong argc, atom *argv, atom *rv) {
    if (symbol *k = key_of(argc, argv))
        *rv = dictobj::gettype(x, k);
    else
        atom_setlong(rv, 0);
    return QERR_NONE;
}

// The result is the wrapper's own string object, kept in x->stringified and used again by each
// call. A caller that needs the text beyond the next stringify, or beyond the life of the wrapper,
// must copy it, and must not free the object.
qerr wrap_stringify(DictObject *x, symbol *, qlong, atom *, atom *rv) {
    // The writer's class is made at its first use, which may be this one.
    object *writer = jsonwriter_new();
    if (!writer)
        return kFailed;
    handle out = nullptr;
    object_method(writer, sym("writedictionary"), x->dict);
    object_method(writer, sym("getoutput"), &out);
    if (!x->stringified)
        x->stringified = string_new("");
    // The text is taken before the writer is freed, as out was filled in by the writer. No output
    // gives an empty string, so text from an earlier call does not linger.
    if (x->stringified)
        string_replace(x->stringified, out && *out ? *out : "");
    object_free(writer);
    if (!x->stringified)
        return kFailed;
    *rv = object_atom(x->stringified);
    return QERR_NONE;
}

// Of the three selectors bound to this function only "readany" is passed on as it is;
// "import_json" and "import_yaml" both reach read_later as "read".
qerr wrap_read(DictObject *x, symbol *s, qlong argc, atom *argv, atom *) {
    dictobj::read_later(x, s == sym("readany") ? s : sym("read"), argc, argv);
    return QERR_NONE;
}

// Without a symbol argument write_later gets a null name. Both export selectors come here, and the
// selector is not passed on.
qerr wrap_write(DictObject *x, symbol *, qlong argc, atom *argv, atom *) {
    dictobj::write_later(x, key_of(argc, argv));
    return QERR_NONE;
}

qerr wrap_writeagain(DictObject *x, symbol *, qlong, atom *, atom *) {
    dictobj::writeagain_later(x);
    return QERR_NONE;
}

// Nothing is scheduled unless the first argument is a symbol; the answer is 0 either way.
qerr wrap_pull(DictObject *x, symbol *, qlong argc, atom *argv, atom *) {
    if (symbol *name = key_of(argc, argv))
        dictobj::pull_from_coll_later(x, name);
    return QERR_NONE;
}

qerr wrap_push(DictObject *x, symbol *, qlong argc, atom *argv, atom *) {
    if (symbol *name = key_of(argc, argv))
        dictobj::push_to_coll_later(x, name);
    return QERR_NONE;
}

// Every method answers -1 for a wrapper without a dictionary; the
// methods themselves need not ask.
template <Wrapped F> void *guarded(DictObject *x, symbol *s, qlong argc, atom *argv, atom *rv) {
    // F may write to rv without testing it, because a null one stops here. Past this point the
    // result is cleared first, so a failing F does not leave the caller an old value.
    if (!x->dict || !rv)
        return reinterpret_cast<void *>(qerr(kFailed));
    *rv = atom{};
    // The message returns a pointer, so the error code travels inside one: -1 comes back as a
    // pointer with that value, which the caller converts back to a number.
    return reinterpret_cast<void *>(F(x, s, argc, argv, rv));
}

void *wrap_new(symbol *, qlong argc, atom *argv) {
    return dictobj::instance_new(g_class, argc, argv, false);
}

void wrap_free(DictObject *x) { dictobj::instance_free(x); }

void make_class() {
    qorclass *c = class_new("dictwrap", qor::as_method(wrap_new), qor::as_method(wrap_free),
                            sizeof(DictObject), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(DictObject, obex));
    struct Row {
        const char *name;
        void *(*fn)(DictObject *, symbol *, qlong, atom *, atom *);
        bool atomex;
    };
    // Each function is instantiated through guarded, so a new row must go through it too, or its
    // method would run without the checks. The flag marks the rows that get the "atomex" attribute
    // below.
    static const Row rows[] = {
        {"clear", guarded<wrap_clear>, false},
        {"remove", guarded<wrap_remove>, false},
        {"clone", guarded<wrap_clone>, false},
        {"get", guarded<wrap_get>, false},
        {"set", guarded<wrap_set>, true},
        {"replace", guarded<wrap_replace>, true},
        {"append", guarded<wrap_append>, true},
        {"parse", guarded<wrap_parse>, true},
        {"setparse", guarded<wrap_setparse>, true},
        {"getkeys", guarded<wrap_getkeys>, false},
        {"contains", guarded<wrap_contains>, false},
        {"getnames", guarded<wrap_getnames>, false},
        {"getsize", guarded<wrap_getsize>, false},
        {"gettype", guarded<wrap_gettype>, false},
        {"stringify", guarded<wrap_stringify>, false},
        {"import_json", guarded<wrap_read>, false},
        {"import_yaml", guarded<wrap_read>, false},
        {"readany", guarded<wrap_read>, false},
        {"export_json", guarded<wrap_write>, false},
        {"export_yaml", guarded<wrap_write>, false},
        {"writeagain", guarded<wrap_writeagain>, false},
        {"pull_from_coll", guarded<wrap_pull>, false},
        {"push_to_coll", guarded<wrap_push>, false},
    };
    for (const Row &r : rows) {
        // ATOM_GIMMEBACK is the calling form that carries a result atom, and it has to match the
        // five parameters of guarded.
        class_addmethod(c, qor::as_method(r.fn), r.name, ATOM_GIMMEBACK, 0);
        if (r.atomex)
            if (method_object *m = class_getmethod_object(c, sym(r.name)))
                object_addattr_parse(m, sym("atomex"), sym("long"), 0, "1");
    }
    // Setting the name goes through name_set rather than straight into the field, while "quiet"
    // has no accessors and is read and written at its offset.
    class_addattr(c, attr_offset_new(sym("name"), sym("symbol"), 0, nullptr,
                                     qor::as_method(dictobj::name_set),
                                     qlong(offsetof(DictObject, name))));
    class_addattr(c, attr_offset_new(sym("quiet"), sym("char"), 0, nullptr, nullptr,
                                     qlong(offsetof(DictObject, quiet))));
    // The plus sign turns the captureless lambda into a plain function pointer, which as_method
    // can take.
    class_addmethod(c, qor::as_method(+[](DictObject *x, const char *name, qlong path) {
                        dictobj::file_changed(x, name, path);
                    }),
                    "filechanged", ATOM_CANT, 0);
    c->c_flags |= 2;
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

void dictwrap_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}
