/*
** boxes/base/jbox_description.cpp
** What a box says it is, for the inspector and assistance texts: the
** class of what it holds, or, where one name stands for several objects,
** the name the object or its text goes by; a patcher by its file or
** name; a placeholder by the name it stands for. And what kind of thing
** it holds: an embedded patcher, a plug-in host, a device.
*/
#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/nametab.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <string>

namespace {

constexpr size_t kDescriptionMax = 511;

symbol *sym(const char *text) { return gensym(text); }

// The answer of a "helpname" method, empty when the object has none.
std::string helpname_of(object *o) {
    char text[kDescriptionMax + 1] = {};
    if (!o || !zgetfn(o, sym("helpname")))
        return {};
    object_method(o, sym("helpname"), text);
    text[kDescriptionMax] = '\0';
    return text;
}

// The first word of the box text (the text buffer, else the saved text).
std::string first_word(jbox *b) {
    const atom *first = nullptr;
    if (b->b_boxatoms && b->b_boxatoms->a_argc > 0)
        first = b->b_boxatoms->a_argv;
    else if (b->b_textcount > 0 && b->b_textatoms)
        first = b->b_textatoms;
    if (!first)
        return {};
    char *text = nullptr;
    qlong size = 0;
    std::string word;
    if (atom_gettext(1, first, &size, &text, 0) == QERR_NONE && text)
        word = text;
    sysmem_freeptr(text);
    return word;
}

std::string patcher_description(jbox *b, object *patcher) {
    std::string text =
        object_classname(&b->b_ob) == sym("bpatcher") ? "bpatcher - " : "patcher - ";
    symbol *file = jpatcher_get_filename(patcher);
    symbol *name = jpatcher_get_name(patcher);
    if (file && file->name[0])
        text += file->name;
    else if (name && name->name[0])
        text += name->name;
    return text;
}

bool holds_class(object *box, const char *name) {
    object *o = box ? jbox_getobject(box) : nullptr;
    return o && object_classname(o) == sym(name);
}

} // namespace

extern "C" {

symbol *jbox_getdescription(jbox *b) {
    if (!b)
        return sym("");
    object *o = jbox_getobject(&b->b_ob);
    symbol *cls = object_classname(o);
    std::string text = cls ? cls->name : "";
    if (cls && nametab_objectcount(cls->name) > 1) {
        std::string named = helpname_of(o);
        if (named.empty())
            named = first_word(b);
        if (!named.empty())
            text = named;
    }
    if (cls == sym("jpatcher"))
        text = patcher_description(b, o);
    else if (cls == sym("jbogus")) {
        std::string named = helpname_of(o);
        if (!named.empty())
            text = named;
    }
    qor::box_cut_text(text, kDescriptionMax);
    return sym(text.c_str());
}

qlong jbox_containsbpatcher(object *box) {
    object *o = box ? jbox_getobject(box) : nullptr;
    if (!o)
        return 0;
    if (object_classname(o) == sym("bpatcher"))
        return 1;
    if (object_classname(o) != sym("jpatcher"))
        return 0;
    object *holder = jpatcher_get_box(o);
    return holder && object_classname(holder) == sym("bpatcher");
}

qlong jbox_containsvsttilde(object *box) { return holds_class(box, "vst~"); }

qlong jbox_containsqortilde(object *box) {
    return holds_class(box, "qor~") || holds_class(box, "qdev~");
}

} // extern "C"
