/*
** core/attributes/attr_value_text.cpp
** An attribute's value as the text an inspector row or a bubble shows,
** live or frozen, and the editor type that decides how a row edits it
** (and whether a one-symbol value keeps its quotes off).
*/
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

// Turns the value of an object's attribute into text, and names the kind of editor that suits the
// attribute. object_attr_gettext_frozen fetches the atoms and then takes one of three ways: plain
// atom text for a frozen value, the object's own wording for a live object value, and the
// attribute's gettext for other live values. The editor type comes from the style if one is set,
// otherwise from size and type, and live text consults it to choose its flags.
constexpr qlong kFrozenTextFlags = 0x41;
constexpr qlong kLiveTextFlags = 1;
constexpr qlong kOneSymbolTextFlags = 3;

// A value with no atoms answers this; callers must not free it.
char g_empty_text[1] = {0};

bool is_named(symbol *s, const char *name) { return s == gensym(name); }

symbol *editortype_from_style(symbol *style, symbol *attrname) {
    if (is_named(style, "enum") &&
        (is_named(attrname, "fontsize") || is_named(attrname, "default_fontsize")))
        return gensym("fontsize");
    return style;
}

symbol *editortype_from_type(object *attr) {
    const qlong size = attr ? reinterpret_cast<qlong>(object_method(attr, gensym("getsize"))) : 0;
    auto *type = attr ? static_cast<symbol *>(object_method(attr, gensym("gettype"))) : nullptr;
    // The size test comes before the type tests, so four float32 values are edited as text while a
    // single one gives flonum. A missing attribute has a null type and ends up as text too.
    if (size >= 2 || !type || is_named(type, "atom") || is_named(type, "symbol"))
        return gensym("text");
    if (is_named(type, "float32") || is_named(type, "float64"))
        return gensym("flonum");
    if (is_named(type, "char") || is_named(type, "long"))
        return gensym("number");
    if (is_named(type, "text_onesymbol"))
        return type;
    return gensym("text");
}

// The live value's text when its first atom is an object: the object's
// class may say how it reads.
qerr object_value_text(atom *argv, symbol *attrname, qlong argc, qlong *size, char **text) {
    object *o = static_cast<object *>(atom_getobj(argv));
    if (o && zgetfn(o, gensym("getattrtext")))
        object_method(o, gensym("getattrtext"), attrname, argc, argv, size, text);
    // The caller set *text to null, so a non-null pointer shows that the class supplied the text.
    // If it did not, the first atom alone is turned into text.
    if (*text)
        return QERR_NONE;
    return atom_gettext(1, argv, size, text, 0);
}

qerr live_value_text(object *x, symbol *attrname, qlong argc, atom *argv, qlong *size,
                     char **text) {
    symbol *editor = object_attr_geteditortype(x, attrname);
    const qlong flags = is_named(editor, "text_onesymbol") ||
                                is_named(editor, "text_large_onesymbol")
                            ? kOneSymbolTextFlags
                            : kLiveTextFlags;
    object *attr = object_attr_get(x, attrname);
    if (attr)
        object_method(attr, gensym("gettext"), object_attr_gettarget(x, attrname), size, text,
                      qlong(0), qlong(0), flags);
    // Atom text made from argv is only the fallback, for when there is no attribute object or its
    // gettext left *text null.
    if (*text)
        return QERR_NONE;
    return atom_gettext(argc, argv, size, text, flags);
}

} // namespace

extern "C" {

symbol *object_attr_geteditortype(void *x, symbol *attrname) {
    if (!x || !attrname)
        return gensym("text");
    symbol *style = object_attr_attr_getsym(x, attrname, gensym("style"));
    if (style && style != gensym(""))
        return editortype_from_style(style, attrname);
    return editortype_from_type(object_attr_get(x, attrname));
}

qerr object_attr_gettext_frozen(void *x, symbol *attrname, qlong frozen, qlong *size,
                                char **text) {
    if (!size || !text)
        return QERR_GENERIC;
    *size = 0;
    *text = g_empty_text;
    qlong argc = 0;
    atom *argv = nullptr;
    // A missing object, a failed read or an empty value is not reported as an error: the result is
    // the empty text with QERR_NONE.
    if (!x || !attrname ||
        object_attr_getvalueof_frozen(x, attrname, frozen ? 1 : 0, &argc, &argv) != QERR_NONE ||
        argc <= 0 || !argv) {
        if (argv)
            sysmem_freeptr(argv);
        return QERR_NONE;
    }
    *text = nullptr;
    qerr err;
    if (frozen)
        err = atom_gettext(argc, argv, size, text, kFrozenTextFlags);
    else if (atom_gettype(argv) == ATOM_OBJ)
        err = object_value_text(argv, attrname, argc, size, text);
    else
        err = live_value_text(static_cast<object *>(x), attrname, argc, argv, size, text);
    // The helpers above still read these atoms, so they are freed only once the text is made.
    sysmem_freeptr(argv);
    if (!*text) {
        *size = 0;
        *text = g_empty_text;
    }
    return err;
}

qerr object_attr_gettext(void *x, symbol *attrname, qlong *size, char **text) {
    return object_attr_gettext_frozen(x, attrname, 0, size, text);
}

} // extern "C"
