/*
** styles/inheritance/patcher_styles.cpp
** The patcher's style attributes: its colours, fill, justification and
** fonts read through the style search like a box's, so a value set on the
** patcher is what its boxes inherit. A patcher holds only the values it
** was given itself, and its document keeps only those.
*/
#include "styles/inheritance/patcher_styles.h"

#include "patcher/patchers/patcher_object.h"
#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/attributes/attribute_internal.h"
#include "patcher/attributes/patcher_attributes.h"
#include "styles/fills/fill_access.h"
#include "boxes/base/jbox_rects.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/obex.h"
#include "qor/styles.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstring>

namespace {

struct StyleColour {
    const char *name;
    size_t offset;
    const char *label;   // null: hidden from the inspector
    const char *preview; // null: none
    method set;          // null: the plain colour setter
};

template <class F> method as_method(F *f) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

qerr set_patchlinecolor(object *patcher, object *attr, qlong argc, atom *argv);

#define STYLE_COLOUR(field, label, preview, set)                                                   \
    { #field, offsetof(jpatcher, field), label, preview, set }

const StyleColour colours[] = {
    STYLE_COLOUR(bgcolor, "Object Background Color", "rect_fill", nullptr),
    STYLE_COLOUR(bgfillcolor, "Object Background Gradient", "rect_fill", nullptr),
    STYLE_COLOUR(color, "Object Color", nullptr, nullptr),
    STYLE_COLOUR(elementcolor, "Object Element Color", "circle_frame", nullptr),
    STYLE_COLOUR(selectioncolor, "Object Selection Color", "rect_fill", nullptr),
    STYLE_COLOUR(accentcolor, "Object Accent Color", "horizontal_lines", nullptr),
    STYLE_COLOUR(stripecolor, "Background Stripe Color", "rect_fill", nullptr),
    STYLE_COLOUR(textcolor, "Comment Text Color", "text_letter", nullptr),
    STYLE_COLOUR(textcolor_inverse, "Object Text Color", "text_letter", nullptr),
    STYLE_COLOUR(darkcolor, nullptr, nullptr, nullptr),
    STYLE_COLOUR(lightcolor, nullptr, nullptr, nullptr),
    STYLE_COLOUR(patchlinecolor, "Patchline Color", "diagonal_line", as_method(set_patchlinecolor)),
    STYLE_COLOUR(clearcolor, "Comment Background Color", "rect_fill", nullptr),
    STYLE_COLOUR(locked_bgcolor, "Locked Patcher Background Color", "rect_fill",
                 as_method(jpatcher_attrsetlockedbgcolor)),
    STYLE_COLOUR(editing_bgcolor, "Unlocked Patcher Background Color", "rect_fill",
                 as_method(jpatcher_attrseteditingbgcolor)),
};

#undef STYLE_COLOUR

// The document keys of the patcher's colours, in the order they are written.
struct ColourKey {
    const char *attribute;
    const char *key;
};

const ColourKey document_keys[] = {
    {"bgcolor", "default_bgcolor"},
    {"color", "color"},
    {"elementcolor", "elementcolor"},
    {"accentcolor", "accentcolor"},
    {"selectioncolor", "selectioncolor"},
    {"textcolor", "textcolor"},
    {"textcolor_inverse", "textcolor_inverse"},
    {"patchlinecolor", "patchlinecolor"},
    {"clearcolor", "clearcolor"},
    {"locked_bgcolor", "bgcolor"},
    {"editing_bgcolor", "editing_bgcolor"},
    {"stripecolor", "stripecolor"},
    {"darkcolor", "darkcolor"},
    {"lightcolor", "lightcolor"},
};

// A patcher writes only what it holds itself: an inherited colour comes
// back from its style or the global style when the document is read.
bool own_colour(object *patcher, const char *name, double out[4]) {
    symbol *attrname = gensym(name);
    if (object_attr_getinherited(patcher, attrname))
        return false;
    atom rgba[4];
    atom *argv = rgba;
    qlong argc = 4;
    if (object_attr_getvalueof(patcher, attrname, &argc, &argv) != QERR_NONE || argc < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        out[i] = atom_getfloat(rgba + i);
    return true;
}

void set_symbol(qorclass *c, symbol *attr, const char *property, symbol *value) {
    atom a;
    atom_setsym(&a, value);
    class_attr_addattr_atoms(c, attr, gensym(property), gensym("symbol"), 0, 1, &a);
}

// The patch lines take their colour from the patcher, so they are told.
qerr set_patchlinecolor(object *patcher, object *attr, qlong argc, atom *argv) {
    const qerr err = attr_offset_array_set(patcher, attr, argc, argv);
    jpatcher_updatelines(patcher);
    return err;
}

// The two colours that only follow the theme's light and dark tones are
// neither shown in the inspector nor set by message.
void add_colour(qorclass *c, const StyleColour &colour) {
    symbol *name = gensym(colour.name);
    object *attr = attr_offset_array_new(name, gensym("float64"), 4,
                                         colour.label ? 0 : ATTR_FLAG_USER_NOSET, nullptr,
                                         colour.set, 0, qlong(colour.offset));
    if (!attr)
        return;
    class_addattr(c, attr);
    class_attr_addattr_parse(c, name, gensym("paint"), gensym("long"), 0, "1");
    if (!colour.label) {
        class_attr_addattr_parse(c, name, gensym("invisible"), gensym("long"), 0, "1");
    } else {
        set_symbol(c, name, "style", gensym("rgba"));
        set_symbol(c, name, "label", gensym_tr(colour.label));
        set_symbol(c, name, "category", gensym_tr("Color"));
        if (colour.preview)
            set_symbol(c, name, "preview", gensym(colour.preview));
    }
    if (name == gensym("bgfillcolor"))
        class_attr_setfill(c, name, 0);
    class_attr_setstyle(c, name);
}

void add_justification(qorclass *c) {
    symbol *justification = gensym("textjustification");
    if (object *attr = attr_offset_new(justification, gensym("char"), 0, nullptr, nullptr,
                                       qlong(offsetof(jpatcher, textjustification))))
        class_addattr(c, attr);
    set_symbol(c, justification, "style", gensym("enumindex"));
    atom values[3];
    atom_setsym(values, gensym_tr("left"));
    atom_setsym(values + 1, gensym_tr("center"));
    atom_setsym(values + 2, gensym_tr("right"));
    class_attr_addattr_atoms(c, justification, gensym("enumvals"), gensym("atom"), 0, 3, values);
    set_symbol(c, justification, "label", gensym_tr("Text Justification"));
    set_symbol(c, justification, "category", gensym_tr("Font"));
}

bool is_font_attribute(symbol *name) {
    for (const char *font : {"textjustification", "fontface", "fontsize", "fontname"})
        if (name == gensym(font))
            return true;
    return false;
}

} // namespace

extern "C" {

void jpatcher_class_style_init(qorclass *c) {
    if (!c)
        return;
    // Every search of a patcher's attribute ends in the global style, so it
    // exists before the first patcher, however the class came to be made.
    style_initclass();
    for (const StyleColour &colour : colours)
        add_colour(c, colour);
    // Inside a host the two backgrounds follow its surface colour.
    for (const char *name : {"locked_bgcolor", "editing_bgcolor"})
        class_parameter_register_default_color_flags(c, gensym(name), gensym("surface_bg"), 1);
    add_justification(c);
    for (const char *name : {"textjustification", "fontname", "fontface", "fontsize"})
        class_attr_setstyle(c, gensym(name));
}

void jpatcher_initstyle(object *patcher) {
    if (!patcher)
        return;
    object_obex_storesym(patcher, gensym("style"), gensym(""));
    object_style_init(patcher);
    // The fields start as what the patcher inherits, so that a setter that
    // keeps the components it is not given keeps the inherited ones.
    auto *bytes = reinterpret_cast<char *>(patcher);
    for (const StyleColour &colour : colours) {
        atom rgba[4];
        atom *argv = rgba;
        qlong argc = 4;
        if (object_attr_getvalueof(patcher, gensym(colour.name), &argc, &argv) != QERR_NONE ||
            argc < 4)
            continue;
        double *field = reinterpret_cast<double *>(bytes + colour.offset);
        for (int i = 0; i < 4; ++i)
            field[i] = atom_getfloat(rgba + i);
    }
}

// Only boxes that lay out their own text hear of a font change; the
// default handler of every box class would only redraw, which follows
// anyway.
void jpatcher_style_attrchanged(object *patcher, symbol *attribute) {
    if (!patcher || !attribute)
        return;
    const bool font = is_font_attribute(attribute);
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        if (font) {
            method own = class_method(object_class(box), gensym("fontchanged"));
            if (own && own != qor::as_method(jbox_fontchanged))
                object_method(box, gensym("fontchanged"), attribute);
        }
        jbox_redraw(reinterpret_cast<jbox *>(box));
    }
}

void jpatcher_stylecolors_appendtodictionary(object *patcher, dictionary *d) {
    if (!patcher || !d)
        return;
    for (const ColourKey &k : document_keys) {
        double value[4];
        if (!own_colour(patcher, k.attribute, value))
            continue;
        atom rgba[4];
        for (int i = 0; i < 4; ++i)
            atom_setfloat(rgba + i, value[i]);
        dictionary_appendatoms(d, gensym(k.key), 4, rgba);
    }
    symbol *fill = gensym("bgfillcolor");
    if (object_attr_getinherited(patcher, fill))
        return;
    object_attr_lock(patcher);
    if (dictionary *own = fill_getdictionary_locked(patcher, fill))
        fill_appendtodictionary(own, fill, d);
    object_attr_unlock(patcher);
}

// Each through its setter, so that the patcher's own setters (the
// background colours, the patch line colour) do their part, and a value
// equal to the inherited one stays inherited. The reader has taken the
// locked background from "bgcolor" already: the class's prototype does
// not overwrite it.
void jpatcher_stylecolors_fromdictionary(object *patcher, dictionary *d) {
    if (!patcher || !d)
        return;
    const bool locked_read = dictionary_hasentry(d, gensym("bgcolor"));
    for (const ColourKey &k : document_keys) {
        symbol *key = gensym(!std::strcmp(k.key, "bgcolor") ? "locked_bgcolor" : k.key);
        if (key == gensym("locked_bgcolor") && locked_read && !dictionary_hasentry(d, key))
            continue;
        dictionary_getattribute(d, key, gensym(k.attribute), patcher);
    }
    fill_fromdictionary(patcher, gensym("bgfillcolor"), d, 1);
}

} // extern "C"
