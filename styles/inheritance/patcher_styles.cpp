/*
** styles/inheritance/patcher_styles.cpp
** The patcher's style attributes and its initial style colours. Themes,
** style sheets and user defaults come with the styles subsystem; until
** then every patcher starts from the same colours and no default changes.
*/
#include "styles/inheritance/patcher_styles.h"

#include "patcher/patchers/patcher_object.h"
#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/attributes/patcher_attributes.h"
#include "boxes/base/jbox_rects.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstring>

namespace {

struct StyleColour {
    const char *name;
    size_t offset;
    double initial[4];
    const char *label;   // null: hidden from the inspector
    const char *preview; // null: none
};

#define STYLE_COLOUR(field, r, g, b, a, label, preview)                                            \
    {                                                                                              \
#field, offsetof(jpatcher, field), {r, g, b, a}, label, preview                            \
    }

const StyleColour colours[] = {
    STYLE_COLOUR(bgcolor, 0.9, 0.9, 0.9, 1.0, "Object Background Color", "rect_fill"),
    STYLE_COLOUR(bgfillcolor, 0.9, 0.9, 0.9, 1.0, "Object Background Gradient", "rect_fill"),
    STYLE_COLOUR(color, 0.2, 0.2, 0.2, 1.0, "Object Color", nullptr),
    STYLE_COLOUR(elementcolor, 0.6, 0.6, 0.6, 1.0, "Object Element Color", "circle_frame"),
    STYLE_COLOUR(selectioncolor, 0.4, 0.6, 0.9, 1.0, "Object Selection Color", "rect_fill"),
    STYLE_COLOUR(accentcolor, 0.5, 0.5, 0.5, 1.0, "Object Accent Color", "horizontal_lines"),
    STYLE_COLOUR(stripecolor, 0.8, 0.8, 0.8, 1.0, "Background Stripe Color", "rect_fill"),
    STYLE_COLOUR(textcolor, 0.0, 0.0, 0.0, 1.0, "Comment Text Color", "text_letter"),
    STYLE_COLOUR(textcolor_inverse, 1.0, 1.0, 1.0, 1.0, "Object Text Color", "text_letter"),
    STYLE_COLOUR(darkcolor, 0.2, 0.2, 0.2, 1.0, nullptr, nullptr),
    STYLE_COLOUR(lightcolor, 0.9, 0.9, 0.9, 1.0, nullptr, nullptr),
    STYLE_COLOUR(patchlinecolor, 0.1, 0.1, 0.1, 0.9, "Patchline Color", "diagonal_line"),
    STYLE_COLOUR(clearcolor, 0.0, 0.0, 0.0, 0.0, "Comment Background Color", "rect_fill"),
    STYLE_COLOUR(locked_bgcolor, 0.9, 0.9, 0.9, 1.0, "Locked Patcher Background Color",
                 "rect_fill"),
    STYLE_COLOUR(editing_bgcolor, 0.9, 0.9, 0.9, 1.0, "Unlocked Patcher Background Color",
                 "rect_fill"),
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

const StyleColour *colour_named(const char *name) {
    for (const StyleColour &colour : colours)
        if (!std::strcmp(colour.name, name))
            return &colour;
    return nullptr;
}

// A patcher holds a colour of its own once it differs from the colour
// every patcher starts with; only those belong in its document.
const double *own_colour(object *patcher, const char *name) {
    const StyleColour *colour = colour_named(name);
    if (!colour)
        return nullptr;
    const auto *value = reinterpret_cast<const double *>(reinterpret_cast<const char *>(patcher) +
                                                         colour->offset);
    return std::memcmp(value, colour->initial, sizeof colour->initial) ? value : nullptr;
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
    const bool patchline = !std::strcmp(colour.name, "patchlinecolor");
    object *attr = attr_offset_array_new(
        name, gensym("float64"), 4, colour.label ? 0 : ATTR_FLAG_USER_NOSET, nullptr,
        patchline ? qor::as_method(set_patchlinecolor) : nullptr, 0, qlong(colour.offset));
    if (!attr)
        return;
    class_addattr(c, attr);
    class_attr_addattr_parse(c, name, gensym("paint"), gensym("long"), 0, "1");
    if (!colour.label) {
        class_attr_addattr_parse(c, name, gensym("invisible"), gensym("long"), 0, "1");
        return;
    }
    set_symbol(c, name, "style", gensym("rgba"));
    set_symbol(c, name, "label", gensym_tr(colour.label));
    set_symbol(c, name, "category", gensym_tr("Color"));
    if (colour.preview)
        set_symbol(c, name, "preview", gensym(colour.preview));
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
    for (const StyleColour &colour : colours)
        add_colour(c, colour);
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

void jpatcher_initstyle(object *patcher) {
    auto *bytes = reinterpret_cast<char *>(patcher);
    if (!patcher)
        return;
    for (const StyleColour &colour : colours)
        std::memcpy(bytes + colour.offset, colour.initial, sizeof colour.initial);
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
        const double *value = own_colour(patcher, k.attribute);
        if (!value)
            continue;
        atom rgba[4];
        for (int i = 0; i < 4; ++i)
            atom_setfloat(rgba + i, value[i]);
        dictionary_appendatoms(d, gensym(k.key), 4, rgba);
    }
}

// Each through its setter, so that the patcher's own setters (the
// background colours, the patch line colour) do their part. The reader
// has taken the locked background from "bgcolor" already: the class's
// prototype does not overwrite it.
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
}

object *defaults_getinstance(void) { return nullptr; }

} // extern "C"
