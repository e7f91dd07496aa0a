/*
** boxes/base/jbox_dictionary.cpp
** What a new box takes from its box dictionary: its text, the load
** arguments put in place of "#" arguments (the written form kept so the
** box saves what the user wrote), the box attributes in their fixed
** order, instance attributes, frozen attributes and saved
** attribute-attributes. Values of the wrong type or length are refused by
** the attribute setters and leave the default.
*/
#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"

#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace qor {
namespace {

// Copies the atoms so that replacing arguments never writes into the
// dictionary's own storage.
std::vector<atom> atoms_of(dictionary *d, symbol *key) {
    qlong n = 0;
    atom *v = nullptr;
    // A missing key, a failed read and an entry without atoms come back alike as an empty vector,
    // so callers test only for emptiness.
    if (dictionary_getatoms_ext(d, key, 1, &n, &v) != QERR_NONE || !v)
        return {};
    return std::vector<atom>(v, v + n);
}

// One value stays one value, as documents keep it.
void put_atoms(dictionary *d, symbol *key, const std::vector<atom> &v) {
    // An empty vector writes nothing, so the key keeps whatever it held.
    if (v.size() == 1)
        dictionary_appendatom(d, key, v.data());
    else if (!v.empty())
        dictionary_appendatoms(d, key, qlong(v.size()), v.data());
}

// Sets one box attribute from the entry of the same name. Without an entry the setter is not
// called, so the attribute keeps the value it has.
bool apply(jbox *b, dictionary *d, const char *key) {
    std::vector<atom> v = atoms_of(d, gensym(key));
    if (!dictionary_hasentry(d, gensym(key)))
        return false;
    object_attr_setvalueof(b, gensym(key), qlong(v.size()), v.data());
    return true;
}

// A symbol (or string) given alone or as a one-element list; null when
// there is none.
symbol *read_sym(dictionary *d, const char *key) {
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms_ext(d, gensym(key), 1, &n, &v) != QERR_NONE || n < 1 || !v ||
        v->a_type != ATOM_SYM)
        return nullptr;
    return v->a_w.w_sym;
}

// A number given alone or as a one-element list.
qlong read_long(dictionary *d, const char *key) {
    qlong n = 0;
    atom *v = nullptr;
    // A missing or unreadable entry reads as 0, so callers cannot tell it from a stored 0.
    if (dictionary_getatoms(d, gensym(key), &n, &v) != QERR_NONE || n < 1 || !v)
        return 0;
    return atom_getlong(v);
}

// Works in place and goes on after the first hit, because a list may hold several "#" arguments.
// With the single load argument 64, the list (#1, 20) becomes (64, 20) and the answer is true; a
// list without such arguments answers false and stays as it was.
bool replace_in(std::vector<atom> &v, qlong argc, atom *argv) {
    bool changed = false;
    for (atom &a : v)
        if (atom_replacearg(&a, argc, argv, '#', 0, 0))
            changed = true;
    return changed;
}

// An attribute-attribute of this box's own attribute, made when missing.
void set_prop(jbox *b, symbol *attr, const char *prop, const char *type, qlong n, atom *v) {
    // Setting is tried first so that an existing one is reused. The lookup afterwards also catches
    // a set that reports no error though nothing by that name is there. The type matters only when
    // it has to be made.
    if (object_attr_attr_setvalueof(b, attr, gensym(prop), n, v) != QERR_NONE ||
        !object_attr_attr_get(b, attr, gensym(prop)))
        object_attr_addattr_atoms(b, attr, gensym(prop), gensym(type), 0, n, v);
}

void set_prop_long(jbox *b, symbol *attr, const char *prop, const char *type, qlong value) {
    atom a;
    atom_setlong(&a, value);
    set_prop(b, attr, prop, type, 1, &a);
}

// Used when a load argument took the place of a written value: "freezevalue" gets the atoms as
// written, with their "#" arguments, and not the value in use.
void mark_frozen(jbox *b, symbol *attr, qlong n, atom *written) {
    set_prop_long(b, attr, "frozen", "char", 1);
    set_prop_long(b, attr, "autofrozen", "char", 1);
    set_prop(b, attr, "freezevalue", "atom", n, written);
}

