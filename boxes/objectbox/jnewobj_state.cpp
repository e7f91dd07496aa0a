/*
** boxes/objectbox/jnewobj_state.cpp
** What a document keeps for the object an object box holds, read back:
** its creation and after-creation messages ("save", "save2") and its
** saved, frozen and attribute-attribute values.
**
** The messages are document data. Only those addressed to the receivers
** bound while a box is made ("#N" the creation receiver, "#B" the box,
** "#P" the patcher, ...: names beginning with "#") are run; a message to
** any other bound name, such as the application object or a named
** object, could make a document opened for reading change settings or
** reach objects outside it, and is refused with an error on the box.
*/
#include "boxes/objectbox/jnewobj.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

symbol *sym(const char *text) { return gensym(text); }

bool creation_time_receiver(const atom &a) {
    return a.a_type == ATOM_SYM && a.a_w.w_sym && a.a_w.w_sym->name[0] == '#';
}

// The extent of the message that starts at i: up to and including its
// semicolon (commas keep the receiver).
qlong message_end(qlong argc, const atom *argv, qlong i) {
    while (i < argc && argv[i].a_type != ATOM_SEMI)
        i++;
    return i < argc ? i + 1 : i;
}

dictionary *sub_dictionary(dictionary *d, const char *key) {
    object *sub = nullptr;
    if (dictionary_getdictionary(d, sym(key), &sub) != QERR_NONE || !sub)
        return nullptr;
    return reinterpret_cast<dictionary *>(sub);
}

// Every entry of the dictionary sets the attribute of its name; frozen
// on request. "parameter_enable" is only remembered: it goes last.
void set_attributes(object *o, dictionary *d, bool freeze, qlong *parameter_enable) {
    qlong n = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys_ordered(d, &n, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < n; i++) {
        if (keys[i] == sym("parameter_enable")) {
            qlong v = 0;
            if (dictionary_getlong(d, keys[i], &v) == QERR_NONE)
                *parameter_enable = v;
            continue;
        }
        dictionary_getattribute(d, keys[i], keys[i], o);
        if (freeze)
            object_attr_freeze(o, keys[i], 1);
    }
    dictionary_freekeys(d, n, keys);
}

void set_attribute_attributes(object *o, dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys_ordered(d, &n, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < n; i++) {
        dictionary *props = sub_dictionary(d, keys[i]->name);
        if (!props || !object_attr_get(o, keys[i]))
            continue;
        qlong m = 0;
        symbol **names = nullptr;
        if (dictionary_getkeys_ordered(props, &m, &names) != QERR_NONE)
            continue;
        for (qlong j = 0; j < m; j++) {
            qlong argc = 0;
            atom *argv = nullptr;
            if (dictionary_getatoms(props, names[j], &argc, &argv) == QERR_NONE)
                object_attr_attr_setvalueof(o, keys[i], names[j], argc, argv);
        }
        dictionary_freekeys(props, m, names);
    }
    dictionary_freekeys(d, n, keys);
}

} // namespace

namespace qor {

object *jnewobj_evaluate_document_messages(jnewobj *x, qlong argc, const atom *argv) {
    object *made = nullptr;
    qlong i = 0;
    while (i < argc) {
        // Separators between messages carry nothing.
        if (argv[i].a_type == ATOM_SEMI || argv[i].a_type == ATOM_COMMA) {
            i++;
            continue;
        }
        const qlong end = message_end(argc, argv, i);
        if (!creation_time_receiver(argv[i])) {
            char name[64] = {};
            atoms_totext(name, sizeof name, 1, argv + i);
            object_error(&x->b.b_ob,
                         "saved message to %s refused: only messages to # receivers "
                         "are run from a document",
                         name);
            i = end;
            continue;
        }
        const bool creating = argv[i].a_w.w_sym == sym("#N");
        object *result = static_cast<object *>(aeval(end - i, argv + i, 0, nullptr, nullptr));
        if (creating && result)
            made = result;
        i = end;
    }
    return made;
}

void jnewobj_restore_state(jnewobj *x, dictionary *d) {
    object *o = x->b.b_object;
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, sym("save2"), &n, &v) == QERR_NONE && n > 0) {
        std::vector<atom> copy(v, v + n);
        jnewobj_evaluate_document_messages(x, n, copy.data());
    }
    if (!o)
        o = &x->b.b_ob;
    qlong parameter_enable = 0;
    set_attributes(o, sub_dictionary(d, "saved_object_attributes"), false, &parameter_enable);
    set_attributes(o, sub_dictionary(d, "frozen_object_attributes"), true, &parameter_enable);
    set_attribute_attributes(o, sub_dictionary(d, "saved_attribute_attributes"));
    if (parameter_enable)
        object_attr_setlong(o, sym("parameter_enable"), 1);
}

} // namespace qor
