/*
** boxes/objectbox/jnewobj_save.cpp
** Writing an object box back into its document: the entries the document
** gave it come back as they came (a failed box loses nothing), the box's
** own entries over them, then what the held object keeps of itself: its
** creation messages, its attributes marked for saving or frozen, and,
** for a subpatcher, its contents. An abstraction keeps its contents in
** its own file and writes no state here.
*/
#include "boxes/base/boxes_hooks.h"
#include "boxes/objectbox/jnewobj.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

symbol *sym(const char *text) { return gensym(text); }

std::vector<atom> values_of(object *o, symbol *attr, symbol *prop) {
    qlong n = 0;
    atom *v = nullptr;
    const qerr err = prop ? object_attr_attr_getvalueof(o, attr, prop, &n, &v)
                          : object_attr_getvalueof(o, attr, &n, &v);
    std::vector<atom> out;
    if (err == QERR_NONE && v && n > 0)
        out.assign(v, v + n);
    sysmem_freeptr(v);
    return out;
}

bool is_number(const atom &a) { return a.a_type == ATOM_LONG || a.a_type == ATOM_FLOAT; }

// Numbers compare by value whatever their type, as defaults are written.
bool equal_atoms(const std::vector<atom> &a, const std::vector<atom> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (is_number(a[i]) && is_number(b[i])) {
            if (atom_getfloat(&a[i]) != atom_getfloat(&b[i]))
                return false;
        } else if (a[i].a_type != b[i].a_type || a[i].a_w.w_sym != b[i].a_w.w_sym) {
            return false;
        }
    }
    return true;
}

// The attributes of o (or of one of its attributes) that carry the mark,
// with their values (frozen: their frozen values), sorted by name, the
// values equal to their defaults left out.
dictionary *marked(object *o, const char *mark, bool frozen) {
    qlong n = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(o, &n, &names) != QERR_NONE)
        return nullptr;
    std::vector<symbol *> keys(names, names + n);
    sysmem_freeptr(names);
    std::sort(keys.begin(), keys.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    dictionary *d = nullptr;
    auto inherited = qor::boxes_hooks().style_attr_inherited;
    for (symbol *key : keys) {
        if (!object_attr_attr_getlong(o, key, sym(mark)))
            continue;
        // A value that follows the styles comes back from them on reading.
        if (inherited && inherited(o, key))
            continue;
        std::vector<atom> v = values_of(o, key, frozen ? sym("freezevalue") : nullptr);
        if (v.empty())
            continue;
        std::vector<atom> def = values_of(o, key, sym("default"));
        if (!def.empty() && equal_atoms(v, def))
            continue;
        if (!d && !(d = dictionary_new()))
            return nullptr;
        // Cloned: an object among the values (a fill) stays its owner's.
        if (v.size() == 1 && object_attr_attr_getlong(o, key, sym("size")) <= 1)
            dictionary_appendatom_flags(d, key, v.data(), DICTIONARY_ENTRY_CLONED);
        else
            dictionary_appendatoms_flags(d, key, qlong(v.size()), v.data(),
                                         DICTIONARY_ENTRY_CLONED);
    }
    return d;
}

void append_if_any(dictionary *d, const char *key, dictionary *made) {
    if (!made)
        return;
    if (dictionary_getentrycount(made) > 0)
        dictionary_appenddictionary(d, sym(key), &made->d_ob);
    else
        object_free(made);
}

void append_messages(object *o, dictionary *d) {
    if (zgetfn(o, sym("save"))) {
        if (binbuf *b = binbuf_new()) {
            object_method(o, sym("save"), b);
            dictionary_appendbinbuf(d, sym("save"), b);
            object_free(b);
        }
    }
    if (zgetfn(o, sym("save2"))) {
        if (binbuf *b = binbuf_new()) {
            object_method(o, sym("save2"), b);
            std::vector<atom> atoms;
            qlong ti = 0, vo = 0;
            atom a;
            while (binbuf_getatom(b, &ti, &vo, &a) == 0)
                atoms.push_back(a);
            if (!atoms.empty())
                dictionary_appendatoms(d, sym("save2"), qlong(atoms.size()), atoms.data());
            object_free(b);
        }
    }
}

void append_attribute_attributes(object *o, dictionary *d) {
    qlong n = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(o, &n, &names) != QERR_NONE)
        return;
    dictionary *all = nullptr;
    for (qlong i = 0; i < n; i++) {
        if (!object_attr_attr_getlong(o, names[i], sym("attr_attr_save")))
            continue;
        object *attr = static_cast<object *>(object_attr_get(o, names[i]));
        dictionary *own = attr ? marked(attr, "save", false) : nullptr;
        if (!own)
            continue;
        if (!all && !(all = dictionary_new())) {
            object_free(own);
            break;
        }
        append_if_any(all, names[i]->name, own);
    }
    sysmem_freeptr(names);
    append_if_any(d, "saved_attribute_attributes", all);
}

} // namespace

extern "C" {

void jnewobj_jsave(jnewobj *x, dictionary *d) {
    object *o = x->b.b_object;
    if (!o || !d)
        return;
    if (jpatcher_is_patcher(o) && !qor::jnewobj_is_subpatcher_text(x->text))
        return;
    append_messages(o, d);
    if (zgetfn(o, sym("appendtodictionary")))
        object_method(o, sym("appendtodictionary"), d);
    append_if_any(d, "saved_object_attributes", marked(o, "save", false));
    append_if_any(d, "frozen_object_attributes", marked(o, "frozen", true));
    append_attribute_attributes(o, d);
}

// The document's own entries come back as they came, the box's identity,
// place, text and name over them in place, then the held object's state.
// The box base's full writer is not used here: while the style layer
// knows no named defaults it cannot tell the font and colour values of a
// loaded box from defaults, and would add them to every document saved.
void jnewobj_appendtodictionary(jnewobj *x, dictionary *d) {
    if (!d)
        return;
    if (x->kept)
        dictionary_copyunique(d, x->kept);
    dictionary_appendsym(d, sym("qorclass"), sym("newobj"));
    if (x->b.b_id)
        dictionary_appendsym(d, sym("id"), x->b.b_id);
    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, x->b.b_patching_rect[i]);
    dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
    dictionary_appendstring(d, sym("text"), x->text ? x->text : "");
    if (x->b.b_varname && x->b.b_varname->name[0])
        dictionary_appendsym(d, sym("varname"), x->b.b_varname);
    jnewobj_jsave(x, d);
}

} // extern "C"