// The result still belongs to the dictionary it was found in, so callers must not free it. Null
// when the key is missing or holds something else.
dictionary *sub_dictionary(dictionary *d, const char *key) {
    object *sub = nullptr;
    if (dictionary_getdictionary(d, gensym(key), &sub) != QERR_NONE)
        return nullptr;
    return reinterpret_cast<dictionary *>(sub);
}

} // namespace

// The class is checked before the cast, since an object atom can hold an object of any class; a
// null atom or null object answers null.
dictionary *box_dictionary_of(const atom *a) {
    if (!a || a->a_type != ATOM_OBJ || !a->a_w.w_obj ||
        object_classname(a->a_w.w_obj) != gensym("dictionary"))
        return nullptr;
    return reinterpret_cast<dictionary *>(a->a_w.w_obj);
}

// Both results are cleared first, so a patcher without "arguments" gives a count of 0, which the
// functions taking argc and argv treat as nothing to replace. The atoms are allocated for the
// caller, who frees them with sysmem_freeptr.
void box_loadargs(object *patcher, qlong *argc, atom **argv) {
    *argc = 0;
    *argv = nullptr;
    if (object_attr_get(patcher, gensym("arguments")))
        object_attr_getvalueof(patcher, gensym("arguments"), argc, argv);
}

// The box's own "text" wins; an absent or empty one falls back to the "text" inside its
// "textfield" dictionary. A box without an atom buffer takes neither.
void box_readtext(jbox *b, dictionary *d, qlong argc, atom *argv) {
    const char *text = nullptr;
    if (dictionary_getstring(d, gensym("text"), &text) != QERR_NONE || !text || !text[0]) {
        dictionary *field = sub_dictionary(d, "textfield");
        text = nullptr;
        if (field)
            dictionary_getstring(field, gensym("text"), &text);
    }
    if (!text || !text[0] || !b->b_boxatoms)
        return;
    // jbox_updatetextfield_lock reads this flag to choose how the buffer is printed back into the
    // text field.
    b->b_newobjtext = read_sym(d, "qorclass") == gensym("newobj");
    atombuf *parsed = box_textatoms(text);
    if (!parsed)
        return;
    // The old buffer goes only once the new text has parsed, so a failed parse leaves the box with
    // a valid buffer.
    atombuf_free(b->b_boxatoms);
    b->b_boxatoms = parsed;
    // The replacement happens inside the buffer the box now holds. Only when something changed is
    // the source string kept, in a hidden "frozen_text" attribute made for this box.
    if (argc > 0 && atombuf_replacepoundargs(parsed, argc, argv)) {
        object_addattr_parse(b, gensym("frozen_text"), gensym("object"),
                             ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET, nullptr);
        object_attr_setinvisible(b, gensym("frozen_text"), 1);
        atom s;
        atom_setobj(&s, string_new(text));
        object_attr_setvalueof(b, gensym("frozen_text"), 1, &s);
    }
}

// Must run before box_applyattributes, which reads the replaced values from the same dictionary.
// For "fontsize" written as #1 and a load argument of 14, the dictionary ends with 14,
// "replaced_args" keeps #1, and the attribute is marked frozen with #1 as its "freezevalue".
void box_replaceargs(jbox *b, dictionary *d, qlong argc, atom *argv) {
    if (argc <= 0)
        return;
    qlong n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) != QERR_NONE)
        return;
    dictionary *replaced = nullptr;
    // The key list was taken before the loop, so the "replaced_args" entry added on the way is not
    // visited itself.
    for (qlong i = 0; i < n; i++) {
        symbol *key = keys[i];
        // The text has its own replacement in box_readtext, and nested dictionaries are left as
        // written.
        if (key == gensym("text") || dictionary_entryisdictionary(d, key))
            continue;
        std::vector<atom> written = atoms_of(d, key);
        std::vector<atom> now = written;
        if (now.empty() || !replace_in(now, argc, argv))
            continue;
        // Made at the first replacement, so a dictionary without "#" arguments gains no empty
        // entry. Once appended it belongs to the box dictionary and is not freed here.
        if (!replaced) {
            replaced = dictionary_new();
            dictionary_appenddictionary(d, gensym("replaced_args"), &replaced->d_ob);
        }
        put_atoms(replaced, key, written);
        put_atoms(d, key, now);
        if (object_attr_get(b, key))
            mark_frozen(b, key, qlong(written.size()), written.data());
    }
    dictionary_freekeys(d, n, keys);
}

