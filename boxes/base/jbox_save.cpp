/*
** boxes/base/jbox_save.cpp
** The box dictionary a box writes into its document: its class, names
** and text, then its saved attributes with defaults left out (they come
** back from the style, the object defaults or the class on reading),
** frozen values as their author wrote them, instance attributes, a
** placeholder's kept entries, saved attribute-attributes, and last what
** the class writes itself ("jsave").
*/
#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"
#include "boxes/base/jbox_rects.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// jbox_appendtodictionary drives the save, and its order of calls fixes the order in which entries
// are added. Attribute names are collected in a repeatable order, and write_attribute decides for
// each whether it is written and whether it belongs in the list of user freezes. Class and
// instance attributes share that list, which is written after both. Properties of attributes are
// built in a separate dictionary, stripped of defaults, and attached only if something remains.
symbol *sym(const char *text) { return gensym(text); }

bool has_method(object *x, const char *name) { return x && zgetfn(x, sym(name)) != nullptr; }

bool prop_on(object *x, symbol *attr, const char *prop) {
    return object_attr_attr_getlong(x, attr, sym(prop)) != 0;
}

// With "imprint" on in the patcher, write_attribute stops leaving defaults out, so the document
// carries the values themselves.
bool imprinting(jbox *b) {
    return b->b_patcher && object_attr_getlong(b->b_patcher, sym("imprint")) != 0;
}

