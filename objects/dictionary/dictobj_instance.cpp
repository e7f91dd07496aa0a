/*
** objects/dictionary/dictobj_instance.cpp
** The life of a dict object or a wrapper: what its arguments name, the
** dictionary its name holds, the contents an embedding box saved, and
** what freeing gives back.
*/
#include "objects/dictionary/dictobj_record.h"

#include "boxes/objectbox/jnewobj.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictobj.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <cassert>

namespace qor::dictobj {

namespace {

symbol *sym(const char *s) { return gensym(s); }

const char *text_of(const atom *a) {
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym->name;
    if (a->a_type == ATOM_OBJ && a->a_w.w_obj && object_classname(a->a_w.w_obj) == sym("string"))
        return string_getptr(reinterpret_cast<stringobj *>(a->a_w.w_obj));
    return nullptr;
}

// The dictionary the box being made was saved with: "#D" when the maker
// binds it, else the document's dictionary an object box keeps.
dictionary *saved_box_dictionary() {
    object *d = sym("#D")->thing;
    if (d && object_classname(d) == sym("dictionary"))
        return reinterpret_cast<dictionary *>(d);
    object *box = sym("#B")->thing;
    if (box && object_classname(box) == sym("newobj"))
        return reinterpret_cast<jnewobj *>(box)->kept;
    return nullptr;
}

void use_name(DictObject *x, symbol *name) {
    atom a;
    atom_setsym(&a, name);
    name_set(x, nullptr, 1, &a);
}

} // namespace

qerr name_set(DictObject *x, void *, qlong argc, atom *argv) {
    symbol *name = argc > 0 && argv && argv->a_type == ATOM_SYM ? argv->a_w.w_sym : nullptr;
    if (!name || !name->name[0])
        name = symbol_unique();
    if (name == x->name && x->dict)
        return QERR_NONE;
    dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        dictionary *made = dictionary_new();
        if (!made)
            return QERR_OUTOFMEM;
        d = dictobj_register(made, &name);
        // Another thread may have registered the name meanwhile: go on with
        // what the registry holds, retained as any found dictionary is.
        if (d != made && d)
            object_retain(d);
        if (!d)
            return QERR_GENERIC;
    }
    dictionary *old = x->dict;
    x->dict = d;
    x->name = name;
    if (old)
        dictobj_release(old);
    return QERR_NONE;
}

DictObject *instance_new(qorclass *c, qlong argc, atom *argv, bool with_outlets) {
    auto *x = static_cast<DictObject *>(object_alloc(c));
    if (!x)
        return nullptr;
    // File work waits for the main thread: freeing withdraws what waits.
    object_obex_needsqueuepurge_set(x, 1);
    if (with_outlets) {
        x->proxy = proxy_new(x, 1, &x->inletnum);
        x->out_names = outlet_new(x, nullptr);
        x->out_keys = outlet_new(x, nullptr);
        x->out_value = outlet_new(x, nullptr);
        x->out_dictionary = outlet_new(x, "dictionary");
    }
    const qlong plain = attr_args_offset(static_cast<int16_t>(argc), argv);
    symbol *name = symbol_unique();
    symbol *file = nullptr;
    bool from_dictionary = false;
    if (plain > 0) {
        if (argv[0].a_type == ATOM_OBJ && argv[0].a_w.w_obj &&
            object_classname(argv[0].a_w.w_obj) == sym("dictionary")) {
            from_dictionary = true;
            if (symbol *n = dictobj_namefromptr(reinterpret_cast<dictionary *>(argv[0].a_w.w_obj)))
                name = n;
        } else if (const char *t = text_of(argv)) {
            name = sym(t);
            if (plain > 1)
                if (const char *f = text_of(argv + 1))
                    file = sym(f);
        }
    }
    attr_args_process(x, argc, argv);
    if (!x->dict)
        use_name(x, name);
    if (!x->dict) {
        object_free(x);
        return nullptr;
    }
    if (!from_dictionary)
        if (dictionary *saved = saved_box_dictionary()) {
            object *data = nullptr;
            if (dictionary_getdictionary(saved, sym("data"), &data) == QERR_NONE && data &&
                object_classname(data) == sym("dictionary"))
                dictionary_clone_to_existing(reinterpret_cast<dictionary *>(data), x->dict);
        }
    if (file) {
        atom a;
        atom_setsym(&a, file);
        read_later(x, sym("read"), 1, &a);
    }
    instances_add(x);
    return x;
}

void instance_free(DictObject *x) {
    instances_remove(x);
    files_free(x);
    if (x->stringified) {
        object_free(x->stringified);
        x->stringified = nullptr;
    }
    if (x->editor) {
        object_free(x->editor);
        x->editor = nullptr;
    }
    if (x->dict) {
        dictobj_release(x->dict);
        x->dict = nullptr;
    }
    if (x->proxy) {
        object_free(x->proxy);
        x->proxy = nullptr;
    }
}

} // namespace qor::dictobj
