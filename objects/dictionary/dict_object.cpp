/*
** objects/dictionary/dict_object.cpp
** The "dict" box: a patch's hold on a named dictionary, shared by every
** dict box of that name. Four outlets (the dictionary, values, keys,
** names) and a cold right inlet that clones without sending.
*/
#include "objects/dictionary/dictobj_record.h"
#include "objects/objects_entries.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictobj.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

using qor::dictobj::DictObject;
namespace dictobj = qor::dictobj;

namespace {

// Set at the end of make_class and passed by dict_new to instance_new, so no box can be made
// before the class is complete.
qorclass *g_class = nullptr;

symbol *sym(const char *s) { return gensym(s); }

// Keys are symbols, so a whole number is turned into its decimal text: 12 becomes "12". A float or
// an object gives null, which the caller must check.
symbol *key_symbol(const atom *a) {
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym;
    if (a->a_type == ATOM_LONG)
        return sym(std::to_string(static_cast<long long>(a->a_w.w_long)).c_str());
    return nullptr;
}

// Sends the dictionary's name, not its contents. Receivers reach the shared dictionary through
// that name.
void dict_bang(DictObject *x) {
    atom a;
    atom_setsym(&a, x->name);
    outlet_anything(x->out_dictionary, sym("dictionary"), 1, &a);
}

void dict_clear(DictObject *x) { dictobj::clear_all(x); }

void dict_clone(DictObject *x, symbol *s) { dictobj::clone_from(x, s); }

// Serves both inlets: the contents are cloned either way, but only the left inlet, number 0, sends
// afterwards.
void dict_dictionary(DictObject *x, symbol *s) {
    dictobj::clone_from(x, s);
    if (proxy_getinlet(&x->ob) == 0)
        dict_bang(x);
}

void dict_getsize(DictObject *x, symbol *s) { dictobj::getsize(x, s); }

void dict_gettype(DictObject *x, symbol *s) { dictobj::gettype(x, s); }

// The path is walked as dictionary_get_ex walks it; only when that fails
// is the reader asked again, for the reason it gives.
void dict_get(DictObject *x, symbol *, qlong argc, atom *argv) {
    // Without an argument, or with one that can't be a key, nothing is sent or posted.
    symbol *key = argc > 0 ? key_symbol(argv) : nullptr;
    if (!key)
        return;
    atom k;
    atom_setsym(&k, key);
    dictionary *at = nullptr;
    symbol *last = nullptr;
    qlong index = -1;
    // On success "at" is the dictionary that holds the final key, "last" is that key, and index
    // stays at -1 unless the path named an element.
    if (dictobj::key_parse(&x->ob, x->dict, &k, false, &at, &last, &index, true) != QERR_NONE) {
        char reason[DICTIONARY_GET_EX_ERROR_MAX] = "";
        qlong n = 0;
        atom *v = nullptr;
        // The reader's own reason is posted whatever "quiet" says; "quiet" silences only the range
        // messages here and below.
        if (dictionary_get_ex(x->dict, key, &n, &v, reason) != QERR_NONE)
            object_error(&x->ob, "%s", reason);
        else if (!x->quiet)
            object_error(&x->ob, "index out of range for key %s", key->name);
        return;
    }
    qlong n = 0;
    atom *v = nullptr;
    // The result isn't tested: if no atoms come back, n and v keep their 0 and null and end in the
    // range check below.
    dictionary_getatoms(at, last, &n, &v);
    // An index narrows the value to a single atom. With five atoms, index 2 moves v to the third
    // and sets n to 1, while index 5 sets n to 0 and is reported as out of range.
    if (index >= 0) {
        if (index < n && v) {
            v += index;
            n = 1;
        } else {
            n = 0;
        }
    }
    // A key whose value holds no atoms ends here too, so an empty value is reported rather than
    // sent.
    if (n <= 0 || !v) {
        if (!x->quiet)
            object_error(&x->ob, "index out of range for key %s", key->name);
        return;
    }
    // The stored atoms may change under the receivers: they get a copy.
    constexpr qlong kOnStack = 16;
    atom local[kOnStack];
    std::vector<atom> heap;
    atom *values = local;
    // Up to 16 atoms are copied to the stack and longer values to the heap. The vector is declared
    // outside this block because "values" points into it until the outlet call returns.
    if (n > kOnStack) {
        heap.assign(v, v + n);
        values = heap.data();
    } else {
        std::copy(v, v + n, local);
    }
    // Done on the copy, so that an empty atom goes out as the integer 0 while the stored value
    // stays as it was.
    for (qlong i = 0; i < n; i++)
        if (values[i].a_type == ATOM_NONE)
            atom_setlong(values + i, 0);
    // The key goes along as a prefix, so receivers can tell which "get" the values answer.
    dictobj_outlet_atoms_prefix(x->out_value, key, n, values);
}

// Shares set_key with dict_replace; only the last flag tells the two messages apart.
void dict_set(DictObject *x, symbol *, qlong argc, atom *argv) { dictobj::set_key(x, argc, argv, false); }

void dict_replace(DictObject *x, symbol *, qlong argc, atom *argv) {
    dictobj::set_key(x, argc, argv, true);
}

void dict_append(DictObject *x, symbol *, qlong argc, atom *argv) {
    dictobj::append_key(x, argc, argv);
}

void dict_parse(DictObject *x, symbol *s, qlong argc, atom *argv) {
    dictobj::parse_into(x, s, argc, argv);
}

void dict_setparse(DictObject *x, symbol *s, qlong argc, atom *argv) {
    dictobj::setparse_key(x, s, argc, argv);
}

void dict_remove(DictObject *x, symbol *s) { dictobj::remove_key(x, s); }

void dict_contains(DictObject *x, symbol *s) { dictobj::contains(x, s); }

// A first argument other than 0 asks for sorted keys. An empty dictionary sends nothing, unlike
// dict_getnames, which sends its list even when that is empty.
void dict_getkeys(DictObject *x, symbol *, qlong argc, atom *argv) {
    const bool sorted = argc > 0 && atom_getlong(argv) != 0;
    std::vector<atom> keys = dictobj::key_list(x, sorted);
    if (!keys.empty())
        dictobj::outlet_atomarray(x->out_keys, qlong(keys.size()), keys.data());
}

// A first argument other than 0 is passed on as "all", which widens or narrows the list in
// name_list.
void dict_getnames(DictObject *x, symbol *, qlong argc, atom *argv) {
    const bool all = argc > 0 && atom_getlong(argv) != 0;
    std::vector<atom> names = dictobj::name_list(all);
    dictobj::outlet_atomarray(x->out_names, qlong(names.size()), names.data());
}

// Bound to "read", "readany" and "import". The selector is handed on because it is all that
// separates the three.
void dict_read(DictObject *x, symbol *s, qlong argc, atom *argv) {
    dictobj::read_later(x, s, argc, argv);
}

// Bound to "write" and "export" alike. A first argument that isn't a symbol counts as none, and
// write_later then gets a null name.
void dict_write(DictObject *x, symbol *, qlong argc, atom *argv) {
    dictobj::write_later(x, argc > 0 && argv->a_type == ATOM_SYM ? argv->a_w.w_sym : nullptr);
}

void dict_writeagain(DictObject *x) { dictobj::writeagain_later(x); }

void dict_readagain(DictObject *x) { dictobj::readagain_later(x); }

void dict_filechanged(DictObject *x, const char *name, qlong path) {
    dictobj::file_changed(x, name, path);
}

void dict_pull_from_coll(DictObject *x, symbol *s) { dictobj::pull_from_coll_later(x, s); }

void dict_push_to_coll(DictObject *x, symbol *s) { dictobj::push_to_coll_later(x, s); }

// Puts the contents into the saved document under "data", only when "embed" is on. A clone is
// handed over, so the document's dictionary doesn't share the live one that other boxes may still
// change.
void dict_appendtodictionary(DictObject *x, dictionary *d) {
    if (!d || !x->embed)
        return;
    if (dictionary *copy = dictionary_clone(x->dict))
        dictionary_appenddictionary(d, sym("data"), &copy->d_ob);
}

// io is 1 for inlets and 2 for outlets. An index outside the tables leaves the text untouched, and
// the caller's buffer must hold 512 bytes.
void dict_assist(DictObject *, void *, qlong io, qlong n, char *s) {
    static const char *const inlets[] = {"dictionary input clones and sends, bang sends",
                                         "dictionary input clones but does not send"};
    static const char *const outlets[] = {
        "dictionary", "value for an invidual key in response to the 'get' message",
        "list of keys in response to 'getkeys' message",
        "list of dictionaries in response to 'getnames' message"};
    if (!s)
        return;
    if (io == 1 && n >= 0 && n < 2)
        std::snprintf(s, 512, "%s", inlets[n]);
    else if (io == 2 && n >= 0 && n < 4)
        std::snprintf(s, 512, "%s", outlets[n]);
}

void dict_inletinfo(DictObject *x, void *b, qlong n, char *t) { stdinletinfo(&x->ob, b, n, t); }

// Hands out the live dictionary itself, not a copy, so changes made through the returned atom show
// in every box of the name.
qerr dict_getvalueof(DictObject *x, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_BADARG;
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setobj(*argv, x->dict);
    return QERR_NONE;
}

// The atom must hold an object of class "dictionary"; that check is what makes the cast below
// valid. Anything else is refused before the contents are touched.
qerr dict_setvalueof(DictObject *x, qlong argc, atom *argv) {
    if (argc < 1 || !argv || argv->a_type != ATOM_OBJ || !argv->a_w.w_obj ||
        object_classname(argv->a_w.w_obj) != sym("dictionary"))
        return QERR_BADARG;
    auto *d = reinterpret_cast<dictionary *>(argv->a_w.w_obj);
    // A value taken from dict_getvalueof can be this very dictionary, and cloning it onto itself
    // must be avoided. The bang is sent even then.
    if (d != x->dict)
        dictionary_clone_to_existing(d, x->dict);
    dict_bang(x);
    return QERR_NONE;
}

void *dict_new(symbol *, qlong argc, atom *argv) {
    return dictobj::instance_new(g_class, argc, argv, true);
}

void dict_free(DictObject *x) { dictobj::instance_free(x); }

// Attaches a property of exactly one atom. The value is a by-value parameter, so its address holds
// only for the length of the call.
void add_property(qorclass *c, const char *attr, const char *property, const char *type,
                  atom value) {
    class_attr_addattr_atoms(c, sym(attr), sym(property), sym(type), 0, 1, &value);
}

atom sym_atom(symbol *s) {
    atom a;
    atom_setsym(&a, s);
    return a;
}

atom long_atom(qlong n) {
    atom a;
    atom_setlong(&a, n);
    return a;
}

// Looks the method up by its selector, so it must run after class_addmethod has added it; a
// selector not found is passed over.
void introduced(qorclass *c, const char *selector) {
    if (method_object *m = class_getmethod_object(c, sym(selector)))
        object_addattr_parse(m, sym("introduced"), sym("symbol"), 0, "7.0.0");
}

void add_attributes(qorclass *c) {
    // The only attribute here with a setter: a new name must go through name_set, as writing the
    // field alone would leave the box holding the former dictionary.
    class_addattr(c, attr_offset_new(sym("name"), sym("symbol"), 0, nullptr,
                                     qor::as_method(dictobj::name_set),
                                     qlong(offsetof(DictObject, name))));
    add_property(c, "name", "category", "symbol", sym_atom(gensym_tr("Dictionary")));
    add_property(c, "name", "label", "symbol", sym_atom(gensym_tr("Name")));
    add_property(c, "name", "basic", "long", long_atom(1));

    // Without accessors the value is stored straight into the field at this offset, so the field
    // must stay a char. dict_appendtodictionary reads it when the document is saved.
    class_addattr(c, attr_offset_new(sym("embed"), sym("char"), 0, nullptr, nullptr,
                                     qlong(offsetof(DictObject, embed))));
    add_property(c, "embed", "category", "symbol", sym_atom(gensym_tr("Storage")));
    add_property(c, "embed", "label", "symbol", sym_atom(gensym_tr("Embed")));
    add_property(c, "embed", "style", "symbol", sym_atom(sym("onoff")));
    add_property(c, "embed", "basic", "long", long_atom(1));
    add_property(c, "embed", "save", "long", long_atom(1));

    class_addattr(c, attr_offset_new(sym("quiet"), sym("char"), 0, nullptr, nullptr,
                                     qlong(offsetof(DictObject, quiet))));
    add_property(c, "quiet", "label", "symbol", sym_atom(gensym_tr("Quiet")));
    add_property(c, "quiet", "basic", "long", long_atom(1));
    add_property(c, "quiet", "introduced", "symbol", sym_atom(sym("7.0.0")));
}

// Builds the class in full before registering it. If class_new fails, g_class stays null and
// nothing is registered.
void make_class() {
    qorclass *c = class_new("dict", qor::as_method(dict_new), qor::as_method(dict_free),
                            sizeof(DictObject), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(DictObject, obex));
    class_addmethod(c, qor::as_method(dict_bang), "bang", 0);
    class_addmethod(c, qor::as_method(dict_clear), "clear", 0);
    class_addmethod(c, qor::as_method(dict_clone), "clone", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(dict_dictionary), "dictionary", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(dict_getsize), "getsize", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(dict_gettype), "gettype", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(dict_get), "get", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_replace), "replace", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_append), "append", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_parse), "parse", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_setparse), "setparse", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_remove), "remove", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(dict_contains), "contains", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(dict_getkeys), "getkeys", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_getnames), "getnames", ATOM_GIMME, 0);
    // Three messages share this function and differ by selector alone, so a new alias also needs
    // handling in read_later.
    class_addmethod(c, qor::as_method(dict_read), "read", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_read), "readany", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_read), "import", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_write), "write", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_write), "export", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dict_writeagain), "writeagain", 0);
    class_addmethod(c, qor::as_method(dict_readagain), "readagain", 0);
    class_addmethod(c, qor::as_method(dict_filechanged), "filechanged", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dict_pull_from_coll), "pull_from_coll", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(dict_push_to_coll), "push_to_coll", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(dict_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dict_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dict_inletinfo), "inletinfo", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dict_getvalueof), "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dict_setvalueof), "setvalueof", ATOM_CANT, 0);
    dictobj::editor_methods(c);
    // Comes after the methods above, since introduced() finds only those already added.
    for (const char *m : {"gettype", "parse", "readany", "setparse"})
        introduced(c, m);
    add_attributes(c);
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

void dictobj_initclass() {
    static std::once_flag once;
    // Further calls do nothing, and a second thread waits until the first has finished. The
    // placeholder symbols are made before the class.
    std::call_once(once, [] {
        dictobj::make_placeholder_symbols();
        make_class();
        dictwrap_initclass();
    });
}