// Setters run in the order listed, so each sees only what earlier ones set. What is not a plain
// attribute goes into the pending record for the caller to act on.
void box_applyattributes(jbox *b, dictionary *d, BoxPending *p) {
    static const char *const before[] = {"patching_rect", "patching_position", "presentation"};
    for (const char *key : before)
        apply(b, d, key);
    // A presentation rectangle without a size is one never set.
    std::vector<atom> pr = atoms_of(d, gensym("presentation_rect"));
    // The last two of the four numbers are width and height: (10, 20, 100, 22) is applied, (10,
    // 20, 0, 0) is passed over. Atoms beyond the fourth are ignored.
    if (pr.size() >= 4 && atom_getfloat(&pr[2]) > 0 && atom_getfloat(&pr[3]) > 0)
        object_attr_setvalueof(b, gensym("presentation_rect"), 4, pr.data());
    static const char *const after[] = {
        "presentation_position",
        "hint",
        "hidden",
        "fontname",
        "fontface",
        "fontsize",
        "color",
        "varname",
        "background",
        "ignoreclick",
        "boxalpha",
        "annotation",
        "hinttrack",
    };
    for (const char *key : after)
        apply(b, d, key);
    p->id = read_sym(d, "id");
    if (symbol *proto = read_sym(d, "prototypename"))
        b->b_prototypename = proto;
    // The id is resolved to a box at once, so the box it names has to be in the patcher by now.
    if (symbol *before_id = read_sym(d, "orderbefore"))
        p->orderbefore = jpatcher_getboxfromid(b->b_patcher, before_id);
    p->orderfront = read_long(d, "orderfront");
    p->fixwidth = read_long(d, "fixwidth");
    p->linecount = read_long(d, "linecount");
    p->presentation_linecount = read_long(d, "presentation_linecount");
    apply(b, d, "nextfocus");
    apply(b, d, "prevfocus");
}

