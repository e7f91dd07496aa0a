/*
** patcher/transforms/changedattrs_transform.cpp
** "Changed Attributes to Arguments": an object box's text rewritten so
** that every attribute the user changed, gave in the text or froze shows
** as an "@" argument, and the box, made again from that text, comes back
** the same without its saved attribute values.
*/
#include "patcher/transforms/object_transforms.h"

#include "patcher/patchers/patchers_hooks.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

using namespace qor;

namespace {

// Turns an object box's text and its current attribute values into a new box text with "@"
// arguments. The typed attributes are parsed into a dictionary, the object's changed and frozen
// ones are merged over them with current values, and GL rotations are reduced to one form. The
// part of the text before the first "@" word is then kept as typed and the dictionary's entries
// are appended to it. The result is a small box dictionary for the caller; the box itself is not
// altered. A companion test tells whether the command can be offered.
symbol *sym(const char *text) { return gensym(text); }

object *box_object(void *box) {
    PatchersHooks &h = patchers_hooks();
    // Without the hook the box itself stands in for its object.
    object *o = box && h.box_object ? h.box_object(static_cast<object *>(box))
                                     : static_cast<object *>(box);
    return o;
}

// The text of the box's text field, else of its "text" attribute.
std::string box_text(void *box) {
    if (object_attr_get(box, sym("textfield")))
        if (auto *field = static_cast<object *>(object_attr_getobj(box, sym("textfield")))) {
            char *text = nullptr;
            qlong size = 0;
            object_method(field, sym("getptr"), &text, &size);
            // A size of 0 or less means the length is not known, and the text is then measured to
            // its terminating zero. It is copied into the string, and the field's pointer is not
            // freed here.
            if (text)
                return std::string(text, size > 0 ? size_t(size) : std::strlen(text));
        }
    if (!object_attr_get(box, sym("text")))
        return "";
    symbol *text = object_attr_getsym(box, sym("text"));
    return text ? text->name : "";
}

std::string atoms_text(qlong argc, atom *argv) {
    qlong size = 0;
    char *text = nullptr;
    std::string out;
    // With size 0 and a null pointer atom_gettext allocates the text, which is why it is freed
    // below. A failure gives an empty string.
    if (atom_gettext(argc, argv, &size, &text, 0) == QERR_NONE && text)
        out = text;
    if (text)
        sysmem_freeptr(text);
    return out;
}

bool is_rotation(symbol *name) {
    return name == sym("rotate") || name == sym("rotatexyz") || name == sym("quat");
}

// Step 4: the attributes worth writing, with their current values.
bool carry_attributes(object *o, dictionary *d, qlong nameclass) {
    qlong count = 0;
    symbol **names = nullptr;
    bool rotation = false;
    if (object_attr_getnames(o, &count, &names) != QERR_NONE)
        return false;
    for (qlong i = 0; i < count; i++) {
        symbol *name = names[i];
        // A skipped attribute is not removed from d, so whatever the text gave for it stays as
        // typed.
        if (!object_attr_usercanset(o, name) || object_attr_isblacklisted(o, name, nameclass))
            continue;
        // d already holds the attributes typed in the text, so an entry there counts as a reason
        // to write, beside a changed or frozen value.
        if (!dictionary_hasentry(d, name) && !object_attr_getdirty(o, name) && !object_attr_frozen(o, name))
            continue;
        if (nameclass == OBJECT_NAMECLASS_GL && is_rotation(name))
            rotation = true;
        qlong n = 0;
        atom *v = nullptr;
        // The current value replaces the typed one: "@x 2" on an object whose x is now 5 becomes
        // 5. A value starting with an empty symbol is left out.
        if (object_attr_getvalueof(o, name, &n, &v) == QERR_NONE && n > 0 &&
            !(v[0].a_type == ATOM_SYM && !v[0].a_w.w_sym->name[0]))
            dictionary_appendatoms(d, name, n, v);
        if (v)
            sysmem_freeptr(v);
    }
    if (names)
        sysmem_freeptr(names);
    return rotation;
}

// The text before its first "@" word, without the blanks before it.
std::string text_before_attributes(const std::string &text) {
    size_t at = std::string::npos;
    // An "@" counts only at the start or after a blank: "foo a@b @x 2" gives "foo a@b", and "@x 2"
    // gives an empty string. Without such a word the whole text is kept.
    for (size_t i = 0; i < text.size() && at == std::string::npos; i++)
        if (text[i] == '@' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t'))
            at = i;
    std::string out = text.substr(0, at);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
        out.pop_back();
    return out;
}

} // namespace

extern "C" {

qlong get_object_name_class(const char *text) {
    if (!text)
        return OBJECT_NAMECLASS_PLAIN;
    // Tested before "wug.", which also matches these names: "wug.gl.foo" is GL, "wug.foo" is
    // video. Only the start is compared, so a box's full text can be passed.
    if (std::strncmp(text, "wug.gl.", 7) == 0)
        return OBJECT_NAMECLASS_GL;
    if (std::strncmp(text, "wug.", 4) == 0)
        return OBJECT_NAMECLASS_VIDEO;
    return OBJECT_NAMECLASS_PLAIN;
}

bool object_attr_isblacklisted(void *, symbol *name, qlong nameclass) {
    return nameclass == OBJECT_NAMECLASS_GL && (name == sym("boundcalc") || name == sym("bounds"));
}

void ob3d_consolodate_rotation_attributes(void *x, dictionary *d) {
    if (!d)
        return;
    // The three attributes describe the same rotation, so "rotate" and "quat" go and "rotatexyz"
    // alone remains; written together, they would override one another when the box is made.
    dictionary_deleteentry(d, sym("rotate"));
    dictionary_deleteentry(d, sym("quat"));
    // An entry already present is kept. Otherwise the angles are read from the object, and without
    // an object d is left with no rotation.
    if (dictionary_hasentry(d, sym("rotatexyz")) || !x)
        return;
    qlong n = 0;
    atom *v = nullptr;
    if (object_attr_getvalueof(x, sym("rotatexyz"), &n, &v) == QERR_NONE && n > 0)
        dictionary_appendatoms(d, sym("rotatexyz"), n, v);
    if (v)
        sysmem_freeptr(v);
}

void object_transform_changedattrs(void *box, symbol *, dictionary **result) {
    if (!result)
        return;
    *result = nullptr;
    object *o = box ? box_object(box) : nullptr;
    std::string text = o ? box_text(box) : "";
    if (!o || text.empty())
        return;
    qlong argc = 0;
    atom *argv = nullptr;
    dictionary *d = dictionary_new();
    if (!d)
        return;
    if (atom_setparse(&argc, &argv, text.c_str()) == QERR_NONE && argv) {
        // For "foo 1 @x 2" there are four atoms and the offset is 2, so "@x" and 2 go to the
        // dictionary. The cap keeps the count within the 16-bit argument; an offset equal to argc
        // means no attributes were typed.
        qlong offset = attr_args_offset(int16_t(argc < 32767 ? argc : 32767), argv);
        if (offset < argc)
            attr_args_dictionary(d, argc - offset, argv + offset);
    }
    if (argv)
        sysmem_freeptr(argv);
    const qlong nameclass = get_object_name_class(text.c_str());
    // Runs after the typed attributes are in d, since it tests for them there. The rotation step
    // follows only when a GL object's rotation was among those chosen.
    if (carry_attributes(o, d, nameclass))
        ob3d_consolodate_rotation_attributes(o, d);
    // Built whole: a long text is never cut into another box's text.
    std::string out = text_before_attributes(text);
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) == QERR_NONE)
        for (qlong i = 0; i < count; i++) {
            qlong n = 0;
            atom *v = nullptr;
            dictionary_copyatoms(d, keys[i], &n, &v);
            // Puts back the "@" that the keys lack: "foo 1 @x 2" with x now 5 ends as "foo 1 @x
            // 5".
            out += std::string(" @") + keys[i]->name + " " + atoms_text(n, v);
            if (v)
                sysmem_freeptr(v);
        }
    // The keys go back before d is freed, because dictionary_freekeys needs the dictionary they
    // came from.
    if (keys)
        dictionary_freekeys(d, count, keys);
    object_free(d);
    dictionary *answer = dictionary_new();
    if (!answer)
        return;
    // Describes an ordinary object box. The caller's pointer is set once both entries are in, so
    // it sees either null or a complete answer.
    dictionary_appendsym(answer, sym("qorclass"), sym("newobj"));
    dictionary_appendsym(answer, sym("text"), sym(out.c_str()));
    *result = answer;
}

qlong object_transform_changedattrs_enable(void *box) {
    object *o = box ? box_object(box) : nullptr;
    qlong count = 0;
    symbol **names = nullptr;
    // Asks only whether the object has attributes, not whether one was changed; an unchanged
    // object still enables the command and gets its typed text back.
    bool any = o && object_attr_getnames(o, &count, &names) == QERR_NONE && count > 0;
    if (names)
        sysmem_freeptr(names);
    return any ? 1 : 0;
}

void jnewobj_addstandardtransforms(qorclass *c) {
    // The enabling test is given by message name, which must match the name under which the method
    // is added below.
    class_addtransform(c, object_transform_changedattrs, "transform_changedattrs",
                       "transform_changedattrs_enable", "Changed Attributes to Arguments",
                       nullptr);
    class_addmethod(c, as_method(object_transform_changedattrs_enable),
                    "transform_changedattrs_enable", ATOM_CANT, 0);
}

} // extern "C"