// The names in a hash table, by name: its own order follows addresses,
// and documents must come out the same on every run.
std::vector<symbol *> sorted_keys(hashtab *t) {
    qlong n = 0;
    symbol **keys = nullptr;
    std::vector<symbol *> out;
    // The names are copied out, so the key array can be freed at once while the symbols stay
    // usable.
    if (t && hashtab_getkeys(t, &n, &keys) == QERR_NONE && keys)
        out.assign(keys, keys + n);
    sysmem_freeptr(keys);
    std::sort(out.begin(), out.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    return out;
}

// The class's attributes: the box attributes in the order the box base
// adds them, then the class's own by name.
std::vector<symbol *> class_attribute_order(jbox *b) {
    qorclass *c = object_class(&b->b_ob);
    std::vector<symbol *> out;
    if (!c || !c->c_attributes)
        return out;
    for (symbol *name : qor::box_attribute_order()) {
        void *found = nullptr;
        // A base attribute the class does not have is passed over.
        if (hashtab_lookup(c->c_attributes, name, &found) == QERR_NONE && found)
            out.push_back(name);
    }
    // The class table holds the base attributes as well; without the search they would be listed
    // twice.
    for (symbol *name : sorted_keys(c->c_attributes))
        if (std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    return out;
}

// A box without attributes of its own leaves the table null, which sorted_keys turns into an empty
// list. The mark is a property name, such as "instanceattr" or "bogus".
std::vector<symbol *> own_attribute_names(jbox *b, const char *mark) {
    hashtab *own = nullptr;
    object_obex_lookup(b, sym("attributes"), reinterpret_cast<void **>(&own));
    std::vector<symbol *> out;
    for (symbol *name : sorted_keys(own))
        if (prop_on(&b->b_ob, name, mark))
            out.push_back(name);
    return out;
}

// Writes one attribute under the saving rules (a class attribute only
// when marked "save" or frozen; an instance attribute always); true when
// it was a user freeze, which "frozen_box_attributes" lists.
bool write_attribute(jbox *b, dictionary *d, symbol *name, bool imprint, bool instance = false) {
    object *box = &b->b_ob;
    const bool frozen = prop_on(box, name, "frozen");
    // An unfrozen "valueof" is left to jbox_appendparameters, which writes it after the other
    // attributes.
    if (!frozen && !instance && (!prop_on(box, name, "save") || name == sym("valueof")))
        return false;
    // A frozen attribute is written even at its default value, because the freeze itself has to
    // survive.
    if (!frozen && !imprint && jbox_isdefaultattribute(box, name))
        return false;
    dictionary_appendattribute_frozen(d, name, name, box, frozen ? 1 : 0);
    // An attribute also marked "autofrozen" is written with its frozen value but kept out of the
    // user's list.
    return frozen && !prop_on(box, name, "autofrozen");
}

void write_instance_attributes(jbox *b, dictionary *d, bool imprint,
                               std::vector<atom> *userfrozen) {
    std::vector<symbol *> names = own_attribute_names(b, "instanceattr");
    if (names.empty())
        return;
    dictionary *inst = dictionary_new();
    if (!inst)
        return;
    dictionary_readonly(inst, 1);
    for (symbol *name : names) {
        if (!write_attribute(b, inst, name, imprint, true))
            continue;
        atom a;
        atom_setsym(&a, name);
        // Added to the caller's list, so one "frozen_box_attributes" entry names class and
        // instance attributes alike.
        userfrozen->push_back(a);
    }
    // Attached even if every instance attribute was at its default and nothing was written into
    // it; a box without such attributes has already returned.
    dictionary_appenddictionary(d, sym("instance_attributes"), &inst->d_ob);
}

// A placeholder keeps every entry of the dictionary it was made from.
void write_bogus_attributes(jbox *b, dictionary *d) {
    if (!b->b_bogus)
        return;
    // No test for defaults or freezes here: each entry marked "bogus" goes back as it is.
    for (symbol *name : own_attribute_names(b, "bogus"))
        dictionary_appendattribute(d, name, name, &b->b_ob);
}

void append_text(dictionary *d, const char *text) {
    if (text && text[0])
        dictionary_appendstring(d, sym("text"), text);
}

// The text as the user wrote it: the unreplaced text when the patcher
// keeps it, else the box text printed.
void write_buffer_text(jbox *b, dictionary *d) {
    object *frozen = object_attr_get(b, sym("frozen_text"))
                         ? static_cast<object *>(object_attr_getobj(b, sym("frozen_text")))
                         : nullptr;
    // The unreplaced text counts only if it is a string object and the patcher has
    // "save_frozen_text" on; otherwise the atoms are printed.
    if (frozen && object_classname(frozen) == sym("string") && b->b_patcher &&
        object_attr_getlong(b->b_patcher, sym("save_frozen_text"))) {
        append_text(d, string_getptr(reinterpret_cast<stringobj *>(frozen)));
        return;
    }
    char *text = nullptr;
    qlong size = 0;
    // A null pointer and size 0 ask atom_gettext to allocate the text, which is why it is freed
    // below.
    if (atom_gettext(b->b_boxatoms->a_argc, b->b_boxatoms->a_argv, &size, &text, 0) == QERR_NONE)
        append_text(d, text);
    sysmem_freeptr(text);
}

bool field_saves(jbox *b) {
    return b->b_textfield && !object_attr_getlong(b->b_textfield, sym("dontsave"));
}

void write_field_text(jbox *b, dictionary *d) {
    char *text = nullptr;
    qlong capacity = 0;
    // A null answer from "gettextptr" counts as success. The text is only borrowed from the field,
    // so unlike the printed atoms it is not freed.
    if (has_method(b->b_textfield, "gettextptr") &&
        object_method(b->b_textfield, sym("gettextptr"), &text, &capacity) == nullptr)
        append_text(d, text);
}

void write_linecount(jbox *b, dictionary *d, const char *rect, const char *key) {
    qlong lines = 0;
    // A single line gets no entry, so a missing count stands for one line or for text that could
    // not be measured.
    if (jbox_measuretext(&b->b_ob, sym(rect), &lines, nullptr) == QERR_NONE && lines > 1)
        dictionary_appendlong(d, sym(key), lines);
}

void write_text(jbox *b, dictionary *d) {
    // Box atoms take precedence, and are written even when the text field is marked "dontsave";
    // that mark then only suppresses the line counts.
    if (b->b_boxatoms)
        write_buffer_text(b, d);
    else if (field_saves(b))
        write_field_text(b, d);
    if (!field_saves(b))
        return;
    write_linecount(b, d, "patching_rect", "linecount");
    // Judged by size, not by the presentation flag; switching presentation off zeroes the
    // rectangle, which rules this entry out.
    if (b->b_presentation_rect[2] > 0 && b->b_presentation_rect[3] > 0)
        write_linecount(b, d, "presentation_rect", "presentation_linecount");
}

void write_names(jbox *b, dictionary *d) {
    if (b->b_hint && b->b_hint[0])
        dictionary_appendsym(d, sym("hint"), sym(b->b_hint));
    if (b->b_annotation && b->b_annotation[0])
        dictionary_appendsym(d, sym("annotation"), sym(b->b_annotation));
    if (b->b_varname && b->b_varname->name[0])
        dictionary_appendsym(d, sym("varname"), b->b_varname);
    if (b->b_prototypename && b->b_prototypename->name[0])
        dictionary_appendsym(d, sym("prototypename"), b->b_prototypename);
}

symbol *saved_class(jbox *b) {
    // A box that stands in for another class is saved under the class named by "realclass"; an
    // empty name falls back to its actual class.
    if (object_attr_get(b, sym("realclass"))) {
        symbol *real = object_attr_getsym(b, sym("realclass"));
        if (real && real->name[0])
            return real;
    }
    return object_classname(&b->b_ob);
}

void write_presentation(jbox *b, dictionary *d) {
    // The rectangle is written only in presentation mode.
    if (!b->b_presentation)
        return;
    atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, b->b_presentation_rect[i]);
    dictionary_appendatoms(d, sym("presentation_rect"), 4, r);
}

bool can_show_view(jbox *b) {
    return has_method(&b->b_ob, "internalnewpatcherview");
}

// One value stays one atom; several, or an array attribute, an array.
void append_value(dictionary *d, symbol *key, object *attr, qlong n, atom *v) {
    if (n <= 0 || !v)
        return;
    // An array attribute stays an array even with one value, so its shape survives the save. The
    // caller frees v straight afterwards, so the entry must hold its own copy, hence the cloned
    // flag.
    if (n > 1 || object_classname(attr) == sym("attr_offset_array"))
        dictionary_appendatoms_flags(d, key, n, v, DICTIONARY_ENTRY_CLONED);
    else
        dictionary_appendatom_flags(d, key, v, DICTIONARY_ENTRY_CLONED);
}

} // namespace