// Each key becomes an attribute of this one box. It has to be added before it can be marked
// "instanceattr" or given its value; the type "atom" lets it hold numbers and symbols alike.
void box_instanceattributes(jbox *b, dictionary *d) {
    dictionary *inst = sub_dictionary(d, "instance_attributes");
    qlong n = 0;
    symbol **keys = nullptr;
    if (!inst || dictionary_getkeys_ordered(inst, &n, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < n; i++) {
        std::vector<atom> v = atoms_of(inst, keys[i]);
        object_addattr_atoms(b, keys[i], gensym("atom"),
                             ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET, 0, nullptr);
        set_prop_long(b, keys[i], "instanceattr", "long", 1);
        object_attr_setvalueof(b, keys[i], qlong(v.size()), v.data());
    }
    dictionary_freekeys(inst, n, keys);
}

// Only the names are kept here, in the box's obex, because freezing needs the attributes and their
// values in place; box_applyfrozen finishes the work. Atoms that are not symbols and empty names
// are dropped.
void box_frozennames(jbox *b, dictionary *d) {
    std::vector<atom> names = atoms_of(d, gensym("frozen_box_attributes"));
    std::vector<atom> pending;
    for (const atom &a : names)
        if (a.a_type == ATOM_SYM && a.a_w.w_sym && a.a_w.w_sym->name[0])
            pending.push_back(a);
    if (pending.empty())
        return;
    object_obex_store(b, gensym("frozen_pendingattrs"),
                      atomarray_new(qlong(pending.size()), pending.data()));
}

// Works on a clone because the replacement writes into it and it must outlive this call; the obex
// holds it until box_applysavedattributeattributes takes it out.
void box_savedattributeattributes(jbox *b, dictionary *d, qlong argc, atom *argv) {
    dictionary *saved = sub_dictionary(d, "saved_attribute_attributes");
    if (!saved)
        return;
    dictionary *copy = dictionary_clone(saved);
    if (!copy)
        return;
    // Load arguments are replaced only in the settings of "valueof"; those of other attributes are
    // kept as saved.
    dictionary *valueof = sub_dictionary(copy, "valueof");
    if (valueof && argc > 0) {
        qlong n = 0;
        symbol **keys = nullptr;
        if (dictionary_getkeys_ordered(valueof, &n, &keys) == QERR_NONE) {
            for (qlong i = 0; i < n; i++) {
                std::vector<atom> v = atoms_of(valueof, keys[i]);
                if (replace_in(v, argc, argv))
                    put_atoms(valueof, keys[i], v);
            }
            dictionary_freekeys(valueof, n, keys);
        }
    }
    object_obex_store(b, gensym("saved_attribute_attributes"), copy);
}

// Call this after the attributes have their values, since the value read here is the one recorded
// as frozen. Without pending names it does nothing, so a second call is harmless.
void box_applyfrozen(jbox *b) {
    atomarray *names = nullptr;
    object_obex_lookup(b, gensym("frozen_pendingattrs"), reinterpret_cast<void **>(&names));
    if (!names)
        return;
    qlong n = 0;
    atom *v = nullptr;
    atomarray_getatoms(names, &n, &v);
    for (qlong i = 0; i < n; i++) {
        symbol *attr = atom_getsym(v + i);
        // A name the box has no attribute for is skipped and then lost, as the whole list is
        // dropped at the end.
        if (!object_attr_get(b, attr))
            continue;
        set_prop_long(b, attr, "frozen", "char", 1);
        qlong vn = 0;
        atom *vv = nullptr;
        if (object_attr_getvalueof(b, attr, &vn, &vv) == QERR_NONE && vn > 0)
            set_prop(b, attr, "freezevalue", "atom", vn, vv);
        sysmem_freeptr(vv);
    }
    // The entry leaves the obex before the array is freed, so the obex does not keep a pointer to
    // freed memory.
    object_obex_chuck(b, gensym("frozen_pendingattrs"));
    object_free(names);
}

// The saved dictionary has two levels: attribute name, then setting name with its value. Run it
// once the object's attributes exist, because settings for absent ones are discarded with the
// dictionary.
void box_applysavedattributeattributes(jbox *b) {
    dictionary *saved = nullptr;
    object_obex_lookup(b, gensym("saved_attribute_attributes"), reinterpret_cast<void **>(&saved));
    if (!saved)
        return;
    qlong n = 0;
    symbol **attrs = nullptr;
    if (dictionary_getkeys_ordered(saved, &n, &attrs) == QERR_NONE) {
        for (qlong i = 0; i < n; i++) {
            // Settings for an attribute the object does not have now (a
            // parameter's "valueof" with the mode off) have nothing to
            // describe: making them would only fail, once per setting.
            if (!object_attr_get(b, attrs[i]))
                continue;
            // An entry that is no dictionary is passed over, and the remaining attributes are
            // still handled.
            dictionary *props = sub_dictionary(saved, attrs[i]->name);
            qlong pn = 0;
            symbol **keys = nullptr;
            if (!props || dictionary_getkeys_ordered(props, &pn, &keys) != QERR_NONE)
                continue;
            for (qlong k = 0; k < pn; k++) {
                std::vector<atom> v = atoms_of(props, keys[k]);
                set_prop(b, attrs[i], keys[k]->name, "atom", qlong(v.size()), v.data());
            }
            dictionary_freekeys(props, pn, keys);
        }
        dictionary_freekeys(saved, n, attrs);
    }
    // Taken out of the obex first, then freed; the nested dictionaries go with it.
    object_obex_chuck(b, gensym("saved_attribute_attributes"));
    object_free(saved);
}

} // namespace qor