extern "C" {

void jbox_append_boxview_attributes(jbox *b, dictionary *d) {
    auto write = qor::boxes_hooks().boxview_appendtodictionary;
    if (b && d && write && can_show_view(b))
        write(b, d);
}

void jbox_appendobjectattributes(object *x, dictionary *d, symbol *mark, qlong frozen,
                                 symbol *key) {
    qlong n = 0;
    symbol **names = nullptr;
    if (!x || !d || !mark || !key || object_attr_getnames(x, &n, &names) != QERR_NONE)
        return;
    dictionary *sub = nullptr;
    for (qlong i = 0; i < n; i++) {
        if (!object_attr_attr_getlong(x, names[i], mark))
            continue;
        // Made only when the first marked attribute turns up, so an object without any adds no
        // empty entry under key.
        if (!sub && !(sub = dictionary_new()))
            break;
        qlong vn = 0;
        atom *v = nullptr;
        // A nonzero frozen argument takes the value that was frozen instead of the current one.
        const qerr r = frozen ? object_attr_getvalueof_frozen(x, names[i], 0, &vn, &v)
                              : object_attr_getvalueof(x, names[i], &vn, &v);
        if (r == QERR_NONE)
            append_value(sub, names[i], object_attr_get(x, names[i]), vn, v);
        sysmem_freeptr(v);
    }
    sysmem_freeptr(names);
    if (!sub)
        return;
    dictionary_readonly(sub, 1);
    dictionary_appenddictionary(d, key, &sub->d_ob);
}

void jbox_removedefaultattributes(object *x, dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    // The keys are a separate array, so entries can be deleted from d while the loop runs over
    // them.
    if (!x || !d || dictionary_getkeys_ordered(d, &n, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < n; i++) {
        object *sub = nullptr;
        if (dictionary_getdictionary(d, keys[i], &sub) == QERR_NONE && sub) {
            auto *inner = reinterpret_cast<dictionary *>(sub);
            // A nested dictionary holds properties of the attribute its key names, so the same
            // test runs one level down with that attribute as the object. If the only property
            // under a key is at its default, the inner dictionary empties and the key goes too.
            jbox_removedefaultattributes(object_attr_get(x, keys[i]), inner);
            if (dictionary_getentrycount(inner) == 0)
                dictionary_deleteentry(d, keys[i]);
        } else if (jbox_isdefaultattribute(x, keys[i])) {
            dictionary_deleteentry(d, keys[i]);
        }
    }
    dictionary_freekeys(d, n, keys);
}

void jbox_appendattrattributes(jbox *b, dictionary *d) {
    qlong n = 0;
    symbol **names = nullptr;
    if (!b || !d || object_attr_getnames(b, &n, &names) != QERR_NONE)
        return;
    dictionary *saved = dictionary_new();
    // The loop tests saved as well, so that a failed allocation still reaches the release of
    // names.
    for (qlong i = 0; saved && i < n; i++) {
        // Two marks must agree: "attr_attr_save" on the box's attribute, then "save" on each
        // property of that attribute.
        if (!prop_on(&b->b_ob, names[i], "attr_attr_save"))
            continue;
        object *attr = object_attr_get(b, names[i]);
        jbox_appendobjectattributes(attr, saved, sym("save"), 0, names[i]);
    }
    sysmem_freeptr(names);
    if (!saved)
        return;
    jbox_removedefaultattributes(&b->b_ob, saved);
    // Once attached, the dictionary belongs to d; an empty one was never handed over and is freed
    // here.
    if (dictionary_getentrycount(saved) > 0)
        dictionary_appenddictionary(d, sym("saved_attribute_attributes"), &saved->d_ob);
    else
        object_free(saved);
}

void jbox_appendparameters(jbox *b, dictionary *d) {
    if (!b || !d)
        return;
    if (object_attr_get(b, sym("valueof")) && prop_on(&b->b_ob, sym("valueof"), "save"))
        dictionary_appendattribute(d, sym("valueof"), sym("valueof"), &b->b_ob);
    jbox_appendattrattributes(b, d);
}

void jbox_appendattributes(jbox *b, dictionary *d) {
    if (!b || !d)
        return;
    const bool imprint = imprinting(b);
    std::vector<atom> userfrozen;
    for (symbol *name : class_attribute_order(b)) {
        if (!write_attribute(b, d, name, imprint))
            continue;
        atom a;
        atom_setsym(&a, name);
        userfrozen.push_back(a);
    }
    // Must run before the frozen names are written below, since it may still add to them.
    write_instance_attributes(b, d, imprint, &userfrozen);
    write_bogus_attributes(b, d);
    if (!userfrozen.empty())
        dictionary_appendatoms(d, sym("frozen_box_attributes"), qlong(userfrozen.size()),
                               userfrozen.data());
    jbox_appendparameters(b, d);
}

void jbox_appendtodictionary(jbox *b, dictionary *d) {
    if (!b || !d)
        return;
    dictionary_appendsym(d, sym("qorclass"), saved_class(b));
    write_names(b, d);
    jbox_append_boxview_attributes(b, d);
    write_text(b, d);
    write_presentation(b, d);
    jbox_appendattributes(b, d);
    symbol *painter = qor::box_jspainterfile(b);
    if (painter && painter->name[0])
        dictionary_appendsym(d, sym("jspainterfile"), painter);
    // The class comes last and receives d itself, so it finds the entries above already in place
    // and can add to them or replace them.
    if (has_method(&b->b_ob, "jsave"))
        object_method(&b->b_ob, sym("jsave"), d);
}

} // extern "C"
